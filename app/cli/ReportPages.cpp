#include "ReportPages.h"

#include <QPolygonF>
#include <QTextDocument>

#include <algorithm>
#include <map>

#include "CliCommon.h"
#include "host/HostApplication.h"
#include "host/Page.h"
#include "host/ShapeNode.h"
#include "host/render/DrawingParts.h"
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
// top-level shape of the scene.
QPointF MarkerPoint(const render::RenderPage& scene, const render::RenderTopShape& top) {
    const QRectF box = top.outline.isEmpty() ? top.bounds : top.outline.boundingRect();
    // Page coordinates run up; the top-left corner is (left, bottom + height).
    QPointF p(box.left() + std::min(kMarkerInset, box.width() / 4),
              box.bottom() - std::min(kMarkerInset, box.height() / 4));
    if (top.outline.size() >= 3 && !top.outline.containsPoint(p, Qt::OddEvenFill)) {
        p = box.center();  // a rotated shape leaves the corner of its box empty
    }
    const double w = std::max(scene.size.width(), 1e-9);
    const double h = std::max(scene.size.height(), 1e-9);
    return {std::clamp(p.x() / w, 0.0, 1.0), std::clamp(1 - p.y() / h, 0.0, 1.0)};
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

std::vector<ReportPage> CollectReportPages(host::HostDocument& doc, const std::string& page) {
    std::vector<ReportPage> pages;
    for (host::Page* p : PagesFor(doc.Model(), page)) {
        pages.push_back({p, {}, {}});
    }
    std::map<host::Page*, ReportPage*> byPage;
    for (ReportPage& p : pages) {
        byPage[p.page] = &p;
    }
    ForEachNote(doc, page, [&](host::Page& owner, host::ShapeNode& shape, int note,
                               const std::string& stored) {
        if (!HoldsSomething(stored)) {
            return;
        }
        ReportPage& target = *byPage.at(&owner);
        if (target.shapes.empty() || target.shapes.back().shape != &shape) {
            ReportShape entry;
            entry.shape = &shape;
            entry.marker = static_cast<int>(target.shapes.size()) + 1;
            target.shapes.push_back(entry);
        }
        target.shapes.back().stored[static_cast<std::size_t>(note - 1)] = stored;
    });
    render::DrawingParts parts(doc.Model());
    for (ReportPage& p : pages) {
        p.scene = parts.BuildPage(*p.page);
        for (ReportShape& s : p.shapes) {
            const int topId = TopLevel(*s.shape).Id();
            const auto top = std::find_if(p.scene.tops.begin(), p.scene.tops.end(),
                                          [&](const render::RenderTopShape& t) { return t.id == topId; });
            if (top != p.scene.tops.end()) {
                s.placed = true;
                s.at = MarkerPoint(p.scene, *top);
            }
        }
    }
    return pages;
}

}  // namespace cli
