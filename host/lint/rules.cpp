/*
 * Holds the fixed table of lint rules and gives read access to it. The engine looks up a finding's
 * severity here by the rule's id, so the table decides whether a finding counts as an error or a
 * warning.
 */
#include <array>

#include "host/lint/lint.h"

namespace pellim_lint {

namespace {

// Errors stand first, then warnings, and this order is what callers of Rules() see. An id must
// match the text passed to Report exactly: the lookup in lint_file.cpp treats an unknown id as an
// error, so a warning left out here would be raised to one. The lengths 7 and 18 in the summaries
// are also tested in rest_copy.cpp and must agree with it. A G line of 17 characters falls under
// short-line, one of 18 under missing-value-b.
constexpr std::array kRules = {
    RuleInfo{"byte-order-mark", Severity::kError,
             "the file begins with a UTF-8 byte-order mark, so its first record is passed over"},
    RuleInfo{"not-of-format", Severity::kError,
             "the format check fails on the first two lines, so a host refuses the file"},
    RuleInfo{"early-end", Severity::kError,
             "a zero byte or Ctrl-Z before the end ends the text: the lines after it are lost"},
    RuleInfo{"cr-without-lf", Severity::kError,
             "a CR without LF does not end a line: two records run into one"},
    RuleInfo{"short-line", Severity::kError,
             "an M line under 7 characters, a G, I or K line under 18: the import fails"},
    RuleInfo{"passed-over", Severity::kError,
             "a line that looks like a record (lower-case code, leading blank) is passed over"},
    RuleInfo{"name-byte-undefined", Severity::kError,
             "the name holds 0x98, a byte code page 1251 has no character for"},
    RuleInfo{"reading-differs", Severity::kError,
             "the plug-in delivers something other than the line's strict reading"},
    RuleInfo{"utf8-name", Severity::kWarning,
             "the name's bytes are UTF-8, which a host reads as code page 1251"},
    RuleInfo{"blank-number", Severity::kWarning, "a number field is blank and reads as 0"},
    RuleInfo{"not-decimal", Severity::kWarning,
             "a number field is not a whole decimal number; the plug-in reads its start"},
    RuleInfo{"both-separators", Severity::kWarning,
             "a number field holds both '.' and ',': the second ends the number"},
    RuleInfo{"overflow", Severity::kWarning, "a number beyond the range of a double reads as inf"},
    RuleInfo{"underflow", Severity::kWarning, "a nonzero number too small for a double reads as 0"},
    RuleInfo{"missing-value-b", Severity::kWarning,
             "a G, I or K line of 18 characters has no value B, which reads as 0"},
    RuleInfo{"trailing-text", Severity::kWarning,
             "data after the record's last field (a number, or a field run on) is ignored"},
};

}  // namespace

// The span borrows the static table, so it stays valid for the whole run and callers need not copy
// it.
std::span<const RuleInfo> Rules() { return kRules; }

// Whatever is not kError is named a warning, so a new severity needs its own case here.
std::string_view SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}

}  // namespace pellim_lint
