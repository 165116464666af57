#include "platform/window/Twips.h"

#include <QWidget>

namespace platform {

int TwipsToPixels(const QWidget& widget, int twips) {
    constexpr int kTwipsPerInch = 1440;
    return (twips * widget.logicalDpiX() + kTwipsPerInch / 2) / kTwipsPerInch;
}

}  // namespace platform
