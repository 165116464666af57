#pragma once

// The subscribers of one host object's events. Raising calls the sinks
// subscribed when the event starts, in subscription order; a sink that is
// unsubscribed from inside a handler is not called afterwards, and one
// subscribed from inside a handler first hears the next event.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace host {

template <class Sink>
class EventList {
  public:
    std::uint64_t Add(Sink* sink) {
        if (!sink) {
            return 0;
        }
        const std::uint64_t cookie = ++m_next;
        m_sinks.emplace_back(cookie, sink);
        return cookie;
    }
    void Remove(std::uint64_t cookie) noexcept {
        std::erase_if(m_sinks, [cookie](const auto& s) { return s.first == cookie; });
    }
    void Clear() noexcept { m_sinks.clear(); }
    bool Empty() const noexcept { return m_sinks.empty(); }

    // Calls fn(sink) for each sink; stops early when fn returns true and
    // returns true then (for events whose answer is "handled" or "veto").
    template <class Fn>
    bool Raise(Fn&& fn) {
        if (m_sinks.empty()) {
            return false;
        }
        const auto snapshot = m_sinks;
        for (const auto& [cookie, sink] : snapshot) {
            const bool still = std::any_of(m_sinks.begin(), m_sinks.end(),
                                           [c = cookie](const auto& s) { return s.first == c; });
            if (!still) {
                continue;
            }
            if constexpr (std::is_same_v<decltype(fn(sink)), bool>) {
                if (fn(sink)) {
                    return true;
                }
            } else {
                fn(sink);
            }
        }
        return false;
    }

  private:
    std::vector<std::pair<std::uint64_t, Sink*>> m_sinks;
    std::uint64_t m_next = 0;
};

}  // namespace host
