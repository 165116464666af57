// The pages of an open document as add-ins get them (see HostPages.h).

#include "host/core/HostPages.h"

#include <string>
#include <vector>

#include "host/core/Drawing.h"
#include "host/core/HostDocument.h"
#include "host/core/HostPage.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// Model throws if the document is closed, so a kept collection fails instead of counting stale
// pages.
std::int16_t HostPages::Count() {
    return static_cast<std::int16_t>(m_document->Model().Pages().size());
}

std::shared_ptr<hostapi::IPage> HostPages::Item(std::int16_t index) {
    const std::vector<Page*> pages = m_document->Model().TabOrder();
    // With three pages, 1 to 3 pass and 0 and 4 throw. Testing for values below 1 first keeps a
    // negative index from becoming a huge unsigned number.
    if (index < 1 || static_cast<std::size_t>(index) > pages.size()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Page " + std::to_string(index) + " is out of range.");
    }
    return m_document->PageObject(*pages[static_cast<std::size_t>(index - 1)]);
}

}  // namespace host
