#include "BadgeController.h"

#include "BadgePicture.h"
#include "BadgePreview.h"

#include "notes/NoteCells.h"
#include "resources/StringTable.h"

#include <bit>
#include <exception>
#include <optional>

namespace overview {

BadgeController::BadgeController(std::shared_ptr<hostapi::IWindow> window, bool enabled) {
    m_window = std::move(window);
    m_command = m_window->AddViewCommand(resources::LoadResString(2951).toStdString(), enabled);
    SetEnabled(enabled);
}

BadgeController::~BadgeController() {
    if (!m_window) {
        return;
    }
    try {
        if (m_enabled) {
            m_window->ClearShapeOverlays();
        }
        m_window->RemoveViewCommand(m_command);
    } catch (const std::exception&) {
        // The window closed under us: nothing of it to tidy.
    }
    m_watched.clear();
}

void BadgeController::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (!m_window) {
        return;
    }
    m_window->SetViewCommandChecked(m_command, enabled);
    if (enabled) {
        Refresh();
    } else {
        m_window->ClearShapeOverlays();
    }
}

void BadgeController::Refresh() {
    if (!m_window) {
        return;
    }
    m_watched.clear();
    m_pageShapeCounts.clear();
    auto pages = m_window->Document()->Pages();
    for (std::int16_t p = 1; p <= pages->Count(); ++p) {
        ReadPage(*pages->Item(p));
    }
}

void BadgeController::ReadPage(hostapi::IPage& page) {
    auto shapes = page.Shapes();
    const std::int32_t count = shapes->Count();
    const auto index = static_cast<std::size_t>(page.Index() - 1);
    if (m_pageShapeCounts.size() <= index) {
        m_pageShapeCounts.resize(index + 1, -1);
    }
    m_pageShapeCounts[index] = count;
    for (std::int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<hostapi::IShape> shape = shapes->Item(i);
        Apply(Watch(shape), true);
    }
}

BadgeController::Watched& BadgeController::Watch(const std::shared_ptr<hostapi::IShape>& shape) {
    Watched& watched = m_watched[shape.get()];
    if (!watched.shape) {
        watched.shape = std::make_unique<hostapi::HostRef<hostapi::IShape>>(this);
        *watched.shape = shape;
    }
    return watched;
}

void BadgeController::Apply(Watched& watched, bool force) {
    hostapi::IShape& shape = **watched.shape;
    const unsigned before = watched.mask;
    watched.mask = NotesWithText(shape);
    if (!m_enabled || (!force && before == watched.mask)) {
        return;
    }
    if (watched.mask == 0) {
        if (before != 0) {
            m_window->ClearShapeOverlay(shape);
        }
        return;
    }
    // The preview is made when the pointer rests on the badge (OverlayTooltip).
    m_window->SetShapeOverlay(shape, hostapi::ShapeOverlay{BadgePng(watched.mask), kBadgeCorner, {}});
}

void BadgeController::Update(hostapi::IShape& shape) {
    auto it = m_watched.find(&shape);
    if (it == m_watched.end()) {
        return;
    }
    try {
        Apply(it->second, false);
    } catch (const std::exception&) {
        m_watched.erase(it);  // deleted: the host took its badge with it
    }
}

void BadgeController::Idle() {
    if (!m_window || !m_enabled) {
        return;
    }
    auto pages = m_window->Document()->Pages();
    const auto count = static_cast<std::size_t>(pages->Count());
    bool dropped = false;
    for (std::size_t i = 0; i < count; ++i) {
        auto page = pages->Item(static_cast<std::int16_t>(i + 1));
        if (i < m_pageShapeCounts.size() && m_pageShapeCounts[i] == page->Shapes()->Count() &&
            count == m_pageShapeCounts.size()) {
            continue;
        }
        if (!dropped) {
            DropDeleted();
            dropped = true;
        }
        ReadPage(*page);
    }
    m_pageShapeCounts.resize(count);
}

void BadgeController::DropDeleted() {
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        try {
            (*it->second.shape)->ID();
            ++it;
        } catch (const std::exception&) {
            it = m_watched.erase(it);
        }
    }
}

std::size_t BadgeController::BadgeCount() const {
    if (!m_enabled) {
        return 0;
    }
    std::size_t count = 0;
    for (const auto& [shape, watched] : m_watched) {
        count += watched.mask != 0 ? 1 : 0;
    }
    return count;
}

void BadgeController::OverlayClicked(hostapi::IWindow& window, hostapi::IShape& shape) {
    window.Select(shape, static_cast<std::int16_t>(hostapi::visDeselectAll | hostapi::visSelect));
}

void BadgeController::OverlayTooltip(hostapi::IWindow&, hostapi::IShape& shape,
                                     std::string& tooltip) {
    auto it = m_watched.find(&shape);
    if (it == m_watched.end() || it->second.mask == 0) {
        return;
    }
    // The current note, or the first that holds text when it holds none.
    int note = m_currentNote ? m_currentNote() : 1;
    if (note < 1 || note > 3 || (it->second.mask & (1u << (note - 1))) == 0) {
        note = std::countr_zero(it->second.mask) + 1;
    }
    const std::optional<std::string> text = NoteCells::ReadNote(shape, note);
    if (text) {
        tooltip = NotePreviewHtml(*text, note);
    }
}

void BadgeController::ViewCommandChosen(hostapi::IWindow&, std::int32_t id, bool checked) {
    if (id != m_command) {
        return;
    }
    SetEnabled(checked);
    if (m_onEnabledChanged) {
        m_onEnabledChanged(checked);
    }
}

void BadgeController::SelectionChanged(hostapi::IWindow& window) {
    // A note can be written into any selected shape: hear their changes too.
    auto selection = window.Selection();
    for (std::int32_t i = 1; i <= selection->Count(); ++i) {
        Watch(selection->Item(i));
    }
}

void BadgeController::BeforeWindowClosed(hostapi::IWindow&) {
    m_watched.clear();
    m_window.reset();
}

void BadgeController::ShapeChanged(hostapi::IShape& shape) {
    Update(shape);
}

}  // namespace overview
