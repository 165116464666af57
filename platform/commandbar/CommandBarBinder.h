#pragma once

// Shows a CommandBar inside a host widget and keeps the widgets in step with
// the model: menu-bar bands become QMenuBar, pop-up bands QMenu (opened by
// the tools whose SubBand names them), toolbar bands QToolBar, status-bar
// bands QStatusBar with label tools as panes. Bands docked at the top stack
// downwards in band order, bands docked at the bottom stack upwards from the
// bottom edge, and the client-area control fills what is left when the bar's
// client-area sizing is FillClientArea.
//
// The binder puts its own layout on the host: the host must have none.
// Property changes reach the widgets at once; added bands or tools rebuild the
// widgets at the next event-loop turn or at the next call of any accessor
// below or of CommandBar::RecalcLayout, whichever comes first, so filling a
// bound bar tool by tool stays cheap.
//
// Clicks on enabled tools reach CommandBar::ToolClick. An exception that a
// click handler lets escape is caught here and logged, never thrown into the
// event loop.

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>

#include <array>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/commandbar/CommandBar.h"

namespace platform {

class CommandBarHostLayout;

class JOTLET_PLATFORM_API CommandBarBinder : public QObject {
    Q_OBJECT

  public:
    // Binds `bar` to `host`; both must outlive the binder or announce their end
    // through QObject::destroyed. The binder is a child of `host`. Throws
    // RuntimeError (CommandBarError::InvalidValue) when `host` already has a
    // layout.
    CommandBarBinder(CommandBar& bar, QWidget& host);
    ~CommandBarBinder() override;

    CommandBar* Bar() const { return m_bar; }
    QWidget& Host() const { return *m_host; }

    // The widgets of the bands; null for a band of another kind or a missing one.
    QMenuBar* MenuBar(const QString& band) const;
    QMenu* Menu(const QString& band) const;
    QToolBar* ToolBar(const QString& band) const;
    QStatusBar* StatusBar(const QString& band) const;

    // The action that shows a tool in a menu or toolbar, or a status-bar
    // button's action; null for a missing tool and for label panes.
    QAction* Action(const QString& band, const QString& tool) const;
    // The widget of a status-bar tool (the QLabel of a pane), or of a label
    // tool on a toolbar; null otherwise.
    QWidget* ToolWidget(const QString& band, const QString& tool) const;

    // The free client area in host coordinates for the host's current size:
    // below the top bands and above the bottom bands, never of negative height.
    QRect ClientArea() const;

  private:
    struct ToolView {
        QPointer<QAction> action;
        QPointer<QWidget> widget;
        // The pictures the action shows, by QPixmap::cacheKey: an icon is set
        // only when they change, as setting one relays the toolbar out.
        std::array<qint64, PictureSlotCount> pictureKeys{};
        bool captionOnly = false;
    };
    struct BandView {
        platform::Band* band = nullptr;
        QPointer<QWidget> widget;
    };

    void ScheduleRebuild();
    void EnsureBuilt() const;
    void Rebuild();
    void DropWidgets();
    void BuildBand(BandView& view);
    void ApplyTool(const platform::Tool& tool);
    void ApplyIcon(const platform::Tool& tool, ToolView& view, bool captionOnly);
    void ApplyBand(const platform::Band& band);
    void ApplyClientArea();
    void Relayout();
    void OnTriggered(platform::Tool* tool);
    const BandView* FindBandView(const QString& band) const;

    QPointer<CommandBar> m_bar;
    QWidget* m_host;
    QPointer<CommandBarHostLayout> m_layout;
    std::vector<BandView> m_bands;
    QHash<const platform::Tool*, ToolView> m_tools;
    bool m_dirty = true;
    bool m_rebuildQueued = false;
};

}  // namespace platform
