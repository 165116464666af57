/*
 * Keeps the bounds of one wrap-around search cycle and drives an IFindTarget through it.
 * BeginCycle or BeginCycleAfterEnd sets the bounds, then repeated FindNext calls advance from the
 * target's live caret, so the selection in the target is part of the state. A start above the end
 * bound means the part up to the end of the text is still being searched; after the wrap the end
 * bound closes the cycle.
 */
#include "find/FindReplaceSearch.h"

#include <algorithm>

namespace find {

void FindReplaceSearch::BeginCycleAt(std::int32_t origin, std::int32_t searchStart,
                                     std::int32_t textLength) {
    m_origin = origin;
    m_searchStart = searchStart;
    // The end lies one below the start to mark the part before the wrap: a caret at 10 gives end
    // 9.
    m_searchEnd = searchStart - 1;
    // A cycle from 0 has nothing to wrap to, so it is bounded by the text length instead.
    if (m_searchEnd == -1) {
        m_searchEnd = textLength;
    }
}

void FindReplaceSearch::BeginCycle(const IFindTarget& target) {
    const std::int32_t caret = target.SelStart();
    BeginCycleAt(caret, caret, target.TextLength());
}

void FindReplaceSearch::BeginCycleAfterEnd(const IFindTarget& target) {
    const std::int32_t start = target.SelStart();
    BeginCycleAt(start + target.SelLength(), start, target.TextLength());
}

std::int32_t FindReplaceSearch::FindNext(IFindTarget& target, const QString& pattern, int flags) {
    const std::int32_t length = target.TextLength();
    if (length == 0 || pattern.isEmpty()) {
        return -1;
    }
    // The text may have become shorter since the cycle began.
    m_searchEnd = std::min(m_searchEnd, length);
    m_origin = std::min(m_origin, length);
    if (target.SelLength() > 0) {
        // Setting the start also collapses the selection, so the search begins just behind it.
        target.SetSelStart(target.SelStart() + target.SelLength());
    }
    m_searchStart = target.SelStart();
    std::int32_t result = m_searchStart > m_searchEnd
                              ? target.Find(pattern, m_searchStart, -1, flags)
                              : target.Find(pattern, m_searchStart, m_searchEnd, flags);
    if (result == -1) {
        if (m_searchStart == m_searchEnd) {
            // Back at the origin: the cycle is over.
            target.SetSelStart(m_origin);
            target.SetSelLength(0);
            return -1;
        }
        // With start 10 and end 9, the end becomes 10 and the range [0, 10) is searched; later
        // steps stay below 10.
        if (m_searchStart > m_searchEnd) {
            // Nothing after the caret: wrap around to the beginning, once.
            m_searchEnd = m_searchEnd + 1;
            m_searchStart = 0;
            result = target.Find(pattern, 0, m_searchEnd, flags);
        }
    }
    // A failed step keeps the previous match, which SelectLastMatch can then restore.
    if (result > -1) {
        m_lastMatchStart = target.SelStart();
        m_lastMatchLength = target.SelLength();
    }
    return result;
}

void FindReplaceSearch::SelectLastMatch(IFindTarget& target) const {
    const std::int32_t length = target.TextLength();
    const std::int32_t start = std::clamp(m_lastMatchStart, 0, length);
    // The start goes first because setting it drops the selection. A match at 8 of length 5 in a
    // text cut to 10 becomes 8 and 2.
    target.SetSelStart(start);
    target.SetSelLength(std::clamp(m_lastMatchLength, 0, length - start));
}

bool FindReplaceSearch::Replace(IFindTarget& target, const QString& pattern,
                                const QString& replacement, int flags) {
    if (target.SelLength() < 1) {
        FindNext(target, pattern, flags);
        return false;
    }
    target.ReplaceSelection(replacement);
    return true;
}

int FindReplaceSearch::ReplaceAll(IFindTarget& target, const QString& pattern,
                                  const QString& replacement, int flags) {
    target.SetSelStart(0);
    if (pattern.isEmpty()) {
        return 0;
    }
    // All positions refer to the unchanged text, so they are collected before the first
    // replacement.
    const std::vector<int> starts = target.FindAll(pattern, flags);
    target.ReplaceAt(starts, static_cast<int>(pattern.size()), replacement);
    target.SetSelStart(0);
    return static_cast<int>(starts.size());
}

}  // namespace find
