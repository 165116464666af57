#pragma once

// What a note badge shows, in one place for the drawing window's badges and
// the pictures `jotlet render --badges` draws: which notes of a shape hold
// text, as the note-digit bitmaps of the resources side by side.

#include "hostapi/HostApi.h"

#include <QImage>

#include <string>

namespace overview {

// Bit n - 1 is set when note n of the shape holds text; 0 for none (also
// for a shape without note cells).
unsigned NotesWithText(hostapi::IShape& shape);

// The badge of a shape whose notes in `mask` hold text: the note digits
// (bitmaps 103 to 105) of those notes from left to right, 16 pixels high
// and 16 wide for each note. A null image for 0. Needs a QGuiApplication.
QImage BadgeImage(unsigned mask);
// The same as PNG bytes, made once for each mask.
const std::string& BadgePng(unsigned mask);

// The corner of its shape's box a badge is centred on.
inline constexpr hostapi::OverlayCorner kBadgeCorner = hostapi::OverlayCorner::TopRight;
// Badges keep their pixel size on screen; a picture at another resolution
// draws them at the size they have on a screen of this many pixels an inch.
inline constexpr double kBadgePixelsPerInch = 96;

}  // namespace overview
