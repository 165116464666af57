/*
 * Shows open and save dialogs through a replaceable service and turns special folder numbers into
 * paths. FileDialog() returns the override when one is set, otherwise one Qt service that is built
 * on first use and kept. The Qt service parses the request's filter list and converts it to Qt's
 * form in the same order, so an index into one list is valid in the other. The scripted service
 * shows nothing: it logs the request and takes the next queued answer.
 */
#include "platform/filedialog/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

#include "base/RuntimeError.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/pump/ModalShow.h"

namespace platform {
namespace {

// A pattern matching names in any case: letters as [xX].
QString AnyCasePattern(const QString& pattern) {
    if (pattern == QLatin1String("*.*")) {
        return QStringLiteral("*");
    }
    QString out;
    bool inBrackets = false;
    for (const QChar c : pattern) {
        if (c == u'[') {
            inBrackets = true;
        } else if (c == u']') {
            inBrackets = false;
        }
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        // Letters already inside brackets are copied as they stand, because a second pair of
        // brackets within the first would break the set: "[ab]c1" becomes "[ab][cC]1". Characters
        // without two cases are copied too.
        if (!inBrackets && c.isLetter() && lower != upper) {
            out += u'[';
            out += lower;
            out += upper;
            out += u']';
        } else {
            out += c;
        }
    }
    return out;
}

// The simple extension of a pattern ("*.rtf" gives "rtf"); empty when the
// extension holds a wildcard or there is none.
QString PatternExtension(QString pattern) {
    pattern = pattern.trimmed();
    if (pattern.startsWith(QLatin1String("*."))) {
        pattern.remove(0, 2);
    } else if (pattern.startsWith(u'.')) {
        pattern.remove(0, 1);
    }
    // A dot that is left over also counts as no simple extension: "*.tar.gz" is cut to "tar.gz"
    // and gives nothing.
    if (pattern.isEmpty() || pattern.contains(u'*') || pattern.contains(u'?') ||
        pattern.contains(u'[') || pattern.contains(u'/') || pattern.contains(u'.')) {
        return {};
    }
    return pattern.toLower();
}

QWidget* OwnerWidget(WindowHandle owner) {
    // When the handle resolves to no widget, the active window is the parent; with no active
    // window either, the result is null and the dialog has no parent.
    if (QWidget* widget = ResolveOwnerWidget(owner)) {
        return widget;
    }
    return QApplication::activeWindow();
}

}  // namespace

std::vector<NameFilter> ParseFilter(const QString& filter) {
    const QStringList fields = filter.split(u'|');
    std::vector<NameFilter> filters;
    // Fields are taken in pairs. "Text|*.txt|" splits into three, and the empty third one ends the
    // loop instead of becoming a filter. An empty list gives one empty field and so no filters.
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        if (fields[i].isEmpty() && i + 1 >= fields.size()) {
            break;  // the empty field after a trailing '|'
        }
        NameFilter entry;
        entry.description = fields[i];
        const QString patterns = i + 1 < fields.size() ? fields[i + 1] : QStringLiteral("*");
        for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
            entry.patterns.append(pattern.trimmed());
        }
        // A patterns field that is empty or holds only semicolons still yields a filter, so every
        // entry returned has at least one pattern.
        if (entry.patterns.isEmpty()) {
            entry.patterns.append(QStringLiteral("*"));
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

QString QtNameFilter(const NameFilter& filter) {
    QStringList patterns;
    for (const QString& pattern : filter.patterns) {
        patterns.append(AnyCasePattern(pattern));
    }
    // Qt separates the patterns inside the parentheses by spaces, so "Notes" with "*.rtf" and
    // "*.md" becomes "Notes (*.[rR][tT][fF] *.[mM][dD])".
    return filter.description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString DefaultSuffix(const QString& defaultExt) {
    return PatternExtension(defaultExt);
}

std::optional<QString> QtFileDialogService::Show(const FileDialogRequest& request) {
    QFileDialog dialog(OwnerWidget(request.owner), request.title, request.initDir);
    const bool save = request.kind == FileDialogKind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save accepts any name whatever the flags say, since its target need not exist yet.
    dialog.setFileMode(save || (request.flags & ofnFileMustExist) == 0 ? QFileDialog::AnyFile
                                                                       : QFileDialog::ExistingFile);
    // Hides the patterns from the user, who would otherwise see the bracketed letters.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    // Qt asks before overwriting by default, so the option is needed only to switch the question
    // off.
    if (save && (request.flags & ofnOverwritePrompt) == 0) {
        options |= QFileDialog::DontConfirmOverwrite;
    }
    dialog.setOptions(options);

    const std::vector<NameFilter> filters = ParseFilter(request.filter);
    QStringList qtFilters;
    for (const NameFilter& filter : filters) {
        qtFilters.append(QtNameFilter(filter));
    }
    if (!qtFilters.isEmpty()) {
        dialog.setNameFilters(qtFilters);
        // filterIndex counts from 1 and the list from 0: with three filters, 2 selects
        // qtFilters[1], while 0 or 4 falls back to the first. The list is not empty here, so the
        // first exists.
        const int index = request.filterIndex >= 1 && request.filterIndex <= qtFilters.size()
                              ? request.filterIndex
                              : 1;
        dialog.selectNameFilter(qtFilters[index - 1]);
    }
    dialog.setDefaultSuffix(DefaultSuffix(request.defaultExt));
    if (save) {
        // A name typed without an extension gets the one of the filter chosen.
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
                const qsizetype at = qtFilters.indexOf(chosen);
                // A text that is not in qtFilters leaves the suffix as it was. For one that is,
                // the first pattern decides, and a wildcard extension such as "*.*" clears the
                // suffix.
                if (at >= 0 && !filters[static_cast<std::size_t>(at)].patterns.isEmpty()) {
                    const QString suffix =
                        PatternExtension(filters[static_cast<std::size_t>(at)].patterns.front());
                    dialog.setDefaultSuffix(suffix);
                }
            });
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (ModalShow().ShowModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.front();
}

QString QtFileDialogService::SpecialFolderPath(int folder) {
    QStandardPaths::StandardLocation location;
    switch (folder) {
        case kFolderPersonal:
            location = QStandardPaths::DocumentsLocation;
            break;
        case kFolderMyPictures:
            location = QStandardPaths::PicturesLocation;
            break;
        case kFolderMyDocuments:
            location = QStandardPaths::DesktopLocation;
            break;
        default:
            return {};
    }
    const QString path = QStandardPaths::writableLocation(location);
    // QStandardPaths can name a folder that was never created, so its existence is checked here.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return {};
    }
    return QDir::toNativeSeparators(path);
}

std::optional<QString> ScriptedFileDialogService::Show(const FileDialogRequest& request) {
    // Logged before the queue is looked at, so a request that ends in an exception is in Shown()
    // as well.
    m_shown.push_back(request);
    if (m_answers.empty()) {
        throw std::logic_error("ScriptedFileDialogService: no answer queued for \"" +
                               request.title.toStdString() + "\"");
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    // The answer has already left the queue, so a queued failure is raised once and the next call
    // gets the next answer. Error 0 with no path is a cancel.
    if (answer.error != 0) {
        throw base::RuntimeError(answer.error, "The file dialog failed");
    }
    return answer.path;
}

QString ScriptedFileDialogService::SpecialFolderPath(int folder) {
    const auto it = folders.find(folder);
    return it == folders.end() ? QString() : it->second;
}

IFileDialogService*& FileDialogOverrideSlot() {
    // Returned by reference so that callers can set the override as well as read it. The slot does
    // not own the service; null means none is set.
    static IFileDialogService* slot = nullptr;
    return slot;
}

IFileDialogService& FileDialog() {
    if (IFileDialogService* service = FileDialogOverrideSlot()) {
        return *service;
    }
    static QtFileDialogService qtService;
    return qtService;
}

}  // namespace platform
