/*
 * Loads the plug-in DLL, obtains one object from its exported factory and calls that object by
 * position in its function table. Import goes through an assembly thunk whose findings end up in
 * last_return_, while the other calls go straight to their slot. The sink's operations funnel
 * through RecordingSink::Call, which counts, then records, then throws. The path and scratch
 * folder helpers supply file names, and the folder deletes on destruction the files that Write
 * recorded.
 */
#include "plugin_host.h"

#include "check.h"

namespace {

enum Slot : int { kAddRef = 0, kRelease = 1, kGetName = 3, kImport = 11, kCheckFormat = 12 };

using FactoryFn = void*(__cdecl*)();
using ReleaseFn = bool(__stdcall*)(void* self);
using GetNameFn = BSTR(__stdcall*)(void* self);
using ImportFn = void(__stdcall*)(void* self, const wchar_t* path, IImportSink* sink);
using CheckFormatFn = bool(__stdcall*)(void* self, const char* first, const char* second);

// The object's first word points to its function table, so two loads reach the entry. Nothing is
// checked: callers need a non-null object and an Fn that matches the slot's signature.
template <class Fn>
Fn SlotOf(void* object, int slot) {
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[slot]);
}

// Calls a stdcall function of three arguments with EBX, ESI and EDI set to marks, and reports
// in *stack_bytes_left how far ESP ended from where the callee must leave it. Returns a bit for
// each of EBX (1), ESI (2), EDI (4) and FS:[0] (8) that the call changed. An exception passes
// through it untouched: on x86 the system finds handlers through FS:[0], and this frame
// registers none.
extern "C" uint32_t __cdecl CallCheckingRegisters(void* function, uint32_t a, uint32_t b,
                                                  uint32_t c, int32_t* stack_bytes_left);
// The four saved words end at EBP-16, which is therefore where ESP must stand once the callee has
// popped its three arguments. A callee that popped none would leave ESP at EBP-28, giving 12.
// Results are addressed through EBP, and ESP is rebuilt from it before the pops, so a wrong ESP
// does not spoil the return; EBP itself must survive the call.
__asm__(R"(
    .text
    .globl _CallCheckingRegisters
_CallCheckingRegisters:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %fs:0
    movl $0x5eed0001, %ebx
    movl $0x5eed0002, %esi
    movl $0x5eed0003, %edi
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    leal -16(%ebp), %eax
    subl %esp, %eax
    movl 24(%ebp), %edx
    movl %eax, (%edx)
    xorl %eax, %eax
    cmpl $0x5eed0001, %ebx
    je 1f
    orl $1, %eax
1:  cmpl $0x5eed0002, %esi
    je 2f
    orl $2, %eax
2:  cmpl $0x5eed0003, %edi
    je 3f
    orl $4, %eax
3:  movl %fs:0, %edx
    cmpl -16(%ebp), %edx
    je 4f
    orl $8, %eax
4:  leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

// Each failure is reported and leaves object_ null, so callers must test ready() before using the
// object; a module that did load is still freed by the destructor.
LoadedPlugin::LoadedPlugin() : module_(nullptr), object_(nullptr) {
  WidePath path = ProgramFolder();
  path.Append(L"Pellim.dll");
  module_ = LoadLibraryW(path.c_str());
  if (module_ == nullptr) {
    ReportFailure(__FILE__, __LINE__, "LoadLibraryW(Pellim.dll) failed: %lu",
                  static_cast<unsigned long>(GetLastError()));
    return;
  }
  auto factory = reinterpret_cast<FactoryFn>(GetProcAddress(module_, "CreatePluginOblen"));
  if (factory == nullptr) {
    ReportFailure(__FILE__, __LINE__, "Pellim.dll has no CreatePluginOblen");
    return;
  }
  object_ = factory();
  if (object_ == nullptr) ReportFailure(__FILE__, __LINE__, "CreatePluginOblen returned null");
}

LoadedPlugin::~LoadedPlugin() {
  // The object goes first, because its release code lives in the module that FreeLibrary may
  // unmap.
  if (object_ != nullptr) SlotOf<ReleaseFn>(object_, kRelease)(object_);
  if (module_ != nullptr) FreeLibrary(module_);
}

void LoadedPlugin::Import(const wchar_t* path, IImportSink* sink) {
  // Cleared first: if Import throws, the thunk never reaches its checks and the assignment below
  // is skipped, so the previous call's findings must not remain.
  last_return_ = Return{};
  int32_t bytes_left = 0;
  const uint32_t changed =
      CallCheckingRegisters(reinterpret_cast<void*>(SlotOf<ImportFn>(object_, kImport)),
                            Word(object_), Word(path), Word(sink), &bytes_left);
  last_return_ = {bytes_left, (changed & 1) != 0, (changed & 2) != 0, (changed & 4) != 0,
                  (changed & 8) != 0};
}

bool LoadedPlugin::CheckFormat(const char* first_line, const char* second_line) {
  return SlotOf<CheckFormatFn>(object_, kCheckFormat)(object_, first_line, second_line);
}

void LoadedPlugin::Name(Text& name) {
  BSTR text = SlotOf<GetNameFn>(object_, kGetName)(object_);
  // The length comes from the BSTR's own prefix, not from a search for a terminator; a null string
  // gives an empty name.
  const uint32_t length = text != nullptr ? SysStringLen(text) : 0;
  size_t used = 0;
  for (uint32_t i = 0; i < length && used + 1 < sizeof name.data; ++i) {
    name.data[used++] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  name.data[used] = '\0';
  SysFreeString(text);
}

// ---------------------------------------------------------------------------------------------

void RecordingSink::Call(const char* format, ...) {
  ++calls_;
  if (record_) {
    char event[512];
    va_list args;
    va_start(args, format);
    const int length = _vsnprintf(event, sizeof event - 1, format, args);
    va_end(args);
    event[sizeof event - 1] = '\0';
    // The 2 covers the newline and the terminator. An event that does not fit is dropped whole,
    // yet still counted in calls_.
    if (length < 0 || used_ + static_cast<size_t>(length) + 2 > sizeof events_) {
      overflowed_ = true;
    } else {
      memcpy(events_ + used_, event, static_cast<size_t>(length));
      used_ += static_cast<size_t>(length);
      events_[used_++] = '\n';
      events_[used_] = '\0';
    }
  }
  // The count is at least 1 here, so the default throw_at_ of 0 does not match.
  if (calls_ != throw_at_) return;
  if (throw_what_ == SinkThrow::kHostError) throw HostError{calls_};
  if (throw_what_ == SinkThrow::kHostRuntimeError) {
    Text message;
    message.Format("the host's sink refuses call %d", calls_);
    throw std::runtime_error(message.data);
  }
}

void __stdcall RecordingSink::SetSize(int32_t size) { Call("SetSize %d", size); }
void __stdcall RecordingSink::SetPosition(int32_t position) {
  // Stored before Call, so the position is known even when this very call throws.
  last_position_ = position;
  Call("SetPosition %d", position);
}
void __stdcall RecordingSink::Finish() {
  Call("Finish");
  // Reached only if Call did not throw, so a refused Finish does not count as finished.
  finished_ = true;
}
bool __stdcall RecordingSink::CanContinue() {
  Call("CanContinue");
  return true;
}
void __stdcall RecordingSink::SetSourceName(const char* name) {
  Call("SetSourceName \"%s\"", name);
}
void __stdcall RecordingSink::SetMode(int32_t mode) { Call("SetMode %d", mode); }
void __stdcall RecordingSink::BeginRecord() { Call("BeginRecord"); }
void __stdcall RecordingSink::EndRecord() { Call("EndRecord"); }
void __stdcall RecordingSink::SetName(const char* name) { Call("SetName \"%s\"", name); }
void __stdcall RecordingSink::SetValue(double value) { Call("SetValue %g", value); }
void __stdcall RecordingSink::SetValueA(double value) { Call("SetValueA %g", value); }
void __stdcall RecordingSink::SetValueB(double value) { Call("SetValueB %g", value); }
void __stdcall RecordingSink::SetKind(int32_t kind) { Call("SetKind %d", kind); }

// ---------------------------------------------------------------------------------------------

WidePath& WidePath::Append(const wchar_t* text) {
  for (; *text != L'\0'; ++text) Append(*text);
  return *this;
}

// Characters beyond the 1023 that fit beside the terminator are dropped silently.
WidePath& WidePath::Append(wchar_t c, size_t count) {
  for (size_t i = 0; i < count && length + 1 < sizeof data / sizeof data[0]; ++i) {
    data[length++] = c;
  }
  data[length] = L'\0';
  return *this;
}

WidePath ProgramFolder() {
  WidePath path;
  const DWORD length =
      GetModuleFileNameW(nullptr, path.data, sizeof path.data / sizeof path.data[0]);
  // One past the last separator: for C:\t\host.exe that is 5, which keeps the final backslash.
  size_t folder_length = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (path.data[i] == L'\\' || path.data[i] == L'/') folder_length = i + 1;
  }
  path.length = folder_length;
  path.data[folder_length] = L'\0';
  return path;
}

ScratchFolder::ScratchFolder() {
  folder_.length = GetTempPathW(sizeof folder_.data / sizeof folder_.data[0], folder_.data);
  folder_.Append(L"pellim_msvc_host_");
  wchar_t digits[12];
  int count = 0;
  // Digits come out lowest first, 1234 as 4, 3, 2, 1, and are appended in reverse below; testing
  // count lets an id of 0 still yield one digit.
  for (DWORD id = GetCurrentProcessId(); count == 0 || id != 0; id /= 10) {
    digits[count++] = static_cast<wchar_t>(L'0' + id % 10);
  }
  while (count > 0) folder_.Append(digits[--count]);
  folder_.Append(L'\\');
  CreateDirectoryW(folder_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
  // Files go first, as RemoveDirectoryW removes only an empty folder.
  for (int i = 0; i < count_; ++i) DeleteFileW(written_[i].c_str());
  RemoveDirectoryW(folder_.c_str());
}

WidePath ScratchFolder::PathOf(const wchar_t* name) const {
  WidePath path = folder_;
  path.Append(name);
  return path;
}

WidePath ScratchFolder::Write(const wchar_t* name, const char* content, size_t size) {
  const WidePath path = PathOf(name);
  HANDLE file = CreateFileW(path.c_str(), kGenericWrite, 0, nullptr, kCreateAlways,
                            kFileAttributeNormal, nullptr);
  if (file == PELLIM_INVALID_HANDLE) {
    ReportFailure(__FILE__, __LINE__, "cannot write a scratch file: %lu",
                  static_cast<unsigned long>(GetLastError()));
    return WidePath();
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, content, static_cast<DWORD>(size), &written, nullptr) != 0 && written == size;
  CloseHandle(file);
  // Recorded even after a failed write, since the file exists by now and must be deleted before
  // the folder can go.
  if (count_ < static_cast<int>(sizeof written_ / sizeof written_[0])) written_[count_++] = path;
  if (!ok) ReportFailure(__FILE__, __LINE__, "cannot write a scratch file");
  return ok ? path : WidePath();
}
