/*
 * Checks RTF input and turns it into what the commands need: a seven-bit document for storing, or
 * plain text in a string or on a stream. Nesting that is too deep ends in Failure on each of these
 * ways, while lesser damage found during a plain-text conversion is only a warning on stderr.
 */
#include "CliRtf.h"

#include <cstdio>

#include "CliCommon.h"
#include "rtf/core/RtfParser.h"
#include "rtf/core/RtfToText.h"
#include "rtf/core/SevenBitRtf.h"

namespace cli {

void RequireRtf(std::string_view bytes, const std::string& path) {
    if (bytes.empty()) {
        throw Failure(path + (path == "-" ? ": standard input is empty" : ": the file is empty") +
                      ", not an RTF document");
    }
    if (!rtf::LooksLikeRtf(bytes)) {
        throw Failure(path + ": not an RTF document (it does not start with {\\rtf)");
    }
}

std::string ReadRtfDocument(const std::string& path) {
    const FileBytes file(path);
    const std::string_view bytes = file.View();
    RequireRtf(bytes, path);
    rtf::SevenBitRtf clean = rtf::MakeSevenBitRtf(bytes);
    rtf::ParseProblems problems;
    // The text is thrown away; the conversion runs only to learn whether the document nests too
    // deep, before a caller gets it.
    rtf::RtfToPlainText(clean.rtf, problems);
    if (problems.tooDeep) {
        throw Failure(path + ": " + rtf::DescribeProblems(problems) + " Nothing was stored.");
    }
    if (clean.closedGroups) {
        std::fprintf(stderr,
                     "jotlet: warning: %s ends before all its groups are closed; "
                     "stored with them closed\n",
                     path.c_str());
    }
    if (clean.droppedTail) {
        std::fprintf(stderr,
                     "jotlet: warning: %s has text after the end of its document; "
                     "that text is not stored\n",
                     path.c_str());
    }
    // A member of a local is not moved implicitly on return, so without std::move the document
    // would be copied.
    return std::move(clean.rtf);
}

namespace {

// Says what went wrong reading the plain text of `what`: a warning for
// damage, Failure for text that could not be read.
void ReportPlainTextProblems(const rtf::ParseProblems& problems, const std::string& what) {
    if (problems.tooDeep) {
        throw Failure(what + ": " + rtf::DescribeProblems(problems));
    }
    if (problems.Any()) {
        std::fprintf(stderr, "jotlet: warning: %s: %s\n", what.c_str(),
                     rtf::DescribeProblems(problems).c_str());
    }
}

}  // namespace

void RtfPlainText(std::string_view rtf, const std::string& what, std::string& text) {
    rtf::ParseProblems problems;
    text = rtf::RtfToPlainText(rtf, problems);
    // Comes after the assignment, so text is already replaced when this throws.
    ReportPlainTextProblems(problems, what);
}

void WriteRtfPlainText(std::string_view rtf, const std::string& what, std::FILE* out, char& last) {
    rtf::ParseProblems problems;
    // Remains the null character when no piece is written.
    last = '\0';
    rtf::WritePlainText(rtf, problems, [&](std::string_view piece) {
        if (piece.empty())
            return;
        std::fwrite(piece.data(), 1, piece.size(), out);
        last = piece.back();
    });
    // The problems are complete only after the whole text has been parsed, so a Failure can follow
    // output already written.
    ReportPlainTextProblems(problems, what);
}

}  // namespace cli
