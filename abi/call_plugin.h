#pragma once
// Plugin::CallPlugin: how a host built with GCC (MinGW-w64 on Windows, or natively) calls an
// operation of the plug-in that can fail, so that the failure reaches it as a C++ exception
// it can catch:
//
//   Plugin::CallPlugin([&] { plugin->Import(path, &sink); });
//
// It returns what the call returns and throws what the call throws. On 32-bit Windows the
// plug-in's failures leave it as exceptions of the platform's own compiler, which GCC code
// cannot catch; there CallPlugin runs the call under a structured-exception guard and throws
// the matching GCC exception with the same text instead:
//
//   thrown by the plug-in as                  thrown here as
//   std::out_of_range, std::invalid_argument,  the same type
//   std::length_error, std::logic_error,
//   std::runtime_error, std::bad_alloc
//   ATL::CAtlException                         ATL::CAtlException, the same m_hr
//   another class derived from one of these    the first of these among its bases
//   another std::exception                     Plugin::ForeignException, the same what()
//   anything else                              Plugin::ForeignException naming the type
//
// GCC exceptions from the call (the host's own sink throwing, say) pass unchanged.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

// Valid C++11: the hosts that include it may be built in that standard.

#include "seh_guard.h"

#ifdef PELLIM_MSVC_EXCEPTIONS
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/atl_exception.h"
#endif

namespace Plugin {

// An exception from the plug-in of a type that has no counterpart here.
class ForeignException : public std::exception {
 public:
  explicit ForeignException(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

#ifdef PELLIM_MSVC_EXCEPTIONS
namespace Detail {

enum class PluginFailureKind {
  kNone,
  kOutOfRange,
  kInvalidArgument,
  kLengthError,
  kLogicError,
  kRuntimeError,
  kBadAlloc,
  kException,
  kAtlException,
  kOther,
};

// What the guard's handler takes from the plug-in's exception before the object is destroyed.
// The text is on this program's heap (malloc), or null when it could not be copied.
struct PluginFailure {
  PluginFailureKind kind = PluginFailureKind::kNone;
  HRESULT hr = 0;
  char* text = nullptr;
};

inline PluginFailureKind KindNamed(const char* name) {
  static constexpr struct {
    const char* name;
    PluginFailureKind kind;
  } kKnown[] = {
      {".?AVout_of_range@std@@", PluginFailureKind::kOutOfRange},
      {".?AVinvalid_argument@std@@", PluginFailureKind::kInvalidArgument},
      {".?AVlength_error@std@@", PluginFailureKind::kLengthError},
      {".?AVlogic_error@std@@", PluginFailureKind::kLogicError},
      {".?AVruntime_error@std@@", PluginFailureKind::kRuntimeError},
      {".?AVbad_alloc@std@@", PluginFailureKind::kBadAlloc},
      {".?AVexception@std@@", PluginFailureKind::kException},
      {".?AVCAtlException@ATL@@", PluginFailureKind::kAtlException},
  };
  for (const auto& known : kKnown) {
    if (std::strcmp(name, known.name) == 0) return known.kind;
  }
  return PluginFailureKind::kNone;
}

inline char* CopyOfText(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// Runs while the plug-in's object is still alive: the text is read through what() (slot 1 of
// the object's table) and copied, then the object is destroyed and the frames inside the call
// unwound. No GCC exception may leave here, hence malloc rather than std::string.
inline EXCEPTION_DISPOSITION __cdecl TakePluginException(EXCEPTION_RECORD* record, void* frame,
                                                         CONTEXT*, void*) {
  if (Seh::Unwinding(record)) return ExceptionContinueSearch;
  const Msvc::Thrown thrown = Msvc::ThrownBy(record);
  if (thrown.object == nullptr) return ExceptionContinueSearch;  // not a C++ exception

  auto& failure = *static_cast<PluginFailure*>(Seh::FrameCapture(frame));
  const Msvc::CatchableTypeArrayHead& array = *thrown.info->catchable_types;
  const Msvc::CatchableType* standard_base = nullptr;
  for (std::int32_t i = 0; i < array.count; ++i) {
    const Msvc::CatchableType& type = *Msvc::CatchableTypes(&array)[i];
    const PluginFailureKind kind = KindNamed(Msvc::DecoratedName(type.type));
    if (failure.kind == PluginFailureKind::kNone) failure.kind = kind;
    if (kind == PluginFailureKind::kException) standard_base = &type;
  }
  if (failure.kind == PluginFailureKind::kAtlException) {
    std::memcpy(&failure.hr, thrown.object, sizeof failure.hr);
  } else if (standard_base != nullptr) {
    const void* base = Msvc::AdjustedTo(thrown.object, standard_base->this_displacement);
    const auto what =
        reinterpret_cast<Msvc::WhatFunction>((*static_cast<const void* const* const*>(base))[1]);
    failure.text = CopyOfText(what(base));
  } else {
    failure.kind = PluginFailureKind::kOther;
    failure.text = CopyOfText(Msvc::DecoratedName(Msvc::MostDerivedType(*thrown.info).type));
  }
  Msvc::DestroyThrownObject(*thrown.info, thrown.object);
  Seh::UnwindAndResume(frame, record);
}

[[noreturn]] inline void ThrowAsGcc(PluginFailure& failure) {
  struct FreeText {
    char* text;
    ~FreeText() { std::free(text); }
  } owned{failure.text};
  // A text that could not be copied for lack of memory still leaves a readable message.
  const std::string text = failure.text != nullptr ? failure.text : "(the text was lost)";
  switch (failure.kind) {
    case PluginFailureKind::kOutOfRange:
      throw std::out_of_range(text);
    case PluginFailureKind::kInvalidArgument:
      throw std::invalid_argument(text);
    case PluginFailureKind::kLengthError:
      throw std::length_error(text);
    case PluginFailureKind::kLogicError:
      throw std::logic_error(text);
    case PluginFailureKind::kRuntimeError:
      throw std::runtime_error(text);
    case PluginFailureKind::kBadAlloc:
      throw std::bad_alloc();
    case PluginFailureKind::kAtlException:
      throw ATL::CAtlException(failure.hr);
    case PluginFailureKind::kOther:
      throw ForeignException("an exception of type " + text + " from the plug-in");
    case PluginFailureKind::kException:
    case PluginFailureKind::kNone:
      break;
  }
  throw ForeignException(text);
}

}  // namespace Detail
#endif

#ifdef PELLIM_MSVC_EXCEPTIONS
namespace Detail {

// The guarded call for each kind of result: a value is kept in storage of this frame until the
// guard has returned, as the call's frames are gone by then.
template <class Result>
struct GuardedCallOf {
  static_assert(!std::is_reference<Result>::value, "the plug-in's operations return values");

  template <class Call>
  static Result Run(Call& call) {
    struct Kept {
      alignas(Result) unsigned char storage[sizeof(Result)];
      Result* value;
      ~Kept() {
        if (value != nullptr) value->~Result();
      }
    } kept;
    kept.value = nullptr;
    auto keep = [&] { kept.value = ::new (static_cast<void*>(kept.storage)) Result(call()); };
    PluginFailure failure;
    std::exception_ptr error;
    const Seh::Status status = Seh::RunGuarded(keep, &TakePluginException, &failure, error);
    if (status == Seh::kGccException) std::rethrow_exception(error);
    if (status == Seh::kTaken) ThrowAsGcc(failure);
    return std::move(*kept.value);
  }
};

template <>
struct GuardedCallOf<void> {
  template <class Call>
  static void Run(Call& call) {
    PluginFailure failure;
    std::exception_ptr error;
    const Seh::Status status = Seh::RunGuarded(call, &TakePluginException, &failure, error);
    if (status == Seh::kGccException) std::rethrow_exception(error);
    if (status == Seh::kTaken) ThrowAsGcc(failure);
  }
};

}  // namespace Detail
#endif

template <class Call>
auto CallPlugin(Call&& call) -> decltype(call()) {
#ifdef PELLIM_MSVC_EXCEPTIONS
  return Detail::GuardedCallOf<decltype(call())>::Run(call);
#else
  return std::forward<Call>(call)();
#endif
}

}  // namespace Plugin
