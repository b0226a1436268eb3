#include "cli/version_info.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "cli/encoding.h"
#endif

namespace pellim_cli {

#ifdef _WIN32

namespace {

std::string FixedVersion(DWORD most, DWORD least) {
  return std::to_string(HIWORD(most)) + "." + std::to_string(LOWORD(most)) + "." +
         std::to_string(HIWORD(least)) + "." + std::to_string(LOWORD(least));
}

}  // namespace

std::vector<VersionField> ReadVersionRecord(const std::filesystem::path& module) {
  std::vector<VersionField> fields;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &ignored);
  if (size == 0) return fields;
  std::vector<unsigned char> record(size);
  if (!GetFileVersionInfoW(module.c_str(), 0, size, record.data())) return fields;

  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(record.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    fields.push_back(
        {"file version (fixed)", FixedVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS)});
    fields.push_back({"product version (fixed)",
                      FixedVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS)});
  }

  struct Translation {
    WORD language;
    WORD code_page;
  };
  if (!VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
      length < sizeof(Translation)) {
    return fields;
  }
  const Translation translation = *static_cast<const Translation*>(value);
  wchar_t block[32];
  std::swprintf(block, 32, L"%04x%04x", translation.language, translation.code_page);
  char translation_text[32];
  std::snprintf(translation_text, sizeof translation_text, "0x%04X, code page %u",
                translation.language, translation.code_page);
  fields.push_back({"language", translation_text});

  static constexpr std::pair<const char*, const wchar_t*> kTextFields[] = {
      {"file version", L"FileVersion"},
      {"product version", L"ProductVersion"},
      {"description", L"FileDescription"},
      {"internal name", L"InternalName"},
      {"original file name", L"OriginalFilename"},
      {"product name", L"ProductName"},
      {"company", L"CompanyName"},
      {"copyright", L"LegalCopyright"},
  };
  for (const auto& [label, name] : kTextFields) {
    const std::wstring query = L"\\StringFileInfo\\" + std::wstring(block) + L"\\" + name;
    if (VerQueryValueW(record.data(), query.c_str(), &value, &length) && length > 0) {
      // Whether the length counts the terminating zero differs between versions of the API.
      const auto* characters = static_cast<const wchar_t*>(value);
      const std::wstring text(characters, wcsnlen(characters, length));
      // Trailing blanks are part of some fields; quotes show them.
      fields.push_back({label, "\"" + WideToUtf8(text).value_or("?") + "\""});
    }
  }
  return fields;
}

#else

std::vector<VersionField> ReadVersionRecord(const std::filesystem::path&) { return {}; }

#endif

}  // namespace pellim_cli
