#pragma once
// The file-wide checks of how a data file starts and how its text ends, beside the rules of
// each line.

#include <filesystem>

#include "host/lint/data_file_lines.h"
#include "host/lint/line_rules.h"
#include "host/lint/lint.h"

namespace pellim_lint {

// The file-wide findings of its first lines: the byte-order mark and the format check.
void CheckStart(Plugin::IOblenBasedMIP& plugin, const std::filesystem::path& path,
                Reporter& reporter);

// The finding of a byte that ends the text before the file's end; `lines` has read to the end.
void CheckEnd(const DataFileLines& lines, Reporter& reporter);

}  // namespace pellim_lint
