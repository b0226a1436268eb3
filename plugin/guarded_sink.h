#pragma once
// GuardedSink: the host's sink as the import driver sees it on i686 Windows. Each of its
// thirteen operations calls the host's under a structured-exception guard, so that an exception
// the host's sink throws, in either ABI, unwinds our frames as a GCC exception (the file closed,
// the buffer and every string freed) and is raised again, unchanged, at the boundary.

#include "abi/import_sink.h"
#include "plugin/msvc_exception.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <bit>
#include <cstddef>
#include <cstdint>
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

extern "C" std::uint32_t __cdecl pellim_guarded_sink_call(Seh::Handler handler, void* capture,
                                                          const void* slot, IImportSink* host,
                                                          std::uint32_t word0, std::uint32_t word1);

class GuardedSink final : public IImportSink {
 public:
  explicit GuardedSink(IImportSink* host) : host_(host) {}

  void PELLIM_CALL SetSize(std::int32_t size) override { Call<&IImportSink::SetSize>(Word(size)); }
  void PELLIM_CALL SetPosition(std::int32_t position) override {
    Call<&IImportSink::SetPosition>(Word(position));
  }
  void PELLIM_CALL Finish() override { Call<&IImportSink::Finish>(); }
  bool PELLIM_CALL CanContinue() override {
    // A bool comes back in AL; the rest of EAX is whatever the host left there.
    return (Call<&IImportSink::CanContinue>() & 0xFFu) != 0;
  }
  void PELLIM_CALL SetSourceName(const char* name) override {
    Call<&IImportSink::SetSourceName>(Word(name));
  }
  void PELLIM_CALL SetMode(std::int32_t mode) override { Call<&IImportSink::SetMode>(Word(mode)); }
  void PELLIM_CALL BeginRecord() override { Call<&IImportSink::BeginRecord>(); }
  void PELLIM_CALL EndRecord() override { Call<&IImportSink::EndRecord>(); }
  void PELLIM_CALL SetName(const char* name) override { Call<&IImportSink::SetName>(Word(name)); }
  void PELLIM_CALL SetValue(double value) override {
    CallWithDouble<&IImportSink::SetValue>(value);
  }
  void PELLIM_CALL SetValueA(double value) override {
    CallWithDouble<&IImportSink::SetValueA>(value);
  }
  void PELLIM_CALL SetValueB(double value) override {
    CallWithDouble<&IImportSink::SetValueB>(value);
  }
  void PELLIM_CALL SetKind(std::int32_t kind) override { Call<&IImportSink::SetKind>(Word(kind)); }

 private:
  static std::uint32_t Word(std::int32_t value) { return static_cast<std::uint32_t>(value); }
  static std::uint32_t Word(const char* text) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text));
  }

  // A double goes on the stack as two words, the low one first.
  template <auto kMethod>
  void CallWithDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Call<kMethod>(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
  }

  // The host's function in the slot of its table that kMethod names: GCC's pointer to a virtual
  // member function holds 1 + the slot's offset in bytes.
  template <auto kMethod>
  const void* Slot() const {
    struct MemberPointer {
      std::uintptr_t slot_offset_plus_1;
      std::ptrdiff_t this_adjustment;
    };
    const auto member = std::bit_cast<MemberPointer>(kMethod);
    const auto* table = *reinterpret_cast<const char* const*>(host_);
    return *reinterpret_cast<const void* const*>(table + member.slot_offset_plus_1 - 1);
  }

  // The guard keeps a host's exception of the platform's compiler in taken_, which stays empty
  // while calls return; a GCC exception from the host comes through the guard's frame and is
  // caught here.
  template <auto kMethod>
  std::uint32_t Call(std::uint32_t word0 = 0, std::uint32_t word1 = 0) {
    std::uint32_t result;
    try {
      result = pellim_guarded_sink_call(&TakeHostException, &taken_, Slot<kMethod>(), host_, word0,
                                        word1);
    } catch (...) {
      throw HostSinkException(std::current_exception());
    }
    if (taken_.object != nullptr) throw HostSinkException(std::exchange(taken_, HostException{}));
    return result;
  }

  IImportSink* host_;
  HostException taken_{};
};

}  // namespace Plugin::Detail

#endif
