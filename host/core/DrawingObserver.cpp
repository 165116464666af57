/*
 * Passes each change of a drawing on to the views registered with it. The notifications all go
 * through Each, which walks a copy of the list but checks every entry against the live one.
 */
#include "host/core/DrawingObserver.h"

#include <algorithm>
#include <exception>

namespace host {

void ObserverList::Add(DrawingObserver* observer) {
    m_observers.push_back(observer);
}

void ObserverList::Remove(DrawingObserver* observer) {
    // Drops every entry for the observer, so one added twice is gone after a single call.
    std::erase(m_observers, observer);
}

template <class Call>
void ObserverList::Each(Call call) {
    // Not a vector on the hot path: a note write notifies once per cell.
    DrawingObserver* local[8];
    std::vector<DrawingObserver*> spill;
    DrawingObserver** list = local;
    const std::size_t n = m_observers.size();
    // Eight observers still fit the stack array; a ninth moves the copy to the vector.
    if (n > 8) {
        spill = m_observers;
        list = spill.data();
    } else {
        std::copy(m_observers.begin(), m_observers.end(), local);
    }
    std::exception_ptr failure;
    for (std::size_t i = 0; i < n; ++i) {
        // An observer removed by an earlier one may already be destroyed, so its pointer is only
        // compared here, not followed.
        if (std::find(m_observers.begin(), m_observers.end(), list[i]) == m_observers.end()) {
            continue;
        }
        try {
            call(*list[i]);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ObserverList::ShapeChanged(ShapeNode& shape) {
    Each([&](DrawingObserver& o) { o.ShapeChanged(shape); });
}

void ObserverList::PageShapesChanged(Page& page) {
    Each([&](DrawingObserver& o) { o.PageShapesChanged(page); });
}

void ObserverList::UndoStackChanged() {
    Each([](DrawingObserver& o) { o.UndoStackChanged(); });
}

}  // namespace host
