#pragma once
// The import written the plainest way over the text operations: every line copied off the
// front of the rest, its fields cut with LeftPart and MidPart, trimmed with TrimSpaces and
// read with ParseNumber. The import itself reads the fields in place and searches many bytes
// at a time; the two must make the same sink calls and fail the same way on every text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "abi/import_sink.h"
#include "text/text_operations.h"

inline void ReferenceImport(std::string_view text, const std::string& source_name,
                            IImportSink* sink) {
  sink->SetSize(static_cast<std::int32_t>(text.size()));
  sink->SetSourceName(source_name.c_str());
  sink->SetMode(0);
  std::string rest(text);
  std::size_t position = 0, line_number = 0;
  while (!rest.empty()) {
    ++line_number;
    const std::size_t line_feed = rest.find('\n');
    const std::string line = rest.substr(0, line_feed);
    const std::size_t consumed = line_feed == std::string::npos ? rest.size() : line_feed + 1;
    rest.erase(0, consumed);
    position += consumed;
    if (!sink->CanContinue()) break;
    sink->SetPosition(static_cast<std::int32_t>(position));
    sink->BeginRecord();
    sink->SetName("");
    const std::string code = LeftPart(line, 1);
    const int kind = code == "G" ? 1 : code == "I" ? 2 : code == "K" ? 3 : 0;
    if (code != "M" && kind == 0) continue;
    // MidPart throws std::out_of_range for a field past the line's end; the sink of these
    // comparisons throws nothing of that type.
    const auto field = [&](std::size_t pos, std::size_t length) {
      try {
        return MidPart(line, pos, length);
      } catch (const std::out_of_range&) {
        throw std::out_of_range("line " + std::to_string(line_number) +
                                ": the line is too short for its record (M needs 7 "
                                "characters, G, I and K need 18)");
      }
    };
    if (kind != 0) sink->BeginRecord();
    std::string name = field(1, 6);
    TrimSpaces(name);
    sink->SetName(name.c_str());
    if (kind == 0) {
      std::string value = field(7, 11);
      TrimSpaces(value);
      sink->SetValue(ParseNumber(value));
    } else {
      std::string second = field(18, 11);
      sink->SetValueB(ParseNumber(second));
      std::string first = field(7, 11);
      sink->SetValueA(ParseNumber(first));
      sink->SetKind(kind);
    }
    sink->EndRecord();
  }
  sink->Finish();
}
