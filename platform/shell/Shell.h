#pragma once

#include <QString>
#include <QUrl>

#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

// Opens a document or a web address with the program the desktop associates
// with it, the way a double click in a file manager does.
class JOTLET_PLATFORM_API IShellService {
  public:
    virtual ~IShellService() = default;

    // Hands `target` (a web address, or the path of a file) to the desktop's
    // default handler. The target is passed as one URL, never through a
    // command line. Returns false when the target is not a web address or a
    // file path (see ShellTargetUrl) or when the desktop found nothing to open
    // it with; the desktop may show its own message.
    virtual bool Open(const QString& target) = 0;
};

// The URL that `target` is opened as: a web address (http, https, ftp or
// mailto) as it stands; a file:// URL as it stands; anything else without a
// scheme as a local file path, made absolute against the current folder.
// Gives an invalid URL for an empty target, a malformed address or any other
// scheme, so that a text from outside cannot start an arbitrary handler.
JOTLET_PLATFORM_API QUrl ShellTargetUrl(const QString& target);

// The desktop's default handler (QDesktopServices).
class JOTLET_PLATFORM_API QtShellService : public IShellService {
  public:
    bool Open(const QString& target) override;
};

// Records every target and answers from `result`; opens nothing.
class JOTLET_PLATFORM_API ScriptedShellService : public IShellService {
  public:
    bool Open(const QString& target) override;

    std::vector<QString> opened;
    bool result = true;
};

// The current shell service: the Qt one unless a ScopedShellOverride is alive.
JOTLET_PLATFORM_API IShellService& Shell();

// Installs `service` as Shell() for its lifetime and restores the previous one
// after. `service` must outlive the override.
class JOTLET_PLATFORM_API ScopedShellOverride {
  public:
    explicit ScopedShellOverride(IShellService& service);
    ~ScopedShellOverride();
    ScopedShellOverride(const ScopedShellOverride&) = delete;
    ScopedShellOverride& operator=(const ScopedShellOverride&) = delete;

  private:
    IShellService* m_previous;
};

}  // namespace platform
