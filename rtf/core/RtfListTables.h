#pragma once

// The document's \listtable and \listoverridetable: the style of each level
// of each list, and which list each \ls number of a paragraph stands for.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtf/core/RtfFormats.h"

namespace rtf {

// A list item's or a note's number as the reader sees it in style: 1, 2;
// i, ii; a, b (then aa, bb). Styles without numbers give decimal.
std::string ListNumberText(int n, ListStyle style);

class ListTables {
  public:
    // The style of a paragraph's list by its \ls and \ilvl; a bullet for a
    // list the tables do not give.
    ListStyle StyleOf(int ls, int level) const;
    // True when the tables say which list ls stands for.
    bool Defines(int ls) const;

    // \listtable: \list starts a list, \listlevel each of its levels in turn.
    void BeginList();
    void BeginLevel() { ++m_level; }
    void SetListId(int id);
    // The numbering (\levelnfc) of the level being read.
    void SetLevelNumbering(int nfc);
    // Bytes of the \leveltext of the level being read: a length byte, then
    // the marker, in which bytes 0 to 8 stand for the numbers of those levels.
    void AppendLevelText(std::string_view bytes);

    // \listoverridetable: each \listoverride ties an \ls number to a list.
    void BeginOverride();
    void SetOverrideListId(int id) { m_overrideListId = id; }
    void SetOverrideKey(int ls) { m_overrideLs = ls; }
    // A group inside the override table closes: the override read so far
    // takes effect.
    void EndOverrideGroup();

    // Counts a paragraph of list ls at level (a deeper level starts again
    // under it) and returns its marker as the level's text shows it ("1)",
    // "2.1."), or without one as its style does ("1.", "a.", a bullet), each
    // with its tab.
    std::string NextMarker(int ls, int level, ListStyle style);

  private:
    struct ListDef {
        int id = 0;
        ListStyle levels[9] = {ListStyle::Bullet, ListStyle::Bullet, ListStyle::Bullet,
                               ListStyle::Bullet, ListStyle::Bullet, ListStyle::Bullet,
                               ListStyle::Bullet, ListStyle::Bullet, ListStyle::Bullet};
        std::string texts[9];  // each level's \leveltext bytes, as written
    };

    // The list ls stands for, or nullptr.
    const ListDef* DefOf(int ls) const;

    std::vector<ListDef> m_lists;
    int m_level = -1;                          // the level of the last list being read
    std::unordered_map<int, int> m_overrides;  // \ls number -> list id
    int m_overrideListId = 0;
    int m_overrideLs = 0;
    // The number each level of each list has reached, by \ls.
    std::unordered_map<int, std::array<int, 9>> m_counts;
};

}  // namespace rtf
