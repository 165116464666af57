/*
 * Checks a table of texts looked up by number, from several sides. Some texts are compared word
 * for word, while the ids used across the program are gathered by searching its source files and
 * must each have a text. Ids with no entry must give an empty string. Two ids are web addresses
 * that environment variables can replace, so those tests change the environment and put it back
 * after each case.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "resources/StringTable.h"

namespace {

struct Case {
    int id;
    const char* text;
};

// Texts other code compares or shows exactly: titles, questions, names of
// undo steps, filters split at '|', captions whose '&' marks the access key.
const Case kExactTexts[] = {
    {101, "Jotlet"},
    {201, "About Jotlet"},
    {202, "Jotlet 2003 (%s)"},
    {204, "OK"},
    {601, "[%s]"},
    {654, "Sa&ve Note %s"},
    {657, "Save Note %s &As..."},
    {662, "E&xit"},
    {850, "F&ormat"},
    {950, "&Help"},
    {951, "&Contents"},
    {1004, "Save Note %s"},
    {1101, "Do you want to save changes to Note %s?"},
    {1108, "Are you sure you want to overwrite the current note?"},
    {1109, "Jotlet is already running."},
    {1110, "You must have a document open."},
    {1111, "Invalid image type."},
    {1112, "No Shapes Selected"},
    {1113, "Multiple Shapes Selected"},
    {1114, "Jotlet has finished searching the document."},
    {1115, "Are you sure you want to clear the current note?"},
    {1201, "Text Files (*.txt)|*.TXT|Rich Text Files (*.rtf)|*.RTF|All files|*.*"},
    {1202, "Text Files (*.txt)|*.TXT|Rich Text Files (*.rtf)|*.RTF|All files|*.*"},
    {1203, "Sharing Violation"},
    {1204, "File is Read Only"},
    {1401, "Find Next"},
    {1402, "Find and Replace"},
    {1406, "Find &whole words only"},
    {1501, "Spell check complete."},
    {1601, "Insert Picture"},
    {1602,
     "All Pictures|*.emf;*.wmf;*.jpg;*.jpeg;*.png;*.bmp;*.dib;*.gif;*.pcz;*.pcx;*.cgm;*.eps;*.tif;"
     "*.tiff;*.pct;*.pict|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|JPEG File "
     "Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg|Portable Network Graphics (*.png)|*.png|"
     "Windows Bitmap (*.bmp;*.dib)|*.bmp;*.dib|Graphics Interchange Format (*.gif)|*.gif|"
     "Compressed Macintosh PICT (*.pcz)|*.pcz|PC Paintbrush (*.pcx)|*.pcx|Computer Graphics "
     "Metafile (*.cgm)|*.cgm|Encapsulated Postscript (*.eps)|*.eps|Tag Image File Format "
     "(*.tif;*.tiff)|*.tif;*.tiff|Macintosh PICT (*.pct;*.pict)|*.pct;*.pict|"},
    {1703, "Store notes in &Rich Text Format (RTF)."},
    {1704, "Store notes in &ASCII Format."},
    {1803, "For Visio consulting, custom development, and training visit"},
    {1804, "For more Visio tools and shapes visit"},
    {1901, "Save Note "},
    {2101, "Saving Note..."},
    {2102, "Loading Note..."},
};

TEST(StringTable, QuotedTextsResolveExactly) {
    for (const Case& c : kExactTexts) {
        EXPECT_EQ(resources::LoadResString(c.id), QString::fromUtf8(c.text)) << "id " << c.id;
    }
}

// Every id the system's sources look up has a text, so that a missing entry
// shows up here and not as an empty caption somewhere in a window. The ids are
// read from the sources themselves: string-table lookups, the command bar's
// caption and tip ids, and the named id constants.
TEST(StringTable, EveryIdTheSourcesLookUpHasAText) {
    // Each alternative has its own capture group, so a match fills just one of the three:
    // "LoadResString(1004" fills the first, "tipId = 1004" the second and "kSaveId = 1004" the
    // third. Only ids written as digits are found; one passed as a variable is not seen at the
    // call.
    const std::regex lookup(
        R"((?:LoadResString|WithNumber)\(\s*(\d+)|\b(?:captionId|tipId)\s*=\s*(\d+)|\bk\w*Id\s*=\s*(\d+))");
    std::set<int> ids;
    // The source root is taken as two levels above the test data path, so the scan depends on
    // where that directory lies.
    const std::filesystem::path top =
        std::filesystem::path(JOTLET_TEST_DATA).parent_path().parent_path();
    for (const char* room : {"addin", "window", "settings", "find", "files", "spell", "about",
                             "overview", "notes", "support", "resources"}) {
        // A directory that does not exist is passed over, since the iterator below would throw on
        // it; the count after the loops guards against having skipped too much.
        if (!std::filesystem::exists(top / room)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top / room)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") {
                continue;
            }
            std::ifstream in(entry.path());
            const std::string text{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            // The default-constructed iterator marks the end of the matches. The text must outlive
            // the loop because the matches point into it.
            for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it) {
                for (std::size_t group = 1; group < it->size(); ++group) {
                    // 0 is a layout row's "no caption" or "no tip".
                    if ((*it)[group].matched && std::stoi((*it)[group].str()) != 0) {
                        // The set keeps one copy of an id that several sources use.
                        ids.insert(std::stoi((*it)[group].str()));
                    }
                }
            }
        }
    }
    // If the path or the pattern were wrong, the set would be empty or small and the loop below
    // would pass without checking much.
    ASSERT_GE(ids.size(), 40u) << "the lookups were not found in the sources";
    const std::vector<int> held = resources::StringIds();
    for (int id : ids) {
        // binary_search needs ascending order, so this also relies on StringIds giving the ids
        // sorted.
        EXPECT_TRUE(std::binary_search(held.begin(), held.end(), id)) << "id " << id;
        EXPECT_FALSE(resources::LoadResString(id).isEmpty()) << "id " << id;
    }
}

TEST(StringTable, UnknownIdsGiveEmptyText) {
    // Several of these sit beside real entries, such as 100 and 102 around 101, or 2103 after
    // 2102; 1802 + 100 is 1902, the one after 1901.
    for (int id : {0, -1, 100, 102, 1000, 1012, 1802 + 100, 2103, 65535}) {
        const QString text = resources::LoadResString(id);
        EXPECT_TRUE(text.isEmpty()) << "id " << id << ": " << text.toStdString();
    }
}

// Sets an environment variable for one test and restores it after.
class ScopedEnv {
  public:
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // once the variable is changed. A null value unsets the variable, which is not the same as
    // setting it to empty text.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty optional means the variable was not set before, so it is removed again and not left
    // behind as an empty one.
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object.
    const char* m_name;
    std::optional<std::string> m_old;
};

// char8_t text cannot be passed to fromUtf8 as it is, hence the cast. The length is given because
// a view need not end in a NUL.
QString Utf8(std::u8string_view text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

TEST(StringTable, WebAddressesComeFromTheSettingsWithDefaults) {
    struct AddressCase {
        const char* value;     // nullptr: unset
        const char* expected;  // nullptr: the default
    };
    // A bare host is taken, with or without a port or path, and spaces around it are dropped. A
    // value with a scheme, a user part, a space or control character inside, or no host gives the
    // default, as does an empty one.
    const AddressCase cases[] = {
        {nullptr, nullptr},
        {"", nullptr},
        {"notes.example.com", "notes.example.com"},
        {"  notes.example.com/tools/index.html  ", "notes.example.com/tools/index.html"},
        {"notes.example.com:8080/x", "notes.example.com:8080/x"},
        {"https://evil.example.com", nullptr},
        {"user@evil.example.com", nullptr},
        {"a.example.com/x y", nullptr},
        {"a.example.com/\x01", nullptr},
        {"/just/a/path", nullptr},
    };
    const struct {
        int id;
        const char* variable;
        std::u8string_view fallback;
    } links[] = {
        {1801, resources::kConsultingAddressVariable, resources::kDefaultConsultingAddress},
        {1802, resources::kToolsAddressVariable, resources::kDefaultToolsAddress}};
    // Runs all the rows for both ids, 10 rows each and so 20 lookups, each id with its own
    // variable and default.
    for (const auto& link : links) {
        for (const AddressCase& c : cases) {
            // Lives for one row only. The value changes between lookups in the same process, so
            // the address has to follow the variable and cannot be fixed at the first lookup.
            ScopedEnv env(link.variable, c.value);
            const QString expected =
                c.expected ? QString::fromUtf8(c.expected) : Utf8(link.fallback);
            EXPECT_EQ(resources::LoadResString(link.id), expected)
                << link.variable << "=" << (c.value ? c.value : "(unset)");
        }
    }
    // If the two defaults were equal, the rows that expect a default could not show that the ids
    // had been mixed up.
    EXPECT_NE(Utf8(resources::kDefaultConsultingAddress), Utf8(resources::kDefaultToolsAddress));
}

}  // namespace
