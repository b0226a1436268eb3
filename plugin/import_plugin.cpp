#include "plugin/import_plugin.h"

#include <stdexcept>
#include <string>

#include "import/format_check.h"
#include "import/import_file.h"
#include "plugin/boundary.h"

namespace {

constexpr const wchar_t* kName = L"Pellim";
constexpr const wchar_t* kFileFilter = L"*.L;*.T;*.M;*.X";

}  // namespace

BSTR PELLIM_CALL CImportPluginImpl::GetName() { return SysAllocString(kName); }

GUID* PELLIM_CALL CImportPluginImpl::GetId(GUID* id) {
  *id = kPellimPluginId;
  return id;
}

std::int32_t PELLIM_CALL CImportPluginImpl::QueryNumber() { return 1; }
void PELLIM_CALL CImportPluginImpl::NotifyA(std::int32_t) {}
void PELLIM_CALL CImportPluginImpl::NotifyB(std::int32_t) {}
std::int32_t PELLIM_CALL CImportPluginImpl::QueryState() { return 0; }

BSTR PELLIM_CALL CImportPluginImpl::GetFileFilter() { return SysAllocString(kFileFilter); }
BSTR PELLIM_CALL CImportPluginImpl::GetFormatName() { return SysAllocString(kName); }

void PELLIM_CALL CImportPluginImpl::Import(const wchar_t* path, IImportSink* sink) {
  return Plugin::Boundary([&] {
    // A null path or sink would otherwise be read through; the host hears of it as of any
    // other failed import, before its sink hears anything.
    if (path == nullptr) throw std::invalid_argument("Import: the path is null");
    if (sink == nullptr) throw std::invalid_argument("Import: the sink is null");
    // The driver's frame owns the import's file, buffer and names, outside the guard around
    // the host's sink; below it they are only borrowed.
    Import::ImportFile(std::wstring(path), sink, Plugin::HostSinkScope{});
  });
}

bool PELLIM_CALL CImportPluginImpl::CheckFormat(const char* first_line, const char* second_line) {
  return Plugin::Boundary([&] { return Import::CheckFormatLines(first_line, second_line); });
}

std::int32_t PELLIM_CALL CImportPluginImpl::QueryCount() { return 0; }
BSTR PELLIM_CALL CImportPluginImpl::QueryText(std::int32_t) { return SysAllocString(L""); }
std::int32_t PELLIM_CALL CImportPluginImpl::QueryCode(std::int32_t) { return -1; }
bool PELLIM_CALL CImportPluginImpl::QueryFlag(std::int32_t) { return false; }
BSTR PELLIM_CALL CImportPluginImpl::QueryNote(std::int32_t) { return SysAllocString(L""); }
BSTR PELLIM_CALL CImportPluginImpl::QueryLabel(std::int32_t, std::int32_t) {
  return SysAllocString(L"");
}
