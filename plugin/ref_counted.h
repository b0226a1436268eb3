#pragma once
// Reference counting for objects of the interface chain. The count is the object's only state;
// it may be changed from several threads at once, so it changes only atomically, and exactly one
// Release (the one whose decrement yields 0) destroys the object.

#include <atomic>
#include <cstdint>

#include "abi/calling_convention.h"

namespace Plugin {
namespace Detail {

template <int Threading>
struct CRefCountedBase;

// Threading 1: the count is shared between threads and changes by atomic increment/decrement.
template <>
struct CRefCountedBase<1> {
  std::atomic<std::int32_t> m_count{0};
};

static_assert(sizeof(CRefCountedBase<1>) == sizeof(std::int32_t), "the count is a bare int32");
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

}  // namespace Detail

template <class Interface, int Threading>
class CRefCountedImpl : public Interface, private Detail::CRefCountedBase<Threading> {
 public:
  std::int32_t PELLIM_CALL AddRef() override {
    return this->m_count.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  bool PELLIM_CALL Release() override {
    // The value the decrement produced decides; the count is not read again, because another
    // thread may already have changed it.
    const std::int32_t remaining = this->m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining != 0) return false;
    delete this;
    return true;
  }

  // The destructor is virtual and declared here, after every operation of the interface, so it
  // is the last entry of the table.
  virtual ~CRefCountedImpl() = default;
};

}  // namespace Plugin
