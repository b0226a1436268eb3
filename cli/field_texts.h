#pragma once
// The eight fields of a record as the writers show them, formatted into buffers of their own
// so that a row costs no allocation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/record_sink.h"

namespace pellim_cli {

inline constexpr std::array<std::string_view, 8> kFieldNames = {
    "file", "line", "code", "name", "value", "value_a", "value_b", "kind"};

// Room for the shortest round-trip text of any double ("-2.2250738585072014e-308") and more.
using NumberBuffer = std::array<char, 32>;

// The shortest text that reads back as the same double, in buffer.
std::string_view NumberText(double value, NumberBuffer& buffer);
// An integer in decimal, in buffer.
std::string_view IntegerText(std::int64_t value, NumberBuffer& buffer);

class FieldTexts {
 public:
  FieldTexts() = default;
  FieldTexts(const FieldTexts&) = delete;  // the fields point into the buffers
  FieldTexts& operator=(const FieldTexts&) = delete;

  // The fields of record, empty where it has none. They stay valid until the next Fill and
  // while file and record live.
  void Fill(std::string_view file, const Record& record);
  std::string_view operator[](std::size_t i) const { return fields_[i]; }

 private:
  NumberBuffer line_{};
  char code_ = '?';
  std::array<NumberBuffer, 3> numbers_{};
  NumberBuffer kind_{};
  std::array<std::string_view, 8> fields_{};
};

}  // namespace pellim_cli
