/*
 * Recognises EMF and WMF data by its header, converts it to SVG with the library for that format
 * and paints the SVG into an image. Render calls ToSvg, which checks the size and the detected
 * format before any converter sees the bytes; the result then loses its external references and
 * goes to QSvgRenderer. Failure at any stage is passed on as an empty value, without exceptions or
 * messages of its own. NaturalSizeHimetric reads the header alone and needs no conversion.
 */
#include "platform/metafile/Metafile.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace metafile {
namespace {

constexpr std::uint32_t kEmfHeaderRecord = 1;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kMaxSide = 4096;

// Little-endian: bytes 34 12 give 0x1234. A read past the end gives 0, so the header tests can
// probe short input without checking its length first. The casts to unsigned char keep bytes from
// 0x80 up from being sign-extended.
std::uint16_t Le16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t Le32(std::string_view b, std::size_t at) {
    if (at + 4 > b.size()) {
        return 0;
    }
    return static_cast<std::uint32_t>(Le16(b, at)) |
           (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

std::int32_t SignedLe32(std::string_view b, std::size_t at) {
    return static_cast<std::int32_t>(Le32(b, at));
}

std::int16_t SignedLe16(std::string_view b, std::size_t at) {
    return static_cast<std::int16_t>(Le16(b, at));
}

bool IsStandardWmfHeader(std::string_view b, std::size_t at) {
    const std::uint16_t type = Le16(b, at);
    const std::uint16_t headerWords = Le16(b, at + 2);
    const std::uint16_t version = Le16(b, at + 4);
    // The 18 bytes required are the 9 words that the header declares as its own length.
    return b.size() >= at + 18 && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0100 || version == 0x0300);
}

QByteArray EmfToSvg(std::string_view bytes) {
    std::string copy(bytes);  // the converter takes a writable buffer
    generatorOptions options{};
    char emptyNamespace[] = "";
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    std::size_t length = 0;
    const int ok = emf2svg(copy.data(), copy.size(), &out, &length, &options);
    QByteArray svg;
    if (ok != 0 && out != nullptr) {
        svg = QByteArray(out, static_cast<qsizetype>(length));
    }
    // Freed whether or not the conversion succeeded; the QByteArray above already holds its own
    // copy.
    std::free(out);
    return svg;
}

// One libwmf session over a private copy of the bytes, closed on every path.
class WmfSession {
  public:
    // If either step fails, Destroy leaves m_api null, which is how ToSvg knows that there is no
    // usable session.
    explicit WmfSession(std::string_view bytes) : m_bytes(bytes) {
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&m_api, flags, &options) != wmf_E_None) {
            Destroy();
            return;
        }
        // libwmf reads straight from m_bytes, so the string must not change or go away while the
        // session is open. That is also why the class cannot be copied.
        if (wmf_mem_open(m_api, reinterpret_cast<unsigned char*>(m_bytes.data()),
                         static_cast<long>(m_bytes.size())) != wmf_E_None) {
            Destroy();
            return;
        }
        m_open = true;
    }
    ~WmfSession() { Destroy(); }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    QByteArray ToSvg() {
        if (m_api == nullptr) {
            return {};
        }
        wmfD_Rect bbox{};
        // The scan computes the bounding box, which the device setup and the playback below both
        // need.
        if (wmf_scan(m_api, 0, &bbox) != wmf_E_None) {
            return {};
        }
        unsigned int width = 0;
        unsigned int height = 0;
        // The size in pixels at 96 dots per inch in both directions.
        if (wmf_display_size(m_api, &width, &height, 96, 96) != wmf_E_None || width == 0 ||
            height == 0) {
            return {};
        }
        wmf_svg_t* device = WMF_SVG_GetData(m_api);
        device->out = wmf_stream_create(m_api, nullptr);
        if (device->out == nullptr) {
            return {};
        }
        char description[] = "";
        device->Description = description;
        device->bbox = bbox;
        device->width = std::min(width, static_cast<unsigned int>(kMaxSide));
        device->height = std::min(height, static_cast<unsigned int>(kMaxSide));
        device->flags |= WMF_SVG_INLINE_IMAGES;
        const wmf_error_t played = wmf_play(m_api, 0, &bbox);
        char* buffer = nullptr;
        unsigned long length = 0;
        // Destroying the memory stream hands over the text written so far. The buffer belongs to
        // the libwmf session, so it is released with wmf_free before the session ends.
        wmf_stream_destroy(m_api, device->out, &buffer, &length);
        device->out = nullptr;
        // The description is a local array, so the device must not keep a pointer to it after this
        // call.
        device->Description = nullptr;
        QByteArray svg;
        // Output of a playback that failed part of the way is dropped.
        if (played == wmf_E_None && buffer != nullptr) {
            svg = QByteArray(buffer, static_cast<qsizetype>(length));
        }
        if (buffer != nullptr) {
            wmf_free(m_api, buffer);
        }
        return svg;
    }

  private:
    void Destroy() {
        if (m_api == nullptr) {
            return;
        }
        // The input is closed while the API object still exists. Both members are reset, so the
        // destructor does nothing after a failed constructor.
        if (m_open) {
            wmf_mem_close(m_api);
            m_open = false;
        }
        wmf_api_destroy(m_api);
        m_api = nullptr;
    }

    std::string m_bytes;
    wmfAPI* m_api = nullptr;
    bool m_open = false;
};

qsizetype SkipSpaces(const QByteArray& text, qsizetype at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    return at;
}

// Empties every reference that is not inline data ("data:..."), so that
// drawing the SVG reads no file and no address a metafile names.
QByteArray WithoutExternalReferences(QByteArray svg) {
    qsizetype at = 0;
    // Finds "xlink:href" as well, since it contains the same text. A match without an equals sign
    // and a quoted value is skipped.
    while ((at = svg.indexOf("href", at)) >= 0) {
        qsizetype i = SkipSpaces(svg, at + 4);
        if (i >= svg.size() || svg[i] != '=') {
            at = i;
            continue;
        }
        i = SkipSpaces(svg, i + 1);
        if (i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) {
            at = i;
            continue;
        }
        const char quote = svg[i];
        const qsizetype valueStart = i + 1;
        const qsizetype valueEnd = svg.indexOf(quote, valueStart);
        if (valueEnd < 0) {
            svg.truncate(at);  // an unterminated attribute: nothing after it is drawn
            break;
        }
        // In href="a.png" the value at 6 to 10 is removed, which leaves the closing quote at 6;
        // the search goes on at 7, just behind it. Inline data is stepped over whole, so its
        // content is not searched.
        if (!svg.mid(valueStart, 5).startsWith("data:")) {
            svg.remove(valueStart, valueEnd - valueStart);
            at = valueStart + 1;
        } else {
            at = valueEnd + 1;
        }
    }
    return svg;
}

}  // namespace

std::optional<Format> Detect(std::string_view bytes) {
    // The formats cannot be confused: a first dword of 1 means a zero header length when read as a
    // standard WMF, which needs 9.
    if (Le32(bytes, 0) == kEmfHeaderRecord && Le32(bytes, 40) == kEmfSignature &&
        Le32(bytes, 4) >= 88) {
        return Format::Emf;
    }
    // The placeable header takes 22 bytes, and the standard header follows it.
    if (Le32(bytes, 0) == kPlaceableKey && IsStandardWmfHeader(bytes, 22)) {
        return Format::Wmf;
    }
    if (IsStandardWmfHeader(bytes, 0)) {
        return Format::Wmf;
    }
    return std::nullopt;
}

QSizeF NaturalSizeHimetric(Format format, std::string_view bytes) {
    if (format == Format::Emf) {
        if (bytes.size() < 40) {
            return {};
        }
        // rclFrame, inclusive, in 0.01 mm.
        const double width = double(SignedLe32(bytes, 32)) - SignedLe32(bytes, 24);
        const double height = double(SignedLe32(bytes, 36)) - SignedLe32(bytes, 28);
        return width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
    }
    if (Le32(bytes, 0) != kPlaceableKey || bytes.size() < 22) {
        return {};
    }
    const double width = double(SignedLe16(bytes, 10)) - SignedLe16(bytes, 6);
    const double height = double(SignedLe16(bytes, 12)) - SignedLe16(bytes, 8);
    const double unitsPerInch = Le16(bytes, 14);
    if (width <= 0 || height <= 0 || unitsPerInch <= 0) {
        return {};
    }
    // An inch is 2540 units of 0.01 mm: a box 720 units wide at 1440 units per inch gives 1270,
    // half an inch.
    return {width * 2540.0 / unitsPerInch, height * 2540.0 / unitsPerInch};
}

QByteArray ToSvg(Format format, std::string_view bytes) {
    // The caller's format has to agree with the content, so a converter is not handed data of the
    // other kind.
    if (bytes.empty() || static_cast<std::int64_t>(bytes.size()) > kMaxMetafileBytes ||
        Detect(bytes) != format) {
        return {};
    }
    if (format == Format::Emf) {
        return EmfToSvg(bytes);
    }
    return WmfSession(bytes).ToSvg();
}

QImage Render(Format format, std::string_view bytes, QSize pixels) {
    const QByteArray svg = ToSvg(format, bytes);
    if (svg.isEmpty()) {
        return {};
    }
    QSvgRenderer renderer(WithoutExternalReferences(svg));
    if (!renderer.isValid()) {
        return {};
    }
    QSize size = pixels.isEmpty() ? renderer.defaultSize() : pixels;
    if (size.isEmpty()) {
        return {};
    }
    // Scaling keeps the proportions: 8192 x 2048 becomes 4096 x 1024.
    if (size.width() > kMaxSide || size.height() > kMaxSide) {
        size.scale(kMaxSide, kMaxSide, Qt::KeepAspectRatio);
    }
    // Integer scaling can take the short side to 0, as with 10000 x 1, and an image needs at least
    // one pixel each way.
    size = size.expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the SVG need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

}  // namespace metafile
