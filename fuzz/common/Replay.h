#pragma once

// What a fuzz target may add to the replay program (ReplayMain.cpp), which
// runs its seed files and kept fault inputs through LLVMFuzzerTestOneInput in
// the ordinary build.
//
// By default each file is one input. A target whose fuzzing script derives
// its seeds from other files (the pages or the formulas of a drawing) defines
// FuzzReplayInputsOf, and its replay test names the kind of seeds with
// --seeds=KIND.

#include <string>
#include <string_view>
#include <vector>

// The inputs a file gives for the kind of seeds named by --seeds; an empty
// list when it gives none. Throws std::invalid_argument for an unknown kind.
std::vector<std::string> FuzzReplayInputsOf(std::string_view kind, const std::string& path,
                                            const std::string& bytes) __attribute__((weak));
