#pragma once

// Open and save dialogs, and the special folders they start in, in the terms
// the add-in uses: a filter list of description and pattern fields split at
// '|', a 1-based preselected filter, a default extension, a start folder and
// the option flags of the common dialog.

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/ServiceOverride.h"
#include "platform/window/WindowRegistry.h"

namespace platform {

// Option flags (the common dialog's values). Others are accepted and mean
// nothing here.
inline constexpr int ofnOverwritePrompt = 0x2;  // a save asks before replacing a file
inline constexpr int ofnHideReadOnly = 0x4;
inline constexpr int ofnPathMustExist = 0x800;
inline constexpr int ofnFileMustExist = 0x1000;  // an open takes only existing files

// Special folders by their shell numbers.
inline constexpr int kFolderPersonal = 5;      // the user's documents
inline constexpr int kFolderMyDocuments = 12;  // what the desktop shows: the desktop folder
inline constexpr int kFolderMyPictures = 39;   // the user's pictures

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    // Pairs of description and patterns, every field split at '|'; patterns
    // split at ';'. A trailing '|' is allowed.
    QString filter;
    int filterIndex = 0;  // 1-based; 0 or out of range preselects the first
    // Added to a name typed without an extension: "rtf", ".rtf" or a
    // pattern such as "*.RTF"; a pattern with wildcards in its extension
    // ("*.*") adds nothing.
    QString defaultExt;
    QString initDir;   // empty: the dialog's own choice
    QString fileName;  // the name shown in the name field
    int flags = 0;
    WindowHandle owner = 0;  // 0: the active window
};

class JOTLET_PLATFORM_API IFileDialogService {
  public:
    virtual ~IFileDialogService() = default;
    // Shows the dialog modally: the chosen path, or nothing when the user
    // cancelled. A dialog that fails throws base::RuntimeError with its
    // error number.
    virtual std::optional<QString> Show(const FileDialogRequest& request) = 0;
    // The path of a special folder; empty when the desktop names none for
    // that number or the folder does not exist.
    virtual QString SpecialFolderPath(int folder) = 0;
};

// One filter of a filter list.
struct NameFilter {
    QString description;
    QStringList patterns;
};

// The filters of a '|' list, in order; a description without its patterns
// field gets "*".
JOTLET_PLATFORM_API std::vector<NameFilter> ParseFilter(const QString& filter);

// A filter as Qt's dialogs take it: "description (patterns)", the patterns
// matching names in any case ("*.TXT" as "*.[tT][xX][tT]"), since Linux
// names are case-sensitive, and "*.*" as "*", since a Linux name need not
// have a dot.
JOTLET_PLATFORM_API QString QtNameFilter(const NameFilter& filter);

// The extension a save adds to a name typed without one ("rtf" for "*.RTF",
// ".rtf" or "rtf"; empty for "*.*", "*" or nothing), in lower case as Linux
// names have them.
JOTLET_PLATFORM_API QString DefaultSuffix(const QString& defaultExt);

// QFileDialog (the desktop's own dialog where one is set up), owned by the
// widget the owner handle resolves to. Special folders from QStandardPaths:
// 5 the documents folder, 39 the pictures folder, 12 the desktop folder.
class JOTLET_PLATFORM_API QtFileDialogService final : public IFileDialogService {
  public:
    std::optional<QString> Show(const FileDialogRequest& request) override;
    QString SpecialFolderPath(int folder) override;
};

// For tests: answers from a queue (a path, a cancel or a failure) and logs
// every request. Special folders come from `folders` (empty when missing).
// Showing with no answer queued throws std::logic_error.
class JOTLET_PLATFORM_API ScriptedFileDialogService final : public IFileDialogService {
  public:
    std::optional<QString> Show(const FileDialogRequest& request) override;
    QString SpecialFolderPath(int folder) override;

    void QueuePath(const QString& path) { m_answers.push_back({path, 0}); }
    void QueueCancel() { m_answers.push_back({std::nullopt, 0}); }
    void QueueFailure(int errorNumber) { m_answers.push_back({std::nullopt, errorNumber}); }
    std::size_t PendingAnswers() const { return m_answers.size(); }
    const std::vector<FileDialogRequest>& Shown() const { return m_shown; }

    std::map<int, QString> folders;

  private:
    struct Answer {
        std::optional<QString> path;
        int error = 0;
    };
    std::deque<Answer> m_answers;
    std::vector<FileDialogRequest> m_shown;
};

// The current service: the Qt one unless a ScopedFileDialogOverride is alive.
JOTLET_PLATFORM_API IFileDialogService& FileDialog();
JOTLET_PLATFORM_API IFileDialogService*& FileDialogOverrideSlot();
using ScopedFileDialogOverride = ScopedServiceOverride<IFileDialogService, &FileDialogOverrideSlot>;

}  // namespace platform
