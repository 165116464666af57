#pragma once

#include "platform/PlatformExport.h"

class QWidget;

namespace platform {

// Twips (1/1440 inch), the unit dialogs are laid out in, to the pixels of
// `widget`'s screen (its logical dots per inch), rounded to the nearest.
JOTLET_PLATFORM_API int TwipsToPixels(const QWidget& widget, int twips);

// A control's place in its parent, in twips.
struct TwipRect {
    int left, top, width, height;
};

// Gives `widget` the geometry `rect`, in the pixels of its screen.
JOTLET_PLATFORM_API void SetGeometryInTwips(QWidget& widget, const TwipRect& rect);

}  // namespace platform
