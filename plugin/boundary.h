#pragma once
// Boundary: what every operation of the table that can fail runs its body through,
//
//   return Boundary([&] { ... });
//
// so that its failures reach the host as the host's platform throws them. Natively (and in any
// build but i686 Windows) that is GCC's own exception ABI, and the body is just called. On i686
// Windows the host is built with the platform's own compiler, whose exceptions are SEH-based and
// cannot catch GCC's: a failure leaves as the platform's C++ exception of the matching standard
// type with the same what() (plugin/raise_in_host_abi.h), and an exception of the host's own sink
// goes back to the host unchanged, in its own ABI.
//
// WithHostSink(sink, body) calls body with (a reference to) the sink the import driver is to
// see: on i686 Windows the host's sink, with one guard around the whole body
// (plugin/guarded_sink.h); elsewhere the host's sink itself. What the import owns must belong
// to the frame that calls WithHostSink, not to body's: HostSinkScope hands it to the import
// driver, which calls it from the frame that owns the import (import/import_file.h).

#include <utility>

#include "abi/import_sink.h"
#include "plugin/guarded_sink.h"
#include "plugin/raise_in_host_abi.h"

namespace Plugin {

#ifdef PELLIM_MSVC_EXCEPTIONS
namespace Detail {

// Fills failure from the exception being handled; an exception of the host's sink in GCC's
// ABI is thrown again from here, as it is.
void TakeCurrentFailure(Failure& failure);

}  // namespace Detail
#endif

template <class Body>
decltype(auto) Boundary(Body&& body) {
#ifdef PELLIM_MSVC_EXCEPTIONS
  // The failure is raised only after the catch block has ended: raising inside it would leave
  // the GCC exception's end of handling unrun, and the exception with it.
  Detail::Failure failure;
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    Detail::TakeCurrentFailure(failure);
  }
  Detail::RaiseFailure(failure);
#else
  return std::forward<Body>(body)();
#endif
}

template <class Body>
void WithHostSink(IImportSink* sink, Body&& body) {
#ifdef PELLIM_MSVC_EXCEPTIONS
  Detail::GuardSinkCalls(sink, std::forward<Body>(body));
#else
  std::forward<Body>(body)(*sink);
#endif
}

// WithHostSink as the import driver's sink scope.
struct HostSinkScope {
  template <class Body>
  void operator()(IImportSink* sink, Body&& body) const {
    WithHostSink(sink, std::forward<Body>(body));
  }
};

}  // namespace Plugin
