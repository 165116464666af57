#pragma once

// The spell-checker component of the notes window: it is given the editor to
// check, the main and custom dictionary files and two options by property
// number, then runs its own correction dialog over the whole text and writes
// the corrections the user accepts into the editor.
//
// Property and method numbers are the component's own interface; a scripted
// component for tests records every call in order.

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

namespace SpellCheckerId {
inline constexpr int TextWindow = 26;       // 32-bit integer: the editor's window handle
inline constexpr int MainDictionary = 1;    // string: main dictionary file
inline constexpr int CustomDictionary = 7;  // string: custom dictionary file
inline constexpr int CheckOption45 = 45;    // boolean check option
inline constexpr int CheckOption2 = 2;      // integer check option
inline constexpr int Check = 54;            // method: run the check
}  // namespace SpellCheckerId

class JOTLET_PLATFORM_API ISpellChecker {
  public:
    virtual ~ISpellChecker() = default;
    // Throws base::RuntimeError (380) for a number the component has not got.
    virtual void SetProperty(int id, const QVariant& value) = 0;
    // Runs the check; returns when the user has finished or closed the
    // dialog. Throws base::RuntimeError naming a dictionary that is missing.
    virtual void Invoke(int id) = 0;
};

// The hunspell checker with its correction dialog. The two check options are
// kept as given: this checker always checks the whole text from its start.
class JOTLET_PLATFORM_API QtSpellChecker : public ISpellChecker {
  public:
    void SetProperty(int id, const QVariant& value) override;
    void Invoke(int id) override;

  private:
    qint32 m_textWindow = 0;
    QString m_mainDictionary;
    QString m_customDictionary;
    bool m_option45 = false;
    qint32 m_option2 = 0;
};

// Records each call; Invoke(Check) runs the test's action, if any.
class JOTLET_PLATFORM_API ScriptedSpellChecker : public ISpellChecker {
  public:
    void SetProperty(int id, const QVariant& value) override { m_log.emplace_back(id, value); }
    void Invoke(int id) override {
        m_log.emplace_back(id, QVariant());
        if (id == SpellCheckerId::Check && m_onCheck) {
            m_onCheck();
        }
    }
    void OnCheck(std::function<void()> action) { m_onCheck = std::move(action); }
    const std::vector<std::pair<int, QVariant>>& Log() const { return m_log; }

  private:
    std::vector<std::pair<int, QVariant>> m_log;
    std::function<void()> m_onCheck;
};

// The current spell checker: the hunspell one unless a
// ScopedSpellCheckerOverride is alive.
JOTLET_PLATFORM_API ISpellChecker& SpellChecker();

class JOTLET_PLATFORM_API ScopedSpellCheckerOverride {
  public:
    explicit ScopedSpellCheckerOverride(ISpellChecker& checker);
    ~ScopedSpellCheckerOverride();
    ScopedSpellCheckerOverride(const ScopedSpellCheckerOverride&) = delete;
    ScopedSpellCheckerOverride& operator=(const ScopedSpellCheckerOverride&) = delete;

  private:
    ISpellChecker* m_previous;
};

// Tells the spelling marks that a check with its own dialog is running, so
// they neither mark the text meanwhile nor hold stale marks after it.
class JOTLET_PLATFORM_API SpellCheckActivity : public QObject {
    Q_OBJECT
  public:
    static SpellCheckActivity& Instance();
    bool Running() const { return m_running; }
    void SetRunning(bool running);

  signals:
    void RunningChanged(bool running);

  private:
    bool m_running = false;
};

}  // namespace platform
