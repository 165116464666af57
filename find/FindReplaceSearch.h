#pragma once

#include <QString>

#include <cstdint>

#include "find/FindTarget.h"

namespace find {

// The search of the find and replace dialog, apart from the dialog: a search
// cycle that goes forward from the caret, wraps around to the beginning once
// and ends back where it began, and the two replace commands. It works on any
// IFindTarget and keeps only positions, so one object can search different
// notes one after the other.
//
// Positions kept from an earlier step (the end bound, the last match) may lie
// past the end of a text that has become shorter since; they are clamped to
// the text before they are used. An empty pattern finds nothing.
class FindReplaceSearch {
  public:
    static constexpr int FlagWholeWords = 2;
    static constexpr int FlagMatchCase = 4;
    static int Flags(bool wholeWords, bool matchCase) {
        return (wholeWords ? FlagWholeWords : 0) + (matchCase ? FlagMatchCase : 0);
    }

    // Begins a cycle at the caret (the start of the selection): a cycle
    // begun at p > 0 covers the text from p to its end, then from 0 up to p;
    // one begun at 0 covers the text as long as it is now.
    void BeginCycle(const IFindTarget& target);
    // Begins the next cycle once one has ended: at the end of the current
    // selection, with the selection's start as the first search position.
    void BeginCycleAfterEnd(const IFindTarget& target);

    // One search step: selects the next match and returns its position, or
    // returns -1 when this step found nothing (after coming back to the
    // origin the caret is put there). A selection is stepped over first, so a
    // selected match is not found again.
    std::int32_t FindNext(IFindTarget& target, const QString& pattern, int flags);
    // Selects the match of the last successful step again (position 0,
    // length 0 before any), clamped to the text.
    void SelectLastMatch(IFindTarget& target) const;

    // With a selection, replaces it, whatever it holds, and returns true.
    // Without one only searches (FindNext) and returns false.
    bool Replace(IFindTarget& target, const QString& pattern, const QString& replacement,
                 int flags);
    // Replaces every occurrence present in the text, each once (text that a
    // replacement inserts is never searched), as one undo step; the caret
    // ends at the start of the text, so the view stays where the user sees
    // it begin. Returns the number of replacements.
    int ReplaceAll(IFindTarget& target, const QString& pattern, const QString& replacement,
                   int flags);

    std::int32_t Origin() const { return m_origin; }
    std::int32_t SearchStart() const { return m_searchStart; }
    std::int32_t SearchEnd() const { return m_searchEnd; }
    std::int32_t LastMatchStart() const { return m_lastMatchStart; }
    std::int32_t LastMatchLength() const { return m_lastMatchLength; }

  private:
    void BeginCycleAt(std::int32_t origin, std::int32_t searchStart, std::int32_t textLength);

    std::int32_t m_origin = 0;
    std::int32_t m_searchStart = 0;
    std::int32_t m_searchEnd = 0;
    std::int32_t m_lastMatchStart = 0;
    std::int32_t m_lastMatchLength = 0;
};

}  // namespace find
