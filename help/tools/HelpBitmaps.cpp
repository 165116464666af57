// Writes the program's own pictures as PNG files for the help pages, so the
// pages show the very buttons the notes pane shows.
// Usage: jotlet_help_bitmaps <folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "resources/ResourceImages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Runs during the build, where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int id = 102; id <= 151; ++id) {
        const QImage image = resources::LoadResPicture(id).toImage();
        const QString path = folder.filePath(QStringLiteral("bmp%1.png").arg(id));
        if (image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QImage icon = resources::LoadResIcon("IDI_ICON1").pixmap(48).toImage();
    if (!icon.save(folder.filePath(QStringLiteral("icon48.png")), "PNG")) {
        std::fprintf(stderr, "cannot write icon48.png\n");
        return 1;
    }
    return 0;
}
