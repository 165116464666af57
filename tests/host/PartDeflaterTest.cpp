// A part deflated piece by piece, on one thread or on several while it is
// written, inflates to the text the host writes for it, with that text's CRC
// and size, and the same bytes either way.

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "host/core/Package.h"
#include "host/core/PartDeflater.h"
#include "host/core/PartSerializer.h"

namespace {

using host::DeflatedSums;
using host::kPartPieceBytes;

// Inflates a raw deflate stream; "(damaged)" when it does not end as one.
std::string Inflate(const std::vector<char>& data) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) {
        return "(damaged)";
    }
    std::string out;
    char buffer[1 << 16];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    int r = Z_OK;
    while (r == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        r = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    const bool ended = r == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return ended ? out : "(damaged)";
}

std::uint32_t Crc(const std::string& text) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// A page of `shapes` shapes whose text attributes hold line breaks and tabs
// (written as character references), with the element of removed nodes,
// which is left out.
void MakePage(pugi::xml_document& doc, int shapes) {
    doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
    pugi::xml_node page = doc.append_child("PageContents");
    pugi::xml_node list = page.append_child("Shapes");
    for (int i = 0; i < shapes; ++i) {
        pugi::xml_node shape = list.append_child("Shape");
        shape.append_attribute("ID") = i + 1;
        shape.append_attribute("Text") =
            ("line " + std::to_string(i) + "\nnext\r\tend " + std::string(i % 97, 'x')).c_str();
    }
    doc.append_child(host::Package::kRemovedNodes).append_child("Shape");
}

TEST(PartDeflater, XmlInflatesToItsTextOnOneThreadOrSeveral) {
    for (const int shapes : {0, 3, 40000}) {
        SCOPED_TRACE(shapes);
        pugi::xml_document doc;
        MakePage(doc, shapes);
        const std::string text = host::Package::Serialize(doc);
        ASSERT_EQ(text.find("&#10;"), std::string::npos);
        ASSERT_EQ(text.find("&#xA;") == std::string::npos, shapes == 0);
        ASSERT_EQ(text.find(host::Package::kRemovedNodes), std::string::npos);
        if (shapes == 40000) {
            ASSERT_GT(text.size(), 3 * kPartPieceBytes);
        }
        std::vector<char> one{'h', 'd'};  // what the writer put before the part stays
        std::vector<char> several;
        const DeflatedSums a = host::DeflateXml(doc, one, 1);
        const DeflatedSums b = host::DeflateXml(doc, several, 8);
        EXPECT_EQ(std::string(one.begin(), one.begin() + 2), "hd");
        one.erase(one.begin(), one.begin() + 2);
        EXPECT_EQ(one, several);
        EXPECT_EQ(Inflate(several), text);
        EXPECT_EQ(a.size, text.size());
        EXPECT_EQ(b.size, text.size());
        EXPECT_EQ(a.crc, Crc(text));
        EXPECT_EQ(b.crc, Crc(text));
    }
}

TEST(PartDeflater, BytesInflateAsTheyWere) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kPartPieceBytes, 2 * kPartPieceBytes + 17}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        std::vector<char> out;
        const DeflatedSums sums = host::DeflateBytes(bytes, out);
        EXPECT_EQ(Inflate(out), bytes);
        EXPECT_EQ(sums.size, size);
        EXPECT_EQ(sums.crc, Crc(bytes));
    }
}

}  // namespace
