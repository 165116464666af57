/*
 * Turns the set of notes that hold text, kept as a three-bit mask, into a badge picture: the
 * shape's notes give the mask, the mask gives a strip of digit bitmaps, and the strip is kept as
 * PNG bytes for reuse.
 */
#include "BadgePicture.h"

#include "notes/cells/NoteCells.h"
#include "resources/ResourceImages.h"

#include <QBuffer>
#include <QPainter>

#include <array>
#include <bit>
#include <mutex>

namespace overview {
namespace {

constexpr int kDigitSize = 16;
constexpr int kFirstDigitBitmap = 103;  // note 1; 104 and 105 follow

}  // namespace

unsigned NotesWithText(hostapi::IShape& shape) {
    unsigned mask = 0;
    for (int note = 1; note <= 3; ++note) {
        if (NoteCells::NoteHoldsText(shape, note)) {
            mask |= 1u << (note - 1);
        }
    }
    return mask;
}

QImage BadgeImage(unsigned mask) {
    mask &= 7u;
    // The strip is as wide as its digits, without gaps: mask 5 (notes 1 and 3) makes an image 32
    // by 16, with the digits at x 0 and 16.
    const int count = std::popcount(mask);
    if (count == 0) {
        return {};
    }
    QImage badge(kDigitSize * count, kDigitSize, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    int x = 0;
    for (int note = 1; note <= 3; ++note) {
        if ((mask & (1u << (note - 1))) != 0) {
            painter.drawPixmap(x, 0, kDigitSize, kDigitSize,
                               resources::LoadResPicture(kFirstDigitBitmap + note - 1));
            x += kDigitSize;
        }
    }
    return badge;
}

const std::string& BadgePng(unsigned mask) {
    static std::array<std::string, 8> made;
    static std::once_flag once;
    // The first call makes all seven pictures; later calls only read the array, so the returned
    // reference stays good. Entry 0 stays an empty string.
    std::call_once(once, [] {
        for (unsigned m = 1; m < made.size(); ++m) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            BadgeImage(m).save(&buffer, "PNG");
            made[m] = bytes.toStdString();
        }
    });
    return made[mask & 7u];
}

}  // namespace overview
