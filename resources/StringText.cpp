/*
 * Keeps the program's texts in a table built at compile time and finds them by binary search on
 * their id. StringText returns a view of the stored UTF-8 text, and StringIds lists the ids in
 * table order. The search works only on sorted data, so a check at compile time guards the order
 * and the build stops if it is broken. LoadResString turns the views into QString, but for the two
 * link ids it tries an environment variable first and falls back on the same default constants
 * that the table holds.
 */
#include "resources/StringText.h"

#include <algorithm>
#include <array>

namespace resources {

namespace {

// One table row. The text is a view and owns nothing; that works because it points at string
// literals, which exist for the whole run of the program, and a row must not be given text with a
// shorter life. Markers such as %s, %n, %1 and the '&' before a menu letter are stored as they
// are, and nothing here replaces them, so callers receive them unchanged.
struct StringEntry {
    int id;
    std::u8string_view text;
};

// The file filters of the import and save-as dialogs (1201, 1202) and of the
// picture dialog (1602): pairs of description and patterns, split at '|'.
constexpr std::u8string_view kTextFilter =
    u8"Text Files (*.txt)|*.TXT|Rich Text Files (*.rtf)|*.RTF|All files|*.*";
// The adjacent literals join into one string, so the '|' at the end of a line is a real separator:
// losing one would merge a pattern with the next description and shift the pairs after it. The
// first pair lists the patterns of all the later ones, so a new format has to be added in two
// places. Unlike kTextFilter, this list ends with '|', and a plain split gives an empty last
// piece.
constexpr std::u8string_view kPictureFilter =
    u8"All Pictures|*.emf;*.wmf;*.jpg;*.jpeg;*.png;*.bmp;*.dib;*.gif;*.pcz;*.pcx;*.cgm;*.eps;"
    u8"*.tif;*.tiff;*.pct;*.pict|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|"
    u8"JPEG File Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    u8"Portable Network Graphics (*.png)|*.png|Windows Bitmap (*.bmp;*.dib)|*.bmp;*.dib|"
    u8"Graphics Interchange Format (*.gif)|*.gif|Compressed Macintosh PICT (*.pcz)|*.pcz|"
    u8"PC Paintbrush (*.pcx)|*.pcx|Computer Graphics Metafile (*.cgm)|*.cgm|"
    u8"Encapsulated Postscript (*.eps)|*.eps|Tag Image File Format (*.tif;*.tiff)|*.tif;*.tiff|"
    u8"Macintosh PICT (*.pct;*.pict)|*.pct;*.pict|";

// Language 1033, sorted by id (checked below).
constexpr std::array kStrings = {
    StringEntry{101, u8"Jotlet"},
    StringEntry{201, u8"About Jotlet"},
    StringEntry{202, u8"Jotlet 2003 (%s)"},
    StringEntry{203,
                u8"Copyright \u00A9 2026 the Jotlet developers. Notes for every shape, kept in the "
                u8"drawing."},
    StringEntry{204, u8"OK"},
    StringEntry{206,
                u8"Warning: this program is provided as is, without warranty of any kind. Keep a "
                u8"copy of important drawings before you change their notes."},
    StringEntry{601, u8"[%s]"},
    StringEntry{650, u8"&File"},
    StringEntry{651, u8"Note &1"},
    StringEntry{652, u8"Note &2"},
    StringEntry{653, u8"Note &3"},
    StringEntry{654, u8"Sa&ve Note %s"},
    StringEntry{655, u8"&Clear Note"},
    StringEntry{656, u8"&Import Document..."},
    StringEntry{657, u8"Save Note %s &As..."},
    StringEntry{658, u8"&Print..."},
    StringEntry{662, u8"E&xit"},
    StringEntry{700, u8"&Edit"},
    StringEntry{703, u8"Cu&t"},
    StringEntry{704, u8"&Copy"},
    StringEntry{705, u8"&Paste"},
    StringEntry{706, u8"&Delete"},
    StringEntry{707, u8"&Find..."},
    StringEntry{708, u8"F&ind Next"},
    StringEntry{709, u8"&Replace..."},
    StringEntry{711, u8"Select A&ll"},
    StringEntry{800, u8"&Insert"},
    StringEntry{801, u8"&Picture..."},
    StringEntry{802, u8"&Time and Date"},
    StringEntry{850, u8"F&ormat"},
    StringEntry{851, u8"&Font..."},
    StringEntry{900, u8"&Tools"},
    StringEntry{901, u8"&Spelling..."},
    StringEntry{904, u8"&Options..."},
    StringEntry{950, u8"&Help"},
    StringEntry{951, u8"&Contents"},
    StringEntry{954, u8"&About Jotlet"},
    StringEntry{1001, u8"View Note 1"},
    StringEntry{1002, u8"View Note 2"},
    StringEntry{1003, u8"View Note 3"},
    StringEntry{1004, u8"Save Note %s"},
    StringEntry{1005, u8"Clear Note"},
    StringEntry{1006, u8"Import Document"},
    StringEntry{1007, u8"Save Note As"},
    StringEntry{1008, u8"Print"},
    StringEntry{1009, u8"Cut"},
    StringEntry{1010, u8"Copy"},
    StringEntry{1011, u8"Paste"},
    StringEntry{1013, u8"Bold"},
    StringEntry{1014, u8"Italic"},
    StringEntry{1015, u8"Underline"},
    StringEntry{1016, u8"Search"},
    StringEntry{1017, u8"Align Left"},
    StringEntry{1018, u8"Align Center"},
    StringEntry{1019, u8"Align Right"},
    StringEntry{1051, u8"Selected Shape"},
    StringEntry{1052, u8"Caps Lock"},
    StringEntry{1053, u8"Num Lock"},
    StringEntry{1054, u8"Insert"},
    StringEntry{1101, u8"Do you want to save changes to Note %s?"},
    StringEntry{1108, u8"Are you sure you want to overwrite the current note?"},
    StringEntry{1109, u8"Jotlet is already running."},
    StringEntry{1110, u8"You must have a document open."},
    StringEntry{1111, u8"Invalid image type."},
    StringEntry{1112, u8"No Shapes Selected"},
    StringEntry{1113, u8"Multiple Shapes Selected"},
    StringEntry{1114, u8"Jotlet has finished searching the document."},
    StringEntry{1115, u8"Are you sure you want to clear the current note?"},
    StringEntry{1116,
                u8"Note %s of \"%n\" was changed outside this pane while you were editing it."},
    StringEntry{1117,
                u8"Keep Mine saves your text over the other version. Take Theirs shows the note as "
                u8"it is now and drops your edits. Keep Both adds the other version after your "
                u8"text, under a heading, for you to edit and save."},
    StringEntry{1118, u8"Keep &Mine"},
    StringEntry{1119, u8"Take &Theirs"},
    StringEntry{1120, u8"Keep &Both"},
    StringEntry{1121, u8"Note %s as changed outside this pane:"},
    StringEntry{1201, kTextFilter},
    StringEntry{1202, kTextFilter},
    StringEntry{1203, u8"Sharing Violation"},
    StringEntry{1204, u8"File is Read Only"},
    StringEntry{1401, u8"Find Next"},
    StringEntry{1402, u8"Find and Replace"},
    StringEntry{1403, u8"&Find what:"},
    StringEntry{1404, u8"&Replace with:"},
    StringEntry{1405, u8"&Match case"},
    StringEntry{1406, u8"Find &whole words only"},
    StringEntry{1407, u8"Replace"},
    StringEntry{1408, u8"Replace All"},
    StringEntry{1409, u8"Find Next"},
    StringEntry{1410, u8"Cancel"},
    StringEntry{1501, u8"Spell check complete."},
    StringEntry{1601, u8"Insert Picture"},
    StringEntry{1602, kPictureFilter},
    StringEntry{1701, u8"Options"},
    StringEntry{1702, u8"Text Storage Format"},
    StringEntry{1703, u8"Store notes in &Rich Text Format (RTF)."},
    StringEntry{1704, u8"Store notes in &ASCII Format."},
    StringEntry{1705, u8"OK"},
    StringEntry{1706, u8"Cancel"},
    StringEntry{kConsultingLinkId, kDefaultConsultingAddress},
    StringEntry{kToolsLinkId, kDefaultToolsAddress},
    StringEntry{1803, u8"For Visio consulting, custom development, and training visit"},
    StringEntry{1804, u8"For more Visio tools and shapes visit"},
    StringEntry{1901, u8"Save Note "},
    StringEntry{2101, u8"Saving Note..."},
    StringEntry{2102, u8"Loading Note..."},
    // Ours: the export dialog's refusal of a long name, and the import's
    // refusals of a file that is not a note.
    StringEntry{2301, u8"Filename is too long"},
    StringEntry{2302, u8"%s cannot be imported: it is neither a text file nor a rich-text file."},
    StringEntry{2303, u8"%s cannot be imported: a note holds at most %n MB."},
    // Ours: the note badges of the drawing window (its View menu command,
    // the heading of a badge's preview).
    StringEntry{2951, u8"Note &badges"},
    StringEntry{2952, u8"Note %n"},
    // Ours: the Notes overview (its pane, columns and count, and the notes
    // window's menu item that opens it).
    StringEntry{3201, u8"Notes overview"},
    StringEntry{3202, u8"Search the notes of every shape"},
    StringEntry{3203, u8"Page"},
    StringEntry{3204, u8"Shape"},
    StringEntry{3205, u8"Notes"},
    StringEntry{3206, u8"Note 1"},
    StringEntry{3207, u8"Note 2"},
    StringEntry{3208, u8"Note 3"},
    StringEntry{3209, u8"%1 of %2 shapes with notes"},
    StringEntry{3210, u8"&Notes Overview"},
    StringEntry{3211, u8"Jotlet notes overview"},
};

// Compares each id with the one before it, starting at index 1, so a table with a single row
// passes. Using >= rejects equal neighbours as well as falling ones: 705 after 706 fails, and so
// does a second 1201. The rows with named ids are checked by value like the others, which means
// that kConsultingLinkId and kToolsLinkId must lie between 1706 and 1803, in that order.
constexpr bool IsStrictlySorted() {
    for (std::size_t i = 1; i < kStrings.size(); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id) {
            return false;
        }
    }
    return true;
}
// Without this, a row in the wrong place would still compile, and the binary search could pass it
// by and report an existing id as unknown. A new text therefore goes where its number belongs, not
// at the end of its group.
static_assert(IsStrictlySorted(), "the string table must be sorted by id, without duplicates");

}  // namespace

// Finds the first row whose id is not below the wanted one, in about seven steps instead of a walk
// through the table. The returned view refers to static storage, so a caller may keep it without
// copying the text.
std::u8string_view StringText(int id) {
    const auto* it =
        std::lower_bound(kStrings.begin(), kStrings.end(), id,
                         [](const StringEntry& entry, int wanted) { return entry.id < wanted; });
    // The search stops at a neighbour when the id is missing: 205 lands on the row of 206, so the
    // ids must still be compared. An id above the last row gives end(), which may not be
    // dereferenced and is therefore tested first. Both cases return an empty view.
    if (it == kStrings.end() || it->id != id) {
        return {};
    }
    return it->text;
}

// Builds a new vector at each call, which belongs to the caller. The ids come out ascending and
// without duplicates, because they follow the checked order of the table. The two link ids are
// among them, although LoadResString may give them a text from the environment.
std::vector<int> StringIds() {
    std::vector<int> ids;
    ids.reserve(kStrings.size());
    for (const StringEntry& entry : kStrings) {
        ids.push_back(entry.id);
    }
    return ids;
}

}  // namespace resources
