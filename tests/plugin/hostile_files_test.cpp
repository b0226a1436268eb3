// Hostile and unusual data files through the module as a host loads it: huge, degenerate,
// binary, of another encoding, changed while they are read, or with the longest name. Each
// ends with a clear outcome: Finish after exactly the lines of its text, or an exception.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <share.h>
#endif

#include "abi/call_plugin.h"
#include "host/plugin_module.h"
#include "temp_folder.h"

namespace {

using namespace std::literals;

const Host::PluginModule& Module() {
  static const Host::PluginModule module{Host::ModuleBesideProgram()};
  return module;
}

// Counts what a recording sink would write out, so that files of millions of lines can be
// checked whole; every position must grow and stay within the size.
class TallySink : public IImportSink {
 public:
  std::int64_t size = -1;
  std::int64_t position = 0;
  std::int64_t lines = 0;
  std::int64_t records = 0;
  int finishes = 0;
  int out_of_order = 0;  // calls after Finish, positions that do not grow or pass the size
  std::string source_name;
  std::string last_name;
  double last_value = 0;

  void PELLIM_CALL SetSize(std::int32_t s) override { size = s; }
  void PELLIM_CALL SetPosition(std::int32_t p) override {
    if (p <= position || p > size || finishes != 0) ++out_of_order;
    position = p;
    ++lines;
  }
  void PELLIM_CALL Finish() override { ++finishes; }
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char* name) override { source_name = name; }
  void PELLIM_CALL SetMode(std::int32_t) override {}
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override { ++records; }
  void PELLIM_CALL SetName(const char* name) override { last_name = name; }
  void PELLIM_CALL SetValue(double value) override { last_value = value; }
  void PELLIM_CALL SetValueA(double) override {}
  void PELLIM_CALL SetValueB(double) override {}
  void PELLIM_CALL SetKind(std::int32_t) override {}
};

// What the import must make of bytes: its text (up to a zero byte or Ctrl-Z, CR LF as LF),
// the number of lines, records, and the line too short for its record, if any (0: none).
struct Expected {
  std::int64_t size = 0;
  std::int64_t lines = 0;
  std::int64_t records = 0;
  std::int64_t short_line = 0;
};

Expected ExpectedOf(std::string_view bytes) {
  bytes = bytes.substr(0, std::min(bytes.find('\0'), bytes.find('\x1A')));
  Expected expected;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t line_feed = bytes.find('\n', at);
    const std::size_t end = std::min(line_feed, bytes.size());
    std::string_view line = bytes.substr(at, end - at);
    // A CR goes with the LF after it; any other CR stays in its line.
    if (line_feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    expected.size += static_cast<std::int64_t>(line.size()) + (end < bytes.size() ? 1 : 0);
    at = end + 1;
    // The import ends at a short line: the lines after it count only for the size.
    if (expected.short_line != 0) continue;
    ++expected.lines;
    const char code = line.empty() ? '\0' : line[0];
    if (code == 'M' || code == 'G' || code == 'I' || code == 'K') {
      if (line.size() < (code == 'M' ? 7u : 18u)) {
        expected.short_line = expected.lines;
      } else {
        ++expected.records;
      }
    }
  }
  return expected;
}

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { plugin_ = Module().NewObject(); }
  void TearDown() override { plugin_->Release(); }

  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
    const std::filesystem::path file = folder_.Write(name, bytes);
    EXPECT_FALSE(file.empty()) << "cannot write " << name.string();
    return file;
  }

  void Import(const std::wstring& path, IImportSink& sink) {
    Plugin::CallPlugin([&] { plugin_->Import(path.c_str(), &sink); });
  }

  // Imports bytes and holds the outcome to what they must give.
  void ExpectImportOf(std::string_view bytes, TallySink& sink) {
    const Expected expected = ExpectedOf(bytes);
    const std::wstring path = Write("data.M", bytes).wstring();
    if (expected.short_line != 0) {
      try {
        Import(path, sink);
        ADD_FAILURE() << "a short line imported";
      } catch (const std::out_of_range& error) {
        EXPECT_THAT(error.what(),
                    ::testing::StartsWith("line " + std::to_string(expected.short_line) + ": "));
      }
      EXPECT_EQ(sink.finishes, 0);
    } else {
      Import(path, sink);
      EXPECT_EQ(sink.finishes, 1);
      EXPECT_EQ(sink.position, expected.size);
    }
    EXPECT_EQ(sink.size, expected.size);
    EXPECT_EQ(sink.lines, expected.lines);
    EXPECT_EQ(sink.records, expected.records);
    EXPECT_EQ(sink.out_of_order, 0);
  }

  const TempFolder folder_{"pellim-hostile-"};
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

TEST_F(HostileFilesTest, LargeAndDegenerateFilesImportWhole) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string long_line = "MBIG   1.5";
  long_line.resize(100u << 20, 'x');
  std::mt19937 random(20111);
  std::string binary(1u << 20, '\0');
  for (char& byte : binary) byte = static_cast<char>(random());
  // The same noise without the bytes that end the text, so that all of it is read as lines.
  std::string binary_text = binary;
  for (char& byte : binary_text) {
    if (byte == '\0' || byte == '\x1A') byte = '\n';
  }
  std::string utf16 = "\xFF\xFE"s;
  for (const char c : "MNAME  1.5\r\n"sv) utf16 += std::string{c, '\0'};

  const Case cases[] = {
      {"one byte, a short record", "M"},
      {"one byte, no record", "x"},
      {"a 100 MB single line", long_line},
      {"10 million empty lines", std::string(10'000'000, '\n')},
      {"5 million lone CRs: one line", std::string(5'000'000, '\r')},
      {"random binary: the text ends at its first zero byte", binary},
      {"random binary without zero bytes: every line read", binary_text},
      {"UTF-16 with its byte-order mark: the text ends at the first zero byte", utf16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TallySink sink;
    ExpectImportOf(c.bytes, sink);
    if (c.bytes.size() == long_line.size()) {
      EXPECT_EQ(sink.last_name, "BIG");
      EXPECT_EQ(sink.last_value, 1.5);
    }
  }
  // The check a host makes first refuses the UTF-16 file.
  EXPECT_FALSE(plugin_->CheckFormat(utf16.c_str(), utf16.c_str()));
}

// Another writer truncates the file and appends to it all the while it is imported, through
// its own handle: each import ends with the whole text whose size it announced and Finish, or
// with the error of a file that changed, or at a line torn by the truncation; never otherwise.
TEST_F(HostileFilesTest, FileChangedWhileImportedEndsCleanly) {
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "MNAME  " + std::to_string(i) + "\r\n";
  const std::filesystem::path file = Write("data.M", lines);
  std::atomic<bool> done{false};
  std::atomic<int> rewrites{0};
  std::thread writer([&] {
    while (!done) {
      for (const wchar_t* mode : {L"wb", L"ab"}) {
#ifdef _WIN32
        std::FILE* out = _wfsopen(file.c_str(), mode, _SH_DENYNO);
#else
        std::FILE* out = std::fopen(file.c_str(), mode[0] == L'w' ? "wb" : "ab");
#endif
        if (out == nullptr) continue;
        std::fwrite(lines.data(), 1, lines.size() / (mode[0] == L'w' ? 2 : 1), out);
        std::fclose(out);
        ++rewrites;
      }
    }
  });
  int finished = 0;
  int changed = 0;
  int torn = 0;
  for (int i = 0; i < 300; ++i) {
    TallySink sink;
    try {
      Import(file.wstring(), sink);
      ++finished;
      EXPECT_EQ(sink.finishes, 1);
      EXPECT_EQ(sink.position, sink.size);
    } catch (const std::runtime_error& error) {
      // The text ended before the size announced: the file was cut meanwhile.
      ++changed;
      EXPECT_STREQ(error.what(), "the data file changed while it was imported");
      EXPECT_EQ(sink.finishes, 0);
    } catch (const std::out_of_range& error) {
      // A line torn by the truncation is too short for its record.
      ++torn;
      EXPECT_THAT(error.what(), ::testing::StartsWith("line "));
      EXPECT_EQ(sink.finishes, 0);
    }
    EXPECT_EQ(sink.out_of_order, 0);
  }
  done = true;
  writer.join();
  EXPECT_GT(rewrites.load(), 0) << "the writer never changed the file";
  EXPECT_EQ(finished + changed + torn, 300);
  std::printf(
      "changed while imported: %d finished, %d noticed the change, %d at a torn line, %d "
      "rewrites\n",
      finished, changed, torn, rewrites.load());
}

TEST_F(HostileFilesTest, BaseNameOf255BytesReachesTheSinkWhole) {
  // 255 bytes is the most a file name may hold; a name of 256 bytes is refused before the
  // file is looked for (ImportDriverTest.PathFailuresComeBeforeAnySinkCall).
  const std::string name(255, 'n');
  std::filesystem::path file = Write(name, "MAB    1\n");
#ifdef _WIN32
  // The whole path is past MAX_PATH; the long-path prefix reaches it.
  file = L"\\\\?\\" + std::filesystem::absolute(file).wstring();
#endif
  TallySink sink;
  Import(file.wstring(), sink);
  EXPECT_EQ(sink.source_name, name);
  EXPECT_EQ(sink.records, 1);
  EXPECT_EQ(sink.finishes, 1);
}

}  // namespace
