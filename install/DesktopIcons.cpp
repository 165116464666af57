// Writes the program's icon as PNG files in the sizes the desktop's icon theme
// keeps: <folder>/<size>/<name>.png.
// Usage: jotlet_desktop_icons <folder> <name> <size>...
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdio>

#include "resources/ResourceImages.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <folder> <name> <size>...\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");  // runs during the build
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QIcon icon = resources::LoadResIcon("IDI_ICON1");
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QImage image = icon.pixmap(size).toImage().scaled(size, size, Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation);
        const QString sub = QString::number(size);
        const QString path =
            folder.filePath(sub + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (size <= 0 || !folder.mkpath(sub) || image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
