#pragma once

// What the drawn reports (the HTML report and the PDF handout) show of a
// drawing: each page's scene, and on it the shapes whose notes hold text or
// pictures, numbered in drawing order, each with the point where its marker
// goes.

#include <QPointF>

#include <array>
#include <string>
#include <vector>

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
    // (of its top-level group for a shape inside a group). Absent for a shape
    // the page does not draw.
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
// those without notes), with their scenes and the shapes with notes.
std::vector<ReportPage> CollectReportPages(host::HostDocument& doc, const std::string& page);

// "Name (ID 12)": how the reports title a shape.
std::string ShapeTitle(host::ShapeNode& shape);

}  // namespace cli
