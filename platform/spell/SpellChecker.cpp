/*
 * Runs a spell check over the editor whose window handle was set earlier. The property setter only
 * stores values; nothing is looked up or loaded until the check is invoked, so the handle and
 * dictionary paths must be set first. The check then finds the editor, gets the shared dictionary,
 * moves a session to its first unknown word and leaves the rest to a modal dialog.
 */
#include "platform/spell/SpellChecker.h"

#include <QApplication>
#include <QWidget>

#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"
#include "platform/pump/ModalShow.h"
#include "platform/spell/SpellDialog.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/spell/SpellSession.h"
#include "platform/window/WindowRegistry.h"

namespace platform {

namespace {

constexpr int kInvalidPropertyValue = 380;
constexpr int kObjectRequired = 424;

ISpellChecker* g_override = nullptr;

// Climbs from the handle's widget through its parents, so a handle of a child inside the editor
// also leads to the editor. Gives null when no RichTextBox is met on the way up.
RichTextBox* EditorOf(qint32 handle) {
    for (QWidget* w = WidgetOf(handle); w != nullptr; w = w->parentWidget()) {
        if (auto* box = qobject_cast<RichTextBox*>(w)) {
            return box;
        }
    }
    return nullptr;
}

// Ties the running flag to a scope, so it is cleared on the early return and on exceptions too.
class RunningScope {
  public:
    RunningScope() { SpellCheckActivity::Instance().SetRunning(true); }
    ~RunningScope() { SpellCheckActivity::Instance().SetRunning(false); }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

}  // namespace

void QtSpellChecker::SetProperty(int id, const QVariant& value) {
    switch (id) {
        case SpellCheckerId::TextWindow:
            m_textWindow = value.toInt();
            return;
        case SpellCheckerId::MainDictionary:
            m_mainDictionary = value.toString();
            return;
        case SpellCheckerId::CustomDictionary:
            m_customDictionary = value.toString();
            return;
        case SpellCheckerId::CheckOption45:
            m_option45 = value.toBool();
            return;
        case SpellCheckerId::CheckOption2:
            m_option2 = value.toInt();
            return;
        default:
            throw base::RuntimeError(kInvalidPropertyValue, "Invalid property value");
    }
}

void QtSpellChecker::Invoke(int id) {
    if (id != SpellCheckerId::Check) {
        throw base::RuntimeError(kInvalidPropertyValue, "Invalid procedure call or argument");
    }
    RichTextBox* editor = EditorOf(m_textWindow);
    if (editor == nullptr) {
        throw base::RuntimeError(kObjectRequired, "Object required");
    }
    std::shared_ptr<SpellDictionary> dictionary =
        SpellDictionary::Shared(m_mainDictionary, m_customDictionary);
    RunningScope running;
    SpellSession session(*editor, std::move(dictionary));
    // The dialog must open at an unknown word, so a text without one ends here with no window.
    if (!session.Next()) {
        return;
    }
    SpellDialog dialog(session, m_customDictionary, editor->window());
    ModalShow().ShowModal(dialog);
}

ISpellChecker& SpellChecker() {
    if (g_override != nullptr) {
        return *g_override;
    }
    static QtSpellChecker checker;
    return checker;
}

ScopedSpellCheckerOverride::ScopedSpellCheckerOverride(ISpellChecker& checker)
    : m_previous(g_override) {
    g_override = &checker;
}

// Nested overrides have to end in reverse order, or a checker that is already gone could be put
// back.
ScopedSpellCheckerOverride::~ScopedSpellCheckerOverride() {
    g_override = m_previous;
}

SpellCheckActivity& SpellCheckActivity::Instance() {
    static SpellCheckActivity activity;
    return activity;
}

void SpellCheckActivity::SetRunning(bool running) {
    if (m_running != running) {
        // Stored before the signal goes out, so a slot that asks Running() sees the new state.
        m_running = running;
        emit RunningChanged(running);
    }
}

}  // namespace platform
