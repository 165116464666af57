#pragma once

// What the drawn reports (the HTML report and the PDF handout) show of a
// drawing: each page's scene, and on it the shapes whose notes hold text or
// pictures, numbered in drawing order, each with the point where its marker
// goes.

#include <QPointF>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "host/render/DrawingParts.h"
#include "host/render/RenderScene.h"

namespace host {
class HostDocument;
class Page;
class ShapeNode;
}  // namespace host

namespace cli {

struct ReportShape {
    host::ShapeNode* shape = nullptr;
    int marker = 0;  // 1, 2, ... on its page
    // Where the marker goes, as fractions of the page's width and height from
    // its top-left corner: just inside the top-left corner of the shape's box
    // (a shape inside a group has its own). Absent for a shape the page does
    // not draw.
    bool placed = false;
    QPointF at;
    std::array<std::string, 3> stored;  // notes 1-3 as stored; empty when they show nothing
};

struct ReportPage {
    host::Page* page = nullptr;
    render::RenderPage scene;
    std::vector<ReportShape> shapes;
};

// The pages PagesFor(page) gives, in that order, every one of them (also
// those without notes), read one at a time: a report holds one page's scene
// and notes at once, whatever the size of the drawing.
class ReportPages {
  public:
    ReportPages(host::HostDocument& doc, const std::string& page);
    std::size_t Count() const { return m_pages.size(); }
    // The page at `index` with its scene and the shapes with notes.
    ReportPage Collect(std::size_t index);

  private:
    std::vector<host::Page*> m_pages;
    render::DrawingParts m_parts;
};

// "Writing the report: page 2 of 4, shape 120 of 5000..." on standard error
// when it is a terminal, at most five times a second, and cleared at the end:
// a drawn report of a large drawing takes a while.
class ReportProgress {
  public:
    ReportProgress(const char* what, std::size_t pages);
    ~ReportProgress();
    ReportProgress(const ReportProgress&) = delete;
    ReportProgress& operator=(const ReportProgress&) = delete;
    // At page `page` (from 0), the `count`th `unit` (of `of`, when not 0).
    void Show(std::size_t page, const char* unit, std::size_t count, std::size_t of = 0);

  private:
    const char* m_what;
    std::size_t m_pages;
    bool m_shown;
    bool m_said = false;
    std::chrono::steady_clock::time_point m_last{};
};

// "Name (ID 12)": how the reports title a shape.
std::string ShapeTitle(host::ShapeNode& shape);

}  // namespace cli
