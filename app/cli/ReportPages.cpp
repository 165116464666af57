#include "ReportPages.h"

#include <QPolygonF>
#include <QTextDocument>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "CliCommon.h"
#include "host/core/HostDocument.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfReader.h"

namespace cli {

namespace {

// Inches a marker sits inside the corner of a shape's box, at most.
constexpr double kMarkerInset = 0.15;

host::ShapeNode& TopLevel(host::ShapeNode& shape) {
    host::ShapeNode* top = &shape;
    while (top->Parent()) {
        top = top->Parent();
    }
    return *top;
}

// The marker's point on the page (fractions from the top-left corner) for a
// shape whose box is `outline` and which draws within `bounds`.
QPointF MarkerPoint(const render::RenderPage& scene, const QPolygonF& outline,
                    const QRectF& bounds) {
    const QRectF box = outline.isEmpty() ? bounds : outline.boundingRect();
    // Page coordinates run up; the top-left corner is (left, bottom + height).
    QPointF p(box.left() + std::min(kMarkerInset, box.width() / 4),
              box.bottom() - std::min(kMarkerInset, box.height() / 4));
    if (outline.size() >= 3 && !outline.containsPoint(p, Qt::OddEvenFill)) {
        p = box.center();  // a rotated shape leaves the corner of its box empty
    }
    const double w = std::max(scene.size.width(), 1e-9);
    const double h = std::max(scene.size.height(), 1e-9);
    return {std::clamp(p.x() / w, 0.0, 1.0), std::clamp(1 - p.y() / h, 0.0, 1.0)};
}

// The marker's point for a shape of the scene: at its own box, or at its
// top-level group's when the scene has no box of it.
QPointF MarkerPoint(const render::RenderPage& scene, const render::RenderTopShape& top,
                    const host::ShapeNode& shape) {
    if (shape.Parent() != nullptr) {
        for (const render::RenderTopShape::SubShape& sub : top.subShapes) {
            if (sub.id == shape.Id() && !sub.outline.isEmpty()) {
                return MarkerPoint(scene, sub.outline, sub.outline.boundingRect());
            }
        }
    }
    return MarkerPoint(scene, top.outline, top.bounds);
}

// Whether a note shows anything: text, or (in RTF) a picture without text.
bool HoldsSomething(const std::string& stored) {
    if (!NotePlainText(stored).empty()) {
        return true;
    }
    if (!rtf::LooksLikeRtf(stored)) {
        return false;
    }
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(stored, doc);
    return doc.toPlainText().contains(QChar::ObjectReplacementCharacter);
}

}  // namespace

std::string ShapeTitle(host::ShapeNode& shape) {
    return shape.Name() + " (ID " + std::to_string(shape.Id()) + ")";
}

ReportPages::ReportPages(host::HostDocument& doc, const std::string& page)
    : m_pages(PagesFor(doc.Model(), page)), m_parts(doc.Model()) {}

ReportPage ReportPages::Collect(std::size_t index) {
    ReportPage p{m_pages.at(index), {}, {}};
    ForEachNoteOf(*p.page,
                  [&](host::Page&, host::ShapeNode& shape, int note, const std::string& stored) {
                      if (!HoldsSomething(stored)) {
                          return;
                      }
                      if (p.shapes.empty() || p.shapes.back().shape != &shape) {
                          ReportShape entry;
                          entry.shape = &shape;
                          entry.marker = static_cast<int>(p.shapes.size()) + 1;
                          p.shapes.push_back(entry);
                      }
                      p.shapes.back().stored[static_cast<std::size_t>(note - 1)] = stored;
                  });
    p.scene = m_parts.BuildPage(*p.page);
    std::unordered_map<int, const render::RenderTopShape*> tops;
    for (const render::RenderTopShape& t : p.scene.tops) {
        tops.emplace(t.id, &t);
    }
    for (ReportShape& s : p.shapes) {
        const auto top = tops.find(TopLevel(*s.shape).Id());
        if (top != tops.end()) {
            s.placed = true;
            s.at = MarkerPoint(p.scene, *top->second, *s.shape);
        }
    }
    return p;
}

ReportProgress::ReportProgress(const char* what, std::size_t pages)
    : m_what(what), m_pages(pages), m_shown(::isatty(STDERR_FILENO) != 0) {}

ReportProgress::~ReportProgress() {
    if (m_said) {
        std::fprintf(stderr, "\r%70s\r", "");
    }
}

void ReportProgress::Show(std::size_t page, const char* unit, std::size_t count, std::size_t of) {
    if (!m_shown) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < std::chrono::milliseconds(200)) {
        return;
    }
    m_last = now;
    m_said = true;
    std::fprintf(stderr, "\rWriting the %s: page %zu of %zu, %s %zu", m_what, page + 1, m_pages,
                 unit, count);
    if (of != 0) {
        std::fprintf(stderr, " of %zu", of);
    }
    std::fputs("...", stderr);
}

}  // namespace cli
