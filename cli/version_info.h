#pragma once
// The version record of the loaded module, which the host shows in its list of plug-ins.
// Only Windows modules carry one; elsewhere the record is empty.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pellim_cli {

struct VersionField {
  std::string label;  // as `pellim info` prints it
  std::string value;  // UTF-8
};

// The fixed version and the text fields of the record's first translation, in a fixed order.
std::vector<VersionField> ReadVersionRecord(const std::filesystem::path& module);

}  // namespace pellim_cli
