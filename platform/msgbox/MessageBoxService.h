#pragma once

// Message boxes, in the terms the add-in uses: a text, a style number made of
// a button set, an icon and a default button (the classic MsgBox values
// below), a title and an owner window, answered with the number of the button
// the user pressed.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/window/WindowRegistry.h"

namespace platform {

// A native window handle (the host's WindowHandle32 values); 0 means no owner.
using OwnerWindowHandle = WindowHandle;

namespace MsgBoxStyle {
// Button sets (the low four bits).
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
// Icons.
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Default button (the first one when neither is given).
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
}  // namespace MsgBoxStyle

namespace MsgBoxAnswer {
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;
}  // namespace MsgBoxAnswer

class JOTLET_PLATFORM_API IMessageBoxService {
  public:
    virtual ~IMessageBoxService() = default;
    // Shows a modal box and returns the answer. A button set above 5 is shown
    // as OK only.
    virtual int Show(const QString& text, int style, const QString& title,
                     OwnerWindowHandle owner) = 0;
    // Shows a modal question whose answers are named by `choices` (button
    // captions, left to right, '&' marking the access key), with `detail`
    // under the text. Returns the index of the choice; Enter, Escape and
    // closing the box give `defaultChoice`, so a box closed without thought
    // takes the choice that loses nothing. Without an override, the default
    // choice is taken at once.
    virtual int Choose(const QString& text, const QString& detail,
                       const std::vector<QString>& choices, int defaultChoice, const QString& title,
                       OwnerWindowHandle owner);
};

// The answers a style offers, in button order (left to right).
JOTLET_PLATFORM_API std::vector<int> AnswersOf(int style);

// The answer of the style's default button: what Enter gives.
JOTLET_PLATFORM_API int DefaultAnswer(int style);

// The answer that closing the box without a button gives (Escape, the close
// button): Cancel where the box has one, OK for an OK-only box, and 0 for a
// box of several buttons without Cancel (Yes/No, Abort/Retry/Ignore), which
// cannot be closed without an answer.
JOTLET_PLATFORM_API int CloseAnswer(int style);

// Resolves an owner handle to the widget that owns the box; nullptr when the
// handle is unknown or 0 (the box is then owned by no window). By default the
// window-handle registry (WidgetOf) resolves it; a resolver set here takes
// its place, and an empty one restores the default.
using OwnerWidgetResolver = std::function<QWidget*(OwnerWindowHandle)>;
JOTLET_PLATFORM_API void SetOwnerWidgetResolver(OwnerWidgetResolver resolver);
JOTLET_PLATFORM_API QWidget* ResolveOwnerWidget(OwnerWindowHandle owner);

// The current message-box service: the Qt one unless a
// ScopedMessageBoxOverride is alive.
JOTLET_PLATFORM_API IMessageBoxService& MessageBox();

// Installs `service` as MessageBox() for its lifetime and restores the
// previous one after. `service` must outlive the override.
class JOTLET_PLATFORM_API ScopedMessageBoxOverride {
  public:
    explicit ScopedMessageBoxOverride(IMessageBoxService& service);
    ~ScopedMessageBoxOverride();
    ScopedMessageBoxOverride(const ScopedMessageBoxOverride&) = delete;
    ScopedMessageBoxOverride& operator=(const ScopedMessageBoxOverride&) = delete;

  private:
    IMessageBoxService* m_previous;
};

}  // namespace platform
