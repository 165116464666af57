#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace hostapi {

// Holds a host object and, while it holds it, subscribes a sink to the
// object's events: assigning subscribes, resetting or destruction
// unsubscribes. Without a sink it is a plain holder.
//
//   HostRef<IWindow> m_ovWindow{this};   // this: a WindowEvents
//   m_ovWindow = doc->...;               // events start
//   m_ovWindow.reset();                  // events stop
template <class T>
class HostRef {
  public:
    using Sink = typename T::Events;

    explicit HostRef(Sink* sink = nullptr) : m_sink(sink) {}
    ~HostRef() { reset(); }
    HostRef(const HostRef&) = delete;
    HostRef& operator=(const HostRef&) = delete;

    HostRef& operator=(std::shared_ptr<T> object) {
        if (object == m_object) {
            return *this;
        }
        reset();
        if (object && m_sink) {
            m_cookie = object->Advise(m_sink);
        }
        m_object = std::move(object);
        return *this;
    }
    HostRef& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    void reset() noexcept {
        std::shared_ptr<T> old = std::move(m_object);
        m_object.reset();
        if (old && m_cookie != 0) {
            old->Unadvise(m_cookie);
        }
        m_cookie = 0;
    }

    T* get() const noexcept { return m_object.get(); }
    const std::shared_ptr<T>& shared() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object.get(); }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return static_cast<bool>(m_object); }

  private:
    Sink* m_sink;
    std::shared_ptr<T> m_object;
    std::uint64_t m_cookie = 0;
};

}  // namespace hostapi
