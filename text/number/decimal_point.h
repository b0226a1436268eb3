#pragma once
// The C runtime's decimal point, the one atof obeys, as it stood when it was taken.

namespace Text {

// Asking the runtime for its decimal point costs as much as reading a plain field, so the
// record reader takes it once for a whole import.
class DecimalPoint {
 public:
  // The decimal point of the runtime's current numeric locale.
  static DecimalPoint OfCurrentLocale();

  // The point's first byte, which ParseNumber writes in place of '.' and ','.
  char first() const { return first_; }
  // The point is one byte: a reader of our own can take it as atof would.
  bool is_one_byte() const { return one_byte_; }
  // The point is '.' or ',' alone, so either separator of a field reads as it stands.
  bool is_separator() const { return one_byte_ && (first_ == '.' || first_ == ','); }

 private:
  char first_ = '.';
  bool one_byte_ = true;
};

}  // namespace Text
