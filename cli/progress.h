#pragma once
// Progress of one file, as the sink learns it from SetSize and SetPosition. The records go out
// as they are read, so the import's position is the output's too.

#include <cstdint>
#include <cstdio>
#include <string>

namespace pellim_cli {

class ImportProgress {
 public:
  virtual void Start(std::int64_t size) = 0;
  virtual void Advance(std::int64_t position) = 0;

 protected:
  ~ImportProgress() = default;
};

// A one-line bar, redrawn in place with carriage returns, for a person watching a terminal.
// It redraws only when the whole percentage changes, so a big file costs a hundred writes, and
// it is wiped when the file's records are all written, so the terminal is left as it was.
class TerminalProgressBar final : public ImportProgress {
 public:
  TerminalProgressBar(std::FILE* terminal, std::string label);

  void Start(std::int64_t size) override;
  void Advance(std::int64_t position) override;
  // Wipes the bar.
  void Done();

 private:
  void Draw(int percent);

  std::FILE* terminal_;
  std::string label_;
  std::int64_t size_ = 0;
  int drawn_percent_ = -1;
  std::size_t drawn_width_ = 0;
};

// Whether stderr is a terminal a person watches, rather than a pipe or a file.
bool StderrIsTerminal();

}  // namespace pellim_cli
