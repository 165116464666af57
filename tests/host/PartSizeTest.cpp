// A page saved again and again, each time with one note changed, keeps the
// size its archive gave it (the ZIP library at level 6 or 9), reads back as
// written, and leaves the other entries' stored bytes as they were. A part
// that grows past one piece after it is read is compressed on every core.

#include <gtest/gtest.h>

#include <zip.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "base/ParallelFor.h"
#include "host/core/Package.h"
#include "host/core/PartDeflater.h"

namespace {

using hosttest::DataDir;
using hosttest::Entries;
using hosttest::MakeZip;

const char* const kPage = "visio/pages/page1.xml";

// Words in a random order, lines of twelve: notes that compress like prose.
std::string Salad(std::uint64_t& seed, std::size_t bytes) {
    static const char* const kWords[] = {
        "pump", "valve",  "check", "before", "shift",   "owner", "team",     "drops",
        "when", "filter", "month", "manual", "crew",    "log",   "sheet",    "caf\xC3\xA9",
        "and",  "not",    "after", "line",   "reading", "&amp;", "&lt;b&gt;"};
    std::string out;
    for (int words = 1; out.size() < bytes; ++words) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        out += kWords[(seed >> 33) % (sizeof kWords / sizeof kWords[0])];
        out += words % 12 == 0 ? "&#xA;" : " ";
    }
    return out;
}

// A page of `shapes` shapes with three notes each, as the host writes it.
std::string NotesPage(int shapes, std::size_t noteBytes) {
    std::uint64_t seed = 7;
    std::string x =
        "<?xml version='1.0' encoding='utf-8' ?>\r\n<PageContents "
        "xmlns='http://schemas.microsoft.com/office/visio/2012/main' xml:space='preserve'><Shapes>";
    for (int id = 1; id <= shapes; ++id) {
        x += "<Shape ID='" + std::to_string(id) + "' Type='Shape'><Cell N='PinX' V='" +
             std::to_string(id % 40) + "'/><Section N='User'>";
        for (int n = 1; n <= 3; ++n) {
            x += "<Row N='JotNote" + std::to_string(n) + "'><Cell N='Value' V='" +
                 Salad(seed, noteBytes) + "' U='STR'/></Row>";
        }
        x += "</Section></Shape>";
    }
    return x + "</Shapes></PageContents>";
}

struct Stored {
    std::uint64_t compSize = 0;
    std::string bytes;  // as stored, compressed
};

// Each entry of the ZIP as it is stored.
std::vector<std::pair<std::string, Stored>> StoredEntries(const std::string& path) {
    std::vector<std::pair<std::string, Stored>> out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        Stored s;
        s.compSize = st.comp_size;
        s.bytes.resize(st.comp_size);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        const zip_int64_t got = f ? zip_fread(f, s.bytes.data(), st.comp_size) : -1;
        if (f) {
            zip_fclose(f);
        }
        s.bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        out.emplace_back(st.name, std::move(s));
    }
    if (za) {
        zip_discard(za);
    }
    return out;
}

TEST(PartSize, APageSavedAgainAndAgainKeepsItsCompressedSize) {
    // 2.2 MB of text: three pieces, compressed on several threads.
    const std::string page = NotesPage(1100, 640);
    ASSERT_GT(page.size(), 2u << 20);
    for (const int level : {6, 9}) {
        SCOPED_TRACE(level);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/notes.vsdx";
        auto entries = Entries(DataDir() + "/pyvsdx__test1.vsdx");
        bool replaced = false;
        for (auto& [name, bytes] : entries) {
            if (name == kPage) {
                bytes = page;
                replaced = true;
            }
        }
        ASSERT_TRUE(replaced);
        MakeZip(path, entries, {}, level);
        const auto original = StoredEntries(path);
        std::uint64_t originalSize = 0;
        for (const auto& [name, stored] : original) {
            if (name == kPage) {
                originalSize = stored.compSize;
            }
        }
        ASSERT_GT(originalSize, 0u);

        std::string expected;
        for (int save = 1; save <= 4; ++save) {
            SCOPED_TRACE(save);
            {
                auto package = host::Package::Open(path);
                pugi::xml_document& doc = package->Xml(kPage);
                // Another note each time, of another length: the pieces move.
                pugi::xml_node cell = doc.select_node(("//Shape[@ID='" + std::to_string(save * 97) +
                                                       "']/Section/Row[@N='JotNote2']/Cell")
                                                          .c_str())
                                          .node();
                ASSERT_TRUE(cell);
                cell.attribute("V") =
                    ("changed " + std::to_string(save) + std::string(save * 300, 'z')).c_str();
                package->MarkChanged(kPage);
                package->Save(path);
                expected = host::Package::Serialize(doc);
            }
            const auto now = StoredEntries(path);
            ASSERT_EQ(now.size(), original.size());
            for (std::size_t i = 0; i < now.size(); ++i) {
                ASSERT_EQ(now[i].first, original[i].first);
                if (now[i].first == kPage) {
                    EXPECT_LE(static_cast<double>(now[i].second.compSize),
                              1.01 * static_cast<double>(originalSize))
                        << "the original " << originalSize;
                } else {
                    EXPECT_EQ(now[i].second.bytes, original[i].second.bytes) << now[i].first;
                }
            }
            for (const auto& [name, bytes] : Entries(path)) {
                if (name == kPage) {
                    EXPECT_EQ(bytes, expected);
                    EXPECT_NE(bytes.find("changed " + std::to_string(save) + "zzz"),
                              std::string::npos);
                }
            }
        }
    }
}

TEST(PartSize, APartThatGrewPastOnePieceIsCompressedOnEveryCore) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(NotesPage(20, 100).c_str()));
    EXPECT_EQ(host::DeflateThreads(doc), 1u);
    // The removed nodes, which are not written, do not count.
    doc.append_child(host::Package::kRemovedNodes)
        .append_attribute("V")
        .set_value(std::string(3u << 20, 'r').c_str());
    EXPECT_EQ(host::DeflateThreads(doc), 1u);
    doc.child("PageContents").append_child("Note").append_attribute("V") =
        std::string(3u << 20, 'n').c_str();
    EXPECT_EQ(host::DeflateThreads(doc), base::UsableCores());
}

}  // namespace
