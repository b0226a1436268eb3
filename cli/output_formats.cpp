#include "cli/output_formats.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace pellim_cli {

namespace {

constexpr std::array<std::string_view, 8> kFieldNames = {"file",  "line",    "code",    "name",
                                                         "value", "value_a", "value_b", "kind"};

std::string OptionalNumber(const std::optional<double>& value) {
  return value ? FormatNumber(*value) : std::string();
}

std::string OptionalInteger(const std::optional<std::int32_t>& value) {
  return value ? std::to_string(*value) : std::string();
}

// The eight fields of a record as text, empty where the record has none.
std::array<std::string, 8> FieldTexts(std::string_view file, const Record& record) {
  return {std::string(file),
          std::to_string(record.line),
          std::string(1, record.code),
          record.name,
          OptionalNumber(record.value),
          OptionalNumber(record.value_a),
          OptionalNumber(record.value_b),
          OptionalInteger(record.kind)};
}

class TableWriter final : public RecordWriter {
 public:
  explicit TableWriter(NameEncoding encoding) : encoding_(encoding) {}

  void Begin(std::string&) override {}

  void WriteFile(std::string_view file, std::span<const Record> records,
                 std::string& out) override {
    // One table per file, each aligned on its own, a blank line between them.
    if (tables_written_++ > 0) out += '\n';
    std::vector<std::array<std::string, 8>> rows;
    rows.reserve(records.size() + 1);
    std::array<std::string, 8> header;
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = kFieldNames[i];
    rows.push_back(header);
    for (const Record& record : records) rows.push_back(FieldTexts(file, record));

    std::array<std::size_t, 8> widths{};
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        widths[i] = std::max(widths[i], DisplayWidth(row[i], encoding_));
      }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) {
        const std::size_t pad = widths[i] - DisplayWidth(row[i], encoding_);
        // Numbers line up on the right, text on the left; the header follows its column.
        const bool right = i == 1 || i >= 4;
        if (i > 0) line += "  ";
        if (right) line.append(pad, ' ');
        line += row[i];
        if (!right) line.append(pad, ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      out += '\n';
    }
  }

 private:
  NameEncoding encoding_;
  int tables_written_ = 0;
};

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

  void WriteFile(std::string_view file, std::span<const Record> records,
                 std::string& out) override {
    for (const Record& record : records) {
      const auto fields = FieldTexts(file, record);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        AppendCsvField(fields[i], out);
      }
      out += '\n';
    }
  }
};

// JSON has no infinity or NaN; null stands for a number the file wrote beyond a double's range.
std::string JsonNumber(double value) {
  return std::isfinite(value) ? FormatNumber(value) : std::string("null");
}

class JsonLinesWriter final : public RecordWriter {
 public:
  void Begin(std::string&) override {}

  void WriteFile(std::string_view file, std::span<const Record> records,
                 std::string& out) override {
    // The library escapes the strings (and refuses text that is not UTF-8); the numbers are
    // ours, so that they read exactly as in the table and the CSV.
    const std::string file_json = nlohmann::json(std::string(file)).dump();
    for (const Record& record : records) {
      out += "{\"file\":";
      out += file_json;
      out += ",\"line\":" + std::to_string(record.line);
      out += ",\"code\":" + nlohmann::json(std::string(1, record.code)).dump();
      out += ",\"name\":" + nlohmann::json(record.name).dump();
      if (record.value) out += ",\"value\":" + JsonNumber(*record.value);
      if (record.value_a) out += ",\"value_a\":" + JsonNumber(*record.value_a);
      if (record.value_b) out += ",\"value_b\":" + JsonNumber(*record.value_b);
      if (record.kind) out += ",\"kind\":" + std::to_string(*record.kind);
      out += "}\n";
    }
  }
};

}  // namespace

std::string FormatNumber(double value) {
  std::array<char, 64> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, NameEncoding encoding) {
  switch (format) {
    case OutputFormat::kTable:
      return std::make_unique<TableWriter>(encoding);
    case OutputFormat::kCsv:
      return std::make_unique<CsvWriter>();
    case OutputFormat::kJsonl:
      return std::make_unique<JsonLinesWriter>();
  }
  return nullptr;
}

}  // namespace pellim_cli
