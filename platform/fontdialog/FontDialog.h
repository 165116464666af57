#pragma once

// The font chooser: shown with seven font values, it gives back the seven the
// user chose, or nothing when the user cancels.

#include <QColor>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/PlatformExport.h"

class QComboBox;
class QFontDialog;

namespace platform {

// Flags of the chooser (the values of the common dialog's font flags).
inline constexpr int cdlCFScreenFonts = 0x1;
inline constexpr int cdlCFPrinterFonts = 0x2;
inline constexpr int cdlCFBoth = 0x3;
inline constexpr int cdlCFEffects = 0x100;  // offer strikeout, underline and colour

// The error number a cancelled chooser stands for, for callers that raise it.
inline constexpr int cdlCancel = 32755;

struct FontChoice {
    QString name;    // empty: no family given
    float size = 0;  // points; 0 or less: no size given
    bool bold = false;
    bool italic = false;
    bool strikethru = false;
    bool underline = false;
    QColor color = QColor(0, 0, 0);

    bool operator==(const FontChoice&) const = default;
};

class JOTLET_PLATFORM_API IFontDialogService {
  public:
    virtual ~IFontDialogService() = default;
    // Shows the chooser modally, starting from `initial`; nullopt on cancel.
    virtual std::optional<FontChoice> ShowFont(const FontChoice& initial, int flags) = 0;
};

// The Qt chooser: the font dialog's family, style, size, strikeout and
// underline, and with cdlCFEffects a colour list of the sixteen basic colours
// (plus the starting colour when it is none of them).
class JOTLET_PLATFORM_API FontChooserDialog : public QDialog {
    Q_OBJECT
  public:
    FontChooserDialog(const FontChoice& initial, int flags, QWidget* parent = nullptr);
    // The values as they stand in the dialog now.
    FontChoice Choice() const;

  private:
    QFontDialog* m_fonts = nullptr;
    QComboBox* m_colors = nullptr;
    QColor m_initialColor;
    // What the dialog showed for a family or size it was not given; a choice
    // still equal to it counts as none.
    std::optional<QString> m_unchosenFamily;
    std::optional<double> m_unchosenSize;
};

// Shows a FontChooserDialog owned by the active window.
class JOTLET_PLATFORM_API QtFontDialogService : public IFontDialogService {
  public:
    std::optional<FontChoice> ShowFont(const FontChoice& initial, int flags) override;
};

// Answers from a queue (a choice, or nullopt for a cancel) and logs what it
// was shown with. Showing it with no answer queued throws std::logic_error.
class JOTLET_PLATFORM_API ScriptedFontDialogService : public IFontDialogService {
  public:
    struct Shown {
        FontChoice initial;
        int flags = 0;
    };

    void QueueChoice(FontChoice choice) { m_answers.emplace_back(std::move(choice)); }
    void QueueCancel() { m_answers.emplace_back(std::nullopt); }
    const std::vector<Shown>& Log() const { return m_log; }

    std::optional<FontChoice> ShowFont(const FontChoice& initial, int flags) override;

  private:
    std::deque<std::optional<FontChoice>> m_answers;
    std::vector<Shown> m_log;
};

// The current service: the Qt one unless an override is alive.
JOTLET_PLATFORM_API IFontDialogService& FontDialog();

// Installs `service` for its lifetime; `service` must outlive it.
class JOTLET_PLATFORM_API ScopedFontDialogOverride {
  public:
    explicit ScopedFontDialogOverride(IFontDialogService& service);
    ~ScopedFontDialogOverride();
    ScopedFontDialogOverride(const ScopedFontDialogOverride&) = delete;
    ScopedFontDialogOverride& operator=(const ScopedFontDialogOverride&) = delete;

  private:
    IFontDialogService* m_previous;
};

}  // namespace platform
