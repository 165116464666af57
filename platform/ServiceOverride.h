#pragma once

// The test switch of a platform service: while a ScopedServiceOverride is
// alive, the service's accessor returns the object it installed, and the
// previous one comes back when it ends. `Slot` is a function of the service's
// own source file returning the process-wide override pointer, so that every
// library of the process sees one slot.

namespace platform {

template <class Service, Service*& (*Slot)()>
class ScopedServiceOverride {
  public:
    // `service` must outlive the override.
    explicit ScopedServiceOverride(Service& service) : m_previous(Slot()) { Slot() = &service; }
    ~ScopedServiceOverride() { Slot() = m_previous; }
    ScopedServiceOverride(const ScopedServiceOverride&) = delete;
    ScopedServiceOverride& operator=(const ScopedServiceOverride&) = delete;

  private:
    Service* m_previous;
};

}  // namespace platform
