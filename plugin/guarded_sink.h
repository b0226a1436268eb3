#pragma once
// The host's sink under one structured-exception guard for the whole import, on i686 Windows.
//
// GuardSinkCalls(sink, body) runs body, the part of an import that calls the host's sink, with
// the sink it is to call (a HostSink&: the driver's line loop calls it by its class, so each
// call is the host's own call, inline), under one registration on FS:[0]. An exception of the
// platform's compiler that the host's sink throws, in any of its calls, is taken there: the guard's
// handler copies it out of the host's frame, the host's own frames are unwound, and every frame of
// ours between the guard and the sink call is left as it stands, without unwinding. That is sound
// only because those frames own nothing: the import's file, buffer and strings belong to the
// caller of GuardSinkCalls (import/import_source.h, owned by the driver's frame), whose frame
// unwinds as usual when the host's exception is thrown on from the guard. One registration per
// import, so a sink call costs nothing for it.
//
// A GCC exception from a MinGW host's sink unwinds our frames as any GCC exception does; the
// sink the body sees marks it as the host's on the way out (a catch, which costs nothing while
// nothing is thrown), so that the boundary passes it on unchanged.

#include "abi/import_sink.h"
#include "plugin/raise_in_host_abi.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <exception>
#include <new>
#include <utility>

#include "abi/seh_guard.h"

namespace Plugin::Detail {

// What unwinds our frames when the host's sink threw: the host's GCC exception, or the copy of
// its exception of the platform's compiler. Only the boundary catches it.
class HostSinkException {
 public:
  explicit HostSinkException(std::exception_ptr gcc) : gcc_(std::move(gcc)) {}
  explicit HostSinkException(const HostException& msvc) : msvc_(msvc) {}
  HostSinkException(HostSinkException&& other) noexcept
      : gcc_(std::move(other.gcc_)), msvc_(std::exchange(other.msvc_, HostException{})) {}
  HostSinkException& operator=(HostSinkException&&) = delete;
  ~HostSinkException() { DiscardHostException(msvc_); }

  const std::exception_ptr& gcc() const { return gcc_; }
  // Hands the copy over to whoever raises it again.
  HostException TakeMsvc() { return std::exchange(msvc_, HostException{}); }

 private:
  std::exception_ptr gcc_;
  HostException msvc_{};
};

// The host's sink, each call passed straight on; a GCC exception from it leaves marked.
class HostSink final : public IImportSink {
  template <class Method, class... Arguments>
  auto Pass(Method method, Arguments... arguments) {
    try {
      return (host_->*method)(arguments...);
    } catch (...) {
      throw HostSinkException(std::current_exception());
    }
  }

 public:
  explicit HostSink(IImportSink* host) : host_(host) {}

  void PELLIM_CALL SetSize(std::int32_t size) override { Pass(&IImportSink::SetSize, size); }
  void PELLIM_CALL SetPosition(std::int32_t position) override {
    Pass(&IImportSink::SetPosition, position);
  }
  void PELLIM_CALL Finish() override { Pass(&IImportSink::Finish); }
  bool PELLIM_CALL CanContinue() override { return Pass(&IImportSink::CanContinue); }
  void PELLIM_CALL SetSourceName(const char* name) override {
    Pass(&IImportSink::SetSourceName, name);
  }
  void PELLIM_CALL SetMode(std::int32_t mode) override { Pass(&IImportSink::SetMode, mode); }
  void PELLIM_CALL BeginRecord() override { Pass(&IImportSink::BeginRecord); }
  void PELLIM_CALL EndRecord() override { Pass(&IImportSink::EndRecord); }
  void PELLIM_CALL SetName(const char* name) override { Pass(&IImportSink::SetName, name); }
  void PELLIM_CALL SetValue(double value) override { Pass(&IImportSink::SetValue, value); }
  void PELLIM_CALL SetValueA(double value) override { Pass(&IImportSink::SetValueA, value); }
  void PELLIM_CALL SetValueB(double value) override { Pass(&IImportSink::SetValueB, value); }
  void PELLIM_CALL SetKind(std::int32_t kind) override { Pass(&IImportSink::SetKind, kind); }

 private:
  IImportSink* host_;
};

template <class Body>
void GuardSinkCalls(IImportSink* sink, Body&& body) {
  HostSink host(sink);
  auto call = [&] { std::forward<Body>(body)(host); };
  // What the guard's handler took; its object stays null when the copy of the host's exception
  // could not be made (TakeHostException).
  HostException taken{};
  std::exception_ptr error;
  switch (Seh::RunGuarded(call, &TakeHostException, &taken, error)) {
    case Seh::kReturned:
      return;
    case Seh::kGccException:
      std::rethrow_exception(error);
    case Seh::kTaken:
      // Without memory for the copy the host's exception is destroyed, and the host hears of
      // the lack of memory instead.
      if (taken.object == nullptr) throw std::bad_alloc();
      throw HostSinkException(taken);
  }
}

}  // namespace Plugin::Detail

#endif
