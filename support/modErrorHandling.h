#pragma once

#include <QString>
#include <exception>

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
// of an operation: it is reported with number 51 ("Internal error" of the
// run-time), or 7 ("Out of memory") for std::bad_alloc, and what() as its
// description.
void ReportError(const QString& module, const QString& procedure, const std::exception& e);

// The form for `catch (...)`: reports the exception being handled, through
// one of the overloads above; a non-standard exception is reported as number
// 51 with the description "Unknown error". Outside a handler it reports
// number 0 with an empty description.
void ReportError(const QString& module, const QString& procedure);

inline constexpr std::int32_t kInternalErrorNumber = 51;
inline constexpr std::int32_t kOutOfMemoryNumber = 7;

}  // namespace modErrorHandling
