#include "cli/output_formats.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/field_texts.h"
#include "cli/table_writer.h"

namespace pellim_cli {

namespace {

// RFC 4180 fields: quoted when they hold a comma, a quote or a line break, quotes doubled.
bool NeedsCsvQuotes(std::string_view field) {
  bool plain = true;
  for (char c : field) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  return !plain;
}

void PutCsvField(std::string_view field, OutputText& row) {
  if (!NeedsCsvQuotes(field)) {
    row.Put(field);
    return;
  }
  row.Put('"');
  for (char c : field) {
    if (c == '"') row.Put('"');
    row.Put(c);
  }
  row.Put('"');
}

class CsvWriter final : public RecordWriter {
 public:
  void Begin(OutputText& out) override {
    OutputText& row = out;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (i > 0) row.Put(',');
      row.Put(kFieldNames[i]);
    }
    row.Put('\n');
  }

  void BeginFile(std::string_view file, std::int64_t, OutputText&) override {
    OutputText field;
    PutCsvField(file, field);
    file_field_ = field.view();
  }

  void Write(const Record& record, OutputText& out) override {
    fields_.Fill({}, record);
    // Every field but the file and the name is a number or a code of at most a NumberBuffer;
    // a quoted name at most doubles.
    const std::string_view name = fields_[3];
    char* p = out.Room(file_field_.size() + 2 * name.size() + 8 * (sizeof(NumberBuffer) + 2));
    p = OutputText::Copy(p, file_field_);
    for (std::size_t i = 1; i < kFieldNames.size(); ++i) {
      *p++ = ',';
      // Only the name can hold a comma, a quote or a line break; the rest are numbers and codes.
      if (i == 3 && NeedsCsvQuotes(name)) {
        *p++ = '"';
        for (char c : name) {
          if (c == '"') *p++ = '"';
          *p++ = c;
        }
        *p++ = '"';
      } else {
        p = OutputText::Copy(p, fields_[i]);
      }
    }
    *p++ = '\n';
    out.Commit(p);
  }

  void EndFile(bool, OutputText&) override {}

 private:
  std::string file_field_;
  FieldTexts fields_;
};

// Whether text goes into a JSON string unchanged: well-formed UTF-8 of at most three bytes a
// character, without quotes, backslashes or control characters. Anything else is left to the
// library, which escapes it or refuses it.
bool IsPlainJsonByte(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

bool IsPlainJsonText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (!IsPlainJsonByte(lead)) return false;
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

void PutJsonString(std::string_view text, OutputText& row) {
  if (IsPlainJsonText(text)) {
    row.Put('"');
    row.Put(text);
    row.Put('"');
  } else {
    row.Put(nlohmann::json(std::string(text)).dump());
  }
}

class JsonLinesWriter final : public RecordWriter {
 public:
  void Begin(OutputText&) override {}

  void BeginFile(std::string_view file, std::int64_t, OutputText&) override {
    OutputText prefix;
    prefix.Put("{\"file\":");
    PutJsonString(file, prefix);
    prefix.Put(",\"line\":");
    file_json_ = prefix.view();
  }

  void Write(const Record& record, OutputText& out) override {
    // The strings are escaped as the JSON library escapes them; the numbers are ours, so that
    // they read exactly as in the table and the CSV.
    std::string escaped;
    std::string_view name = record.name;
    const bool plain_name = IsPlainJsonText(name);
    if (!plain_name) {
      escaped = nlohmann::json(record.name).dump();
      name = escaped;
    }
    NumberBuffer buffer;
    char* p = out.Room(file_json_.size() + name.size() + 128 + 4 * sizeof(NumberBuffer));
    p = OutputText::Copy(p, file_json_);
    p = OutputText::Copy(p, IntegerText(record.line, buffer));
    p = OutputText::Copy(p, ",\"code\":");
    const char code[] = {'"', record.code, '"'};
    if (IsPlainJsonByte(static_cast<unsigned char>(record.code))) {
      p = OutputText::Copy(p, std::string_view(code, 3));
    } else {
      p = OutputText::Copy(p, nlohmann::json(std::string(1, record.code)).dump());
    }
    p = OutputText::Copy(p, ",\"name\":");
    if (plain_name) *p++ = '"';
    p = OutputText::Copy(p, name);
    if (plain_name) *p++ = '"';
    p = PutNumber(",\"value\":", record.value, p);
    p = PutNumber(",\"value_a\":", record.value_a, p);
    p = PutNumber(",\"value_b\":", record.value_b, p);
    if (record.kind) {
      p = OutputText::Copy(p, ",\"kind\":");
      p = OutputText::Copy(p, IntegerText(*record.kind, buffer));
    }
    p = OutputText::Copy(p, "}\n");
    out.Commit(p);
  }

  void EndFile(bool, OutputText&) override {}

 private:
  // JSON has no infinity or NaN; null stands for a number the file wrote beyond a double's
  // range.
  static char* PutNumber(std::string_view key, const std::optional<double>& value, char* p) {
    if (!value) return p;
    p = OutputText::Copy(p, key);
    NumberBuffer buffer;
    return OutputText::Copy(
        p, std::isfinite(*value) ? NumberText(*value, buffer) : std::string_view("null"));
  }

  std::string file_json_;
};

}  // namespace

std::string FormatNumber(double value) {
  NumberBuffer buffer;
  return std::string(NumberText(value, buffer));
}

void RecordWriter::WriteFile(std::string_view file, std::span<const Record> records,
                             OutputText& out) {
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
