/*
 * Marks shapes whose notes hold text with a badge in one window, and answers badge clicks,
 * tooltips and the view command that turns badges on or off. m_known maps a shape's address to a
 * mask of its notes with text, bit 0 standing for note 1. Refresh rebuilds the map from the
 * document's pages, and the shape and page events then update it. Apply is where a mask is
 * recomputed and the badge set or removed to match.
 */
#include "BadgeController.h"

#include "BadgePicture.h"
#include "BadgePreview.h"

#include "notes/cells/NoteCells.h"
#include "resources/StringTable.h"

#include <bit>
#include <exception>
#include <optional>

namespace overview {

BadgeController::BadgeController(std::shared_ptr<hostapi::IWindow> window, bool enabled) {
    // Read before the move below, which leaves the parameter empty.
    m_document = window->Document();
    m_window = std::move(window);
    m_command = m_window->AddViewCommand(resources::LoadResString(2951).toStdString(), enabled);
    // Has to come last: it uses both m_window and m_command.
    SetEnabled(enabled);
}

BadgeController::~BadgeController() {
    m_document.reset();
    if (!m_window) {
        return;
    }
    // An exception leaving a destructor would end the program, so failures of the window stop
    // here.
    try {
        if (m_enabled) {
            m_window->ClearShapeOverlays();
        }
        m_window->RemoveViewCommand(m_command);
    } catch (const std::exception&) {
        // The window closed under us: nothing of it to tidy.
    }
}

void BadgeController::SetEnabled(bool enabled) {
    // Set before Refresh, because Apply reads it to decide whether to draw.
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
    m_known.clear();
    if (!m_window) {
        return;
    }
    auto pages = m_window->Document()->Pages();
    // Pages, like the shapes in ReadPage, are numbered from 1.
    for (std::int16_t p = 1; p <= pages->Count(); ++p) {
        ReadPage(*pages->Item(p));
    }
}

void BadgeController::ReadPage(hostapi::IPage& page) {
    auto shapes = page.Shapes();
    const std::int32_t count = shapes->Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<hostapi::IShape> shape = shapes->Item(i);
        Known& known = m_known[shape.get()];
        known.shape = shape.get();
        Apply(known, true);
    }
}

// A mask going from 0 to 5 sets a badge, 5 to 0 clears it, and 5 to 5 does nothing unless force is
// set, which draws it again. Going from 0 to 0 never reaches the window, forced or not.
void BadgeController::Apply(Known& known, bool force) {
    const unsigned before = known.mask;
    known.mask = NotesWithText(*known.shape);
    // The new mask is already stored at this point, so the map stays current while badges are off.
    if (!m_enabled || !m_window || (!force && before == known.mask)) {
        return;
    }
    if (known.mask == 0) {
        if (before != 0) {
            m_window->ClearShapeOverlay(*known.shape);
        }
        return;
    }
    // The preview is made when the pointer rests on the badge (OverlayTooltip).
    m_window->SetShapeOverlay(*known.shape,
                              hostapi::ShapeOverlay{BadgePng(known.mask), kBadgeCorner, {}});
}

// A shape that is not in the map is ignored; entries are made only by ReadPage and ShapeAdded.
void BadgeController::Update(hostapi::IShape& shape) {
    auto it = m_known.find(&shape);
    if (it != m_known.end()) {
        Apply(it->second, false);
    }
}

std::size_t BadgeController::BadgeCount() const {
    // Masks are kept while badges are off, so they alone would give a count of badges that are not
    // shown.
    if (!m_enabled) {
        return 0;
    }
    std::size_t count = 0;
    for (const auto& [shape, known] : m_known) {
        count += known.mask != 0 ? 1 : 0;
    }
    return count;
}

void BadgeController::OverlayClicked(hostapi::IWindow& window, hostapi::IShape& shape) {
    // The two flags together leave the clicked shape as the only one selected.
    window.Select(shape, static_cast<std::int16_t>(hostapi::visDeselectAll | hostapi::visSelect));
}

void BadgeController::OverlayTooltip(hostapi::IWindow&, hostapi::IShape& shape,
                                     std::string& tooltip) {
    auto it = m_known.find(&shape);
    if (it == m_known.end() || it->second.mask == 0) {
        return;
    }
    // The current note, or the first that holds text when it holds none.
    int note = m_currentNote ? m_currentNote() : 1;
    // The range is tested first, so the shift never gets a negative or too large count.
    if (note < 1 || note > 3 || (it->second.mask & (1u << (note - 1))) == 0) {
        // The lowest set bit gives the first note with text: mask 6 has one trailing zero, so note
        // 2. The mask is not 0 here, thanks to the return above.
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
    // Called here and not in SetEnabled, so switching badges from code does not call back.
    if (m_onEnabledChanged) {
        m_onEnabledChanged(checked);
    }
}

// With m_window empty, SetEnabled, Refresh and the destructor return before they touch the closed
// window.
void BadgeController::BeforeWindowClosed(hostapi::IWindow&) {
    m_known.clear();
    m_document.reset();
    m_window.reset();
}

void BadgeController::ShapeAdded(hostapi::IShape& shape) {
    Known& known = m_known[&shape];
    known.shape = &shape;
    // An entry may already exist for this address; zeroing its mask makes Apply treat the shape as
    // having no badge yet.
    known.mask = 0;
    Apply(known, true);
}

// The map holds plain addresses and does not keep shapes alive, so the entry has to go before the
// shape does.
void BadgeController::BeforeShapeDelete(hostapi::IShape& shape) {
    // The host takes the shape's badge away with it.
    m_known.erase(&shape);
}

void BadgeController::ShapeChangedInDocument(hostapi::IShape& shape) {
    Update(shape);
}

void BadgeController::PageAdded(hostapi::IPage& page) {
    ReadPage(page);
}

}  // namespace overview
