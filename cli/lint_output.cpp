#include "cli/lint_output.h"

#include <nlohmann/json.hpp>

namespace pellim_cli {

namespace {

using pellim_lint::Finding;
using pellim_lint::SeverityName;

class TextFindingWriter final : public FindingWriter {
 public:
  std::string Begin() override { return {}; }
  std::string Write(std::string_view file, const Finding& finding) override {
    std::string text(file);
    text += ':' + std::to_string(finding.line);
    if (finding.column > 0) text += ':' + std::to_string(finding.column);
    text += ": ";
    text += SeverityName(finding.severity);
    text += ": ";
    text += finding.message;
    text += " [";
    text += finding.rule;
    text += "]\n    | ";
    text += finding.text;
    text += '\n';
    return text;
  }
};

void PutCsvField(std::string_view field, std::string& row) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    row += field;
    return;
  }
  row += '"';
  for (char c : field) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

class CsvFindingWriter final : public FindingWriter {
 public:
  std::string Begin() override { return "file,line,column,rule,severity,message,text\n"; }
  std::string Write(std::string_view file, const Finding& finding) override {
    std::string row;
    PutCsvField(file, row);
    row += ',' + std::to_string(finding.line) + ',';
    if (finding.column > 0) row += std::to_string(finding.column);
    row += ',';
    row += finding.rule;
    row += ',';
    row += SeverityName(finding.severity);
    row += ',';
    PutCsvField(finding.message, row);
    row += ',';
    PutCsvField(finding.text, row);
    row += '\n';
    return row;
  }
};

class JsonlFindingWriter final : public FindingWriter {
 public:
  std::string Begin() override { return {}; }
  std::string Write(std::string_view file, const Finding& finding) override {
    nlohmann::ordered_json object;
    object["file"] = file;
    object["line"] = finding.line;
    object["column"] = finding.column > 0 ? nlohmann::ordered_json(finding.column) : nullptr;
    object["rule"] = finding.rule;
    object["severity"] = SeverityName(finding.severity);
    object["message"] = finding.message;
    object["text"] = finding.text;
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }
};

}  // namespace

std::unique_ptr<FindingWriter> MakeFindingWriter(LintFormat format) {
  switch (format) {
    case LintFormat::kCsv:
      return std::make_unique<CsvFindingWriter>();
    case LintFormat::kJsonl:
      return std::make_unique<JsonlFindingWriter>();
    case LintFormat::kText:
      break;
  }
  return std::make_unique<TextFindingWriter>();
}

}  // namespace pellim_cli
