#pragma once

// Where jotlet export writes its report, as it is made, a piece at a time, so
// that a report of a large drawing is never held whole in memory.
//
// Standard output is written as the pieces come. A file is written under a
// temporary name beside it and renamed over it once the report is complete,
// as a drawing is saved: a report that fails part-way leaves nothing under
// the name (or the earlier file there as it was). A file replaced keeps its
// owner, group and mode; a symbolic link stays a link to the file it names.
// What is not a regular file (a device, a pipe) is written in place.

#include <string>
#include <string_view>

namespace cli {

class ReportOutput {
  public:
    // `path` empty: standard output. Throws Failure when the file cannot be
    // started.
    explicit ReportOutput(const std::string& path);
    // A report not finished: its temporary file is removed.
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // Throws Failure when the bytes cannot be written.
    void Write(std::string_view bytes);
    // The report is complete: written out and put in place. Throws Failure.
    void Finish();

  private:
    void Flush();
    void Send(std::string_view bytes);
    [[noreturn]] void Fail(const std::string& why);

    std::string m_path;    // as given; names the report in messages
    std::string m_target;  // the file that gets the report
    std::string m_temp;    // the temporary file beside it, if any
    int m_fd = -1;         // -1: standard output
    bool m_finished = false;
    std::string m_buffer;
};

}  // namespace cli
