/*
 * Copies the dialog properties into one request, shows it, and turns the outcome into a new
 * FileName, a silent return or a RuntimeError. The open and save calls differ only in the
 * request's kind.
 */
#include "files/C_CommonDlg.h"

#include <QFile>
#include <QStringList>

#include "base/RuntimeError.h"
#include "platform/filedialog/FileDialog.h"

namespace files {

void C_CommonDlg::ShowOpen() {
    Show(false);
}

void C_CommonDlg::ShowSave() {
    Show(true);
}

void C_CommonDlg::Show(bool save) {
    if (DefaultExt.isEmpty() && FilterIndex > 0) {
        const QStringList fields = Filter.split(u'|');
        // Index 2 gives field 4, so fields[3], the second pattern; with fewer than four fields
        // DefaultExt stays empty.
        const qsizetype field = 2 * qsizetype{FilterIndex};  // counted from 1
        if (field <= fields.size()) {
            DefaultExt = fields[field - 1];
        }
    }
    platform::FileDialogRequest request;
    request.kind = save ? platform::FileDialogKind::Save : platform::FileDialogKind::Open;
    request.title = DialogTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.defaultExt = DefaultExt;
    request.initDir = InitDir;
    request.fileName = FileName;
    request.flags = Flags;
    request.owner = OwnerWindow;
    const std::optional<QString> chosen = platform::FileDialog().Show(request);
    if (!chosen) {
        if (CancelError) {
            throw base::RuntimeError(cdlCancel, "Cancel was selected.");
        }
        return;
    }
    // Counts encoded bytes, not characters: with MaxFileSize 260, a path of 259 bytes passes and
    // one of 260 throws, leaving FileName as it was.
    if (QFile::encodeName(*chosen).size() > MaxFileSize - 1) {
        throw base::RuntimeError(kBufferTooSmall,
                                 "The path chosen is longer than the dialog's buffer of " +
                                     std::to_string(MaxFileSize) + " bytes");
    }
    FileName = *chosen;
}

}  // namespace files
