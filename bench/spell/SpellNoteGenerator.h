#pragma once

#include <cstddef>
#include <string>

namespace spellbench {

// About `bytes` bytes of RTF in English with a misspelt word about every
// 25 words, in paragraphs of ~100 words with bold and italic runs; with
// `tables`, every other paragraph is followed by a three-row table of four
// cells of words, as reports pasted into a note are.
inline std::string GenerateMarkedNote(std::size_t bytes, bool tables) {
    static const char* const kWords[] = {
        "the",      "quick",   "brown",    "fox",      "jumps",   "over",      "lazy",
        "dog",      "while",   "notes",    "keep",     "every",   "shape",     "of",
        "drawing",  "safe",    "and",      "readable", "for",     "reviewers", "pump",
        "valve",    "station", "pressure", "measured", "before",  "after",     "maintenance",
        "engineer", "checked", "the",      "wiring",   "diagram", "against",   "building"};
    static const char* const kMisspelt[] = {"recieve",  "teh",       "definately", "seperate",
                                            "wrld",     "occurence", "untill",     "pumpp",
                                            "diagramm", "acheive"};
    constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    constexpr std::size_t kMisspeltCount = sizeof(kMisspelt) / sizeof(kMisspelt[0]);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    rtf.reserve(bytes + 4096);
    std::size_t i = 0;
    std::size_t paragraph = 0;
    auto word = [&] {
        ++i;
        return i % 25 == 0 ? kMisspelt[(i / 25) % kMisspeltCount]
                           : kWords[(i * 7 + i / 13) % kWordCount];
    };
    while (rtf.size() < bytes) {
        rtf += "\\pard ";
        for (int w = 0; w < 100; ++w) {
            if (w % 17 == 3)
                rtf += "{\\b ";
            if (w % 23 == 5)
                rtf += "{\\i ";
            rtf += word();
            if (w % 17 == 3 || w % 23 == 5)
                rtf += "}";
            rtf += w == 99 ? "." : " ";
        }
        rtf += "\\par\n";
        if (tables && paragraph % 2 == 1) {
            for (int r = 0; r < 3; ++r) {
                rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000\\cellx8000\\pard\\intbl";
                for (int c = 0; c < 4; ++c) {
                    rtf += ' ';
                    rtf += word();
                    rtf += ' ';
                    rtf += word();
                    rtf += "\\cell";
                }
                rtf += "\\row\n";
            }
            rtf += "\\pard\n";
        }
        ++paragraph;
    }
    return rtf + "}";
}

}  // namespace spellbench
