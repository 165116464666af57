#pragma once

#include "platform/PlatformExport.h"
#include "platform/msgbox/MessageBoxService.h"

namespace platform {

// Shows boxes with QMessageBox, owned by the widget the owner handle resolves
// to. Without a QApplication (a command-line run) the box is written to
// standard error as "title: text" and the default answer is returned.
class JOTLET_PLATFORM_API QtMessageBoxService final : public IMessageBoxService {
  public:
    int Show(const QString& text, int style, const QString& title,
             OwnerWindowHandle owner) override;
    int Choose(const QString& text, const QString& detail, const std::vector<QString>& choices,
               int defaultChoice, const QString& title, OwnerWindowHandle owner) override;
};

}  // namespace platform
