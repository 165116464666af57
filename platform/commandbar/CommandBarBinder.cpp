/*
 * Builds menu bars, menus, toolbars and status bars from a command-bar model and stacks them along
 * the edges of a host widget. A structural change marks the view dirty and queues one rebuild,
 * while a change to a single tool or band is written into the existing widgets unless a rebuild is
 * pending. A rebuild drops the old views, makes the pop-up menus, then the other bands with their
 * tools, copies the model's state over and lays the host out. Clicks run the other way, from a
 * QAction to the model. The accessors run a pending rebuild first, so they answer for the current
 * model.
 */
#include "platform/commandbar/CommandBarBinder.h"

#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QWidgetAction>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace platform {

// Places the bands' widgets along the host's top and bottom edges and the
// client-area control in between.
class CommandBarHostLayout : public QLayout {
  public:
    // Decides how Place treats an entry: Top entries stack downwards, Bottom entries stack
    // upwards, and a Client entry gets the rectangle left between them.
    enum class Role { Top, Bottom, Client };

    explicit CommandBarHostLayout(QWidget* host) : QLayout(host) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    // Deletes the layout items this layout owns. A QWidgetItem does not own its widget, so the
    // widgets survive as children of the host.
    ~CommandBarHostLayout() override {
        for (const Entry& e : m_entries) {
            delete e.item;
        }
    }

    // Reparents the widget to the host and wraps it in an item owned by the layout. The order of
    // calls is the stacking order within a role.
    void AddWidget(QWidget* widget, Role role) {
        addChildWidget(widget);
        m_entries.push_back({new QWidgetItem(widget), role});
        invalidate();
    }

    // Removes every entry of `role`; the widgets themselves stay.
    void RemoveRole(Role role) {
        // remove_if applies the predicate exactly once to each element, so deleting inside it
        // frees each matching item once. The stale pointers left at the tail are cut off by the
        // erase below.
        auto it = std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            if (e.role == role) {
                delete e.item;
                return true;
            }
            return false;
        });
        m_entries.erase(it, m_entries.end());
        invalidate();
    }

    // ApplyClientArea empties the Client role before it adds a control, so the first match is the
    // one in use.
    QWidget* ClientWidget() const {
        for (const Entry& e : m_entries) {
            if (e.role == Role::Client) {
                return e.item->widget();
            }
        }
        return nullptr;
    }

    // A dry run of Place: it computes the free rectangle without moving a widget.
    QRect ClientRect(const QRect& r) const { return Place(r, false); }

    // Required by QLayout. An item that arrives by this generic route carries no role and is
    // stacked with the top bars.
    void addItem(QLayoutItem* item) override { m_entries.push_back({item, Role::Top}); }
    int count() const override { return static_cast<int>(m_entries.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? m_entries[static_cast<std::size_t>(index)].item
                                             : nullptr;
    }
    // Hands the item over without deleting it: by QLayout's contract the caller owns it from here
    // on.
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) {
            return nullptr;
        }
        QLayoutItem* item = m_entries[static_cast<std::size_t>(index)].item;
        m_entries.erase(m_entries.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize sizeHint() const override { return Measure(false); }
    QSize minimumSize() const override { return Measure(true); }
    // The base call records the rectangle that geometry() reports; the widgets are moved by Place.
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        Place(r, true);
    }

  private:
    struct Entry {
        QLayoutItem* item;
        Role role;
    };

    static int BarHeight(QLayoutItem* item, int width) {
        if (auto* menuBar = qobject_cast<QMenuBar*>(item->widget())) {
            // A narrow menu bar wraps its titles onto further rows.
            return std::max(menuBar->heightForWidth(width), 0);
        }
        return item->sizeHint().height();
    }

    // The bars and the client control share one column, so widths take the maximum and heights add
    // up. Entries of 600x24, 500x30 and 300x200 give 600x254. Hidden widgets make their item empty
    // and take no room.
    QSize Measure(bool minimum) const {
        int width = 0;
        int height = 0;
        for (const Entry& e : m_entries) {
            if (e.item->isEmpty()) {
                continue;
            }
            QSize s = minimum ? e.item->minimumSize() : e.item->sizeHint();
            width = std::max(width, s.width());
            height += s.height();
        }
        return {width, height};
    }

    // The client rectangle for `r`; with `apply`, also moves every widget.
    QRect Place(const QRect& r, bool apply) const {
        // Both edges move towards each other. In a host of 800x600, top bars of 24 and 30 move top
        // to 54, a bottom bar of 22 moves bottom to 578, and the client gets a height of 524.
        int top = r.top();
        // QRect::bottom() is top + height - 1, so one is added to get the edge just past the last
        // row.
        int bottom = r.bottom() + 1;
        for (const Entry& e : m_entries) {
            if (e.role != Role::Top || e.item->isEmpty()) {
                continue;
            }
            int h = BarHeight(e.item, r.width());
            if (apply) {
                e.item->setGeometry(QRect(r.left(), top, r.width(), h));
            }
            top += h;
        }
        for (const Entry& e : m_entries) {
            if (e.role != Role::Bottom || e.item->isEmpty()) {
                continue;
            }
            int h = BarHeight(e.item, r.width());
            bottom -= h;
            if (apply) {
                e.item->setGeometry(QRect(r.left(), bottom, r.width(), h));
            }
        }
        // When the bars need more than the host has, bottom ends up above top. With a height of
        // 40, top at 54 and bottom at 18, the client height becomes 0 rather than -36.
        QRect client(r.left(), top, r.width(), std::max(0, bottom - top));
        if (apply) {
            for (const Entry& e : m_entries) {
                // Directly, not through the item: a control that is about to be
                // shown still gets its place now.
                if (e.role == Role::Client && e.item->widget() != nullptr) {
                    e.item->widget()->setGeometry(client);
                }
            }
        }
        return client;
    }

    // Kept in insertion order. The layout owns the items but not the widgets inside them.
    std::vector<Entry> m_entries;
};

namespace {

// Menu bars and pop-ups share the rules for texts: picture with caption by default, and the
// shortcut shown after a tab.
bool IsMenuBand(const Band& band) {
    return band.Kind() == BandKind::MenuBar || band.Kind() == BandKind::Popup;
}

// "&" is an access-key marker in action texts; a tip shown as a button's
// text must keep its ampersands.
QString EscapeAmpersands(QString text) {
    // "Cut & paste" becomes "Cut && paste", which Qt draws with a single ampersand instead of
    // underlining the next character.
    return text.replace(QLatin1Char('&'), "&&");
}

}  // namespace

// The host check comes before anything is installed, because a widget holds one layout at a time.
// The signals are connected before the first Rebuild, so a change made from then on is noticed.
CommandBarBinder::CommandBarBinder(CommandBar& bar, QWidget& host)
    : QObject(&host), m_bar(&bar), m_host(&host) {
    if (host.layout() != nullptr) {
        throw base::RuntimeError{CommandBarError::InvalidValue,
                                 "The command bar's host widget already has a layout"};
    }
    m_layout = new CommandBarHostLayout(&host);

    connect(&bar, &CommandBar::StructureChanged, this, &CommandBarBinder::ScheduleRebuild);
    // While a rebuild is pending the views may not match the model's tools. The change can be
    // skipped then, since Rebuild reads the full state of each tool anyway.
    connect(&bar, &CommandBar::ToolChanged, this, [this](Tool& tool) {
        if (!m_dirty) {
            ApplyTool(tool);
        }
    });
    connect(&bar, &CommandBar::BandChanged, this, [this](Band& band) {
        if (!m_dirty) {
            ApplyBand(band);
        }
    });
    // Runs a pending rebuild first, as the bars decide how much room the client control gets, then
    // takes up a changed control and places everything at once.
    connect(&bar, &CommandBar::LayoutRequested, this, [this] {
        EnsureBuilt();
        ApplyClientArea();
        Relayout();
    });
    connect(&bar, &QObject::destroyed, this, [this] {
        // The tools are gone: forget them before anything can reach them.
        m_tools.clear();
        m_bands.clear();
        DropWidgets();
    });
    Rebuild();
}

CommandBarBinder::~CommandBarBinder() {
    // The bars leave the layout before the layout goes. If the host's own destructor has already
    // deleted the layout, the QPointer is null and the delete does nothing. Removing the layout
    // lets the host take another one.
    DropWidgets();
    delete m_layout.data();
}

// Merges a burst of changes into one rebuild: adding 20 tools sets m_dirty 20 times but posts a
// single call. The two flags are separate because an accessor may rebuild before the posted call
// arrives, which then finds m_dirty false and does nothing.
void CommandBarBinder::ScheduleRebuild() {
    m_dirty = true;
    if (!m_rebuildQueued) {
        m_rebuildQueued = true;
        // With this as the context object, Qt discards the posted call when the binder is
        // destroyed before the event loop reaches it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rebuildQueued = false;
                EnsureBuilt();
            },
            Qt::QueuedConnection);
    }
}

// Callable from the const accessors, for which the widgets act as a cache of the model; hence the
// const_cast. After the bar is destroyed nothing is built any more.
void CommandBarBinder::EnsureBuilt() const {
    if (m_dirty && m_bar != nullptr) {
        const_cast<CommandBarBinder*>(this)->Rebuild();
    }
}

void CommandBarBinder::DropWidgets() {
    // Deletes just the actions parented to the binder. The action of a toolbar label is made by
    // QToolBar::addWidget and goes with its toolbar. Deletion is deferred because one of these
    // actions may be emitting triggered right now.
    for (auto it = m_tools.begin(); it != m_tools.end(); ++it) {
        if (it->action != nullptr && it->action->parent() == this) {
            it->action->deleteLater();
        }
    }
    m_tools.clear();
    // The Client entry stays: that control belongs to the caller, and ApplyClientArea decides
    // whether it is still wanted.
    if (m_layout != nullptr) {
        m_layout->RemoveRole(CommandBarHostLayout::Role::Top);
        m_layout->RemoveRole(CommandBarHostLayout::Role::Bottom);
    }
    for (BandView& view : m_bands) {
        if (view.widget != nullptr) {
            // Later, not now: the click being handled may come from this widget.
            view.widget->hide();
            view.widget->deleteLater();
        }
    }
    m_bands.clear();
}

void CommandBarBinder::Rebuild() {
    // Cleared before the work starts, so a structure change raised during the build marks the view
    // dirty again, and a nested EnsureBuilt does not start a second rebuild.
    m_dirty = false;
    DropWidgets();
    if (m_bar == nullptr) {
        return;
    }
    // The vector is filled completely before any widget is made, because the loops below hold
    // references into it that a later push_back could invalidate.
    for (const auto& band : m_bar->Bands()) {
        BandView view;
        view.band = band.get();
        m_bands.push_back(view);
    }
    // Pop-up menus first, so that the tools opening them find them.
    for (BandView& view : m_bands) {
        if (view.band->Kind() == BandKind::Popup) {
            auto* menu = new QMenu(m_host);
            menu->setTitle(view.band->Caption());
            menu->setToolTipsVisible(true);
            view.widget = menu;
        }
    }
    for (BandView& view : m_bands) {
        BuildBand(view);
    }
    // State is applied in a pass of its own, when all bands and actions exist. The Apply methods
    // look views up by band name or tool address and would find nothing earlier.
    for (const BandView& view : m_bands) {
        ApplyBand(*view.band);
        for (const auto& tool : view.band->Tools()) {
            ApplyTool(*tool);
        }
    }
    ApplyClientArea();
    Relayout();
}

// Creates the container for one band and an action or widget for each of its tools, without
// copying captions, pictures or visibility of the tools; ApplyTool does that. A pop-up band
// arrives with its menu already made.
void CommandBarBinder::BuildBand(BandView& view) {
    Band& band = *view.band;
    QWidget* container = nullptr;
    switch (band.Kind()) {
        case BandKind::MenuBar: {
            auto* menuBar = new QMenuBar(m_host);
            // Keeps the menu bar inside the host on platforms that would move it to a system-wide
            // bar, so that the layout can place it.
            menuBar->setNativeMenuBar(false);
            container = menuBar;
            break;
        }
        case BandKind::Toolbar: {
            auto* toolBar = new QToolBar(band.Caption(), m_host);
            toolBar->setMovable(false);
            toolBar->setFloatable(false);
            toolBar->setIconSize(QSize(16, 16));
            toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
            container = toolBar;
            break;
        }
        case BandKind::StatusBar: {
            auto* statusBar = new QStatusBar(m_host);
            statusBar->setSizeGripEnabled(false);
            container = statusBar;
            break;
        }
        case BandKind::Popup:
            container = view.widget;
            break;
    }
    // Pop-ups open as windows of their own and take no room in the host, so they stay out of the
    // layout.
    if (band.Kind() != BandKind::Popup) {
        view.widget = container;
        m_layout->AddWidget(container, band.Dock() == DockPosition::Bottom
                                           ? CommandBarHostLayout::Role::Bottom
                                           : CommandBarHostLayout::Role::Top);
    }

    for (const auto& toolPtr : band.Tools()) {
        Tool* tool = toolPtr.get();
        ToolView tv;
        if (band.Kind() == BandKind::StatusBar) {
            auto* statusBar = static_cast<QStatusBar*>(container);
            QWidget* widget = nullptr;
            if (tool->Kind() == ToolKind::Label) {
                auto* label = new QLabel(statusBar);
                // Pane texts carry names from drawings: never read them as markup.
                label->setTextFormat(Qt::PlainText);
                if (tool->Stretch()) {
                    // A long text is cut at the edge instead of widening the window.
                    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                }
                widget = label;
            } else if (tool->Kind() == ToolKind::Separator) {
                auto* line = new QFrame(statusBar);
                line->setFrameShape(QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                widget = line;
            } else {
                auto* button = new QToolButton(statusBar);
                button->setAutoRaise(true);
                tv.action = new QAction(this);
                button->setDefaultAction(tv.action);
                widget = button;
            }
            // A stretching tool gets factor 1 and shares the spare width with other stretching
            // tools; the others keep their own width.
            statusBar->addWidget(widget, tool->Stretch() ? 1 : 0);
            tv.widget = widget;
        } else if (band.Kind() == BandKind::Toolbar && tool->Kind() == ToolKind::Label) {
            auto* toolBar = static_cast<QToolBar*>(container);
            auto* label = new QLabel(toolBar);
            label->setTextFormat(Qt::PlainText);
            // The toolbar wraps the label in an action, and the label has to be shown or hidden
            // through that action. Both are kept: the label for its text, the action for its
            // visibility.
            tv.action = toolBar->addWidget(label);
            tv.widget = label;
        } else {
            // Parented to the binder, not to the menu or toolbar, which is how DropWidgets
            // recognises the actions it has to delete.
            tv.action = new QAction(this);
            tv.action->setSeparator(tool->Kind() == ToolKind::Separator);
            if (!tool->SubBand().isEmpty()) {
                // The menu is attached just when the named band exists and is a pop-up. The
                // static_cast relies on the first pass of Rebuild having put a QMenu into each
                // pop-up view.
                if (const BandView* sub = FindBandView(tool->SubBand());
                    sub != nullptr && sub->band->Kind() == BandKind::Popup) {
                    tv.action->setMenu(static_cast<QMenu*>(sub->widget.data()));
                }
            }
            container->addAction(tv.action);
        }
        // Status-bar labels and separators have no action at all, and a separator in a menu or
        // toolbar has nothing to click.
        if (tv.action != nullptr && tool->Kind() != ToolKind::Separator) {
            connect(tv.action, &QAction::triggered, this, [this, tool] { OnTriggered(tool); });
        }
        m_tools.insert(tool, tv);
    }
}

// Copies the full state of one tool into its view. It can be repeated freely, and a tool that has
// no view yet is ignored.
void CommandBarBinder::ApplyTool(const Tool& tool) {
    if (!m_tools.contains(&tool)) {
        return;
    }
    ToolView& tv = m_tools[&tool];
    const Band& band = tool.Band();
    bool visible = tool.Visible();

    if (auto* label = qobject_cast<QLabel*>(tv.widget.data())) {
        label->setText(tool.Caption());
        label->setToolTip(tool.ToolTipText());
        label->setEnabled(tool.Enabled());
    }
    // A status bar shows its widgets directly, so visibility is set on the widget. A toolbar label
    // gets it from its action further down.
    if (tv.widget != nullptr && band.Kind() == BandKind::StatusBar) {
        tv.widget->setVisible(visible);
    }

    QAction* action = tv.action;
    if (action == nullptr) {
        return;
    }
    action->setVisible(visible);
    if (tool.Kind() == ToolKind::Separator) {
        return;
    }
    action->setEnabled(tool.Enabled());

    // Default is resolved by place: picture and caption in menus, the picture alone on toolbar and
    // status-bar buttons.
    ToolStyle style = tool.Style();
    if (style == ToolStyle::Default) {
        style = IsMenuBand(band)
                    ? ToolStyle::PictureAndCaption
                    : (band.Kind() == BandKind::StatusBar && tool.Kind() == ToolKind::Label
                           ? ToolStyle::CaptionOnly
                           : ToolStyle::PictureOnly);
    }
    // Must come before hasIcon is read, because the button style below depends on the icon the
    // action ends up with.
    ApplyIcon(tool, tv, style == ToolStyle::CaptionOnly);
    const bool hasIcon = !action->icon().isNull();

    // In a menu, "Save" with the shortcut text "Ctrl+S" becomes "Save", a tab and the platform's
    // spelling of the key. That text is for display; no shortcut is set on the action here.
    QString text = tool.Caption();
    if (IsMenuBand(band)) {
        if (!tool.ShortcutText().isEmpty()) {
            // After a tab a menu shows the text as the item's shortcut, right-aligned.
            text += QLatin1Char('\t') +
                    QKeySequence::fromString(tool.ShortcutText(), QKeySequence::PortableText)
                        .toString(QKeySequence::NativeText);
        }
    } else if (text.isEmpty()) {
        // A button without caption still needs a face while it has no picture.
        text = EscapeAmpersands(tool.ToolTipText());
    }
    action->setText(text);
    action->setToolTip(tool.ToolTipText());

    // Only a checked tool is checkable, so unchecked menu items show no box.
    action->setCheckable(tool.Checked());
    // Set after setCheckable, since an action has to be checkable before it can show as checked.
    action->setChecked(tool.Checked());

    // The style is set on each toolbar button, overriding the toolbar's icon-only setting. A tool
    // without a picture shows its text whatever its style says, so the button is not blank.
    const BandView* bandView = FindBandView(band.Name());
    if (auto* toolBar =
            qobject_cast<QToolBar*>(bandView == nullptr ? nullptr : bandView->widget.data())) {
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action))) {
            Qt::ToolButtonStyle buttonStyle = Qt::ToolButtonIconOnly;
            if (!hasIcon || style == ToolStyle::CaptionOnly) {
                buttonStyle = Qt::ToolButtonTextOnly;
            } else if (style == ToolStyle::PictureAndCaption) {
                buttonStyle = Qt::ToolButtonTextBesideIcon;
            }
            button->setToolButtonStyle(buttonStyle);
        }
    }
}

// Compares the cache keys of all picture slots and the caption-only flag with those last applied.
// A fresh view holds zero keys, which match a tool without pictures, and its action has no icon
// yet, so skipping is right there too.
void CommandBarBinder::ApplyIcon(const Tool& tool, ToolView& view, bool captionOnly) {
    std::array<qint64, PictureSlotCount> keys{};
    for (int slot = 0; slot < PictureSlotCount; ++slot) {
        keys[static_cast<std::size_t>(slot)] = tool.Picture(slot).cacheKey();
    }
    if (keys == view.pictureKeys && captionOnly == view.captionOnly) {
        return;
    }
    view.pictureKeys = keys;
    view.captionOnly = captionOnly;
    view.action->setIcon(captionOnly ? QIcon() : tool.Icon());
}

// Pop-ups are left out because setVisible(true) on a QMenu would open it on the screen.
void CommandBarBinder::ApplyBand(const Band& band) {
    const BandView* view = FindBandView(band.Name());
    if (view == nullptr || view->widget == nullptr || band.Kind() == BandKind::Popup) {
        return;
    }
    view->widget->setVisible(band.Visible());
}

void CommandBarBinder::ApplyClientArea() {
    if (m_layout == nullptr || m_bar == nullptr) {
        return;
    }
    QWidget* wanted = m_bar->ClientAreaSizing() == ClientAreaSizing::FillClientArea
                          ? m_bar->ClientAreaControl()
                          : nullptr;
    // Also covers the case of no control before and none now. Leaving an unchanged control alone
    // avoids taking it out of the layout and adding it again.
    if (m_layout->ClientWidget() == wanted) {
        return;
    }
    m_layout->RemoveRole(CommandBarHostLayout::Role::Client);
    if (wanted != nullptr) {
        // Adding the host or one of its ancestors would make a widget its own descendant. The
        // previous control has already left the layout by now.
        if (wanted == m_host || wanted->isAncestorOf(m_host)) {
            qWarning("command bar: the host itself cannot be its client-area control");
            return;
        }
        m_layout->AddWidget(wanted, CommandBarHostLayout::Role::Client);
    }
}

void CommandBarBinder::Relayout() {
    if (m_layout == nullptr) {
        return;
    }
    // Sets the geometry at once instead of waiting for Qt's posted layout request, so the widgets
    // are in place when the caller continues.
    m_layout->invalidate();
    m_layout->setGeometry(m_host->rect());
    m_host->update();
}

// Runs foreign handlers that may delete the binder or the bar or change its structure, so both are
// watched through QPointers on the stack.
void CommandBarBinder::OnTriggered(Tool* tool) {
    if (m_bar == nullptr) {
        return;
    }
    QPointer<CommandBarBinder> self(this);
    QPointer<CommandBar> bar(m_bar);
    try {
        bar->ClickTool(*tool);
    } catch (const std::exception& e) {
        qWarning("command bar: a tool-click handler failed: %s", e.what());
    } catch (...) {
        qWarning("command bar: a tool-click handler failed");
    }
    // A checkable action has toggled itself; the model decides what shows.
    if (self != nullptr && bar != nullptr && !m_dirty) {
        ApplyTool(*tool);
    }
}

// The first band of that name wins. The pointer is good until m_bands is next changed.
const CommandBarBinder::BandView* CommandBarBinder::FindBandView(const QString& band) const {
    for (const BandView& view : m_bands) {
        if (view.band->Name() == band) {
            return &view;
        }
    }
    return nullptr;
}

// The cast gives null when the band is of another kind, so one lookup serves both cases of a null
// answer.
QMenuBar* CommandBarBinder::MenuBar(const QString& band) const {
    EnsureBuilt();
    const BandView* view = FindBandView(band);
    return view == nullptr ? nullptr : qobject_cast<QMenuBar*>(view->widget.data());
}

QMenu* CommandBarBinder::Menu(const QString& band) const {
    EnsureBuilt();
    const BandView* view = FindBandView(band);
    return view == nullptr ? nullptr : qobject_cast<QMenu*>(view->widget.data());
}

QToolBar* CommandBarBinder::ToolBar(const QString& band) const {
    EnsureBuilt();
    const BandView* view = FindBandView(band);
    return view == nullptr ? nullptr : qobject_cast<QToolBar*>(view->widget.data());
}

QStatusBar* CommandBarBinder::StatusBar(const QString& band) const {
    EnsureBuilt();
    const BandView* view = FindBandView(band);
    return view == nullptr ? nullptr : qobject_cast<QStatusBar*>(view->widget.data());
}

QAction* CommandBarBinder::Action(const QString& band, const QString& tool) const {
    EnsureBuilt();
    if (m_bar == nullptr) {
        return nullptr;
    }
    const Tool* t = m_bar->FindTool(band, tool);
    // A toolbar label does have an action, but it is an internal wrapper around the label and is
    // not handed out.
    auto it = t == nullptr ? m_tools.constEnd() : m_tools.constFind(t);
    if (it == m_tools.constEnd() || t->Kind() == ToolKind::Label) {
        return nullptr;
    }
    return it->action;
}

QWidget* CommandBarBinder::ToolWidget(const QString& band, const QString& tool) const {
    EnsureBuilt();
    if (m_bar == nullptr) {
        return nullptr;
    }
    const Tool* t = m_bar->FindTool(band, tool);
    auto it = t == nullptr ? m_tools.constEnd() : m_tools.constFind(t);
    // Tools shown as plain actions in menus and toolbars have no widget recorded, so the answer
    // for them is null.
    return it == m_tools.constEnd() ? nullptr : it->widget.data();
}

// Computed from the host's present size rather than read from the last layout pass, so it is right
// even before a pending resize has moved the bars.
QRect CommandBarBinder::ClientArea() const {
    EnsureBuilt();
    return m_layout == nullptr ? QRect() : m_layout->ClientRect(m_host->rect());
}

}  // namespace platform
