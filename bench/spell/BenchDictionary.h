#pragma once

// The dictionary setting the spelling benchmarks mark with: a main
// dictionary file naming the system's en_US hunspell dictionary, in a
// folder of the program's own, with the desktop's data kept there too.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace benchspell {

struct Files {
    QTemporaryDir dir;
    QString main = dir.filePath("tarnDict_AE.DCT");
    Files() {
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        QFile f(main);
        f.open(QIODevice::WriteOnly);
        f.write("en_US\n");
    }
};

inline Files& TheFiles() {
    static Files files;
    return files;
}

}  // namespace benchspell
