/*
 * Streams the top-level nodes of a document through one writer, which gathers the XML library's
 * output and passes on a piece whenever the size threshold is reached. SerializeInPieces has to
 * end with Finish, since the last, shorter piece is handed on nowhere else. HexCharRefs is a
 * separate pass over finished text; it can run on a piece by itself because a cut never splits a
 * reference.
 */
#include "host/core/PartSerializer.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "host/core/Package.h"

namespace host {

namespace {

constexpr unsigned kFormat =
    pugi::format_raw | pugi::format_attribute_single_quote | pugi::format_no_declaration;

// Cuts serialised text into pieces of about kPartPieceBytes as the XML
// library writes it, never inside a character reference, and hands each on.
class PieceWriter final : public pugi::xml_writer {
  public:
    explicit PieceWriter(const std::function<void(std::string)>& emit) : m_emit(emit) {
        // A write may overshoot the threshold; the extra 64 KB takes that up without a
        // reallocation.
        m_text.reserve(kPartPieceBytes + (64 << 10));
    }
    void write(const void* data, size_t size) override {
        m_text.append(static_cast<const char*>(data), size);
        if (m_text.size() >= kPartPieceBytes) {
            Cut();
        }
    }
    // Hands on what is left.
    void Finish() {
        // Empty text is not handed on, so a document that writes nothing yields no piece at all.
        if (!m_text.empty()) {
            m_emit(std::move(m_text));
            // A moved-from string has an unspecified value; clearing makes it empty again.
            m_text.clear();
        }
    }

  private:
    void Cut() {
        // A reference ("&#10;") is at most ten characters: one that has not
        // ended yet goes with the next piece.
        std::size_t cut = m_text.size();
        // Only the last 16 characters can hold an unfinished reference. With 1,048,580 characters
        // ending in "&#1", `from` is 1,048,564, the ampersand is at 1,048,577 and no semicolon
        // follows, so the cut falls there and "&#1" opens the next piece.
        const std::size_t from = cut > 16 ? cut - 16 : 0;
        const std::size_t amp = m_text.rfind('&');
        if (amp != std::string::npos && amp >= from && m_text.find(';', amp) == std::string::npos) {
            cut = amp;
        }
        // Copied out before the resize below drops these characters; empty when the cut is at the
        // end.
        std::string rest(m_text, cut);
        m_text.resize(cut);
        m_emit(std::move(m_text));
        m_text = std::move(rest);
        // The old buffer left with the piece, so the new one needs its room again.
        m_text.reserve(kPartPieceBytes + (64 << 10));
    }

    // Held by reference: the function has to outlive the writer.
    const std::function<void(std::string)>& m_emit;
    std::string m_text;
};

}  // namespace

void SerializeInPieces(const pugi::xml_document& doc,
                       const std::function<void(std::string)>& piece) {
    PieceWriter writer(piece);
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        // Compared for top-level elements only; print below writes a whole subtree unfiltered.
        if (child.type() == pugi::node_element &&
            std::strcmp(child.name(), Package::kRemovedNodes) == 0) {
            continue;
        }
        if (child.type() == pugi::node_declaration) {
            // The host's own declaration form.
            std::string decl = "<?xml";
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                decl.append(" ").append(a.name()).append("='").append(a.value()).append("'");
            }
            decl.append(" ?>\r\n");
            writer.write(decl.data(), decl.size());
            continue;
        }
        child.print(writer, "", kFormat, pugi::encoding_utf8);
    }
    writer.Finish();
}

std::string HexCharRefs(std::string text) {
    if (text.find("&#") == std::string::npos) {
        return text;
    }
    std::string out;
    // Only the tab reference grows, from four characters to five, so the slack covers 64 of them.
    out.reserve(text.size() + 64);
    std::size_t pos = 0;
    while (true) {
        const std::size_t amp = text.find("&#", pos);
        if (amp == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, amp - pos);
        static constexpr std::pair<std::string_view, std::string_view> kRefs[] = {
            {"&#10;", "&#xA;"}, {"&#13;", "&#xD;"}, {"&#9;", "&#x9;"}};
        bool replaced = false;
        for (const auto& [dec, hex] : kRefs) {
            // The semicolon is part of the match, so "&#100;" is not taken for "&#10;".
            if (text.compare(amp, dec.size(), dec) == 0) {
                out.append(hex);
                pos = amp + dec.size();
                replaced = true;
                break;
            }
        }
        // Any other reference keeps its form. Stepping past its first two characters is what lets
        // the next search move on.
        if (!replaced) {
            out.append("&#");
            pos = amp + 2;
        }
    }
    return out;
}

}  // namespace host
