#pragma once
// The import driver: reads the data file at path and feeds every line and record into sink.

#include <string>

#include "plugin/import_sink.h"

void ImportFile(const std::wstring& path, IImportSink* sink);
