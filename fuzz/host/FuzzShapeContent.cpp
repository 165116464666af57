// libFuzzer target: cutting a page's text down to some sections of its
// shapes. Any bytes either are left to the parser whole, or are cut to a text
// no longer than they were that cuts to itself again; when the parser takes
// the bytes, it takes the cut text too, and both hold the same shapes (by
// their attributes) with the same user sections, in the same order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "host/core/Package.h"
#include "host/core/ShapeContent.h"

namespace {

constexpr unsigned kOptions = host::Package::kParseOptions;

// The shapes of a parsed page in document order, each as its attributes and
// its user sections written out.
std::string Shapes(const pugi::xml_document& doc) {
    std::string out;
    for (const pugi::xpath_node& found : doc.select_nodes("//Shape")) {
        const pugi::xml_node shape = found.node();
        // Only shapes the cutting treats as shapes: in a <Shapes> of the
        // page, or of a shape that is one.
        bool isShape = false;
        for (pugi::xml_node n = shape;;) {
            const pugi::xml_node list = n.parent();
            if (std::string_view(list.name()) != "Shapes") {
                break;
            }
            const pugi::xml_node owner = list.parent();
            if (owner.parent().type() == pugi::node_document) {
                isShape = true;
                break;
            }
            if (std::string_view(owner.name()) != "Shape") {
                break;
            }
            n = owner;
        }
        if (!isShape) {
            continue;
        }
        out += "<Shape";
        for (const pugi::xml_attribute a : shape.attributes()) {
            out += std::string(" ") + a.name() + "=" + a.value();
        }
        out += ">";
        for (const pugi::xml_node section : shape.children("Section")) {
            if (std::string_view(section.attribute("N").value()) == "User") {
                struct Writer : pugi::xml_writer {
                    std::string* s;
                    void write(const void* data, std::size_t size) override {
                        s->append(static_cast<const char*>(data), size);
                    }
                } writer;
                writer.s = &out;
                section.print(writer, "", pugi::format_raw);
            }
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const host::ShapeContent content{{"User"}};
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t kept = host::KeepOfShapes(text.data(), text.size(), content);
    if (kept == 0) {
        return 0;
    }
    if (kept > size) {
        std::abort();
    }
    text.resize(kept);
    std::string again = text;
    if (host::KeepOfShapes(again.data(), again.size(), content) != kept || again != text) {
        std::abort();
    }
    pugi::xml_document whole, cut;
    if (!whole.load_buffer(data, size, kOptions, pugi::encoding_utf8)) {
        return 0;
    }
    if (!cut.load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8)) {
        std::abort();
    }
    if (Shapes(whole) != Shapes(cut)) {
        std::abort();
    }
    return 0;
}
