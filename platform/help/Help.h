#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

class HelpWindow;

// The help viewer: shows a compiled help file (.chm) in a window of its own.
class JOTLET_PLATFORM_API IHelpService {
  public:
    virtual ~IHelpService() = default;

    // Shows the help file `chmPath` at `topic`, an object path inside it such
    // as "/notes.html" (empty: the file's default topic). Returns the viewer
    // window, owned by the service; null when the viewer could not open the
    // file, in which case the viewer has told the user so itself.
    virtual QWidget* DisplayTopic(const QString& chmPath, const QString& topic) = 0;
};

// One HelpWindow per help file, reused and raised when the same file is asked
// for again (as a help viewer keeps its window). A file that cannot be opened
// is reported in a warning box that does not block the caller.
class JOTLET_PLATFORM_API QtHelpService : public IHelpService {
  public:
    ~QtHelpService() override;
    QWidget* DisplayTopic(const QString& chmPath, const QString& topic) override;

  private:
    std::map<QString, QPointer<HelpWindow>> m_windows;
};

// Records every request and opens nothing; returns null.
class JOTLET_PLATFORM_API ScriptedHelpService : public IHelpService {
  public:
    struct Request {
        QString file;
        QString topic;
    };
    QWidget* DisplayTopic(const QString& chmPath, const QString& topic) override;

    std::vector<Request> requests;
};

// The current help service: the Qt one unless a ScopedHelpOverride is alive.
JOTLET_PLATFORM_API IHelpService& Help();

// Installs `service` as Help() for its lifetime and restores the previous one
// after. `service` must outlive the override.
class JOTLET_PLATFORM_API ScopedHelpOverride {
  public:
    explicit ScopedHelpOverride(IHelpService& service);
    ~ScopedHelpOverride();
    ScopedHelpOverride(const ScopedHelpOverride&) = delete;
    ScopedHelpOverride& operator=(const ScopedHelpOverride&) = delete;

  private:
    IHelpService* m_previous;
};

}  // namespace platform
