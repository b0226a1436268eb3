/*
 * Looks at the first two lines and at the point where the text stops, and turns what it finds into
 * Reporter findings. CheckStart opens the path with a DataFileLines of its own, reports a
 * byte-order mark, then asks the plug-in's CheckFormat and, only on refusal, works out which line
 * to name. CheckEnd opens nothing: it takes the caller's reader, whose early_end and current line
 * must already be final.
 */
#include "host/lint/start_and_end_checks.h"

#include <optional>
#include <string>
#include <string_view>

#include "abi/call_plugin.h"
#include "abi/interfaces.h"
#include "host/lint/shown_text.h"

namespace pellim_lint {

namespace {

LineFacts FactsOf(const DataFileLines& lines) {
  LineFacts facts;
  facts.number = lines.number();
  facts.text = lines.text();
  facts.length = lines.length();
  facts.lone_cr_column = lines.lone_cr_column();
  facts.after_byte_order_mark = lines.number() == 1 && lines.began_with_bom();
  return facts;
}

}  // namespace

void CheckStart(Plugin::IOblenBasedMIP& plugin, const std::filesystem::path& path,
                Reporter& reporter) {
  DataFileLines lines(path);
  if (!lines.Next()) return;  // an empty file holds no record and is no finding
  // Copies: the reading moves on to the second line, and the findings show these.
  const std::string first(lines.text());
  LineFacts first_facts = FactsOf(lines);
  first_facts.text = first;
  if (lines.began_with_bom()) {
    reporter.Report("byte-order-mark", first_facts, 1,
                    "the file begins with a UTF-8 byte-order mark (EF BB BF): line 1 does not "
                    "begin with its record code, and its record is passed over");
  }
  std::string second;
  LineFacts second_facts;
  if (lines.Next()) {
    second = lines.text();
    second_facts = FactsOf(lines);
    second_facts.text = second;
  } else {
    // With a single line in the file, second stays empty and its facts carry only the number 2, so
    // a refusal can still name the absent line.
    second_facts.number = 2;
  }
  const bool matches =
      Plugin::CallPlugin([&] { return plugin.CheckFormat(first.c_str(), second.c_str()); });
  // A match ends the check here; the byte-order mark was reported before it, so one file can give
  // both findings.
  if (matches) return;
  auto accepted = [](const std::string& line) {
    return !line.empty() && std::string_view("GIKMF").find(line[0]) != std::string_view::npos;
  };
  // The first line is named whenever its first letter is not accepted, even if the second is bad
  // too; for "G..." followed by "X..." the second is named.
  const bool first_fails = !accepted(first);
  const LineFacts& where = first_fails ? first_facts : second_facts;
  const std::string& line = first_fails ? first : second;
  reporter.Report("not-of-format", where, 1,
                  line.empty() ? "the format check fails: the line is missing or empty, so a "
                                 "host refuses the whole file"
                               : "the format check fails: the line begins with \"" +
                                     ShownText(line.substr(0, 1)) +
                                     "\", none of M, G, I, K and F, so a host refuses the "
                                     "whole file");
}

void CheckEnd(const DataFileLines& lines, Reporter& reporter) {
  const std::optional<TextEnd>& end = lines.early_end();
  if (!end) return;
  LineFacts facts;
  facts.number = end->line;
  // The line it ends is the one shown; when the byte begins a line, that line shows empty.
  if (end->line == lines.number()) facts = FactsOf(lines);
  facts.number = end->line;
  const std::string byte = end->byte == 0 ? "a zero byte" : "a Ctrl-Z (0x1A)";
  // One lost line reads "1 line is not read", three read "3 lines are not read".
  reporter.Report("early-end", facts, end->column,
                  byte + " ends the text here: the import reads nothing after it, and " +
                      std::to_string(end->lines_lost) +
                      (end->lines_lost == 1 ? " line is" : " lines are") + " not read");
}

}  // namespace pellim_lint
