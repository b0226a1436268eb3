// Pellim.dll on Windows: the module a host loads. It carries the version record and the one
// export, and none of the import: that is in the core beside it, which it loads by full path and
// whose factory it hands on, so that the host gets the core's object and its table.
//
// Why a module in front. A host that loads its plug-ins by their full paths with a plain
// LoadLibraryW makes Windows look for a plug-in's imports in the program's folder, the system
// folders and PATH, never in the plug-in's own folder. This module imports system DLLs only and
// finds its core in its own folder, however the host loaded it.
//
// Why two cores. A GCC exception is unwound by the libgcc unwinder that throws it, through the
// frames registered with that unwinder; and a MinGW module's start-up code registers its frames
// with libgcc_s_dw2-1.dll whenever that DLL is already in the process, with its own static
// libgcc only otherwise. So:
//   - In a process without libgcc_s_dw2-1.dll (a host built with the platform's compiler, or a
//     MinGW host with a static libgcc) PellimCore.dll, which links libgcc statically and
//     imports system DLLs only, registers its frames with its own unwinder and throws with it,
//     and it brings no libgcc_s_dw2-1.dll in that could catch out a MinGW module with a static
//     libgcc loaded after it.
//   - In a process that has libgcc_s_dw2-1.dll (a MinGW host that links it, or another plug-in
//     that does) that core would throw with an unwinder that does not know its frames:
//     std::terminate. There PellimCoreSharedLibgcc.core, which imports that DLL, is bound to the
//     one already loaded (Windows resolves an import by name to a loaded module of that name,
//     from whatever folder), so every DWARF frame of the process is in one unwinder, and a MinGW
//     host's own exception comes back to it through the core's frames.
// Neither needs a DLL beside it that is not in the process already.
//
// Why a core stays loaded. Windows forbids loading or freeing a library in DllMain (the loader
// lock is held there), so this module cannot unload its core when it is unloaded itself. The
// core is pinned instead: it stays until the process ends, and a Pellim.dll loaded again later
// finds it in the process and takes the same one. The cores export their factory under a name
// of their own, so a host that scans its plug-in folder takes none of them for a plug-in.

#include <windows.h>

#include <cstdio>

#include "abi/interfaces.h"
#include "plugin/raise_in_host_abi.h"

namespace {

using Factory = Plugin::IOblenBasedMIP* (*)();

constexpr wchar_t kLibgcc[] = L"libgcc_s_dw2-1.dll";
constexpr wchar_t kCore[] = L"PellimCore.dll";
constexpr wchar_t kCoreSharingLibgcc[] = L"PellimCoreSharedLibgcc.core";
constexpr char kCoreFactory[] = "PellimCreateCorePlugin";
constexpr DWORD kMaxPath = 32768;

// Written by the one-time load only, and read only after InitOnceExecuteOnce has returned TRUE,
// or InitOnceBeginInitialize has found the load done, which order the reads after the writes
// on every thread.
Factory g_factory = nullptr;
INIT_ONCE g_load_once = INIT_ONCE_STATIC_INIT;

// Why a load failed, filled by the load on the thread that ran it and read by that thread
// alone: a failed load leaves INIT_ONCE to be tried again, so another thread may be loading
// while this one reports.
struct LoadFailure {
  DWORD error;
  const wchar_t* core;
  wchar_t folder[kMaxPath];
};

HMODULE ThisModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &self);
  return self;
}

// This module's folder, with its final separator, into folder; its length, or 0.
DWORD OwnFolder(wchar_t (&folder)[kMaxPath]) {
  const DWORD length = GetModuleFileNameW(ThisModule(), folder, kMaxPath);
  if (length == 0 || length >= kMaxPath) return 0;
  DWORD folder_end = length;
  while (folder_end > 0 && folder[folder_end - 1] != L'\\' && folder[folder_end - 1] != L'/') {
    --folder_end;
  }
  folder[folder_end] = L'\0';
  return folder_end;
}

HMODULE LoadBeside(const wchar_t* name, LoadFailure& failure) {
  static wchar_t path[kMaxPath];  // only one thread at a time runs the load
  failure.core = name;
  const DWORD folder_length = OwnFolder(failure.folder);
  DWORD name_length = 0;
  while (name[name_length] != L'\0') ++name_length;
  if (folder_length == 0 || folder_length + name_length >= kMaxPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  for (DWORD i = 0; i < folder_length; ++i) path[i] = failure.folder[i];
  for (DWORD i = 0; i <= name_length; ++i) path[folder_length + i] = name[i];
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadFittingCore(LoadFailure& failure) {
  if (GetModuleHandleW(kLibgcc) != nullptr) return LoadBeside(kCoreSharingLibgcc, failure);
  HMODULE core = LoadBeside(kCore, failure);
  if (core == nullptr || GetModuleHandleW(kLibgcc) == nullptr) return core;
  // libgcc_s_dw2-1.dll came in (another thread's load) while the core was loading. Had it come
  // before the core's start-up code ran, that code gave the core's frames to its unwinder and not
  // to the core's own; there is no telling, so the core that shares it takes over. (Freeing here
  // is outside any DllMain; a core that another Pellim.dll pinned stays all the same.)
  FreeLibrary(core);
  return LoadBeside(kCoreSharingLibgcc, failure);
}

BOOL CALLBACK LoadCore(INIT_ONCE*, void* parameter, void**) {
  LoadFailure& failure = *static_cast<LoadFailure*>(parameter);
  HMODULE core = LoadFittingCore(failure);
  if (core == nullptr) {
    failure.error = GetLastError();
    return FALSE;
  }
  auto factory =
      reinterpret_cast<Factory>(reinterpret_cast<void*>(GetProcAddress(core, kCoreFactory)));
  HMODULE pinned = nullptr;
  if (factory == nullptr ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(factory)), &pinned)) {
    failure.error = factory == nullptr ? ERROR_PROC_NOT_FOUND : GetLastError();
    FreeLibrary(core);
    return FALSE;
  }
  g_factory = factory;
  return TRUE;
}

[[noreturn]] void Raise(Plugin::Detail::FailureType type, const char* text) {
  Plugin::Detail::Failure failure;
  failure.type = type;
  failure.text = text;
  Plugin::Detail::RaiseFailure(failure);
}

// A core that cannot be loaded is a failure of CreatePluginOblen, which reaches the host as a
// std::runtime_error of its own ABI, as the factory's other failure (std::bad_alloc) does.
// Nothing here may throw a GCC exception, and the host's unwinding runs no destructor of this
// frame: the memory is the process heap's, freed before the raise.
[[noreturn]] void RaiseLoadFailure(LoadFailure* load) {
  const HANDLE heap = GetProcessHeap();
  // The folder as the host's narrow text shows it: in the system's ANSI code page, whose
  // replacement character stands for what it lacks.
  const int folder_size =
      WideCharToMultiByte(CP_ACP, 0, load->folder, -1, nullptr, 0, nullptr, nullptr);
  auto* folder =
      static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, folder_size > 0 ? folder_size : 1));
  if (folder != nullptr && folder_size > 0) {
    WideCharToMultiByte(CP_ACP, 0, load->folder, -1, folder, folder_size, nullptr, nullptr);
  }
  constexpr char kFormat[] = "Pellim.dll cannot load %ls from its own folder %s (system error %lu)";
  const auto error = static_cast<unsigned long>(load->error);
  const char* shown_folder = folder != nullptr ? folder : "";
  const int length = std::snprintf(nullptr, 0, kFormat, load->core, shown_folder, error);
  auto* text = static_cast<char*>(HeapAlloc(heap, 0, length > 0 ? length + 1 : 1));
  if (text != nullptr) {
    std::snprintf(text, static_cast<std::size_t>(length > 0 ? length + 1 : 1), kFormat, load->core,
                  shown_folder, error);
  }
  const char* kept = text != nullptr ? Plugin::Detail::KeepFailureText(text) : nullptr;
  HeapFree(heap, 0, text);
  HeapFree(heap, 0, folder);
  HeapFree(heap, 0, load);
  if (kept == nullptr) Raise(Plugin::Detail::FailureType::kBadAlloc, "bad allocation");
  Raise(Plugin::Detail::FailureType::kRuntimeError, kept);
}

}  // namespace

extern "C" Plugin::IOblenBasedMIP* CreatePluginOblen() {
  // Once the core is loaded, straight to its factory (the check orders the read of g_factory
  // after the load's writes, as InitOnceExecuteOnce does).
  BOOL pending = TRUE;
  if (InitOnceBeginInitialize(&g_load_once, INIT_ONCE_CHECK_ONLY, &pending, nullptr) && !pending) {
    return g_factory();
  }
  // The record is large: one per call that loads, on the heap rather than the host's stack.
  auto* failure =
      static_cast<LoadFailure*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(LoadFailure)));
  if (failure == nullptr) Raise(Plugin::Detail::FailureType::kBadAlloc, "bad allocation");
  failure->core = kCore;
  if (!InitOnceExecuteOnce(&g_load_once, &LoadCore, failure, nullptr)) RaiseLoadFailure(failure);
  HeapFree(GetProcessHeap(), 0, failure);
  return g_factory();
}

// Nothing to do, for any reason: the core is pinned, and nothing else is held.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
