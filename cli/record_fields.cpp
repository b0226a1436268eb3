#include "cli/record_fields.h"

#include <charconv>

namespace pellim_cli {

std::string_view NumberText(double value, NumberBuffer& buffer) {
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string_view IntegerText(std::int64_t value, NumberBuffer& buffer) {
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void RecordFields::Fill(std::string_view file, const Record& record) {
  code_ = record.code;
  fields_[0] = file;
  fields_[1] = IntegerText(record.line, line_);
  fields_[2] = std::string_view(&code_, 1);
  fields_[3] = record.name;
  const std::optional<double>* numbers[] = {&record.value, &record.value_a, &record.value_b};
  for (std::size_t i = 0; i < 3; ++i) {
    fields_[4 + i] = *numbers[i] ? NumberText(**numbers[i], numbers_[i]) : std::string_view();
  }
  fields_[7] = record.kind ? IntegerText(*record.kind, kind_) : std::string_view();
}

}  // namespace pellim_cli
