#pragma once
// Host strings that the plug-in hands out: the caller owns them and frees them.

#include <string>

#include "abi/interfaces.h"

namespace pellim_cli {

// Takes ownership of a host string and frees it at the end of the scope.
class HostString {
 public:
  explicit HostString(BSTR text) : text_(text) {}
  ~HostString();
  HostString(const HostString&) = delete;
  HostString& operator=(const HostString&) = delete;

  bool is_null() const { return text_ == nullptr; }
  // The text by its length prefix, so an embedded zero would not cut it short.
  std::wstring Text() const;

 private:
  BSTR text_;
};

}  // namespace pellim_cli
