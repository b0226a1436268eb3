#pragma once
// The part of a plug-in that every plug-in of the chain shares: the interface query.

#include <cstdint>

#include "abi/calling_convention.h"
#include "plugin/ref_counted.h"

namespace Plugin {

template <class Interface>
class CPluginImpl : public CRefCountedImpl<Interface, 1> {
 public:
  // Numbers 0, 1 and 2 stand for the interfaces of the chain; since the chain has one table,
  // each of them is the object itself.
  void* PELLIM_CALL GetInterface(std::int32_t number) override {
    if (number != 0 && number != 1 && number != 2) return nullptr;
    this->AddRef();
    return static_cast<Interface*>(this);
  }
};

}  // namespace Plugin
