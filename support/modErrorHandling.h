#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "base/RuntimeError.h"

// The error report: a message box that names the module and the procedure in
// which a failure was caught, with the error's number and description.
namespace modErrorHandling {

// The report's text: "Problem in <module>.<procedure>", CR LF,
// "Error Number: <number>" (negative numbers keep their minus sign), CR LF,
// "Error Description: <description>" (the line stays when it is empty).
QString ErrorReportText(const QString& module, const QString& procedure, std::int32_t number,
                        const QString& description);

// Shows the report of `e` with an OK button and the information icon,
// titled with g_sAppTitle (string 101 when the shared strings are not loaded
// yet), owned by no window. Changes no state; throws nothing a message box
// does not throw.
void ReportError(const QString& module, const QString& procedure, const base::RuntimeError& e);

// Any other exception is a fault of the program rather than a run-time error
// of an operation: it is reported as AsRuntimeError describes.
void ReportError(const QString& module, const QString& procedure, const std::exception& e);

// The form for `catch (...)`: reports the exception being handled, as
// CurrentError describes it.
void ReportError(const QString& module, const QString& procedure);

inline constexpr std::int32_t kInternalErrorNumber = 51;
inline constexpr std::int32_t kOutOfMemoryNumber = 7;

// An exception as a run-time error: a RuntimeError as it is; std::bad_alloc
// as 7 "Out of memory"; any other standard exception as 51 ("Internal error"
// of the run-time) with what() as its description.
base::RuntimeError AsRuntimeError(const std::exception& e);

// The exception being handled, as AsRuntimeError gives it; an exception of
// another type is 51 "Unknown error". Outside a handler: 0 with an empty
// description.
base::RuntimeError CurrentError();

// The report-and-continue form of a procedure: runs `action`; whatever it
// throws is reported as the failure of module.procedure and goes no further.
// True when the action ran to its end.
template <class Action>
bool Trapped(const char* module, const char* procedure, Action&& action) {
    try {
        std::forward<Action>(action)();
        return true;
    } catch (...) {
        ReportError(QString::fromUtf8(module), QString::fromUtf8(procedure));
        return false;
    }
}

// One step of a procedure that ignores failures: runs `step` and drops
// whatever it throws.
template <class Step>
void IgnoringErrors(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (...) {
    }
}

}  // namespace modErrorHandling
