#pragma once

// Windows metafiles (EMF and WMF): recognised by their headers and drawn
// through SVG (libemf2svg for EMF, libwmf for WMF, then QtSvg). libwmf's SVG
// names every colour with the nearest SVG colour name, so WMF colours that
// have no name come out slightly off. Needs QtGui
// and QtSvg only, so that both the notes editor and a page renderer can draw
// the pictures that drawings and notes carry.
//
// Metafiles come from outside (note pictures, picture files): the converters
// get a private copy of the bytes, input above kMaxMetafileBytes is refused,
// and the SVG they write is drawn without fetching anything it names.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string_view>

namespace metafile {

enum class Format { Emf, Wmf };

// Larger metafiles are not drawn.
inline constexpr std::int64_t kMaxMetafileBytes = std::int64_t{64} * 1024 * 1024;

// The format by content: an EMF header record (" EMF" signature), a
// placeable WMF header (key 0x9AC6CDD7) or a standard WMF header (memory or
// disk type, header of 9 words, version 1 or 3). Anything else: empty.
std::optional<Format> Detect(std::string_view bytes);

// The picture's own size in 0.01 mm: the EMF frame rectangle, or the
// bounding box of a placeable WMF over its units per inch. Empty when the
// header does not say (a standard WMF) or is damaged.
QSizeF NaturalSizeHimetric(Format format, std::string_view bytes);

// The metafile as an SVG document; empty when the converter cannot read it
// or the input is too large.
QByteArray ToSvg(Format format, std::string_view bytes);

// The metafile drawn into an image of `pixels` (the SVG's own size when
// empty, at most 4096 pixels a side), on a transparent background. A null
// image when it cannot be drawn.
QImage Render(Format format, std::string_view bytes, QSize pixels = {});

}  // namespace metafile
