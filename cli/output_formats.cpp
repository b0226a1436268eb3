#include "cli/output_formats.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/record_fields.h"
#include "cli/table_writer.h"

namespace pellim_cli {

namespace {

// RFC 4180 fields: quoted when they hold a comma, a quote or a line break, quotes doubled.
void AppendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

class CsvWriter final : public RecordWriter {
 public:
  void Begin(std::string& out) override {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (i > 0) out += ',';
      out += kFieldNames[i];
    }
    out += '\n';
  }

  void BeginFile(std::string_view file, std::int64_t, std::string&) override {
    file_field_.clear();
    AppendCsvField(file, file_field_);
  }

  void Write(const Record& record, std::string& out) override {
    fields_.Fill({}, record);
    out += file_field_;
    for (std::size_t i = 1; i < kFieldNames.size(); ++i) {
      out += ',';
      // Only the name can hold a comma, a quote or a line break; the rest are numbers and codes.
      if (i == 3) {
        AppendCsvField(fields_[i], out);
      } else {
        out += fields_[i];
      }
    }
    out += '\n';
  }

  void EndFile(bool, std::string&) override {}

 private:
  std::string file_field_;
  RecordFields fields_;
};

// Whether text goes into a JSON string unchanged: well-formed UTF-8 of at most three bytes a
// character, without quotes, backslashes or control characters. Anything else is left to the
// library, which escapes it or refuses it.
bool IsPlainJsonText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == '"' || lead == '\\') return false;
      ++i;
      continue;
    }
    auto continuation = [&](std::size_t k, unsigned char low, unsigned char high) {
      if (i + k >= text.size()) return false;
      const auto next = static_cast<unsigned char>(text[i + k]);
      return next >= low && next <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (!continuation(1, 0x80, 0xBF)) return false;
      i += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (!continuation(1, low, high) || !continuation(2, 0x80, 0xBF)) return false;
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

void AppendJsonString(std::string_view text, std::string& out) {
  if (IsPlainJsonText(text)) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += nlohmann::json(std::string(text)).dump();
  }
}

class JsonLinesWriter final : public RecordWriter {
 public:
  void Begin(std::string&) override {}

  void BeginFile(std::string_view file, std::int64_t, std::string&) override {
    file_json_ = "{\"file\":";
    AppendJsonString(file, file_json_);
    file_json_ += ",\"line\":";
  }

  void Write(const Record& record, std::string& out) override {
    // The strings are escaped as the JSON library escapes them; the numbers are ours, so that
    // they read exactly as in the table and the CSV.
    NumberBuffer buffer;
    out += file_json_;
    out += IntegerText(record.line, buffer);
    out += ",\"code\":";
    AppendJsonString(std::string_view(&record.code, 1), out);
    out += ",\"name\":";
    AppendJsonString(record.name, out);
    AppendNumber(",\"value\":", record.value, out);
    AppendNumber(",\"value_a\":", record.value_a, out);
    AppendNumber(",\"value_b\":", record.value_b, out);
    if (record.kind) {
      out += ",\"kind\":";
      out += IntegerText(*record.kind, buffer);
    }
    out += "}\n";
  }

  void EndFile(bool, std::string&) override {}

 private:
  // JSON has no infinity or NaN; null stands for a number the file wrote beyond a double's
  // range.
  static void AppendNumber(std::string_view key, const std::optional<double>& value,
                           std::string& out) {
    if (!value) return;
    out += key;
    NumberBuffer buffer;
    out += std::isfinite(*value) ? NumberText(*value, buffer) : std::string_view("null");
  }

  std::string file_json_;
};

}  // namespace

std::string FormatNumber(double value) {
  NumberBuffer buffer;
  return std::string(NumberText(value, buffer));
}

void RecordWriter::WriteFile(std::string_view file, std::span<const Record> records,
                             std::string& out) {
  BeginFile(file, 0, out);
  for (const Record& record : records) Write(record, out);
  EndFile(true, out);
}

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, NameEncoding encoding) {
  switch (format) {
    case OutputFormat::kTable:
      return MakeTableWriter(encoding);
    case OutputFormat::kCsv:
      return std::make_unique<CsvWriter>();
    case OutputFormat::kJsonl:
      return std::make_unique<JsonLinesWriter>();
  }
  return nullptr;
}

}  // namespace pellim_cli
