/*
 * Carries a subcommand from its arguments to its exit code. RunCommand calls the command, which
 * splits its arguments, opens a drawing and picks pages and shapes with the helpers here; they
 * report trouble by throwing UsageError or Failure, which RunCommand turns into a message and a
 * code. Notes are walked in layers, document to page to shape, and InShapeRuns spreads work on
 * shapes over threads. FileBytes maps regular files and keeps one process-wide SIGBUS handler for
 * as long as a mapping lives; its counter is a plain global, so these objects must not be made or
 * destroyed on several threads at once.
 */
#include "CliCommon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/ParallelFor.h"
#include "host/core/FileIdentity.h"
#include "host/core/Package.h"
#include "notes/cells/NoteCells.h"
#include "rtf/core/RtfToText.h"

namespace cli {

bool ParsedArgs::Has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& o) { return o.first == name; });
}

std::string ParsedArgs::Value(const std::string& name) const {
    std::string out;
    for (const auto& [k, v] : options) {
        if (k == name) {
            // Goes on after a match, so --wait=1 --wait=9 gives 9.
            out = v;
        }
    }
    return out;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                     const std::vector<std::string>& flags, std::size_t operands) {
    ParsedArgs out;
    // How many of the arguments to come are operands whatever they look
    // like: after "--", as many as the command still lacks.
    std::size_t shielded = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (shielded > 0) {
            --shielded;
            out.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            // With two operands wanted and one already found, shielded becomes 1: the next
            // argument is an operand even if it reads --all, and the one after it may be an option
            // again. The comparison keeps the unsigned subtraction from wrapping when no operand
            // is lacking.
            shielded = operands > out.positional.size() ? operands - out.positional.size() : 0;
            continue;
        }
        // An empty argument, a single character and a lone dash are operands, not options.
        if (a.size() < 2 || a[0] != '-' || a == "-") {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a;
        std::string value;
        bool hasValue = false;
        // Only a name with two dashes is split, and at its first equals sign: --out=a=b gives the
        // value a=b. hasValue is kept apart from value because --out= gives an empty value that
        // still counts as given.
        if (const std::size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            if (hasValue) {
                throw UsageError("option " + name + " takes no value");
            }
            out.options.emplace_back(name, "");
        } else if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    throw UsageError("option " + name + " needs a value");
                }
                // The next argument is taken as it stands, even when it begins with a dash, and
                // stepping i keeps the loop from reading it a second time.
                value = args[++i];
            }
            out.options.emplace_back(name, value);
        } else {
            throw UsageError("unknown option " + a);
        }
    }
    return out;
}

namespace {

// A drawing is a ZIP package, read from its end: "-" (standard input, as the
// RTF commands take it) names no drawing.
void RefuseStandardInput(const std::string& path) {
    if (path == "-") {
        throw UsageError("a drawing cannot be read from standard input (-); name its file");
    }
}

}  // namespace

void RefuseOutputOverDrawing(const std::string& drawing, const std::string& output) {
    if (output.empty()) {
        return;
    }
    const std::optional<host::FileIdentity> in = host::FileIdentity::Of(drawing);
    const std::optional<host::FileIdentity> out = host::FileIdentity::Of(output);
    // Inode numbers are unique only within one device, so both must agree. A path without an
    // identity passes.
    if (in && out && in->device == out->device && in->inode == out->inode) {
        throw UsageError(output + " is the drawing itself; name another file for the output");
    }
}

namespace {

std::shared_ptr<host::HostDocument> OpenWith(host::HostApplication& app, const std::string& path,
                                             const host::ShapeContent& content) {
    RefuseStandardInput(path);
    host::Progress progress;
    // Without a terminal the callback stays empty, so redirected error output gets no carriage
    // returns.
    if (::isatty(STDERR_FILENO)) {
        progress = [](std::int64_t done, std::int64_t total) {
            if (total > 1) {
                std::fprintf(stderr, "\rReading page %lld of %lld...", static_cast<long long>(done),
                             static_cast<long long>(total));
                if (done == total) {
                    // Forty spaces between two carriage returns wipe the progress line and leave
                    // the cursor at its start for whatever is printed next.
                    std::fprintf(stderr, "\r%40s\r", "");
                }
            }
        };
    }
    try {
        return app.Open(path, progress, {}, content);
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
}

}  // namespace

std::shared_ptr<host::HostDocument> OpenDrawing(host::HostApplication& app,
                                                const std::string& path) {
    return OpenWith(app, path, {});
}

std::shared_ptr<host::HostDocument> OpenDrawingForNotes(host::HostApplication& app,
                                                        const std::string& path) {
    std::vector<std::string> cells;
    for (int n = 1; n <= NoteCells::kNoteCount; ++n) {
        cells.push_back(NoteCells::CellName(n));
    }
    return OpenWith(app, path, host::ShapeContent::ForCells(cells));
}

std::vector<host::Page*> PagesFor(host::Drawing& drawing, const std::string& page) {
    std::vector<host::Page*> tabs = drawing.TabOrder();
    if (page.empty()) {
        return tabs;
    }
    // At most nine digits, so std::stol below cannot overflow; the empty text has already
    // returned.
    const bool number = page.size() < 10 && std::all_of(page.begin(), page.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (number) {
        const long n = std::stol(page);
        // A number outside the tabs falls through to the name search: in a drawing of three pages,
        // 2024 can still find a page of that name, while 2 means the second tab even if another
        // page is named 2.
        if (n >= 1 && n <= static_cast<long>(tabs.size())) {
            return {tabs[static_cast<std::size_t>(n - 1)]};
        }
    }
    for (host::Page* p : tabs) {
        if (p->Name() == page || p->NameU() == page) {
            return {p};
        }
    }
    // Nothing matched, so the message lists each page with the number that would select it.
    std::string there;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        there += "\n  " + std::to_string(i + 1) + "  " + tabs[i]->Name() +
                 (tabs[i]->IsBackground() ? " (background)" : "");
    }
    throw Failure(drawing.Path() + ": no page " + page + "; the pages are:" + there);
}

host::ShapeNode& FindShape(host::Drawing& drawing, const std::string& shape,
                           const std::string& page) {
    const std::vector<host::Page*> pages = PagesFor(drawing, page);
    std::vector<host::ShapeNode*> found;
    const bool isId = !shape.empty() && std::all_of(shape.begin(), shape.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    // Nine digits at most fit an int, so std::stoi cannot throw here. Longer digit strings are
    // tried as names only.
    if (isId && shape.size() < 10) {
        for (host::Page* p : pages) {
            if (host::ShapeNode* s = p->FindShape(std::stoi(shape))) {
                found.push_back(s);
            }
        }
    }
    // Names are searched only when no ID matched, so 12 means the shape with ID 12 even if another
    // shape is named 12.
    if (found.empty()) {
        for (host::Page* p : pages) {
            for (host::ShapeNode* s : p->AllShapes()) {
                if (s->Name() == shape || s->NameU() == shape) {
                    found.push_back(s);
                }
            }
        }
    }
    if (found.empty()) {
        throw Failure(drawing.Path() + ": no shape " + shape +
                      (page.empty() ? "" : " on page " + page) +
                      " ('jotlet list --all' lists the shapes)");
    }
    if (found.size() > 1) {
        std::string where;
        bool onePage = true;
        for (host::ShapeNode* s : found) {
            where += "\n  " + Describe(*s);
            // Stays true only while each match has the same owner page as the first. In that case
            // --page alone could not tell the shapes apart, and the advice asks for the ID as
            // well. Matches without a page also compare equal, which is why the page is tested for
            // null before its name is read.
            onePage = onePage && s->OwnerPage() == found.front()->OwnerPage();
        }
        // Shapes of one page that share a name differ only in their IDs (and an
        // ID may be on other pages too).
        const std::string advice = onePage && found.front()->OwnerPage()
                                       ? "name the shape by its ID and its page (--page " +
                                             found.front()->OwnerPage()->Name() + ")"
                                       : "name the page with --page";
        throw Failure(drawing.Path() + ": " + std::to_string(found.size()) + " shapes match " +
                      shape + "; " + advice + ":" + where);
    }
    return *found.front();
}

std::int16_t ParseNoteNumber(const std::string& text) {
    if (text == "1" || text == "2" || text == "3") {
        return static_cast<std::int16_t>(text[0] - '0');
    }
    throw UsageError("the note number must be 1, 2 or 3, not '" + text + "'");
}

std::string NotePlainText(const std::string& stored) {
    std::string scratch;
    // The reference returned may point into the local scratch; returning by value copies the text
    // before scratch is destroyed.
    return NotePlainText(stored, scratch);
}

// The result refers to one of the two arguments, so it is valid only while both live and stay
// unchanged. For plain text, scratch is left as it was.
const std::string& NotePlainText(const std::string& stored, std::string& scratch) {
    if (!rtf::LooksLikeRtf(stored)) {
        return stored;
    }
    scratch = rtf::RtfToPlainText(stored);
    return scratch;
}

void ForEachNote(
    host::HostDocument& doc, const std::string& pageSpec,
    const std::function<void(host::Page&, host::ShapeNode&, int, const std::string&)>& fn) {
    for (host::Page* page : PagesFor(doc.Model(), pageSpec)) {
        ForEachNoteOf(*page, fn);
    }
}

void ForEachNoteOf(
    host::Page& page,
    const std::function<void(host::Page&, host::ShapeNode&, int, const std::string&)>& fn) {
    for (host::ShapeNode* node : page.AllShapes()) {
        // Adds the page and the shape to what the per-shape walk reports, so that both walks share
        // one reading of the cells.
        ForEachNoteOfShape(
            *node, [&](int note, const std::string& stored) { fn(page, *node, note, stored); });
    }
}

void ForEachNoteOfShape(const host::ShapeNode& shape,
                        const std::function<void(int, const std::string&)>& fn) {
    // The note cells are read straight from the drawing model, as the shape
    // objects read them, without making one per shape.
    std::string scratch;
    // The lookup reuses one scratch string for all cells of this shape. It is local to the call,
    // so calls on different threads do not share it.
    const NoteCells::FormulaLookup formulaOf = [&](const std::string& cell) {
        return shape.FormulaView(cell, scratch);
    };
    if (!NoteCells::ReadNoteState(formulaOf).hasCells) {
        return;
    }
    for (int n = 1; n <= NoteCells::kNoteCount; ++n) {
        // A note without a value is passed on as empty text, so fn is still called once for each
        // note number.
        fn(n, NoteCells::ReadNoteFrom(formulaOf, n).value_or(std::string()));
    }
}

std::string InShapeRuns(const std::vector<host::ShapeNode*>& shapes,
                        const std::function<void(const host::ShapeNode&, std::string&)>& fn) {
    // Must be finished for all shapes before the threads start, since the runs then read the
    // shapes concurrently.
    for (const host::ShapeNode* shape : shapes) {
        shape->PrepareSharedReading();
    }
    constexpr std::size_t kRun = 64;
    // Rounds up: 130 shapes give (130 + 63) / 64 = 3 runs, of 64, 64 and 2 shapes; no shapes give
    // no runs.
    const std::size_t runs = (shapes.size() + kRun - 1) / kRun;
    std::vector<std::string> outputs(runs);
    std::vector<std::exception_ptr> failures(runs);
    // Each run writes only its own slot of outputs and failures, so no lock is needed. An
    // exception is parked in the slot and rethrown later on the calling thread.
    base::ParallelFor(runs, [&](std::size_t run) {
        try {
            const std::size_t end = std::min(shapes.size(), (run + 1) * kRun);
            for (std::size_t i = run * kRun; i < end; ++i) {
                fn(*shapes[i], outputs[run]);
            }
        } catch (...) {
            failures[run] = std::current_exception();
        }
    });
    std::string out;
    // Joining by run number restores the order of the shapes however the threads finished. The
    // failure rethrown is that of the lowest run, not the earliest in time, and the output
    // gathered so far is dropped.
    for (std::size_t run = 0; run < runs; ++run) {
        if (failures[run]) {
            std::rethrow_exception(failures[run]);
        }
        out += outputs[run];
    }
    return out;
}

std::string Describe(host::ShapeNode& shape) {
    std::string out = "shape " + std::to_string(shape.Id()) + " (" + shape.Name() + ")";
    if (shape.OwnerPage()) {
        out += " on page " + shape.OwnerPage()->Name();
    }
    return out;
}

std::unique_ptr<host::DrawingLock> LockDrawing(const std::string& path, const ParsedArgs& args) {
    RefuseStandardInput(path);
    // What is no drawing is refused before a lock is taken for it: taking
    // one would wait for a pipe's writer, and leave a lock file beside it.
    try {
        host::Package::CheckFile(path);
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
    double seconds = 5;
    if (args.Has("--wait")) {
        const std::string text = args.Value("--wait");
        char* end = nullptr;
        seconds = std::strtod(text.c_str(), &end);
        // Text left over after the number, as in 5s, is refused. The empty text is tested apart
        // because strtod would give 0 with end at the terminator. The negated comparison also
        // catches NaN, for which seconds < 0 would be false.
        if (text.empty() || *end != '\0' || !(seconds >= 0) || seconds > 86400) {
            throw UsageError("--wait takes a number of seconds from 0 to 86400, not '" + text +
                             "'");
        }
    }
    try {
        // Fractions count down to the millisecond: 2.5 becomes 2500. The limit above keeps the
        // product far inside the integer's range.
        return host::DrawingLock::Acquire(
            path, std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)), "jotlet");
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
}

namespace {

// What the bus-error handler says when a mapped file shrank under the reader.
char g_shrankMessage[512];
// The SIGBUS action found when the first file was mapped, put back when the last mapping goes.
struct sigaction g_previousBusHandler {};
// Number of live mappings; the handler is installed while it is above zero.
int g_mappedFiles = 0;

// Runs in signal context, so it uses only calls allowed there: the message was formatted
// beforehand, and _exit ends the process without running destructors or flushing stdio. Returning
// would repeat the faulting read.
void OnBusError(int) {
    const ssize_t ignored = ::write(STDERR_FILENO, g_shrankMessage, std::strlen(g_shrankMessage));
    (void)ignored;
    ::_exit(1);
}

}  // namespace

FileBytes::FileBytes(const std::string& path) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure(path + ": cannot read the file: " + std::strerror(errno));
    }
    struct stat info {};
    // An empty file is left out because mmap refuses a length of zero. It goes to Read, as pipes
    // and standard input do.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    if (regular && fd != STDIN_FILENO) {
        const auto size = static_cast<std::size_t>(info.st_size);
        // The mapping outlives its descriptor, which can be closed at once. If mapping fails, the
        // descriptor is still open and the file is read instead.
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            m_mapped = static_cast<const char*>(map);
            m_size = size;
            // Only the step from 0 to 1 installs the handler. Doing it again for a second file
            // would save OnBusError itself as the previous action and lose the real one.
            if (g_mappedFiles++ == 0) {
                // Filled in before the handler is installed, because the handler can only write
                // out what is already there.
                std::snprintf(g_shrankMessage, sizeof g_shrankMessage,
                              "jotlet: %s: the file shrank while it was read\n", path.c_str());
                struct sigaction action {};
                action.sa_handler = OnBusError;
                sigemptyset(&action.sa_mask);
                ::sigaction(SIGBUS, &action, &g_previousBusHandler);
            }
            return;
        }
    }
    // The size is only a first guess (standard input and growing files have
    // none): one byte more, so that the read that finds the end needs no
    // growth.
    Read(fd, path, regular ? static_cast<std::size_t>(info.st_size) + 1 : 65536);
}

FileBytes::~FileBytes() {
    // A null m_mapped means the bytes are in m_data, which frees itself.
    if (m_mapped) {
        ::munmap(const_cast<char*>(m_mapped), m_size);
        if (--g_mappedFiles == 0)
            ::sigaction(SIGBUS, &g_previousBusHandler, nullptr);
    }
}

// Takes over the descriptor and closes it on success and on failure alike, except for standard
// input. It has to, because the destructor does not run when the constructor throws. The capacity
// must be above zero.
void FileBytes::Read(int fd, const std::string& path, std::size_t capacity) {
    m_data.reset(new char[capacity]);
    for (;;) {
        // Growing before the read keeps the request above zero bytes; a request for none would
        // return 0 and look like the end of the file. Doubling, 65536 to 131072 and so on, keeps
        // the total copying in proportion to the size.
        if (m_size == capacity) {
            const std::size_t grown = capacity * 2;
            std::unique_ptr<char[]> bigger(new char[grown]);
            std::memcpy(bigger.get(), m_data.get(), m_size);
            m_data = std::move(bigger);
            capacity = grown;
        }
        const ssize_t n = ::read(fd, m_data.get() + m_size, capacity - m_size);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            // A signal interrupted the read before any byte arrived, so it is simply tried again.
            if (errno == EINTR) {
                continue;
            }
            // Saved first, because close may change errno before the message is built.
            const int error = errno;
            if (fd != STDIN_FILENO) {
                ::close(fd);
            }
            throw Failure(path + ": cannot read the file: " + std::strerror(error));
        }
        m_size += static_cast<std::size_t>(n);
    }
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
}

std::string ReadFileText(const std::string& path) {
    // The temporary FileBytes lives to the end of the full expression, so the string has copied
    // the bytes before they are unmapped or freed.
    return std::string(FileBytes(path).View());
}

int RunCommand(const Command& command, const std::vector<std::string>& args) {
    // Done before the command parses anything, so help is shown even when other arguments are
    // wrong. After -- the same words may be operands.
    for (const std::string& a : args) {
        if (a == "--") {
            break;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(command.usage, stdout);
            return 0;
        }
    }
    try {
        const int code = command.run(args);
        // Output still in the buffer can fail to be written, on a full disk for instance. Flushing
        // here lets that failure change the exit code.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "jotlet: cannot write the output: %s\n", std::strerror(errno));
            return command.failureCode;
        }
        // The specific types are caught before std::exception, which would also match UsageError
        // and replace its usage text and code 2 with failureCode.
        return code;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "jotlet %s: %s\n\n%s", command.name, e.what(), command.usage);
        return 2;
    } catch (const Failure& e) {
        std::fprintf(stderr, "jotlet: %s\n", e.what());
        return command.failureCode;
    } catch (const base::RuntimeError& e) {
        std::fprintf(stderr, "jotlet: %s\n", e.Description().c_str());
        return command.failureCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jotlet: %s\n", e.what());
        return command.failureCode;
    }
}

}  // namespace cli
