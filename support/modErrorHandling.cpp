/*
 * Turns a caught exception into a RuntimeError and shows it in a message box. The ReportError
 * overloads feed one another: the form without an exception asks CurrentError, the std::exception
 * form asks AsRuntimeError, and both end in the RuntimeError form, which calls Show. The form
 * without an exception must be called inside a handler to have something to report.
 */
#include "support/modErrorHandling.h"

#include <new>

#include "platform/msgbox/MessageBoxService.h"
#include "resources/StringTable.h"
#include "support/modGlobalConstants.h"

namespace modErrorHandling {

namespace {

constexpr int kAppTitleId = 101;

void Show(const QString& module, const QString& procedure, std::int32_t number,
          const QString& description) {
    QString title = modGlobalConstants::g_sAppTitle;
    // Only the local copy gets the fallback; the shared title stays empty until it is loaded.
    if (title.isEmpty()) {
        title = resources::LoadResString(kAppTitleId);
    }
    platform::MessageBox().Show(
        ErrorReportText(module, procedure, number, description),
        platform::MsgBoxStyle::vbOKOnly | platform::MsgBoxStyle::vbInformation, title, 0);
}

}  // namespace

QString ErrorReportText(const QString& module, const QString& procedure, std::int32_t number,
                        const QString& description) {
    return QStringLiteral("Problem in ") + module + u'.' + procedure + QStringLiteral("\r\n") +
           QStringLiteral("Error Number: ") + QString::number(number) + QStringLiteral("\r\n") +
           QStringLiteral("Error Description: ") + description;
}

void ReportError(const QString& module, const QString& procedure, const base::RuntimeError& e) {
    Show(module, procedure, e.Number(), QString::fromStdString(e.Description()));
}

void ReportError(const QString& module, const QString& procedure, const std::exception& e) {
    ReportError(module, procedure, AsRuntimeError(e));
}

void ReportError(const QString& module, const QString& procedure) {
    ReportError(module, procedure, CurrentError());
}

base::RuntimeError AsRuntimeError(const std::exception& e) {
    // Tested first, so a RuntimeError caught through its base class keeps its own number: 91 stays
    // 91 instead of becoming 51.
    if (const auto* runtimeError = dynamic_cast<const base::RuntimeError*>(&e)) {
        return *runtimeError;
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return base::RuntimeError(kOutOfMemoryNumber, "Out of memory");
    }
    return base::RuntimeError(kInternalErrorNumber, e.what());
}

base::RuntimeError CurrentError() {
    const std::exception_ptr current = std::current_exception();
    // Rethrowing a null pointer is undefined, so this case must leave first.
    if (!current) {
        return base::RuntimeError(0, std::string());
    }
    try {
        // Rethrowing is how the type behind an exception_ptr is found; both handlers below return,
        // so nothing escapes.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return AsRuntimeError(e);
    } catch (...) {
        return base::RuntimeError(kInternalErrorNumber, "Unknown error");
    }
}

}  // namespace modErrorHandling
