#include "host/lint/line_rules.h"

#include <cmath>
#include <string>

#include "host/lint/shown_text.h"
#include "host/lint/strict_number.h"

namespace pellim_lint {

namespace {

// Columns of the record layout, counted from 1.
constexpr std::size_t kNameStart = 2;
constexpr std::size_t kNameLength = 6;
constexpr std::size_t kFirstValueStart = 8;
constexpr std::size_t kSecondValueStart = 19;
constexpr std::size_t kValueLength = 11;
// An M line need only reach the end of its name, column 7; the others must reach the end of value
// A, column 18 (8 + 11 - 1).
constexpr std::int64_t kShortestM = 7;
constexpr std::int64_t kShortestGik = 18;

bool IsValueRecordCode(char code) { return code == 'G' || code == 'I' || code == 'K'; }

std::int32_t KindOf(char code) { return code == 'G' ? 1 : code == 'I' ? 2 : 3; }

// The field of count columns from column start, as far as the line has it.
std::string_view Field(std::string_view text, std::size_t start, std::size_t count) {
  // substr throws when it starts past the end, so a line that ends before the field gives an empty
  // one here; a line that ends inside it gives the part it has.
  if (start - 1 >= text.size()) return {};
  return text.substr(start - 1, count);
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Appended rather than "\"" + text, which GCC 12 at -O3 takes for an overlapping copy.
std::string Quoted(std::string_view bytes) {
  std::string quoted(1, '"');
  quoted += ShownText(bytes, 60);
  quoted += '"';
  return quoted;
}

// Whether the bytes, some of them above 0x7F, are all well-formed UTF-8; a sequence cut short
// by the end of the field counts, since the field's width cuts names.
bool LooksLikeUtf8(std::string_view bytes) {
  // Stays false for plain ASCII, so such a name is not taken for UTF-8.
  bool any_sequence = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t follow = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
    } else {
      return false;
    }
    ++i;
    for (std::size_t k = 0; k < follow; ++k, ++i) {
      // A lead byte alone at the end proves nothing: AB and then D0 gives false, since a code page
      // 1251 name can end in that letter, while D0 90 D0 gives true by its first, whole sequence.
      if (i == bytes.size()) return any_sequence || k > 0;
      const auto next = static_cast<unsigned char>(bytes[i]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    any_sequence = true;
  }
  return any_sequence;
}

// The UTF-8 bytes as text, without a sequence cut short at the end.
std::string_view WholeUtf8(std::string_view bytes) {
  std::size_t end = bytes.size();
  // The lead byte of a last sequence is at most four bytes from the end. For ABCDE and then D0,
  // back is 0 and two bytes are needed, so end becomes 5 and the D0 is dropped.
  for (std::size_t back = 0; back < 4 && back < bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
    if (c >= 0xC0) {
      const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (back + 1 < need) end = bytes.size() - 1 - back;
      break;
    }
    if (c < 0x80) break;
  }
  return bytes.substr(0, end);
}

class LineChecker {
 public:
  LineChecker(const LineFacts& line, const PluginReading& plugin, Reporter& reporter)
      : line_(line), text_(line.text), plugin_(plugin), reporter_(reporter) {}

  void Run() {
    if (line_.lone_cr_column != 0) {
      Report("cr-without-lf", line_.lone_cr_column,
             "a CR without LF does not end a line: what follows it is read as more of line " +
                 std::to_string(line_.number));
    }
    const char code = text_.empty() ? '\0' : text_[0];
    const bool record_code = code == 'M' || IsValueRecordCode(code);
    if (!record_code) {
      CheckPassedOver(code);
      if (plugin_.record) {
        Report("reading-differs", 1, "the plug-in delivers a record for a line of another code");
      }
      return;
    }
    const std::int64_t shortest = code == 'M' ? kShortestM : kShortestGik;
    // Done before the length test, so that the name of a line too short for its record is checked
    // too.
    CheckName();
    if (line_.length < shortest) {
      Report("short-line", 0,
             std::string("the ") + code + " line has " + std::to_string(line_.length) +
                 (line_.length == 1 ? " character" : " characters") + ", fewer than the " +
                 std::to_string(shortest) +
                 " it needs: the import fails here and reads no later line");
      return;
    }
    if (plugin_.failed) {
      Report("reading-differs", 0, "the import fails on this line, which is long enough");
      return;
    }
    if (!plugin_.record) {
      Report("reading-differs", 1, "the plug-in passes over this record");
      return;
    }
    if (code == 'M') {
      CheckNumber(kFirstValueStart, "the value", plugin_.value);
      CheckTrailingText(kFirstValueStart + kValueLength);
    } else {
      if (plugin_.kind != KindOf(code)) {
        Report("reading-differs", 1, "the plug-in delivers another kind for this record code");
      }
      CheckNumber(kFirstValueStart, "value A", plugin_.value_a);
      // Only at exactly 18 bytes is value B wholly absent; from 19 on, CheckNumber takes whatever
      // part of the field the line has.
      if (line_.length == kShortestGik) {
        Report("missing-value-b", kSecondValueStart,
               "the line ends at column 18, so value B (columns 19-29) is empty and reads as " +
                   NumberText(plugin_.value_b.value_or(0)));
      } else {
        CheckNumber(kSecondValueStart, "value B", plugin_.value_b);
      }
      CheckTrailingText(kSecondValueStart + kValueLength);
    }
  }

 private:
  void Report(std::string_view rule, std::int64_t column, std::string message) {
    reporter_.Report(rule, line_, column, std::move(message));
  }

  void CheckName() {
    const std::string_view field = Field(text_, kNameStart, kNameLength);
    const std::string_view name = TrimBlanks(field);
    // name points into field, so the difference of the two is its offset. An empty name has no
    // such pointer, hence the zero.
    const std::size_t offset = name.empty() ? 0 : name.data() - field.data();
    // This test comes first and shuts out the next: a UTF-8 name holding the bytes D0 98 gets this
    // finding alone. With one blank before the name and the byte second in it, the column is 2 + 1
    // + 1 = 4.
    if (const std::size_t at = name.find('\x98'); at != std::string_view::npos) {
      Report("name-byte-undefined", static_cast<std::int64_t>(kNameStart + offset + at),
             "the name " + Quoted(name) +
                 " holds byte 0x98, which code page 1251 has no character for: a host cannot "
                 "convert the name");
    } else if (LooksLikeUtf8(name)) {
      Report("utf8-name", static_cast<std::int64_t>(kNameStart + offset),
             "the name is UTF-8 (\"" + std::string(WholeUtf8(name)) +
                 "\") and reads in code page 1251 as " + Quoted(name));
    }
    // The blanks-only name is trimmed to nothing or left as it is, either reading being the
    // plug-in's to choose; a name with anything else must come through exactly.
    const bool plugin_name_blank = plugin_.name.find_first_not_of(' ') == std::string_view::npos;
    if (plugin_.record && plugin_.name != name && !(name.empty() && plugin_name_blank)) {
      Report("reading-differs", static_cast<std::int64_t>(kNameStart),
             "the plug-in reads the name as " + Quoted(plugin_.name) + ", its text is " +
                 Quoted(name));
    }
  }

  void CheckNumber(std::size_t start, std::string_view label, std::optional<double> read) {
    const std::string_view field = Field(text_, start, kValueLength);
    const StrictNumber number = ReadStrictNumber(field);
    // The column of the number's first character: two blanks at the start of value A give 8 + 2 =
    // 10. A blank field is reported at its start.
    const std::int64_t column = static_cast<std::int64_t>(start) +
                                (number.trimmed.empty() ? 0 : number.trimmed.data() - field.data());
    if (!read) {
      Report("reading-differs", column, std::string(label) + " does not reach the host");
      return;
    }
    const double value = *read;
    // Made only for a finding: most fields have none.
    auto reads = [&] { return NumberText(value); };
    auto columns = [&] {
      return " (columns " + std::to_string(start) + "-" + std::to_string(start + kValueLength - 1) +
             ")";
    };
    switch (number.form) {
      case StrictNumber::kBlank:
        Report("blank-number", column,
               std::string(label) + columns() + " is blank and reads as " + reads());
        return;
      case StrictNumber::kBothSeparators:
        Report("both-separators", column,
               "the field " + Quoted(number.trimmed) +
                   " holds both '.' and ',': each is a decimal point to the plug-in, the "
                   "second ends the number, and it reads as " +
                   reads());
        return;
      case StrictNumber::kNotDecimal:
        Report("not-decimal", column,
               "the field " + Quoted(number.trimmed) + " is not a decimal number; it reads as " +
                   reads());
        return;
      case StrictNumber::kDecimal:
        break;
    }
    // Infinity and a zero from nonzero text are sorted out first, so that they are named by their
    // cause and not as a mere difference. The last comparison is exact, with no tolerance, and is
    // made only where the text's own value is in range.
    if (std::isinf(value)) {
      Report("overflow", column,
             "the field " + Quoted(number.trimmed) +
                 " is beyond the range of a double and reads as " + reads());
    } else if (value == 0 && number.nonzero) {
      Report("underflow", column,
             "the field " + Quoted(number.trimmed) +
                 " is not zero, but too small for a double: it reads as " + reads());
    } else if (number.range == StrictNumber::kInRange && value != number.value) {
      Report("reading-differs", column,
             "the field " + Quoted(number.trimmed) + " reads as " + reads() + ", its text says " +
                 NumberText(number.value));
    }
  }

  // Data after the last field: the field run on past its last column, or a number standing
  // where no field is. Words after a blank are a comment, which the layout allows.
  void CheckTrailingText(std::size_t first_column) {
    if (text_.size() < first_column) return;
    std::string_view rest = text_.substr(first_column - 1);
    // From a CR without LF on, the text is the next record run in, which has a rule of its own.
    rest = rest.substr(0, rest.find('\r'));
    const std::size_t last = rest.find_last_not_of(" \r");
    if (last == std::string_view::npos) return;
    rest = rest.substr(0, last + 1);
    std::int64_t column = 0;
    // rest is not empty here, and first_column - 2 is the index of the last field's last column.
    // With columns 18 and 19 of an M line both filled, its value has run on, and the finding
    // stands at column 19.
    if (rest[0] != ' ' && text_[first_column - 2] != ' ') {
      column = static_cast<std::int64_t>(first_column);
    } else {
      const std::size_t token_start = rest.find_first_not_of(' ');
      const std::size_t token_end = rest.find(' ', token_start);
      // Where no further blank follows, token_end is npos and the count is still large enough for
      // substr to take all that is left. For two blanks and 12.5 after column 18, token_start is 2
      // and the column is 19 + 2 = 21.
      const std::string_view token = rest.substr(token_start, token_end - token_start);
      if (ReadStrictNumber(token).form == StrictNumber::kDecimal) {
        column = static_cast<std::int64_t>(first_column + token_start);
      }
    }
    if (column == 0) return;
    Report("trailing-text", column,
           "the text " + Quoted(TrimBlanks(rest)) + " after column " +
               std::to_string(first_column - 1) + " is ignored");
  }

  // A line of no record code that would be a record without a leading blank or with its code
  // in upper case. Other lines (comments, F headers) are the layout's own.
  void CheckPassedOver(char code) {
    if (line_.after_byte_order_mark || code == 'F') return;
    const std::size_t start = text_.find_first_not_of(" \t");
    if (start == std::string_view::npos) return;
    const std::string_view candidate = text_.substr(start);
    const char first = candidate[0];
    const bool lower = first == 'm' || first == 'g' || first == 'i' || first == 'k';
    const bool upper = first == 'M' || IsValueRecordCode(first);
    if (!lower && !upper) return;
    if (start == 0 && !lower) return;
    // The columns are counted from the code, not from the line's start: after two blanks the value
    // is sought in columns 10-20 of the line. Without a digit there the line is taken for words,
    // so a comment such as "general remarks" gives no finding.
    const std::string_view value = Field(candidate, kFirstValueStart, kValueLength);
    if (value.find_first_of("0123456789") == std::string_view::npos) return;
    if (start > 0) {
      Report("passed-over", 1,
             "the line begins with " + std::string(start == 1 ? "a blank" : "blanks") +
                 " before its code \"" + std::string(1, first) +
                 "\", so the plug-in passes it over");
    } else {
      Report("passed-over", 1,
             "the code \"" + std::string(1, first) +
                 "\" is lower case, and only upper-case codes are records: the line is passed "
                 "over");
    }
  }

  const LineFacts& line_;
  std::string_view text_;
  const PluginReading& plugin_;
  Reporter& reporter_;
};

}  // namespace

// The checker keeps nothing from one line to the next, so the rules threads can check different
// lines at once, each with a reporter of its own.
void CheckLine(const LineFacts& line, const PluginReading& plugin, Reporter& reporter) {
  LineChecker(line, plugin, reporter).Run();
}

}  // namespace pellim_lint
