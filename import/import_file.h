#pragma once
// The import driver: reads the data file at path and feeds every line and record into sink.

#include <string>
#include <string_view>

#include "abi/import_sink.h"

// Sink calls: SetSize, SetSourceName (the file's base name), SetMode 0, then for each line
// CanContinue, SetPosition, BeginRecord, SetName "" and the record's own calls, then Finish.
// Throws before any sink call when the path cannot be narrowed (std::runtime_error), the base
// name cannot be taken (ATL::CAtlException), the file cannot be opened (std::system_error)
// or its text is longer than a 32-bit size (std::length_error). Later failures (a short line:
// std::out_of_range "line N: ..."; whatever the sink throws) leave the calls made so far, and
// no Finish.
void ImportFile(const std::wstring& path, IImportSink* sink);

// The part of an import after the file has been read and translated: from SetSize to Finish
// over text, with source_name as the base name.
void ImportText(std::string_view text, const std::string& source_name, IImportSink* sink);
