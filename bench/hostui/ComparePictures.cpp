// compare-pictures OURS.png PEER.png: the coarse measure of two pictures of a
// page (tests/common/CoarseImage.h), one line: difference, ink-box overlap,
// ink agreement, colour agreement. Exit code 2 when a picture cannot be read.

#include "CoarseImage.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare-pictures OURS.png PEER.png\n");
        return 2;
    }
    const QImage ours(QString::fromLocal8Bit(argv[1]));
    const QImage peer(QString::fromLocal8Bit(argv[2]));
    if (ours.isNull() || peer.isNull()) {
        std::fprintf(stderr, "compare-pictures: cannot read %s\n",
                     ours.isNull() ? argv[1] : argv[2]);
        return 2;
    }
    const coarse::Comparison c = coarse::Compare(ours, peer);
    std::printf("%.3f %.3f %.3f %.3f\n", c.Difference(), c.inkOverlap, c.inkAgreement,
                c.colourAgreement);
    return 0;
}
