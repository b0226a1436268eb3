// Pellim.dll on Windows: the module a host loads. It carries the version record and the one
// export, and none of the import: that is PellimCore.dll, beside it, which needs the MinGW
// runtime DLLs (libgcc_s_dw2-1.dll, libwinpthread-1.dll) that lie beside it as well.
//
// Why two modules. A host that loads its plug-ins by their full paths with a plain LoadLibraryW
// makes Windows look for a plug-in's imports in the program's folder, the system folders and
// PATH, never in the plug-in's own folder; a Pellim.dll that imported libgcc_s_dw2-1.dll would
// not load there. So this module imports system DLLs only, and loads the core by its full path
// with LOAD_WITH_ALTERED_SEARCH_PATH, which makes the search for the core's imports (and theirs)
// begin in the core's folder.
//
// Why the core keeps the shared libgcc rather than a static copy. A throw unwinds through the
// frames its unwinder knows, and a MinGW module's start-up code registers the module's frames
// with libgcc_s_dw2-1.dll whenever that DLL is already in the process. A core with a static
// libgcc would then throw with an unwinder that does not know its frames (std::terminate) in
// any MinGW-built host, and a MinGW host's own exception could not come back to it through the
// core's frames. With the shared libgcc every DWARF frame of the process is in one unwinder:
// the loader hands the core the libgcc_s_dw2-1.dll already loaded, if any, by its name, and the
// one from the core's folder otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "abi/interfaces.h"
#include "plugin/msvc_exception.h"

namespace {

using Factory = Plugin::IOblenBasedMIP* (*)();

constexpr wchar_t kCoreName[] = L"PellimCore.dll";

HMODULE g_core = nullptr;
Factory g_factory = nullptr;
INIT_ONCE g_load_once = INIT_ONCE_STATIC_INIT;
DWORD g_load_error = 0;

HMODULE ThisModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &self);
  return self;
}

// The full path of the core: this module's own path with its file name replaced.
bool CorePath(wchar_t (&path)[32768]) {
  const DWORD capacity = sizeof path / sizeof path[0];
  const DWORD length = GetModuleFileNameW(ThisModule(), path, capacity);
  if (length == 0 || length >= capacity) return false;
  DWORD folder_end = length;
  while (folder_end > 0 && path[folder_end - 1] != L'\\' && path[folder_end - 1] != L'/') {
    --folder_end;
  }
  const DWORD name_length = sizeof kCoreName / sizeof kCoreName[0];
  if (folder_end + name_length > capacity) return false;
  for (DWORD i = 0; i < name_length; ++i) path[folder_end + i] = kCoreName[i];
  return true;
}

BOOL CALLBACK LoadCore(INIT_ONCE*, void*, void**) {
  static wchar_t path[32768];
  if (!CorePath(path)) {
    g_load_error = ERROR_FILENAME_EXCED_RANGE;
    return FALSE;
  }
  HMODULE core = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
[[noreturn]] void RaiseLoadFailure(DWORD error) {
  constexpr std::size_t kCapacity = 160;
  auto* text = static_cast<char*>(std::malloc(kCapacity));
  Plugin::Detail::Failure failure;
  failure.type = Plugin::Detail::FailureType::kRuntimeError;
  if (text != nullptr) {
    std::snprintf(text, kCapacity,
                  "Pellim.dll cannot load PellimCore.dll from its own folder (system error %lu)",
                  static_cast<unsigned long>(error));
    failure.text = text;
    failure.text_owned = true;
  } else {
    failure.text = "Pellim.dll cannot load PellimCore.dll from its own folder";
  }
  Plugin::Detail::RaiseFailure(failure);
}

}  // namespace

// The core's own factory makes the object: the host gets the core's object and its table.
extern "C" Plugin::IOblenBasedMIP* CreatePluginOblen() {
  if (!InitOnceExecuteOnce(&g_load_once, &LoadCore, nullptr, nullptr)) {
    RaiseLoadFailure(g_load_error);
  }
  return g_factory();
}

// Nothing to do at load; at an unload by FreeLibrary (not at the end of the process, where every
// module goes anyway) the core goes with this module, and with it the runtime DLLs it brought.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_core != nullptr) {
    FreeLibrary(g_core);
    g_core = nullptr;
  }
  return TRUE;
}
