#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

// The test drawings (tests/data/vsdx) and private copies of them that a test
// may change.
namespace testcommon {

// The path of test drawing `name`.
inline std::string TestDrawingPath(const std::string& name) {
    return std::string(JOTLET_TEST_DATA) + "/vsdx/" + name;
}

// Copies test drawing `name` into `folder` as `as` (the same name when
// empty), writable by its owner; returns the copy's path. Throws when the
// copy cannot be made.
inline std::string CopyTestDrawing(const QString& folder, const std::string& name,
                                   const std::string& as = {}) {
    const QString target =
        folder + QLatin1Char('/') + QString::fromStdString(as.empty() ? name : as);
    QFile::remove(target);
    if (!QFile::copy(QString::fromStdString(TestDrawingPath(name)), target) ||
        !QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner)) {
        throw std::runtime_error("cannot copy the test drawing " + name + " to " +
                                 target.toStdString());
    }
    return target.toStdString();
}
inline std::string CopyTestDrawing(const QTemporaryDir& dir, const std::string& name,
                                   const std::string& as = {}) {
    return CopyTestDrawing(dir.path(), name, as);
}

// A copy of a test drawing in a temporary folder of its own, removed with it.
class DrawingCopy {
  public:
    explicit DrawingCopy(const std::string& name, const std::string& as = {})
        : m_path(CopyTestDrawing(m_dir, name, as)) {}

    const std::string& Path() const { return m_path; }
    QString QPath() const { return QString::fromStdString(m_path); }
    // A path for another file in the copy's folder.
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    const QTemporaryDir& Folder() const { return m_dir; }

  private:
    QTemporaryDir m_dir;  // before m_path: the copy is made into it
    std::string m_path;
};

}  // namespace testcommon
