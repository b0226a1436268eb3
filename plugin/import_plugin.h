#pragma once
// CImportPluginImpl: the concrete plug-in. It holds nothing but its reference count; every
// answer is a constant or comes from the call's own arguments.

#include "abi/interfaces.h"
#include "plugin/plugin_impl.h"

class CImportPluginImpl : public Plugin::CPluginImpl<Plugin::IOblenBasedMIP> {
 public:
  BSTR PELLIM_CALL GetName() override;
  GUID* PELLIM_CALL GetId(GUID* id) override;
  std::int32_t PELLIM_CALL QueryNumber() override;
  void PELLIM_CALL NotifyA(std::int32_t ignored) override;
  void PELLIM_CALL NotifyB(std::int32_t ignored) override;
  std::int32_t PELLIM_CALL QueryState() override;

  BSTR PELLIM_CALL GetFileFilter() override;
  BSTR PELLIM_CALL GetFormatName() override;
  void PELLIM_CALL Import(const wchar_t* path, IImportSink* sink) override;
  bool PELLIM_CALL CheckFormat(const char* first_line, const char* second_line) override;

  std::int32_t PELLIM_CALL QueryCount() override;
  BSTR PELLIM_CALL QueryText(std::int32_t ignored) override;
  std::int32_t PELLIM_CALL QueryCode(std::int32_t ignored) override;
  bool PELLIM_CALL QueryFlag(std::int32_t ignored) override;
  BSTR PELLIM_CALL QueryNote(std::int32_t ignored) override;
  BSTR PELLIM_CALL QueryLabel(std::int32_t ignored_a, std::int32_t ignored_b) override;
};

// The identifier under which the host knows this plug-in:
// {23733925-FB1C-40F4-BCDA-41A11529A27C}.
inline constexpr GUID kPellimPluginId = {
    0x23733925, 0xFB1C, 0x40F4, {0xBC, 0xDA, 0x41, 0xA1, 0x15, 0x29, 0xA2, 0x7C}};
