#pragma once

// Loading a picture file: PNG, JPEG, BMP and DIB, GIF and TIFF through Qt's
// image readers, EMF and WMF through the metafile module. The type is taken
// from the file's content, never from its name.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/ServiceOverride.h"

class QMimeData;

namespace platform {

enum class PictureType { Png, Jpeg, Bmp, Dib, Gif, Tiff, Emf, Wmf };

// Error numbers of a load.
inline constexpr int kPictureFileNotFound = 53;
inline constexpr int kPictureFileAccessError = 75;
inline constexpr int kInvalidPicture = 481;

// Larger picture files are refused, and so are pictures whose pixels would
// take more than kMaxPictureMegabytes.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{64} * 1024 * 1024;
inline constexpr int kMaxPictureMegabytes = 256;

struct LoadedPicture {
    PictureType type = PictureType::Png;
    QByteArray bytes;  // the file as it is
    QImage image;      // its pixels; a metafile drawn at the size shown
    QSizeF shown;      // the size it is shown at, in pixels of a 96 dpi device
};

class JOTLET_PLATFORM_API IPictureService {
  public:
    virtual ~IPictureService() = default;
    // Loads a picture file. Throws base::RuntimeError: 53 for a missing file,
    // 75 for one that cannot be read, 481 for a file that is none of the
    // types above, is damaged or too large.
    virtual LoadedPicture Load(const QString& path) = 0;
};

// The type of a picture by its first bytes; empty for anything else.
JOTLET_PLATFORM_API std::optional<PictureType> DetectPictureType(std::string_view bytes);

// Decodes a picture from the bytes of its file; base::RuntimeError 481 when
// it is not one.
JOTLET_PLATFORM_API LoadedPicture DecodePictureFile(const QByteArray& bytes);

// What the clipboard holds to paste `picture` into a note: its image, and for
// PNG, JPEG, EMF and WMF also RTF that carries the file's own bytes, so that
// the note keeps them instead of a re-encoded copy.
JOTLET_PLATFORM_API std::unique_ptr<QMimeData> PictureMimeData(const LoadedPicture& picture);

// Lets the RTF reader draw the metafile pictures of notes (EMF, WMF) instead
// of showing placeholders. The editor calls it; calling it again does nothing.
JOTLET_PLATFORM_API void EnableMetafilePictures();

// Reads the file and decodes it (DecodePictureFile).
class JOTLET_PLATFORM_API QtPictureService final : public IPictureService {
  public:
    LoadedPicture Load(const QString& path) override;
};

// For tests: answers from a queue (a picture, or an error number to throw)
// and logs the paths asked for. Loading with nothing queued throws
// std::logic_error.
class JOTLET_PLATFORM_API ScriptedPictureService final : public IPictureService {
  public:
    LoadedPicture Load(const QString& path) override;

    void QueuePicture(LoadedPicture picture) { m_answers.emplace_back(std::move(picture)); }
    void QueueError(int number) { m_answers.emplace_back(number); }
    const std::vector<QString>& Loaded() const { return m_loaded; }

  private:
    std::deque<std::variant<LoadedPicture, int>> m_answers;
    std::vector<QString> m_loaded;
};

// The current service: the Qt one unless a ScopedPictureOverride is alive.
JOTLET_PLATFORM_API IPictureService& Picture();
JOTLET_PLATFORM_API IPictureService*& PictureOverrideSlot();
using ScopedPictureOverride = ScopedServiceOverride<IPictureService, &PictureOverrideSlot>;

}  // namespace platform
