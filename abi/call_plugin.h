#pragma once
// Plugin::CallPlugin: how a host built with GCC (MinGW-w64 on Windows, or natively) calls an
// operation of the plug-in that can fail, so that the failure reaches it as a C++ exception
// it can catch:
//
//   Plugin::CallPlugin([&] { plugin->Import(path, &sink); });
//
// It returns what the call returns and throws what the call throws.

#include <utility>

namespace Plugin {

template <class Call>
decltype(auto) CallPlugin(Call&& call) {
  return std::forward<Call>(call)();
}

}  // namespace Plugin
