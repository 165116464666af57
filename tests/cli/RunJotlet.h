#pragma once

// Runs the built jotlet program as a script does and collects what it wrote.

#include <sys/wait.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace clitest {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// `s` quoted for the shell.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Text as get and text print it: ending with a line end, unless empty.
inline std::string Printed(std::string text) {
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `prefix` jotlet ARGS (prefix: environment settings for the shell, or
// empty) with standard input empty; its output and messages go through files
// in `dir`.
inline Result RunWith(const QTemporaryDir& dir, const std::string& prefix,
                      const std::vector<std::string>& args) {
    std::string cmd = prefix + Quote(std::string(JOTLET_BUILD_DIR) + "/bin/jotlet");
    for (const auto& a : args) {
        cmd += " " + Quote(a);
    }
    const std::string outFile = dir.path().toStdString() + "/stdout";
    const std::string errFile = dir.path().toStdString() + "/stderr";
    cmd += " >" + Quote(outFile) + " 2>" + Quote(errFile) + " </dev/null";
    const int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outFile);
    r.err = Slurp(errFile);
    return r;
}

inline Result Jotlet(const QTemporaryDir& dir, const std::vector<std::string>& args) {
    return RunWith(dir, "", args);
}

}  // namespace clitest
