#pragma once
// Where a loading host finds the plug-in: ../plugin/ beside its own folder, or the folder that
// PELLIM_PLUGIN_FOLDER names (the installed release's, say).

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path ProgramFolder() {
  wchar_t name[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, name, sizeof name / sizeof name[0]);
  return std::filesystem::path(std::wstring(name, length)).parent_path();
}

inline std::filesystem::path PluginFolder() {
  if (const wchar_t* named = _wgetenv(L"PELLIM_PLUGIN_FOLDER"); named != nullptr && *named) {
    return named;
  }
  return (ProgramFolder().parent_path() / L"plugin").lexically_normal();
}
