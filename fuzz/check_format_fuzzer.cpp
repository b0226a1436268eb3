// CheckFormat of the loaded module over arbitrary pairs of lines, either of them possibly
// null: true exactly when both lines begin with one of the codes G, I, K, M, F.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "abi/call_plugin.h"
#include "host/plugin_module.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsCode(const char* line) {
  if (line == nullptr) return false;
  const std::string codes = "GIKMF";
  return line[0] != '\0' && codes.find(line[0]) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Host::PluginModule module{Host::ModuleBesideProgram()};
  static Plugin::IOblenBasedMIP* const plugin = module.NewObject();

  // One byte says which lines are null (bits 0 and 1); the rest is the first line, a zero
  // byte, and the second line, each in a buffer of exactly its length.
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\0');
  const std::string first = rest.substr(0, split);
  const std::string second = split == std::string::npos ? std::string() : rest.substr(split + 1);
  const char* first_line = (data[0] & 1) != 0 ? nullptr : first.c_str();
  const char* second_line = (data[0] & 2) != 0 ? nullptr : second.c_str();

  const bool answer =
      Plugin::CallPlugin([&] { return plugin->CheckFormat(first_line, second_line); });
  Require(answer == (IsCode(first_line) && IsCode(second_line)));
  return 0;
}
