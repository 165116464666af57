/*
 * Turns the bytes of a picture file into its type, pixels and display size, and packs the result
 * for the clipboard. Load checks and reads the file, then hands the bytes to DecodePictureFile,
 * which detects the type and sends metafiles to the metafile module and the rest to the rtf image
 * decoders. Failures on this path are thrown as base::RuntimeError with the numbers from the
 * header. Picture() gives callers the service in PictureOverrideSlot, or the Qt one when the slot
 * is null.
 */
#include "platform/picture/PictureLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>

#include <cmath>
#include <stdexcept>

#include "base/RuntimeError.h"
#include "platform/metafile/Metafile.h"
#include "rtf/qt/PictureImage.h"
#include "rtf/qt/RtfDocumentBuilder.h"
#include "rtf/qt/RtfWriter.h"

namespace platform {
namespace {

constexpr double kHimetricPerPixel = 2540.0 / 96.0;
constexpr double kTwipsPerPixel = 1440.0 / 96.0;
// A metafile is drawn at twice the size it is shown at, so that print stays
// sharp.
constexpr double kMetafileOversampling = 2.0;

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void ThrowInvalidPicture(const std::string& why) {
    throw base::RuntimeError(kInvalidPicture, "Invalid picture: " + why);
}

// substr cuts the count to what is there, so input shorter than the prefix compares unequal and is
// not read past its end.
bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Reads a little-endian number: 28 00 00 00 (hex) gives 40. With fewer than four bytes left it
// gives 0, which matches none of the header sizes tested in DetectPictureType.
std::uint32_t Le32(std::string_view b, std::size_t at) {
    if (at + 4 > b.size()) {
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
        // overwrite the higher bytes.
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// Gives nullptr for the types that DecodePictureFile decodes by other means; it branches on those
// before it asks for a name here.
const char* QtFormatOf(PictureType type) {
    switch (type) {
        case PictureType::Png:
            return "png";
        case PictureType::Jpeg:
            return "jpeg";
        case PictureType::Bmp:
            return "bmp";
        case PictureType::Gif:
            return "gif";
        case PictureType::Tiff:
            return "tiff";
        case PictureType::Dib:
        case PictureType::Emf:
        case PictureType::Wmf:
            break;
    }
    return nullptr;
}

metafile::Format MetafileFormatOf(PictureType type) {
    return type == PictureType::Emf ? metafile::Format::Emf : metafile::Format::Wmf;
}

QImage DrawMetafileForRtf(rtf::PictureKind kind, std::string_view data, QSize pixels) {
    return metafile::Render(
        kind == rtf::PictureKind::Emf ? metafile::Format::Emf : metafile::Format::Wmf, data,
        pixels);
}

}  // namespace

std::optional<PictureType> DetectPictureType(std::string_view bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        return PictureType::Png;
    }
    if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        return PictureType::Jpeg;
    }
    // Two letters alone would also match ordinary text that starts with BM, so a minimum length is
    // asked for too.
    if (StartsWith(bytes, "BM") && bytes.size() >= 26) {
        return PictureType::Bmp;
    }
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
        return PictureType::Gif;
    }
    // The length is given because the signatures contain a zero byte, at which a plain string
    // literal would end.
    if (StartsWith(bytes, std::string_view("II*\0", 4)) ||
        StartsWith(bytes, std::string_view("MM\0*", 4))) {
        return PictureType::Tiff;
    }
    if (const std::optional<metafile::Format> meta = metafile::Detect(bytes)) {
        return *meta == metafile::Format::Emf ? PictureType::Emf : PictureType::Wmf;
    }
    // A packed bitmap without a file header: a BITMAPINFOHEADER (40 bytes)
    // or one of its later forms (108, 124), one plane.
    const std::uint32_t header = Le32(bytes, 0);
    // Offset 12 holds two 16-bit fields, the planes and then the bits per pixel; the mask keeps
    // the planes. A 24-bit bitmap has 0x00180001 there, which leaves 1.
    if ((header == 40 || header == 108 || header == 124) && bytes.size() > header &&
        (Le32(bytes, 12) & 0xFFFF) == 1) {
        return PictureType::Dib;
    }
    return std::nullopt;
}

LoadedPicture DecodePictureFile(const QByteArray& bytes) {
    // The view points into `bytes` and owns nothing, so it is valid only while `bytes` lives.
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::optional<PictureType> type = DetectPictureType(view);
    if (!type) {
        ThrowInvalidPicture("not a picture of a type that can be inserted");
    }
    LoadedPicture picture;
    picture.type = *type;
    picture.bytes = bytes;
    if (*type == PictureType::Emf || *type == PictureType::Wmf) {
        const metafile::Format format = MetafileFormatOf(*type);
        const QSizeF himetric = metafile::NaturalSizeHimetric(format, view);
        // An empty size (a width or height of zero or less) cannot be scaled, so Render then
        // chooses the size and the picture is shown at that many pixels.
        if (!himetric.isEmpty()) {
            // A width of 1000 HIMETRIC is shown at about 37.8 pixels and drawn at twice that,
            // 75.6, rounded up to 76.
            picture.shown = himetric / kHimetricPerPixel;
            const QSizeF drawn = picture.shown * kMetafileOversampling;
            picture.image = metafile::Render(format, view,
                                             QSize(static_cast<int>(std::ceil(drawn.width())),
                                                   static_cast<int>(std::ceil(drawn.height()))));
        } else {
            picture.image = metafile::Render(format, view);
            picture.shown = QSizeF(picture.image.size());
        }
        if (picture.image.isNull()) {
            ThrowInvalidPicture("the metafile cannot be drawn");
        }
        return picture;
    }
    if (*type == PictureType::Dib) {
        // A packed bitmap has no file header and so no format name for DecodeImage; it is wrapped
        // as an RTF picture and decoded under the same memory limit.
        rtf::Picture dib;
        dib.kind = rtf::PictureKind::Dib;
        dib.data.assign(view);
        picture.image = rtf::DecodePicture(dib, kMaxPictureMegabytes);
    } else {
        picture.image = rtf::DecodeImage(bytes, QtFormatOf(*type), kMaxPictureMegabytes);
    }
    if (picture.image.isNull()) {
        ThrowInvalidPicture("the picture is damaged or too large");
    }
    // One image pixel is one shown pixel here; a resolution stored in the file does not change the
    // size.
    picture.shown = QSizeF(picture.image.size());
    return picture;
}

std::unique_ptr<QMimeData> PictureMimeData(const LoadedPicture& picture) {
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(picture.image);
    rtf::PictureKind kind = rtf::PictureKind::Unknown;
    // The unit depends on the type: pixels for PNG and JPEG, HIMETRIC for metafiles, where the
    // shown size is converted back, so 37.8 pixels give 1000 again.
    QSize natural = picture.image.size();
    switch (picture.type) {
        case PictureType::Png:
            kind = rtf::PictureKind::Png;
            break;
        case PictureType::Jpeg:
            kind = rtf::PictureKind::Jpeg;
            break;
        case PictureType::Emf:
        case PictureType::Wmf:
            kind = picture.type == PictureType::Emf ? rtf::PictureKind::Emf : rtf::PictureKind::Wmf;
            natural =
                QSize(static_cast<int>(std::lround(picture.shown.width() * kHimetricPerPixel)),
                      static_cast<int>(std::lround(picture.shown.height() * kHimetricPerPixel)));
            break;
        default:
            return mime;  // kept as pixels: the note stores them as PNG
    }
    const std::string rtf = rtf::WritePictureRtf(
        kind,
        std::string_view(picture.bytes.constData(), static_cast<std::size_t>(picture.bytes.size())),
        natural, picture.shown * kTwipsPerPixel);
    // When no RTF could be written, the image set above is still offered.
    if (!rtf.empty()) {
        mime->setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(rtf));
    }
    return mime;
}

void EnableMetafilePictures() {
    rtf::SetMetafileDecoder(&DrawMetafileForRtf);
}

LoadedPicture QtPictureService::Load(const QString& path) {
    const QFileInfo info(path);
    // The order decides the error number: a missing path gives 53, while a folder exists and so
    // gets 481 from the next check.
    if (!info.exists()) {
        throw base::RuntimeError(kPictureFileNotFound, "File not found: " + path.toStdString());
    }
    if (!info.isFile()) {
        ThrowInvalidPicture("not a file: " + path.toStdString());
    }
    if (info.size() > kMaxPictureFileBytes) {
        ThrowInvalidPicture("the file is larger than " +
                            std::to_string(kMaxPictureFileBytes / (1024 * 1024)) + " MB");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw base::RuntimeError(kPictureFileAccessError,
                                 "Cannot open the file: " + path.toStdString() + " (" +
                                     file.errorString().toStdString() + ")");
    }
    // Asking for one byte more than the limit reveals a file that grew after its size was checked,
    // without reading all of it.
    const QByteArray bytes = file.read(kMaxPictureFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw base::RuntimeError(kPictureFileAccessError,
                                 "Cannot read the file: " + path.toStdString() + " (" +
                                     file.errorString().toStdString() + ")");
    }
    if (bytes.size() > kMaxPictureFileBytes) {
        ThrowInvalidPicture("the file is too large");
    }
    return DecodePictureFile(bytes);
}

LoadedPicture ScriptedPictureService::Load(const QString& path) {
    // Logged before anything can throw, so failed loads appear in Loaded() too.
    m_loaded.push_back(path);
    if (m_answers.empty()) {
        throw std::logic_error("ScriptedPictureService: nothing queued for " + path.toStdString());
    }
    // Moved out before pop_front, which destroys the queue's own element.
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    if (const int* error = std::get_if<int>(&answer)) {
        throw base::RuntimeError(*error, "The picture could not be loaded");
    }
    return std::get<LoadedPicture>(std::move(answer));
}

// Returns the pointer by reference so that ScopedPictureOverride can change it.
IPictureService*& PictureOverrideSlot() {
    static IPictureService* slot = nullptr;
    return slot;
}

IPictureService& Picture() {
    if (IPictureService* service = PictureOverrideSlot()) {
        return *service;
    }
    static QtPictureService qtService;
    return qtService;
}

}  // namespace platform
