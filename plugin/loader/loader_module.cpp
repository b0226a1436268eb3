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
//     std::terminate. There PellimCoreSharedLibgcc.dll, which imports that DLL, is bound to the
//     one already loaded (Windows resolves an import by name to a loaded module of that name,
//     from whatever folder), so every DWARF frame of the process is in one unwinder, and a MinGW
//     host's own exception comes back to it through the core's frames.
// Neither needs a DLL beside it that is not in the process already.

#include <windows.h>

#include <cstdio>

#include "abi/interfaces.h"
#include "plugin/msvc_exception.h"

namespace {

using Factory = Plugin::IOblenBasedMIP* (*)();

constexpr wchar_t kLibgcc[] = L"libgcc_s_dw2-1.dll";
constexpr wchar_t kCore[] = L"PellimCore.dll";
constexpr wchar_t kCoreSharingLibgcc[] = L"PellimCoreSharedLibgcc.dll";
constexpr DWORD kMaxPath = 32768;

HMODULE g_core = nullptr;
Factory g_factory = nullptr;
INIT_ONCE g_load_once = INIT_ONCE_STATIC_INIT;
DWORD g_load_error = 0;
const wchar_t* g_load_failed = kCore;

HMODULE ThisModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &self);
  return self;
}

// The full path of a file beside this module: its own path with the file name replaced.
bool PathBeside(const wchar_t* name, wchar_t (&path)[kMaxPath]) {
  const DWORD length = GetModuleFileNameW(ThisModule(), path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return false;
  DWORD folder_end = length;
  while (folder_end > 0 && path[folder_end - 1] != L'\\' && path[folder_end - 1] != L'/') {
    --folder_end;
  }
  DWORD name_length = 0;
  while (name[name_length] != L'\0') ++name_length;
  if (folder_end + name_length >= kMaxPath) return false;
  for (DWORD i = 0; i <= name_length; ++i) path[folder_end + i] = name[i];
  return true;
}

HMODULE LoadBeside(const wchar_t* name) {
  static wchar_t path[kMaxPath];  // the loading runs once at a time
  g_load_failed = name;
  if (!PathBeside(name, path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadFittingCore() {
  if (GetModuleHandleW(kLibgcc) != nullptr) return LoadBeside(kCoreSharingLibgcc);
  HMODULE core = LoadBeside(kCore);
  if (core == nullptr || GetModuleHandleW(kLibgcc) == nullptr) return core;
  // libgcc_s_dw2-1.dll came in (another thread's load) while the core was loading. Had it come
  // before the core's start-up code ran, that code gave the core's frames to its unwinder and not
  // to the core's own; there is no telling, so the core that shares it takes over.
  FreeLibrary(core);
  return LoadBeside(kCoreSharingLibgcc);
}

BOOL CALLBACK LoadCore(INIT_ONCE*, void*, void**) {
  HMODULE core = LoadFittingCore();
  if (core == nullptr) {
    g_load_error = GetLastError();
    return FALSE;
  }
  auto factory =
      reinterpret_cast<Factory>(reinterpret_cast<void*>(GetProcAddress(core, "CreatePluginOblen")));
  if (factory == nullptr) {
    g_load_error = ERROR_PROC_NOT_FOUND;
    FreeLibrary(core);
    return FALSE;
  }
  g_core = core;
  g_factory = factory;
  return TRUE;
}

// A core that cannot be loaded is a failure of CreatePluginOblen, which reaches the host as a
// std::runtime_error of its own ABI, as the factory's other failure (std::bad_alloc) does.
[[noreturn]] void RaiseLoadFailure(const wchar_t* core, DWORD error) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Pellim.dll cannot load %ls from its own folder (system error %lu)", core,
                static_cast<unsigned long>(error));
  Plugin::Detail::Failure failure;
  failure.type = Plugin::Detail::FailureType::kRuntimeError;
  failure.text = Plugin::Detail::KeepFailureText(text);
  Plugin::Detail::RaiseFailure(failure);
}

}  // namespace

extern "C" Plugin::IOblenBasedMIP* CreatePluginOblen() {
  if (!InitOnceExecuteOnce(&g_load_once, &LoadCore, nullptr, nullptr)) {
    RaiseLoadFailure(g_load_failed, g_load_error);
  }
  return g_factory();
}

// Nothing to do at load; at an unload by FreeLibrary (not at the end of the process, where every
// module goes anyway) the core goes with this module.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_core != nullptr) {
    FreeLibrary(g_core);
    g_core = nullptr;
  }
  return TRUE;
}
