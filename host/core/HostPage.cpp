// A page of an open document as add-ins see it (see HostPage.h).

#include "host/core/HostPage.h"

#include <algorithm>
#include <vector>

#include "host/core/Drawing.h"
#include "host/core/HostDocument.h"
#include "host/core/HostObjectSupport.h"
#include "host/core/HostShape.h"
#include "host/core/HostShapes.h"

namespace host {

// Two checks in order: the document's Model throws when it is closed, then the ID lookup fails
// when the page is gone. The reference is fetched anew each time and should not be kept across a
// reload.
Page& HostPage::Model() {
    Page* page = m_document->Model().FindPage(m_id);
    if (page == nullptr) {
        ThrowObjectDeleted("page");
    }
    return *page;
}

std::shared_ptr<hostapi::IDocument> HostPage::Document() {
    // Called only for its checks; the result is not needed.
    Model();
    return m_document->shared_from_this();
}

std::string HostPage::Name() {
    return Model().Name();
}

std::int16_t HostPage::Index() {
    const Page* page = &Model();
    const std::vector<Page*> tabs = m_document->Model().TabOrder();
    // Tabs count from 1: the third tab is found at offset 2 and gives 3.
    return static_cast<std::int16_t>(std::find(tabs.begin(), tabs.end(), page) - tabs.begin() + 1);
}

std::shared_ptr<hostapi::IShapes> HostPage::Shapes() {
    const std::vector<ShapeNode*>& nodes = Model().Shapes();
    std::vector<std::shared_ptr<HostShape>> shapes;
    shapes.reserve(nodes.size());
    for (ShapeNode* node : nodes) {
        // ShapeObject returns the existing object where there is one, so repeated calls hand out
        // the same shapes.
        shapes.push_back(m_document->ShapeObject(*node));
    }
    return std::make_shared<HostShapes>(std::move(shapes));
}

}  // namespace host
