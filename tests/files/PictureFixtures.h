#pragma once

// Small pictures of every type the picture loader reads, built in memory:
// raster files through Qt's writers (GIF by hand, as Qt writes none), and an
// EMF and a WMF of a filled rectangle written record by record.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <initializer_list>

namespace filestest {

inline void Put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

inline void Put32(QByteArray& out, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

inline QImage Swatch(QColor color, int width = 12, int height = 8) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF of a red pixel.
inline QByteArray RedGif() {
    static const unsigned char kGif[] = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                                         0,   0xFF, 0,   0,   0,   0,   0, ',',  0,    0, 0,    0,
                                         1,   0,    1,   0,   0,   2,   2, 0x44, 0x01, 0, ';'};
    return QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif);
}

// An EMF of 200 x 100 device units (a frame of 52.9 x 26.5 mm): a rectangle
// filled with `rgb` from (10, 10) to (190, 90).
inline QByteArray RectangleEmf(QRgb rgb) {
    const auto record = [](QByteArray& out, int type, std::initializer_list<std::int64_t> fields) {
        Put32(out, type);
        Put32(out, 8 + 4 * static_cast<std::int64_t>(fields.size()));
        for (std::int64_t field : fields) {
            Put32(out, field);
        }
    };
    const std::int64_t colorref = qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
    QByteArray body;
    record(body, 39, {1, 0, colorref, 0});  // EMR_CREATEBRUSHINDIRECT
    record(body, 37, {1});                  // EMR_SELECTOBJECT
    record(body, 43, {10, 10, 190, 90});    // EMR_RECTANGLE
    record(body, 14, {0, 16, 20});          // EMR_EOF
    QByteArray emf;
    Put32(emf, 1);   // EMR_HEADER
    Put32(emf, 88);  // its size
    for (int v : {0, 0, 199, 99})
        Put32(emf, v);  // bounds, device units
    for (int v : {0, 0, 5292, 2646})
        Put32(emf, v);             // frame, 0.01 mm
    Put32(emf, 0x464D4520);        // " EMF"
    Put32(emf, 0x10000);           // version
    Put32(emf, 88 + body.size());  // bytes
    Put32(emf, 5);                 // records
    Put16(emf, 2);                 // handles
    Put16(emf, 0);
    Put32(emf, 0);  // no description
    Put32(emf, 0);
    Put32(emf, 0);  // no palette
    for (int v : {1024, 768, 320, 240})
        Put32(emf, v);  // device: pixels, millimetres
    return emf + body;
}

// A placeable WMF of 200 x 100 units at 96 units an inch: a rectangle filled
// with `rgb` over the whole picture. (WMF is drawn through SVG with named
// colours: pick one of those.)
inline QByteArray RectangleWmf(QRgb rgb) {
    QByteArray records;
    int largest = 0;
    const auto record = [&](int function, std::initializer_list<int> words) {
        const int size = 3 + static_cast<int>(words.size());
        largest = std::max(largest, size);
        Put32(records, size);
        Put16(records, function);
        for (int word : words) {
            Put16(records, word);
        }
    };
    record(0x0103, {8});                                                 // SETMAPMODE anisotropic
    record(0x020B, {0, 0});                                              // SETWINDOWORG
    record(0x020C, {100, 200});                                          // SETWINDOWEXT y, x
    record(0x02FC, {0, qRed(rgb) | (qGreen(rgb) << 8), qBlue(rgb), 0});  // CREATEBRUSHINDIRECT
    record(0x012D, {0});                                                 // SELECTOBJECT
    record(0x041B, {100, 200, 0, 0});  // RECTANGLE bottom, right, top, left
    record(0x0000, {});                // EOF
    QByteArray header;
    Put16(header, 1);  // memory metafile
    Put16(header, 9);  // header words
    Put16(header, 0x0300);
    Put32(header, (18 + records.size()) / 2);
    Put16(header, 1);  // objects
    Put32(header, largest);
    Put16(header, 0);
    QByteArray placeable;
    Put32(placeable, 0x9AC6CDD7);
    Put16(placeable, 0);
    for (int v : {0, 0, 200, 100})
        Put16(placeable, v);
    Put16(placeable, 96);
    Put32(placeable, 0);
    int checksum = 0;
    for (int i = 0; i < 20; i += 2) {
        checksum ^= static_cast<unsigned char>(placeable[i]) |
                    (static_cast<unsigned char>(placeable[i + 1]) << 8);
    }
    Put16(placeable, checksum);
    return placeable + header + records;
}

}  // namespace filestest
