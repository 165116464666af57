#include "CliRtf.h"

#include <cstdio>

#include "CliCommon.h"
#include "rtf/core/RtfParser.h"
#include "rtf/core/RtfToText.h"
#include "rtf/core/SevenBitRtf.h"

namespace cli {

std::string ReadRtfDocument(const std::string& path) {
    const std::string bytes = ReadFileText(path);
    if (!rtf::LooksLikeRtf(bytes)) {
        throw Failure(path + ": not an RTF document (it does not start with {\\rtf)");
    }
    rtf::SevenBitRtf clean = rtf::MakeSevenBitRtf(bytes);
    rtf::ParseProblems problems;
    rtf::RtfToPlainText(clean.rtf, problems);
    if (problems.tooDeep) {
        throw Failure(path + ": " + rtf::DescribeProblems(problems) + " Nothing was stored.");
    }
    if (clean.closedGroups) {
        std::fprintf(stderr, "jotlet: warning: %s ends before all its groups are closed; "
                             "stored with them closed\n",
                     path.c_str());
    }
    if (clean.droppedTail) {
        std::fprintf(stderr, "jotlet: warning: %s has text after the end of its document; "
                             "that text is not stored\n",
                     path.c_str());
    }
    return std::move(clean.rtf);
}

void RtfPlainText(std::string_view rtf, const std::string& what, std::string& text) {
    rtf::ParseProblems problems;
    text = rtf::RtfToPlainText(rtf, problems);
    if (problems.tooDeep) {
        throw Failure(what + ": " + rtf::DescribeProblems(problems));
    }
    if (problems.Any()) {
        std::fprintf(stderr, "jotlet: warning: %s: %s\n", what.c_str(),
                     rtf::DescribeProblems(problems).c_str());
    }
}

}  // namespace cli
