#include "cli/progress.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pellim_cli {

namespace {

constexpr int kBarCells = 30;

}  // namespace

TerminalProgressBar::TerminalProgressBar(std::FILE* terminal, std::string label)
    : terminal_(terminal), label_(std::move(label)) {}

void TerminalProgressBar::Start(std::int64_t size) {
  size_ = size;
  drawn_percent_ = -1;
  if (size_ > 0) Draw(0);
}

void TerminalProgressBar::Advance(std::int64_t position) {
  if (size_ <= 0) return;
  const std::int64_t clamped = std::clamp<std::int64_t>(position, 0, size_);
  const int percent = static_cast<int>(clamped * 100 / size_);
  if (percent != drawn_percent_) Draw(percent);
}

void TerminalProgressBar::Done() {
  if (drawn_width_ == 0) return;
  // Blanks over the bar, then back to the start of the line.
  std::fprintf(terminal_, "\r%*s\r", static_cast<int>(drawn_width_), "");
  std::fflush(terminal_);
  drawn_width_ = 0;
}

void TerminalProgressBar::Draw(int percent) {
  const int filled = percent * kBarCells / 100;
  std::string line = "\r" + label_ + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarCells - filled), '.');
  line += "] " + std::to_string(percent) + "%";
  std::fwrite(line.data(), 1, line.size(), terminal_);
  std::fflush(terminal_);
  drawn_width_ = std::max(drawn_width_, line.size() - 1);
  drawn_percent_ = percent;
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace pellim_cli
