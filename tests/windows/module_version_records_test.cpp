// Every Windows module of the release and pellim.exe carry a version record: the project's one
// version, in numbers and in text, and texts that say which file it is and what it does.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the version resources of built files by reading them from disk through the Windows
// version API, without loading them as modules. Each row of the table becomes one test, which
// looks for its file in the folder of the running test program, so the files must stand beside it.
// The test loads the whole resource into one buffer, then compares the fixed numeric block, the
// language pair and the named strings with the row and with the PELLIM_VERSION macros.
std::filesystem::path ProgramFolder() {
  wchar_t name[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, name, sizeof name / sizeof name[0]);
  return std::filesystem::path(std::wstring(name, length)).parent_path();
}

// The first call measures the text with its terminator, the second fills the buffer, and the
// resize cuts the terminator off. If measuring fails, the one-character buffer stays NUL and the
// result is empty.
std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(narrow.find('\0'));
  return narrow;
}

//   file, its type, and its FileDescription and InternalName exactly
struct ModuleCase {
  const wchar_t* file;
  DWORD type;
  const wchar_t* description;
  const wchar_t* internal_name;
  const wchar_t* original_name;
};

// Texts are compared exactly, so the trailing spaces in the first row count, as does the case of
// its original name.
const ModuleCase kModules[] = {
    {L"Pellim.dll", VFT_DLL, L"Модуль импорта данных Pellim ", L"Pellim ", L"Pellim.DLL"},
    {L"PellimCore.dll", VFT_DLL, L"Ядро модуля импорта данных Pellim со статической libgcc",
     L"PellimCore", L"PellimCore.dll"},
    {L"PellimCoreSharedLibgcc.core", VFT_DLL,
     L"Ядро модуля импорта данных Pellim с общей libgcc_s_dw2-1.dll", L"PellimCoreSharedLibgcc",
     L"PellimCoreSharedLibgcc.core"},
    {L"pellim.exe", VFT_APP, L"Pellim: чтение файлов данных через модуль импорта", L"pellim",
     L"pellim.exe"},
};

class ModuleVersionRecordTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleVersionRecordTest, CarriesTheProjectVersionAndSaysWhatItIs) {
  const ModuleCase& module = GetParam();
  const std::wstring path = (ProgramFolder() / module.file).wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "no version record: " << GetLastError();
  std::vector<unsigned char> record(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));

  void* value = nullptr;
  UINT length = 0;
  // The pointer received here points into record, so record must outlive every use of value.
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, value, sizeof info);
  // Each DWORD packs two 16-bit parts: 1.0.6 gives 0x00010000 here and 0x00060000 below, the
  // fourth part being zero.
  const DWORD high = (PELLIM_VERSION_MAJOR << 16) | PELLIM_VERSION_MINOR;
  const DWORD low = PELLIM_VERSION_PATCH << 16;
  EXPECT_EQ(info.dwFileVersionMS, high);
  EXPECT_EQ(info.dwFileVersionLS, low);
  EXPECT_EQ(info.dwProductVersionMS, high);
  EXPECT_EQ(info.dwProductVersionLS, low);
  EXPECT_EQ(info.dwFileType, module.type);

  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Four bytes are exactly one language and code page pair; a second translation would fail here.
  ASSERT_EQ(length, 4u);
  WORD translation[2];
  std::memcpy(translation, value, sizeof translation);
  EXPECT_EQ(translation[0], 0x0419) << "Russian";
  EXPECT_EQ(translation[1], 1200) << "UTF-16";

  // The text versions say what the numbers say: "1.00.0006" for 1.0.6.
  wchar_t version_text[32];
  swprintf(version_text, 32, L"%u.%02u.%04u", PELLIM_VERSION_MAJOR, PELLIM_VERSION_MINOR,
           PELLIM_VERSION_PATCH);
  const struct {
    const wchar_t* field;
    std::wstring expected;
  } fields[] = {
      {L"FileVersion", version_text},
      {L"ProductVersion", version_text},
      {L"FileDescription", module.description},
      {L"InternalName", module.internal_name},
      {L"OriginalFilename", module.original_name},
      {L"ProductName", L"Pellim"},
  };
  for (const auto& field : fields) {
    // The block's name is the pair checked above in hexadecimal: 0419, then 04B0, which is 1200.
    const std::wstring block = std::wstring(L"\\StringFileInfo\\041904B0\\") + field.field;
    if (!VerQueryValueW(record.data(), block.c_str(), &value, &length)) {
      ADD_FAILURE() << "no field " << Narrow(field.field);
      // A missing field leaves value unset for this round, so the comparison is skipped while the
      // remaining fields are still checked.
      continue;
    }
    EXPECT_EQ(Narrow(static_cast<const wchar_t*>(value)), Narrow(field.expected))
        << Narrow(field.field);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleVersionRecordTest, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                           std::string name = Narrow(info.param.file);
                           for (char& c : name) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "Pellim.dll" becomes "Pellim_dll".
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

}  // namespace
