/*
 * Holds bands and their tools as plain data and reports changes through the signals of the
 * CommandBar. A tool reaches the bar through its band, so a listener connects in one place. Bar
 * and band each keep their items twice: in a vector, which owns them and gives the order, and in a
 * hash for lookup by name. ToolChanged and BandChanged tell of single items, StructureChanged of
 * additions and rearrangements, and LayoutRequested of the client area or an explicit request.
 * Nothing is drawn here.
 */
#include "platform/commandbar/CommandBar.h"

#include <utility>

namespace platform {
namespace {

[[noreturn]] void ThrowNoSuchItem(const QString& what) {
    throw base::RuntimeError{CommandBarError::NoSuchItem, what.toStdString()};
}

[[noreturn]] void ThrowInvalidValue(const QString& what) {
    throw base::RuntimeError{CommandBarError::InvalidValue, what.toStdString()};
}

// Returns whether the value differed, and the setters emit on true alone. A handler that writes
// the same value back therefore starts no endless round of signals.
template <typename T>
bool Assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

// ---- Tool ----------------------------------------------------------------

Tool::Tool(platform::Band& band, QString name, ToolKind kind)
    : m_band(&band), m_name(std::move(name)), m_kind(kind) {}

void Tool::Changed() {
    emit m_band->CommandBar().ToolChanged(*this);
}

void Tool::SetCaption(const QString& caption) {
    if (Assign(m_caption, caption)) {
        Changed();
    }
}

void Tool::SetToolTipText(const QString& tip) {
    if (Assign(m_tip, tip)) {
        Changed();
    }
}

void Tool::SetShortcutText(const QString& shortcut) {
    if (Assign(m_shortcut, shortcut)) {
        Changed();
    }
}

const QPixmap& Tool::Picture(int slot) const {
    if (slot < 0 || slot >= PictureSlotCount) {
        ThrowInvalidValue(QStringLiteral("Picture slot %1 is not 0 to 3").arg(slot));
    }
    return m_pictures[static_cast<std::size_t>(slot)];
}

void Tool::SetPicture(int slot, const QPixmap& picture) {
    // Checked before anything is stored, so a bad slot leaves the pictures as they were and sends
    // no signal.
    if (slot < 0 || slot >= PictureSlotCount) {
        ThrowInvalidValue(QStringLiteral("Picture slot %1 is not 0 to 3").arg(slot));
    }
    // Pictures are not compared: a fresh copy of the same bitmap is a change
    // the caller means, and comparing images costs more than redrawing one.
    m_pictures[static_cast<std::size_t>(slot)] = picture;
    Changed();
}

QIcon Tool::Icon() const {
    const QPixmap& normal = m_pictures[0];
    QIcon icon;
    // An empty slot borrows slot 0; if that is empty too, nothing is added for the mode, and four
    // empty slots leave the icon null. With slots 0 and 3 filled, the three Off entries show slot
    // 0 and the two On entries slot 3.
    auto add = [&](int slot, QIcon::Mode mode, QIcon::State state) {
        const QPixmap& p = m_pictures[static_cast<std::size_t>(slot)];
        if (!p.isNull()) {
            icon.addPixmap(p, mode, state);
        } else if (!normal.isNull()) {
            icon.addPixmap(normal, mode, state);
        }
    };
    add(0, QIcon::Normal, QIcon::Off);
    add(1, QIcon::Active, QIcon::Off);
    add(2, QIcon::Selected, QIcon::Off);
    add(3, QIcon::Normal, QIcon::On);
    // Without this entry a checked tool could lose its checked picture while the pointer is over
    // it.
    add(3, QIcon::Active, QIcon::On);
    return icon;
}

void Tool::SetEnabled(bool enabled) {
    if (Assign(m_enabled, enabled)) {
        Changed();
    }
}

void Tool::SetChecked(bool checked) {
    if (Assign(m_checked, checked)) {
        Changed();
    }
}

void Tool::SetVisible(bool visible) {
    if (Assign(m_visible, visible)) {
        Changed();
    }
}

void Tool::SetSubBand(const QString& band) {
    // The name is not looked up here, so the pop-up band may be added later.
    if (Assign(m_subBand, band)) {
        // Which menu a title opens is structure, not appearance.
        emit m_band->CommandBar().StructureChanged();
    }
}

void Tool::SetStyle(ToolStyle style) {
    if (Assign(m_style, style)) {
        Changed();
    }
}

void Tool::SetStretch(bool stretch) {
    if (Assign(m_stretch, stretch)) {
        // Sent as StructureChanged, not ToolChanged, since stretching affects how the whole band
        // shares out its width.
        emit m_band->CommandBar().StructureChanged();
    }
}

// ---- Band ----------------------------------------------------------------

Band::Band(platform::CommandBar& bar, QString name, BandKind kind, DockPosition dock,
           QString caption)
    : m_bar(&bar),
      m_name(std::move(name)),
      m_kind(kind),
      m_dock(dock),
      m_caption(std::move(caption)) {}

void Band::SetVisible(bool visible) {
    // The tools' own Visible flags stay as they are; ClickTool tests both the tool's and the
    // band's.
    if (Assign(m_visible, visible)) {
        emit m_bar->BandChanged(*this);
    }
}

platform::Tool& Band::AddTool(const QString& name, ToolKind kind) {
    // Both checks come before any change, so a refused name leaves the band as it was.
    if (name.isEmpty()) {
        ThrowInvalidValue(QStringLiteral("A tool of band %1 needs a name").arg(m_name));
    }
    if (m_byName.contains(name)) {
        ThrowInvalidValue(
            QStringLiteral("Band %1 already holds a tool named %2").arg(m_name, name));
    }
    // The constructor is private, so std::make_unique could not call it. Each tool is a heap
    // object of its own, so the pointers in m_byName and the references handed out survive the
    // vector's growth.
    m_tools.push_back(std::unique_ptr<platform::Tool>(new platform::Tool(*this, name, kind)));
    platform::Tool& tool = *m_tools.back();
    m_byName.insert(name, &tool);
    // Sent once both containers hold the tool, so a handler can find it. It still has its defaults
    // then, an empty caption among them; setters called afterwards send their own signals.
    emit m_bar->StructureChanged();
    return tool;
}

platform::Tool& Band::Tool(const QString& name) const {
    platform::Tool* tool = FindTool(name);
    if (tool == nullptr) {
        ThrowNoSuchItem(QStringLiteral("Band %1 holds no tool named %2").arg(m_name, name));
    }
    return *tool;
}

platform::Tool* Band::FindTool(const QString& name) const {
    // Names are compared exactly, case included.
    return m_byName.value(name, nullptr);
}

// ---- CommandBar ----------------------------------------------------------

CommandBar::CommandBar(QObject* parent) : QObject(parent) {}

CommandBar::~CommandBar() = default;

platform::Band& CommandBar::AddBand(const QString& name, BandKind kind, DockPosition dock,
                                    const QString& caption) {
    if (name.isEmpty()) {
        ThrowInvalidValue(QStringLiteral("A band needs a name"));
    }
    if (m_byName.contains(name)) {
        ThrowInvalidValue(
            QStringLiteral("The command bar already holds a band named %1").arg(name));
    }
    m_bands.push_back(
        std::unique_ptr<platform::Band>(new platform::Band(*this, name, kind, dock, caption)));
    platform::Band& band = *m_bands.back();
    m_byName.insert(name, &band);
    // The band has no tools yet at this point; each AddTool on it sends the signal again.
    emit StructureChanged();
    return band;
}

platform::Band& CommandBar::Band(const QString& name) const {
    platform::Band* band = FindBand(name);
    if (band == nullptr) {
        ThrowNoSuchItem(QStringLiteral("The command bar holds no band named %1").arg(name));
    }
    return *band;
}

platform::Band* CommandBar::FindBand(const QString& name) const {
    return m_byName.value(name, nullptr);
}

platform::Tool& CommandBar::Tool(const QString& band, const QString& tool) const {
    // Each step throws for itself, so the message names either the missing band or the missing
    // tool.
    return Band(band).Tool(tool);
}

platform::Tool* CommandBar::FindTool(const QString& band, const QString& tool) const {
    platform::Band* b = FindBand(band);
    return b == nullptr ? nullptr : b->FindTool(tool);
}

void CommandBar::SetClientAreaControl(QWidget* control) {
    // m_clientControl is a QPointer and turns null when its widget is destroyed; setting null
    // after that counts as no change and asks for no layout.
    if (m_clientControl == control) {
        return;
    }
    m_clientControl = control;
    emit LayoutRequested();
}

void CommandBar::SetClientAreaSizing(platform::ClientAreaSizing sizing) {
    if (Assign(m_sizing, sizing)) {
        emit LayoutRequested();
    }
}

void CommandBar::RecalcLayout() {
    emit LayoutRequested();
}

bool CommandBar::ClickTool(platform::Tool& tool) {
    // A tool of another bar is refused, because the click would go out through the wrong bar's
    // signal. Labels pass: Separator is the one kind turned down.
    if (&tool.Band().CommandBar() != this || tool.Kind() == ToolKind::Separator ||
        !tool.Enabled() || !tool.Visible() || !tool.Band().Visible()) {
        return false;
    }
    emit ToolClick(tool);
    // True means that the signal was sent, whether or not a handler was connected.
    return true;
}

}  // namespace platform
