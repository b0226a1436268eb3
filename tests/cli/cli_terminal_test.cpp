// pellim as a person runs it in a terminal: the progress bar on stderr, only when stderr is a
// terminal, and Ctrl-C in the middle of a big file. The program runs under a pseudo-terminal
// (forkpty) with its standard output going to a file, as in `pellim dump big.M > out.csv`.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ProgramRun {
  std::string terminal;  // everything the program wrote to the terminal (its stderr)
  std::string out;       // its standard output
  int status = -1;       // exit status, or -1 when it did not exit normally
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("pellim-terminal-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A data file of `lines` M records, line n holding the value n.
  fs::path MakeDataFile(int lines) {
    const fs::path path = folder_ / "big.M";
    std::ofstream out(path, std::ios::binary);
    char line[32];
    for (int n = 1; n <= lines; ++n) {
      std::snprintf(line, sizeof line, "MN%-5d%11d\n", n % 100000, n);
      out << line;
    }
    return path;
  }

  // Runs pellim with the arguments, stderr on a pseudo-terminal. on_terminal sees the terminal
  // output as it grows and the child's pid, and may act on it (send a signal).
  ProgramRun RunUnderTerminal(
      const std::vector<std::string>& arguments,
      const std::function<void(const std::string&, pid_t)>& on_terminal = {}) {
    const fs::path out_path = folder_ / "stdout";
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      close(out);
      Exec(arguments);
    }
    ProgramRun run;
    if (child < 0) {
      ADD_FAILURE() << "forkpty failed";
      return run;
    }
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EIO once the child has closed the terminal
      run.terminal.append(buffer, static_cast<std::size_t>(got));
      if (on_terminal) on_terminal(run.terminal, child);
    }
    close(master);
    run.status = Wait(child);
    run.out = ReadWhole(out_path);
    return run;
  }

  // Runs pellim with stdout to a file and stderr to a pipe: no terminal anywhere.
  ProgramRun RunWithPipe(const std::vector<std::string>& arguments) {
    const fs::path out_path = folder_ / "stdout";
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      ADD_FAILURE() << "pipe failed";
      return {};
    }
    const pid_t child = fork();
    if (child == 0) {
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(pipe_ends[1], STDERR_FILENO);
      close(pipe_ends[0]);
      Exec(arguments);
    }
    close(pipe_ends[1]);
    ProgramRun run;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      run.terminal.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    run.status = Wait(child);
    run.out = ReadWhole(out_path);
    return run;
  }

  fs::path folder_;

 private:
  [[noreturn]] static void Exec(const std::vector<std::string>& arguments) {
    const std::string program = (ProgramFolder() / "pellim").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  static int Wait(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

std::size_t Count(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

TEST_F(TerminalTest, ProgressBarRunsOnTheTerminalAndLeavesTheOutputAlone) {
  const fs::path data = MakeDataFile(20000);
  // How much of the output is in the file when the bar is wiped.
  std::uintmax_t written_when_wiped = 0;
  const ProgramRun run = RunUnderTerminal(
      {"dump", "--format", "csv", data.string()}, [&](const std::string& terminal, pid_t) {
        if (terminal.size() >= 2 && terminal.substr(terminal.size() - 2) == " \r") {
          written_when_wiped = fs::file_size(folder_ / "stdout");
        }
      });
  ASSERT_EQ(run.status, 0) << run.terminal;
  EXPECT_THAT(run.terminal, ::testing::HasSubstr("big.M ["));
  EXPECT_THAT(run.terminal, ::testing::HasSubstr("] 0%"));
  EXPECT_THAT(run.terminal, ::testing::HasSubstr("] 50%"));
  EXPECT_THAT(run.terminal, ::testing::HasSubstr("[##############################] 100%"));
  // One redraw per percent at most, not one per line.
  EXPECT_LE(Count(run.terminal, '%'), 101u);
  // Wiped at the end: the last thing on the terminal is a carriage return after blanks.
  ASSERT_GE(run.terminal.size(), 2u);
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - 2), " \r");
  // The bar stays until the last record is written, not only read.
  EXPECT_EQ(written_when_wiped, run.out.size());
  // The records go to stdout, untouched by the bar.
  EXPECT_EQ(Count(run.out, '\n'), 20001u);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_EQ(run.out.find('%'), std::string::npos);
}

TEST_F(TerminalTest, NoProgressBarWhenStderrIsAPipe) {
  const fs::path data = MakeDataFile(20000);
  const ProgramRun run = RunWithPipe({"dump", "--format", "csv", data.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(Count(run.out, '\n'), 20001u);
}

// The line numbers of the rows of a dump of MakeDataFile's file, in order: -1 for a row that
// is not whole (its value, the line number again, missing or cut short).
std::vector<long> RowLines(const std::string& format, const std::string& out) {
  std::istringstream rows(out);
  std::string row;
  if (format != "jsonl") std::getline(rows, row);  // the header
  std::vector<long> lines;
  while (std::getline(rows, row)) {
    long line = -1;
    long value = -2;
    if (format == "csv") {
      std::vector<std::string> fields;
      std::istringstream split(row);
      for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
      if (fields.size() == 7 && row.ends_with(",,,")) {  // the last empty field ends the row
        line = std::stol(fields[1]);
        value = std::stol(fields[4]);
      }
    } else if (format == "jsonl") {
      const std::size_t at_line = row.find("\"line\":");
      const std::size_t at_value = row.find(",\"value\":");
      if (at_line != std::string::npos && at_value != std::string::npos && row.ends_with("}")) {
        line = std::stol(row.substr(at_line + 7));
        value = std::stol(row.substr(at_value + 9));
      }
    } else {
      std::istringstream split(row);
      std::vector<std::string> fields;
      for (std::string field; split >> field;) fields.push_back(field);
      if (fields.size() == 5) {
        line = std::stol(fields[1]);
        value = std::stol(fields[4]);
      }
    }
    lines.push_back(line == value ? line : -1);
  }
  return lines;
}

// Ctrl-C once the bar shows the import under way: the import stops at its next line, every
// record read up to there is written, whole and in order, and the message says how many.
TEST_F(TerminalTest, InterruptWritesTheRecordsReadSoFarAndExits130) {
  constexpr int kLines = 300000;
  const fs::path data = MakeDataFile(kLines);
  for (const std::string format : {"csv", "jsonl", "table"}) {
    SCOPED_TRACE(format);
    bool sent = false;
    const ProgramRun run = RunUnderTerminal(
        {"dump", "--format", format, data.string()}, [&](const std::string& terminal, pid_t child) {
          if (!sent && terminal.find("] 1%") != std::string::npos) {
            kill(child, SIGINT);
            sent = true;
          }
        });
    ASSERT_TRUE(sent) << run.terminal;
    EXPECT_EQ(run.status, 130) << run.terminal;
    if (format == "csv") {
      ASSERT_TRUE(run.out.starts_with("file,line,code,name,value,value_a,value_b,kind\n"));
    } else if (format == "table") {
      ASSERT_TRUE(run.out.starts_with("file ")) << run.out.substr(0, 100);
    }
    const std::vector<long> lines = RowLines(format, run.out);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i], static_cast<long>(i + 1)) << "row " << i + 1 << " of " << lines.size();
    }
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_LT(lines.size(), static_cast<std::size_t>(kLines))
        << "the interrupt came too late to stop anything";
    const std::string n = std::to_string(lines.size());
    EXPECT_THAT(run.terminal, ::testing::HasSubstr("interrupted after line " + n + "; the " + n +
                                                   " records up to it are written"));
  }
}

// pellim lint draws the same bar and stops on Ctrl-C at the next line, as dump does.
TEST_F(TerminalTest, LintShowsProgressAndStopsOnInterrupt) {
  const fs::path data = MakeDataFile(300000);
  bool sent = false;
  const ProgramRun run =
      RunUnderTerminal({"lint", data.string()}, [&](const std::string& terminal, pid_t child) {
        if (!sent && terminal.find("] 1%") != std::string::npos) {
          kill(child, SIGINT);
          sent = true;
        }
      });
  ASSERT_TRUE(sent) << run.terminal;
  EXPECT_EQ(run.status, 130) << run.terminal;
  EXPECT_THAT(run.terminal, ::testing::HasSubstr("big.M ["));
  EXPECT_THAT(run.terminal, ::testing::HasSubstr("interrupted after line "));
  EXPECT_EQ(run.out, "");  // the file is clean: nothing was found before the stop
}

}  // namespace
