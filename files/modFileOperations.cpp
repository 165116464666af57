#include "files/modFileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RuntimeError.h"
#include "files/C_CommonDlg.h"
#include "files/modStringFunctions.h"
#include "notes/cells/modTarnLib32API.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/msgbox/MessageBoxService.h"
#include "resources/StringTable.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace modFileOperations {
namespace {

using namespace modGlobalConstants;

constexpr std::int32_t kOpenFlags = platform::ofnFileMustExist | platform::ofnHideReadOnly;
constexpr std::int32_t kSaveFlags =
    platform::ofnPathMustExist | platform::ofnHideReadOnly | platform::ofnOverwritePrompt;
constexpr int kFilenameTooLongId = 2301;

void Inform(const QString& text, platform::WindowHandle owner) {
    platform::MessageBox().Show(text, platform::MsgBoxStyle::vbInformation, g_sAppTitle, owner);
}

// Blanks at both ends, as a typed name may carry them; other white space is
// part of the name.
QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') {
        ++first;
    }
    while (last > first && text[last - 1] == u' ') {
        --last;
    }
    return text.mid(first, last - first);
}

// The path an open dialog's choice is handed back as. A file that exists as
// chosen is returned so: a Linux name may begin or end with a blank.
// Otherwise folder and name lose their surrounding blanks.
QString OpenedPath(const QString& chosen) {
    if (TrimBlanks(chosen).isEmpty()) {
        return {};
    }
    if (QFileInfo::exists(chosen)) {
        return chosen;
    }
    QString folder;
    QString name;
    modStringFunctions::SplitFilePath(chosen, folder, name);
    return TrimBlanks(folder) + QDir::separator() + TrimBlanks(name);
}

// Modes kModeImport and kModePicture: one open dialog. Returns true with the
// path in `chosen` when it can be used; false when it was refused (the
// reason shown), with `remembered` set for the next round.
bool AskOpen(std::int32_t mode, platform::WindowHandle owner, QString& remembered,
             QString& chosen) {
    files::C_CommonDlg dialog;
    dialog.OwnerWindow = owner;
    QString folder;
    QString name;
    modStringFunctions::SplitFilePath(remembered, folder, name);
    if (mode == kModeImport) {
        dialog.DialogTitle = g_sImportDocumentTitle;
        dialog.Filter = g_sImportFilter;
        dialog.FilterIndex = 2;
        dialog.InitDir = folder.isEmpty() ? FindSystemFolder(platform::kFolderPersonal) : folder;
    } else {
        dialog.DialogTitle = g_sInsertPictureTitle;
        dialog.Filter = g_sPictureFilter;
        dialog.FilterIndex = 1;
        if (folder.isEmpty()) {
            folder = FindSystemFolder(platform::kFolderMyPictures);
            if (folder.isEmpty()) {
                folder = FindSystemFolder(platform::kFolderMyDocuments);
            }
        }
        dialog.InitDir = folder;
    }
    dialog.FileName = name;
    dialog.Flags = kOpenFlags;
    dialog.FileName.clear();  // the dialog opens with an empty name
    dialog.CancelError = true;
    dialog.ShowOpen();
    if (IsFileInUse(dialog.FileName)) {
        Inform(g_sSharingViolation, owner);
        remembered = dialog.FileName;
        return false;
    }
    chosen = OpenedPath(dialog.FileName);
    return true;
}

// Mode kModeExport: one save dialog, as AskOpen.
bool AskSave(platform::WindowHandle owner, QString& remembered, QString& chosen) {
    files::C_CommonDlg dialog;
    dialog.OwnerWindow = owner;
    dialog.DialogTitle = g_sSaveNoteAsTitle;
    dialog.Filter = g_sSaveAsFilter;
    dialog.FilterIndex = 2;
    QString folder;
    QString name;
    modStringFunctions::SplitFilePath(remembered, folder, name);
    dialog.InitDir = folder.isEmpty() ? FindSystemFolder(platform::kFolderPersonal) : folder;
    dialog.FileName = name;  // a second round opens with the name typed before
    dialog.Flags = kSaveFlags;
    dialog.CancelError = true;
    dialog.ShowSave();
    const QString path = dialog.FileName;
    if (path.size() > kMaxExportPathLength) {
        Inform(resources::LoadResString(kFilenameTooLongId), owner);
        remembered = path;
        return false;
    }
    if (IsFileReadOnly(path)) {
        Inform(modTarnLib32API::ReplaceResourcePlaceHolderVBWrap(g_sFileReadOnly, path,
                                                                 QStringLiteral("%s"), true),
               owner);
        remembered = path;
        return false;
    }
    chosen = path;
    return true;
}

bool Writable(const QByteArray& nativePath) {
    return ::access(nativePath.constData(), W_OK) == 0;
}

}  // namespace

QString GetSelectedFileName(std::int32_t mode, bool& cancelled, QWidget* owner) {
    cancelled = false;
    const platform::WindowHandle ownerHandle = owner != nullptr ? platform::HandleOf(owner) : 0;
    try {
        QString remembered;
        QString chosen;
        switch (mode) {
            case kModeImport:
            case kModePicture:
                while (!AskOpen(mode, ownerHandle, remembered, chosen)) {
                }
                return chosen;
            case kModeExport:
                while (!AskSave(ownerHandle, remembered, chosen)) {
                }
                return chosen;
            default:
                return {};
        }
    } catch (const base::RuntimeError& e) {
        if (e.Number() == files::cdlCancel) {
            cancelled = true;
            return {};
        }
        modErrorHandling::ReportError(QStringLiteral("modFileOperations"),
                                      QStringLiteral("GetSelectedFileName"), e);
    } catch (const std::exception& e) {
        modErrorHandling::ReportError(QStringLiteral("modFileOperations"),
                                      QStringLiteral("GetSelectedFileName"), e);
    }
    return {};
}

bool IsFileReadOnly(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        return false;
    }
    if ((info.st_mode & S_IWUSR) == 0 || !Writable(native)) {
        return true;
    }
    // A save replaces the file through a new one beside it.
    return S_ISREG(info.st_mode) && !Writable(QFile::encodeName(QFileInfo(path).absolutePath()));
}

QString FindSystemFolder(int folderId) {
    return platform::FileDialog().SpecialFolderPath(folderId);
}

bool IsFileInUse(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno != ENOENT;
    }
    bool inUse = false;
    // A shared flock is refused only while another holds an exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        inUse = errno == EWOULDBLOCK;
    } else {
        ::flock(fd, LOCK_UN);
    }
    if (!inUse) {
        // A read lock would conflict only with another's write lock.
        struct flock probe {};
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        inUse = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    if (inUse) {
        return true;
    }
    const QFileInfo info(path);
    return QFileInfo::exists(
        info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#'));
}

bool HasExtension(const QString& fileName, const QString& extension) {
    return fileName.right(4).compare(extension, Qt::CaseInsensitive) == 0;
}

}  // namespace modFileOperations
