// The replay program of a fuzz target: a plain main() in place of
// libFuzzer's, so that the target is built and run by the ordinary build and
// its tests. Every file named on the command line, and every file found
// below a folder named there (in name order), goes through the same
// LLVMFuzzerTestOneInput the fuzzer calls, each in a buffer of its own exact
// size, so an overrun shows under AddressSanitizer. A target that finds an
// input wrong aborts, and so fails the run.
//
// Usage: replay [--suffix=.EXT]... [--seeds=KIND] PATH...
//   --suffix  takes only the files found in folders whose names end so (any
//             of those given); files named are always taken
//   --seeds   derives the inputs from each file (see Replay.h)
// Fails when a path does not exist or no input is found at all.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

struct Options {
    std::vector<std::string> suffixes;
    std::string seeds;
    std::vector<fs::path> paths;
};

bool Wanted(const Options& options, const fs::path& file) {
    if (options.suffixes.empty()) {
        return true;
    }
    const std::string name = file.filename().string();
    return std::any_of(options.suffixes.begin(), options.suffixes.end(),
                       [&](const std::string& s) { return name.ends_with(s); });
}

// The files to replay, each folder's in name order; false when a path is missing.
bool CollectFiles(const Options& options, std::vector<fs::path>& files) {
    for (const fs::path& path : options.paths) {
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            files.push_back(path);
            continue;
        }
        if (!fs::is_directory(path, error)) {
            std::fprintf(stderr, "replay: %s: no such file or folder\n", path.c_str());
            return false;
        }
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file() && Wanted(options, entry.path())) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return true;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RunOne(const std::string& input) {
    // A buffer of exactly the input's size: reading one byte past it is caught.
    const std::unique_ptr<std::uint8_t[]> copy(
        new std::uint8_t[std::max<std::size_t>(input.size(), 1)]);
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--suffix=")) {
            options.suffixes.emplace_back(arg.substr(9));
        } else if (arg.starts_with("--seeds=")) {
            options.seeds = std::string(arg.substr(8));
        } else {
            options.paths.emplace_back(arg);
        }
    }
    if (!options.seeds.empty() && FuzzReplayInputsOf == nullptr) {
        std::fprintf(stderr, "replay: this target derives no seeds (--seeds=%s)\n",
                     options.seeds.c_str());
        return 2;
    }
    std::vector<fs::path> files;
    if (!CollectFiles(options, files)) {
        return 2;
    }
    std::size_t inputs = 0;
    for (const fs::path& file : files) {
        const std::string bytes = ReadFile(file);
        try {
            if (options.seeds.empty()) {
                RunOne(bytes);
                ++inputs;
                continue;
            }
            for (const std::string& input :
                 FuzzReplayInputsOf(options.seeds, file.string(), bytes)) {
                RunOne(input);
                ++inputs;
            }
        } catch (const std::exception& e) {
            // Out of the entry point (which would end a fuzzing run too) or of
            // the derivation of the seeds.
            std::fprintf(stderr, "replay: %s: %s\n", file.c_str(), e.what());
            return 2;
        }
    }
    std::printf("replayed %zu inputs from %zu files\n", inputs, files.size());
    if (inputs == 0) {
        std::fprintf(stderr, "replay: no input found\n");
        return 1;
    }
    return 0;
}
