#pragma once
// How a C++ exception of the platform's own compiler looks on 32-bit Windows, as far as the
// plug-in and a host built with MinGW need to read or make one. Such an exception travels as a
// structured exception with code 0xE06D7363 and three parameters: a magic number, the thrown
// object and a ThrowInfo record that lists the types a handler may catch it as, most-derived
// first, each named by its decorated name (".?AVout_of_range@std@@").
//
// Only for i686 MinGW builds, where the exceptions of GCC and of the platform differ.

#if defined(__MINGW32__) && defined(__i386__)
#define PELLIM_MSVC_EXCEPTIONS 1

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace Plugin {
namespace Msvc {

const DWORD kCxxExceptionCode = 0xE06D7363;
// The three versions of the record layout; all three have the same first four fields.
const ULONG_PTR kMagic = 0x19930520;
const ULONG_PTR kMagic2 = 0x19930521;
const ULONG_PTR kMagic3 = 0x19930522;

// The platform's member-call convention: the object in ECX, the rest on the stack, popped by
// the callee.
// GCC applies the attribute to free functions and their pointers too, but says so under
// -Wpedantic: every use sits between PELLIM_THISCALL_BEGIN and PELLIM_THISCALL_END.
#define PELLIM_THISCALL __attribute__((thiscall))
#define PELLIM_THISCALL_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"")
#define PELLIM_THISCALL_END _Pragma("GCC diagnostic pop")

PELLIM_THISCALL_BEGIN

using Destructor = void(PELLIM_THISCALL*)(void* self);
using CopyConstructor = void*(PELLIM_THISCALL*)(void* self, const void* source);
// A class with a virtual base takes one more argument: 1 to build the virtual base too.
using CopyConstructorWithVirtualBase = void*(PELLIM_THISCALL*)(void* self, const void* source,
                                                               int most_derived);
using WhatFunction = const char*(PELLIM_THISCALL*)(const void* self);
PELLIM_THISCALL_END

// A type's name record. The runtime may cache its own text in the spare word, so records of
// ours live in writable memory.
struct TypeDescriptorHead {
  const void* type_info_table;
  void* spare;
  // The zero-terminated decorated name follows.
};

inline const char* DecoratedName(const TypeDescriptorHead* type) {
  return reinterpret_cast<const char*>(type + 1);
}

// Where the base sits in the object: at mdisp, or, when pdisp is not -1, behind a virtual base
// found through the table at pdisp.
struct MemberDisplacement {
  std::int32_t mdisp;
  std::int32_t pdisp;
  std::int32_t vdisp;
};

const std::uint32_t kSimpleType = 1;
const std::uint32_t kHasVirtualBase = 4;

struct CatchableType {
  std::uint32_t properties;
  TypeDescriptorHead* type;
  MemberDisplacement this_displacement;
  std::int32_t size;
  const void* copy_function;  // null: a byte copy
};

struct CatchableTypeArrayHead {
  std::int32_t count;
  // count pointers to CatchableType follow.
};

inline const CatchableType* const* CatchableTypes(const CatchableTypeArrayHead* array) {
  return reinterpret_cast<const CatchableType* const*>(array + 1);
}

struct ThrowInfo {
  std::uint32_t attributes;
  const void* unwind;  // the thrown object's destructor, or null
  const void* forward_compat;
  const CatchableTypeArrayHead* catchable_types;
};

// The standard exception classes as the platform's runtime lays them out.
struct StandardException {
  const void* const* vtable;  // [0] scalar deleting destructor, [1] what()
  const char* what;
  bool do_free;  // the runtime's own destructor frees `what` when set
};
static_assert(sizeof(StandardException) == 12, "the runtime's layout");

// The thrown object and its ThrowInfo, or nulls when the record is no C++ exception of the
// platform's compiler.
struct Thrown {
  ULONG_PTR magic;
  void* object;
  const ThrowInfo* info;
};

inline Thrown ThrownBy(const EXCEPTION_RECORD* record) {
  const Thrown none = {0, nullptr, nullptr};
  if (record->ExceptionCode != kCxxExceptionCode || record->NumberParameters < 3) return none;
  const ULONG_PTR magic = record->ExceptionInformation[0];
  if (magic != kMagic && magic != kMagic2 && magic != kMagic3) return none;
  const Thrown thrown = {magic, reinterpret_cast<void*>(record->ExceptionInformation[1]),
                         reinterpret_cast<const ThrowInfo*>(record->ExceptionInformation[2])};
  if (thrown.info == nullptr || thrown.info->catchable_types == nullptr ||
      thrown.info->catchable_types->count < 1) {
    return none;
  }
  return thrown;
}

inline const CatchableType& MostDerivedType(const ThrowInfo& info) {
  return *CatchableTypes(info.catchable_types)[0];
}

// The address of the part of object that a handler of type sees.
inline const void* AdjustedTo(const void* object, const MemberDisplacement& where) {
  const auto* bytes = static_cast<const unsigned char*>(object);
  if (where.pdisp >= 0) {
    const auto* table = *reinterpret_cast<const std::int32_t* const*>(bytes + where.pdisp);
    bytes += where.pdisp + table[where.vdisp / 4];
  }
  return bytes + where.mdisp;
}

// Copies a thrown object into size bytes at target the way the runtime copies it into a
// handler's variable.
inline void CopyThrownObject(const CatchableType& type, void* target, const void* source) {
  if ((type.properties & kSimpleType) != 0 || type.copy_function == nullptr) {
    std::memcpy(target, source, static_cast<std::size_t>(type.size));
  } else if ((type.properties & kHasVirtualBase) != 0) {
    reinterpret_cast<CopyConstructorWithVirtualBase>(type.copy_function)(target, source, 1);
  } else {
    reinterpret_cast<CopyConstructor>(type.copy_function)(target, source);
  }
}

inline void DestroyThrownObject(const ThrowInfo& info, void* object) {
  if (info.unwind != nullptr) reinterpret_cast<Destructor>(info.unwind)(object);
}

// Raises the exception as the platform's compiler throws it. Never returns.
[[noreturn]] inline void Raise(ULONG_PTR magic, void* object, const ThrowInfo* info) {
  const ULONG_PTR arguments[3] = {magic, reinterpret_cast<ULONG_PTR>(object),
                                  reinterpret_cast<ULONG_PTR>(info)};
  RaiseException(kCxxExceptionCode, EXCEPTION_NONCONTINUABLE, 3, arguments);
  // A handler that tried to continue gets STATUS_NONCONTINUABLE_EXCEPTION instead.
  __builtin_unreachable();
}

}  // namespace Msvc
}  // namespace Plugin

#endif
