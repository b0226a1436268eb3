#pragma once
// GuardedSink: the host's sink as the import driver sees it on i686 Windows. Each of its
// thirteen operations calls the host's under a structured-exception guard, so that an exception
// the host's sink throws, in either ABI, unwinds our frames as a GCC exception (the file closed,
// the buffer and every string freed) and is raised again, unchanged, at the boundary.

#include "abi/import_sink.h"
#include "plugin/msvc_exception.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <exception>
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

class GuardedSink final : public IImportSink {
 public:
  explicit GuardedSink(IImportSink* host) : host_(host) {}

  void PELLIM_CALL SetSize(std::int32_t size) override {
    Guard([&] { host_->SetSize(size); });
  }
  void PELLIM_CALL SetPosition(std::int32_t position) override {
    Guard([&] { host_->SetPosition(position); });
  }
  void PELLIM_CALL Finish() override {
    Guard([&] { host_->Finish(); });
  }
  bool PELLIM_CALL CanContinue() override {
    bool answer = false;
    Guard([&] { answer = host_->CanContinue(); });
    return answer;
  }
  void PELLIM_CALL SetSourceName(const char* name) override {
    Guard([&] { host_->SetSourceName(name); });
  }
  void PELLIM_CALL SetMode(std::int32_t mode) override {
    Guard([&] { host_->SetMode(mode); });
  }
  void PELLIM_CALL BeginRecord() override {
    Guard([&] { host_->BeginRecord(); });
  }
  void PELLIM_CALL EndRecord() override {
    Guard([&] { host_->EndRecord(); });
  }
  void PELLIM_CALL SetName(const char* name) override {
    Guard([&] { host_->SetName(name); });
  }
  void PELLIM_CALL SetValue(double value) override {
    Guard([&] { host_->SetValue(value); });
  }
  void PELLIM_CALL SetValueA(double value) override {
    Guard([&] { host_->SetValueA(value); });
  }
  void PELLIM_CALL SetValueB(double value) override {
    Guard([&] { host_->SetValueB(value); });
  }
  void PELLIM_CALL SetKind(std::int32_t kind) override {
    Guard([&] { host_->SetKind(kind); });
  }

 private:
  template <class Call>
  static void Guard(Call call) {
    HostException taken{};
    std::exception_ptr error;
    const Seh::Status status = Seh::RunGuarded(call, &TakeHostException, &taken, error);
    if (status == Seh::kReturned) return;
    if (status == Seh::kGccException) throw HostSinkException(std::move(error));
    throw HostSinkException(taken);
  }

  IImportSink* host_;
};

}  // namespace Plugin::Detail

#endif
