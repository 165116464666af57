#include "files/modStringFunctions.h"

#include <QDir>

#include <utility>

namespace modStringFunctions {

void SplitFilePath(const QString& path, QString& folder, QString& fileName) {
    const qsizetype at = path.lastIndexOf(QDir::separator());
    // Both parts are taken before either is written: path may be one of them.
    QString before = at < 0 ? QString() : path.left(at);
    QString after = at < 0 ? path : path.mid(at + 1);
    folder = std::move(before);
    fileName = std::move(after);
}

}  // namespace modStringFunctions
