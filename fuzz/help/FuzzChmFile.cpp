// libFuzzer target: opening a damaged compiled help file and reading its
// records, contents and index must not crash. The bytes are written to a file
// because the help file library reads from a path.
#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

#include "platform/help/ChmFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open()) {
        return 0;
    }
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.flush();
    auto chm = platform::ChmFile::Open(file.fileName(), nullptr);
    if (chm) {
        for (const QString& name : {chm->ContentsFile(), chm->IndexFile(), chm->DefaultTopic()}) {
            if (auto bytes = chm->Read(name)) {
                platform::ParseSiteMap(*bytes);
            }
        }
    }
    return 0;
}
