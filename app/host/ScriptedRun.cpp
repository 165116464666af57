#include "ScriptedRun.h"

#include "host/ui/HostUi.h"

#include <cstdio>

namespace hostapp {

namespace {

QString OneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

}  // namespace

ScriptedRun::ScriptedRun(hostui::HostUi& ui) : m_ui(ui) {
    m_boxes = std::make_unique<platform::ScopedMessageBoxOverride>(*this);
    m_ui.SetErrorReporter([this](const QString& title, const QString& text) {
        Fail(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    });
    // Nothing is changed by a scripted run: closing keeps the file as it is.
    m_ui.SetSaveQuestion([](host::HostDocument&) { return host::SaveAnswer::DontSave; });
    m_ui.SetDiskChangeQuestion([](host::HostDocument&) { return host::DiskChangeAnswer{}; });
    // A drawing another program holds is shown read-only: it is only looked at.
    m_ui.SetReadOnlyQuestion([](const QString&, const host::LockHolder&) { return true; });
}

ScriptedRun::~ScriptedRun() {
    m_ui.SetErrorReporter({});
}

int ScriptedRun::Show(const QString& text, int style, const QString& title,
                      platform::OwnerWindowHandle) {
    Fail(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    return platform::CloseAnswer(style);
}

void ScriptedRun::Fail(const QString& text) {
    m_failed = true;
    std::fprintf(stderr, "jotlet-host: %s\n", qPrintable(OneLine(text)));
    std::fflush(stderr);
}

}  // namespace hostapp
