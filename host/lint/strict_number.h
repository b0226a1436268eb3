#pragma once
// The strict reading of a number field: what its text says, as a person reads it. A field is a
// number when, without the blanks around it, it is an optional sign, digits with at most one
// decimal separator ('.' or ','), and an optional exponent; nothing else. The plug-in reads
// more leniently, so the lint compares its value with this one.

#include <string>
#include <string_view>

namespace pellim_lint {

struct StrictNumber {
  enum Form {
    kBlank,           // empty or blanks only
    kDecimal,         // a whole decimal number
    kBothSeparators,  // '.' and ',' both stand in it
    kNotDecimal,      // anything else: words, inner blanks, hexadecimal, "inf", "nan"
  };
  enum Range {
    kInRange,
    kOverflow,   // beyond the largest double
    kUnderflow,  // nonzero, yet too small for any double but 0
  };
  Form form = kBlank;
  Range range = kInRange;
  bool nonzero = false;      // a digit other than 0 stands in it (kDecimal)
  double value = 0;          // kDecimal and kInRange: the value, correctly rounded
  std::string_view trimmed;  // the field without its blanks
};

StrictNumber ReadStrictNumber(std::string_view field);

// A double as its shortest text that reads back to it: "12.5", "1e-300", "inf", "-0".
std::string NumberText(double value);

}  // namespace pellim_lint
