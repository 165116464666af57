/*
 * Scales twips by a widget's logical horizontal DPI to place it in pixels.
 */
#include "platform/window/Twips.h"

#include <QWidget>

namespace platform {

int TwipsToPixels(const QWidget& widget, int twips) {
    constexpr int kTwipsPerInch = 1440;
    // Half the divisor rounds: at 96 DPI, 100 twips give 10320 / 1440 = 7.
    return (twips * widget.logicalDpiX() + kTwipsPerInch / 2) / kTwipsPerInch;
}

void SetGeometryInTwips(QWidget& widget, const TwipRect& rect) {
    widget.setGeometry(TwipsToPixels(widget, rect.left), TwipsToPixels(widget, rect.top),
                       TwipsToPixels(widget, rect.width), TwipsToPixels(widget, rect.height));
}

}  // namespace platform
