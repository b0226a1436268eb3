#pragma once
// Host strings that the plug-in hands out: new on every call, owned by the caller, who frees
// them.

#include <string>

#include "abi/interfaces.h"

namespace Host {

// Takes ownership of a host string and frees it at the end of the scope.
class HostString {
 public:
  explicit HostString(BSTR text) : text_(text) {}
  ~HostString();
  HostString(const HostString&) = delete;
  HostString& operator=(const HostString&) = delete;

  bool is_null() const { return text_ == nullptr; }
  // The string itself, still owned by this object.
  BSTR get() const { return text_; }
  // The text by its length prefix, so an embedded zero would not cut it short.
  std::wstring Text() const;

 private:
  BSTR text_;
};

// The text of a host string, which is freed.
inline std::wstring TakeHostString(BSTR text) { return HostString(text).Text(); }

}  // namespace Host
