#pragma once

// The command-bar component: a model of named bands, each an ordered list of
// named tools (buttons, separators, labels), with the properties a window
// reads and writes at run time. CommandBarBinder (CommandBarBinder.h) shows a
// model as a menu bar with pop-up menus, toolbars and a status bar inside a
// host widget and keeps them in step with it.
//
// A tool is found by band name, then tool name: names are unique within a
// band only. Lookups that miss, duplicate names and bad picture slots throw
// base::RuntimeError. Bands and tools live as long as their CommandBar, so
// references to them stay valid; nothing is ever removed.

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RuntimeError.h"
#include "platform/PlatformExport.h"

namespace platform {

class Band;
class CommandBar;

// Run-time error numbers of the component.
namespace CommandBarError {
// A band or tool name that the bar does not hold ("Subscript out of range").
inline constexpr std::int32_t NoSuchItem = 9;
// A name that is already taken, or a picture slot outside 0 to 3.
inline constexpr std::int32_t InvalidValue = 380;
}  // namespace CommandBarError

enum class BandKind { MenuBar, Popup, Toolbar, StatusBar };
enum class DockPosition { None, Top, Bottom };
enum class ToolKind { Button, Separator, Label };

// How a tool shows itself. Default: toolbar buttons their picture (their
// caption, or else their tip, while they have no picture), menu items picture
// and caption, status panes their caption.
enum class ToolStyle { Default, PictureOnly, CaptionOnly, PictureAndCaption };

// Client-area sizing: whether the client-area control is sized to fill the
// space that the docked bands leave free.
enum class ClientAreaSizing : int { None = 0, FillClientArea = 2 };

// Picture slots: 0 normal, 1 under the pointer, 2 pressed, 3 checked. A slot
// left empty falls back to slot 0; the disabled look is drawn from slot 0.
inline constexpr int PictureSlotCount = 4;

// One tool of a band. Setters that change a value notify the bar's binder.
class JOTLET_PLATFORM_API Tool {
  public:
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    const QString& Name() const { return m_name; }
    ToolKind Kind() const { return m_kind; }
    // The band that holds the tool.
    platform::Band& Band() const { return *m_band; }

    // Caption with "&" before the access key (menu items); status panes show
    // their caption as plain text, "&" included.
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    const QString& ToolTipText() const { return m_tip; }
    void SetToolTipText(const QString& tip);

    // A shortcut shown beside a menu item, in portable form ("Ctrl+S"). Shown
    // only: the keys themselves reach the window by another road.
    const QString& ShortcutText() const { return m_shortcut; }
    void SetShortcutText(const QString& shortcut);

    // Throws RuntimeError (InvalidValue) for a slot outside 0 to 3. A null
    // pixmap empties the slot.
    const QPixmap& Picture(int slot) const;
    void SetPicture(int slot, const QPixmap& picture);
    // The four slots as one icon; null when slot 0 and the others are empty.
    QIcon Icon() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // The name of the pop-up band a menu-bar title opens; empty for none.
    const QString& SubBand() const { return m_subBand; }
    void SetSubBand(const QString& band);

    ToolStyle Style() const { return m_style; }
    void SetStyle(ToolStyle style);

    // A status pane or toolbar widget that takes the width its band leaves free.
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);

  private:
    friend class platform::Band;
    Tool(platform::Band& band, QString name, ToolKind kind);
    void Changed();

    platform::Band* m_band;
    QString m_name;
    ToolKind m_kind;
    QString m_caption;
    QString m_tip;
    QString m_shortcut;
    std::array<QPixmap, PictureSlotCount> m_pictures;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_visible = true;
    QString m_subBand;
    ToolStyle m_style = ToolStyle::Default;
    bool m_stretch = false;
};

// A named, ordered list of tools.
class JOTLET_PLATFORM_API Band {
  public:
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const QString& Name() const { return m_name; }
    BandKind Kind() const { return m_kind; }
    DockPosition Dock() const { return m_dock; }
    // A fixed text naming the band (the title of a floating toolbar).
    const QString& Caption() const { return m_caption; }
    platform::CommandBar& CommandBar() const { return *m_bar; }

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // Appends a tool. Throws RuntimeError (InvalidValue) when the band already
    // holds a tool of that name or the name is empty.
    platform::Tool& AddTool(const QString& name, ToolKind kind);

    // The tool of that name; throws RuntimeError (NoSuchItem) when missing.
    platform::Tool& Tool(const QString& name) const;
    // The tool of that name, or null.
    platform::Tool* FindTool(const QString& name) const;

    // The tools in display order.
    const std::vector<std::unique_ptr<platform::Tool>>& Tools() const { return m_tools; }

  private:
    friend class platform::CommandBar;
    Band(platform::CommandBar& bar, QString name, BandKind kind, DockPosition dock,
         QString caption);

    platform::CommandBar* m_bar;
    QString m_name;
    BandKind m_kind;
    DockPosition m_dock;
    QString m_caption;
    bool m_visible = true;
    std::vector<std::unique_ptr<platform::Tool>> m_tools;
    QHash<QString, platform::Tool*> m_byName;
};

// The command bar of one window.
class JOTLET_PLATFORM_API CommandBar : public QObject {
    Q_OBJECT

  public:
    explicit CommandBar(QObject* parent = nullptr);
    ~CommandBar() override;

    // Appends a band. Throws RuntimeError (InvalidValue) for an empty name or
    // one already taken.
    platform::Band& AddBand(const QString& name, BandKind kind, DockPosition dock,
                            const QString& caption = {});

    // The band of that name; throws RuntimeError (NoSuchItem) when missing.
    platform::Band& Band(const QString& name) const;
    // The band of that name, or null.
    platform::Band* FindBand(const QString& name) const;
    // Band by name, then tool by name within it; throws RuntimeError
    // (NoSuchItem) when either is missing.
    platform::Tool& Tool(const QString& band, const QString& tool) const;
    // Like Tool, but null when either is missing.
    platform::Tool* FindTool(const QString& band, const QString& tool) const;

    // The bands in the order they were added.
    const std::vector<std::unique_ptr<platform::Band>>& Bands() const { return m_bands; }

    // The widget that fills the client area; not owned. A widget that is
    // destroyed leaves the client area empty.
    QWidget* ClientAreaControl() const { return m_clientControl; }
    void SetClientAreaControl(QWidget* control);
    platform::ClientAreaSizing ClientAreaSizing() const { return m_sizing; }
    void SetClientAreaSizing(platform::ClientAreaSizing sizing);

    // Lays the bands and the client area out again, then repaints.
    void RecalcLayout();

    // Reports a click on `tool` through ToolClick, unless the tool is a
    // separator, disabled, hidden, or in a hidden band. Returns whether it was
    // reported. The binder calls it for clicks of the user; callers may too.
    bool ClickTool(platform::Tool& tool);

  signals:
    // A click on a tool. Handlers must not let exceptions escape into Qt's
    // event loop; the binder contains any that do.
    void ToolClick(platform::Tool& tool);
    // A property of a tool or band changed.
    void ToolChanged(platform::Tool& tool);
    void BandChanged(platform::Band& band);
    // A band or tool was added.
    void StructureChanged();
    // The client-area control or sizing changed, or a layout was asked for.
    void LayoutRequested();

  private:
    friend class platform::Band;
    friend class platform::Tool;

    std::vector<std::unique_ptr<platform::Band>> m_bands;
    QHash<QString, platform::Band*> m_byName;
    QPointer<QWidget> m_clientControl;
    platform::ClientAreaSizing m_sizing = platform::ClientAreaSizing::None;
};

}  // namespace platform
