#pragma once

// The texts around the numbers of the older \pn lists (\pntxtb before,
// \pntxta after), each pair given an index of its own that paragraphs
// carry (ParaFormat::listAffixes).

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rtf {

class PnTexts {
  public:
    // The texts by their index, or nullptr for 0 or an unknown index.
    const std::pair<std::string, std::string>* At(int index) const {
        if (index < 1 || static_cast<std::size_t>(index) > m_affixes.size())
            return nullptr;
        return &m_affixes[static_cast<std::size_t>(index) - 1];
    }

    // A \pntxta (after) or \pntxtb group opens; its bytes follow.
    void BeginText(bool after) {
        m_after = after;
        m_bytes.clear();
    }
    void Append(std::string_view bytes) { m_bytes.append(bytes); }
    // The group closes; its bytes are in codePage.
    void EndText(int codePage);
    // The \pn group closes: the index of the pair of texts it gave (none
    // given is a pair of empty texts).
    int EndList();

  private:
    std::string m_bytes;  // of the text being read
    bool m_after = false;
    std::string m_prefix;
    std::string m_suffix;
    std::vector<std::pair<std::string, std::string>> m_affixes;
    std::map<std::pair<std::string, std::string>, int> m_index;
};

}  // namespace rtf
