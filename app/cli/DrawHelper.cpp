// jotlet: the commands that draw run in jotlet-draw (DrawCommands.h).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "DrawCommands.h"

namespace cli {

namespace {

// jotlet-draw: installed in the private library folder, in the build tree
// beside jotlet. Found from this program's own file, never from PATH.
std::filesystem::path DrawHelper() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path() : self.parent_path();
    // The library folder is tried before the program's own folder, so the installed helper wins
    // when both exist. A file that is there but not executable is passed over.
    for (const std::filesystem::path& candidate :
         {folder / JOTLET_LIBDIR_FROM_BINDIR / kDrawHelperName, folder / kDrawHelperName}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw Failure(std::string("cannot find ") + kDrawHelperName +
                  ", which draws pictures, beside " +
                  (folder.empty() ? std::string("this program") : folder.string()));
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
    RunInDrawHelper("render", args);
}

// The extern declaration in the header gives this const pointer external linkage; without it the
// pointer would be local to this file.
void (*const g_drawnReport)(host::HostDocument&, const std::string&, const std::string&,
                            ReportOutput&) = nullptr;

void RunInDrawHelper(const char* command, const std::vector<std::string>& args) {
    const std::filesystem::path helper = DrawHelper();
    // The first word becomes argv[0] and the second is the name that jotlet-draw's main looks up
    // among its commands.
    std::vector<std::string> words = {kDrawHelperName, command};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer to the text inside `words`, which must stay unchanged until execv has
    // run.
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    // execv replaces the process image together with the stdio buffers, so text not flushed here
    // would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(helper.c_str(), argv.data());
    throw Failure("cannot run " + helper.string() + ": " + std::strerror(errno));
}

}  // namespace cli
