#include "plugin/raise_in_host_abi.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "abi/seh_guard.h"
#include "platform/atl_exception.h"
#include "plugin/failure_texts.h"

namespace Plugin::Detail {
namespace {

using namespace Plugin::Msvc;

// The records by which the host's runtime matches, copies and destroys our exceptions, and by
// which its typeid and dynamic_cast see their classes. Filled once at load, read only after.

constexpr int kStandardTypes = 7;  // FailureType::kException .. kBadAlloc
constexpr int kAtl = static_cast<int>(FailureType::kAtlException);
static_assert(kAtl == kStandardTypes);

struct TypeDescriptor {
  TypeDescriptorHead head;
  char name[32];
};

struct ClassHierarchyDescriptor;

struct BaseClassDescriptor {
  TypeDescriptor* type;
  std::uint32_t contained_bases;
  MemberDisplacement where;
  std::uint32_t attributes;
  const ClassHierarchyDescriptor* hierarchy;
};
constexpr std::uint32_t kHasHierarchyDescriptor = 0x40;

struct ClassHierarchyDescriptor {
  std::uint32_t signature;
  std::uint32_t attributes;  // 0: single, non-virtual inheritance
  std::uint32_t base_count;  // the class itself included
  const BaseClassDescriptor* const* bases;
};

struct CompleteObjectLocator {
  std::uint32_t signature;
  std::uint32_t offset;
  std::uint32_t constructor_displacement_offset;
  TypeDescriptor* type;
  const ClassHierarchyDescriptor* hierarchy;
};

// The locator sits in the word before the table's first slot.
struct VirtualTable {
  const CompleteObjectLocator* locator;
  const void* slots[2];
};

struct CatchableTypeArray {
  CatchableTypeArrayHead head;
  const CatchableType* types[3];
};

// Each standard class and its bases, nearest first.
struct StandardClass {
  const char* name;
  int base_count;
  int bases[2];
};
constexpr StandardClass kClasses[kStandardTypes] = {
    {".?AVexception@std@@", 0, {}},
    {".?AVlogic_error@std@@", 1, {0}},
    {".?AVruntime_error@std@@", 1, {0}},
    {".?AVout_of_range@std@@", 2, {1, 0}},
    {".?AVinvalid_argument@std@@", 2, {1, 0}},
    {".?AVlength_error@std@@", 2, {1, 0}},
    {".?AVbad_alloc@std@@", 1, {0}},
};

PELLIM_THISCALL_BEGIN

void PELLIM_THISCALL DestroyTypeInfo(void*, unsigned) {}
const void* const kTypeInfoTable[2] = {nullptr, reinterpret_cast<const void*>(&DestroyTypeInfo)};

struct Records {
  Records();

  TypeDescriptor types[kStandardTypes + 1];
  BaseClassDescriptor bases[kStandardTypes];
  const BaseClassDescriptor* base_arrays[kStandardTypes][3];
  ClassHierarchyDescriptor hierarchies[kStandardTypes];
  CompleteObjectLocator locators[kStandardTypes];
  // No object owns its text: every text is one of g_texts or a fixed one, so the thrown object
  // and each copy the host's runtime makes (through CopyAs, or the host's own copy constructor)
  // point at a text that lives as long as the module.
  VirtualTable tables[kStandardTypes];
  CatchableType catchable[kStandardTypes + 1];
  CatchableTypeArray arrays[kStandardTypes + 1];
  ThrowInfo throw_infos[kStandardTypes + 1];
};

Records g_records;

// The texts of our failures. 64 KiB hold the texts of about 700 distinct short lines (each names
// its line), and 2048 slots as many shorter texts. A host meets more distinct failures only by
// importing hundreds of files that fail at different lines while the module stays loaded; the
// first of them keep their own texts, the later ones get kTextNotKept. Zero until used: the
// store is part of the module's image, paged in as it fills.
constexpr std::size_t kTextBytes = 64 << 10;
constexpr std::size_t kTextSlots = 2048;
constinit FailureTexts<kTextBytes, kTextSlots> g_texts;

// The text of a failure whose own text the store has no room for.
constexpr const char* kTextNotKept =
    "the text of this failure was not kept: Pellim.dll keeps the texts of at most 2048 "
    "distinct failures (64 KiB) while it is loaded";
static_assert(kTextBytes == 64 << 10 && kTextSlots == 2048, "the text above names the bound");

const void* const* TableOf(int index) { return g_records.tables[index].slots; }

// The table's destructor entry. Our objects own nothing, and are only ever made in our raising
// frame or in storage the host's runtime provides for a copy, never by a new of the host's, so
// there is nothing to give back, whatever the flags ask.
void* PELLIM_THISCALL DeletingDestructor(void* self, unsigned) { return self; }

const char* PELLIM_THISCALL What(const void* self) {
  const char* what = static_cast<const StandardException*>(self)->what;
  return what != nullptr ? what : "Unknown exception";
}

// The copy a handler of class Index makes: its table, the same text.
template <int Index>
void* PELLIM_THISCALL CopyAs(void* self, const void* source) {
  const auto& from = *static_cast<const StandardException*>(source);
  *static_cast<StandardException*>(self) = {TableOf(Index), from.what, false};
  return self;
}

PELLIM_THISCALL_END

template <int... Index>
constexpr std::array<const void*, kStandardTypes> CopyFunctions(
    std::integer_sequence<int, Index...>) {
  return {reinterpret_cast<const void*>(&CopyAs<Index>)...};
}

void NameType(TypeDescriptor& type, const char* name) {
  type.head = {&kTypeInfoTable[1], nullptr};
  std::strncpy(type.name, name, sizeof type.name - 1);
}

Records::Records() {
  const auto copy_functions = CopyFunctions(std::make_integer_sequence<int, kStandardTypes>());
  for (int i = 0; i < kStandardTypes; ++i) {
    const StandardClass& cls = kClasses[i];
    NameType(types[i], cls.name);
    bases[i] = {&types[i],
                static_cast<std::uint32_t>(cls.base_count),
                {0, -1, 0},
                kHasHierarchyDescriptor,
                &hierarchies[i]};
    hierarchies[i] = {0, 0, static_cast<std::uint32_t>(cls.base_count + 1), base_arrays[i]};
    locators[i] = {0, 0, 0, &types[i], &hierarchies[i]};
    const void* destructor = reinterpret_cast<const void*>(&DeletingDestructor);
    const void* what = reinterpret_cast<const void*>(&What);
    tables[i] = {&locators[i], {destructor, what}};
    catchable[i] = {0, &types[i].head, {0, -1, 0}, sizeof(StandardException), copy_functions[i]};
  }
  for (int i = 0; i < kStandardTypes; ++i) {
    const StandardClass& cls = kClasses[i];
    base_arrays[i][0] = &bases[i];
    arrays[i].head.count = cls.base_count + 1;
    arrays[i].types[0] = &catchable[i];
    for (int b = 0; b < cls.base_count; ++b) {
      base_arrays[i][b + 1] = &bases[cls.bases[b]];
      arrays[i].types[b + 1] = &catchable[cls.bases[b]];
    }
    // Nothing to destroy: the object owns no text.
    throw_infos[i] = {0, nullptr, nullptr, &arrays[i].head};
  }
  // ATL::CAtlException: one HRESULT, no table, copied byte by byte, nothing to destroy.
  NameType(types[kAtl], ".?AVCAtlException@ATL@@");
  catchable[kAtl] = {0, &types[kAtl].head, {0, -1, 0}, sizeof(HRESULT), nullptr};
  arrays[kAtl].head.count = 1;
  arrays[kAtl].types[0] = &catchable[kAtl];
  throw_infos[kAtl] = {0, nullptr, nullptr, &arrays[kAtl].head};
}

// A raising frame of its own for the host's exception: its object is copied from our heap into
// this frame, where the host's runtime finds and destroys it.
[[noreturn]] __attribute__((noinline)) void RaiseHostException(const HostException& host) {
  const CatchableType& type = MostDerivedType(*host.info);
  void* object = __builtin_alloca(type.size > 0 ? static_cast<std::size_t>(type.size) : 1);
  CopyThrownObject(type, object, host.object);
  DestroyThrownObject(*host.info, host.object);
  std::free(host.object);
  Raise(host.magic, object, host.info);
}

}  // namespace

const char* KeepFailureText(const char* text) noexcept {
  const char* kept = g_texts.Keep(text);
  return kept != nullptr ? kept : kTextNotKept;
}

void RaiseFailure(const Failure& failure) {
  if (failure.type == FailureType::kHostException) RaiseHostException(failure.host);
  if (failure.type == FailureType::kAtlException) {
    HRESULT hr = failure.hr;
    Raise(kMagic, &hr, &g_records.throw_infos[kAtl]);
  }
  const int index = static_cast<int>(failure.type);
  StandardException object{TableOf(index), failure.text, false};
  Raise(kMagic, &object, &g_records.throw_infos[index]);
}

EXCEPTION_DISPOSITION __cdecl TakeHostException(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                void*) {
  if (Seh::Unwinding(record)) return ExceptionContinueSearch;
  const Thrown thrown = ThrownBy(record);
  if (thrown.object == nullptr) return ExceptionContinueSearch;  // no C++ exception
  const CatchableType& type = MostDerivedType(*thrown.info);
  // The thrown object lives in the frame that threw it, which the unwinding ends; it moves to
  // our heap until it is raised again at the boundary.
  void* copy = std::malloc(type.size > 0 ? static_cast<std::size_t>(type.size) : 1);
  // Without memory for the copy the host's exception ends here (the guard throws
  // std::bad_alloc in its place), so that the import's resources are still released.
  if (copy != nullptr) CopyThrownObject(type, copy, thrown.object);
  DestroyThrownObject(*thrown.info, thrown.object);
  *static_cast<HostException*>(Seh::FrameCapture(frame)) = {thrown.magic, copy, thrown.info};
  Seh::UnwindAndResume(frame, record);
}

void DiscardHostException(HostException& host) noexcept {
  if (host.object == nullptr) return;
  DestroyThrownObject(*host.info, host.object);
  std::free(host.object);
  host.object = nullptr;
}

}  // namespace Plugin::Detail

#endif
