// Import as a host sees it: the module loaded at run time, data files written to a folder of
// their own, and the whole sequence of sink calls compared. Each test runs through the module
// and again through the driver itself with buffers of a few bytes, so that the buffer's end
// falls everywhere in the files: inside a CR LF, before and after a line feed or an end mark,
// inside a field.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <share.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "abi/call_plugin.h"
#include "host/plugin_module.h"
#include "import/import_file.h"
#include "platform/atl_exception.h"
#include "recording_sink.h"
#include "temp_folder.h"

namespace {

using namespace Import;

using namespace std::string_literals;
using ::testing::ElementsAreArray;
using Events = std::vector<std::string>;

const Host::PluginModule& Module() {
  static const Host::PluginModule module{Host::ModuleBesideProgram()};
  return module;
}

// The calls every import of a file named data.L begins with.
Events Announce(int size) {
  return {"SetSize " + std::to_string(size), "SetSourceName \"data\"", "SetMode 0"};
}

// The driver's own calls for a line, before the record's calls.
Events Line(int position) {
  return {"CanContinue -> true", "SetPosition " + std::to_string(position), "BeginRecord",
          "SetName \"\""};
}

Events Join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The buffer size of the driver to import with; 0: through the module, as a host imports.
class ImportDriverTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { plugin_ = Module().NewObject(); }
  void TearDown() override { plugin_->Release(); }

  // The host's wide path of a file in the test folder. The folder's name is ASCII on both
  // platforms; the name is given wide for the host and as UTF-8 for the file system.
  std::wstring PathOf(const std::wstring& wide_name) const {
    return folder_.wstring() + L"/" + wide_name;
  }

  std::wstring Write(const std::wstring& wide_name, const std::u8string& utf8_name,
                     std::string_view bytes) const {
    std::ofstream out(folder_ / std::filesystem::path(utf8_name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
    return PathOf(wide_name);
  }
  std::wstring Write(const std::string& ascii_name, std::string_view bytes) const {
    return Write(std::wstring(ascii_name.begin(), ascii_name.end()),
                 std::u8string(ascii_name.begin(), ascii_name.end()), bytes);
  }

  void Import(const std::wstring& path, RecordingSink& sink) {
    if (GetParam() == 0) {
      Plugin::CallPlugin([&] { plugin_->Import(path.c_str(), &sink); });
    } else {
      ImportFile(path, &sink, CallSinkDirectly{}, GetParam());
    }
  }

  TempFolder temp_{"pellim-import-"};
  const std::filesystem::path& folder_ = temp_.path();
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

TEST_P(ImportDriverTest, WalksTheTextLineByLineWithPositionsUpToTheSize) {
  struct Case {
    const char* what;
    std::string bytes;
    Events calls;
  };
  //  what, file bytes, whole call sequence
  const Case cases[] = {
      {"empty file", "", Join({Announce(0), {"Finish"}})},
      {"zero byte first", "\0MAB    1\n"s, Join({Announce(0), {"Finish"}})},
      {"Ctrl-Z first", "\x1AMAB    1\r\n", Join({Announce(0), {"Finish"}})},
      {"no final LF", "a\nb", Join({Announce(3), Line(2), Line(3), {"Finish"}})},
      {"CR LF", "ab\r\ncd\r\n", Join({Announce(6), Line(3), Line(6), {"Finish"}})},
      {"LF alone", "ab\ncd\n", Join({Announce(6), Line(3), Line(6), {"Finish"}})},
      {"three LFs", "\n\n\n", Join({Announce(3), Line(1), Line(2), Line(3), {"Finish"}})},
      {"lone CR stays in its line", "MAB\rCD 5\r\n",
       Join({Announce(9),
             Line(9),
             {"SetName \"AB\\x0DCD\"", "SetValue 5", "EndRecord"},
             {"Finish"}})},
      {"zero byte ends the text", "MAB    1\r\n\0MCD    2\r\n"s,
       Join({Announce(9), Line(9), {"SetName \"AB\"", "SetValue 1", "EndRecord"}, {"Finish"}})},
      {"Ctrl-Z ends the text", "MAB    1\r\n\x1AMCD    2\r\n",
       Join({Announce(9), Line(9), {"SetName \"AB\"", "SetValue 1", "EndRecord"}, {"Finish"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    Import(Write("data.L", c.bytes), sink);
    EXPECT_THAT(sink.events, ElementsAreArray(c.calls));
  }
}

TEST_P(ImportDriverTest, ImportsEveryRecordKind) {
  // Lines of 30, 18, 21, 29, 6, 0 and 7 bytes, each ended by CR LF.
  const std::string file =
      "GPUMP 11,5        2.25       x\r\n"
      "M TANK        12,5\r\n"
      "IVALVE           7   \r\n"
      "KLINE 3-10                1e3\r\n"
      "F HEAD\r\n"
      "\r\n"
      "m lower\r\n";
  const Events calls = Join({
      Announce(118),
      Line(31),
      {"BeginRecord", "SetName \"PUMP 1\"", "SetValueB 2.25", "SetValueA 1.5", "SetKind 1",
       "EndRecord"},
      Line(50),
      {"SetName \"TANK\"", "SetValue 12.5", "EndRecord"},
      Line(72),
      {"BeginRecord", "SetName \"VALVE\"", "SetValueB 0", "SetValueA 7", "SetKind 2", "EndRecord"},
      Line(102),
      {"BeginRecord", "SetName \"LINE 3\"", "SetValueB 1000", "SetValueA -10", "SetKind 3",
       "EndRecord"},
      Line(109),
      Line(110),
      Line(118),
      {"Finish"},
  });
  RecordingSink sink;
  Import(Write("data.L", file), sink);
  EXPECT_THAT(sink.events, ElementsAreArray(calls));
}

TEST_P(ImportDriverTest, SinkThatDeclinesGetsFinishAndNothingOfThatLine) {
  const std::string file = "MAB    1\nMCD    2\nMEF    3\n";
  RecordingSink first;
  first.StopAtCanContinue(1);
  Import(Write("data.L", file), first);
  EXPECT_THAT(first.events,
              ElementsAreArray(Join({Announce(27), {"CanContinue -> false", "Finish"}})));

  RecordingSink later;
  later.StopAtCanContinue(3);
  Import(Write("data.L", file), later);
  EXPECT_THAT(later.events, ElementsAreArray(Join({
                                Announce(27),
                                Line(9),
                                {"SetName \"AB\"", "SetValue 1", "EndRecord"},
                                Line(18),
                                {"SetName \"CD\"", "SetValue 2", "EndRecord"},
                                {"CanContinue -> false", "Finish"},
                            })));
}

TEST_P(ImportDriverTest, SourceNameIsTheBaseNameInTheNarrowCodePage) {
  struct Case {
    std::wstring wide_name;
    std::u8string utf8_name;
    std::string source_name;
  };
  //  file name (wide, as the file system sees it), the name the sink receives
  const Case cases[] = {
      {L"data.2011.L", u8"data.2011.L", "SetSourceName \"data.2011\""},
      {L"data", u8"data", "SetSourceName \"data\""},
      {L".L", u8".L", "SetSourceName \"\""},
      {L"\u0434\u0430\u043D\u043D\u044B\u0435.L", u8"\u0434\u0430\u043D\u043D\u044B\u0435.L",
       "SetSourceName \"\\xE4\\xE0\\xED\\xED\\xFB\\xE5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_name);
    RecordingSink sink;
    Import(Write(c.wide_name, c.utf8_name, ""), sink);
    EXPECT_THAT(sink.events,
                ElementsAreArray({"SetSize 0"s, c.source_name, "SetMode 0"s, "Finish"s}));
  }
}

#ifdef _WIN32
TEST_P(ImportDriverTest, DriveAndBothSeparatorsStayOutOfTheSourceName) {
  std::filesystem::create_directories(folder_ / "sub" / "dir");
  Write(L"sub\\dir\\data.2011.L", u8"sub/dir/data.2011.L", "");
  const std::wstring path = folder_.wstring() + L"\\sub/dir\\data.2011.L";
  ASSERT_EQ(path[1], L':');  // the folder begins with a drive letter
  RecordingSink sink;
  Import(path, sink);
  EXPECT_THAT(sink.events, ElementsAreArray({"SetSize 0", "SetSourceName \"data.2011\"",
                                             "SetMode 0", "Finish"}));
}
#endif

TEST_P(ImportDriverTest, PathFailuresComeBeforeAnySinkCall) {
  RecordingSink sink;
  try {
    Import(PathOf(std::wstring(256, L'n') + L".L"), sink);
    ADD_FAILURE() << "a 256-byte name imported";
  } catch (const ATL::CAtlException& e) {
    EXPECT_EQ(static_cast<HRESULT>(e), static_cast<HRESULT>(0x80070057u));
  }
  EXPECT_THAT(sink.events, ::testing::IsEmpty());

  // The file exists and could be opened by its wide path; the name still cannot be narrowed.
  const std::wstring outside = Write(L"\u4E2D.L", u8"\u4E2D.L", "MAB    1\n");
  try {
    Import(outside, sink);
    ADD_FAILURE() << "a name outside the code page imported";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot convert wstring to string. Locale: Russian");
  }
  EXPECT_THAT(sink.events, ::testing::IsEmpty());
}

TEST_P(ImportDriverTest, FileThatCannotBeOpenedThrowsItsCauseBeforeAnySinkCall) {
  struct Case {
    const char* what;
    std::wstring path;
    int error;  // 0: any
  };
  const Case cases[] = {
      {"missing file", PathOf(L"missing.L"), ENOENT},
      {"empty path", L"", ENOENT},
      {"a folder", folder_.wstring(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    try {
      Import(c.path, sink);
      ADD_FAILURE() << "no exception";
#ifdef _WIN32
    } catch (const std::runtime_error& e) {
      // On Windows the module's std::system_error reaches a host as std::runtime_error: the
      // error category it refers to is the module's own. The cause stays in the text.
      const std::string what = e.what();
      EXPECT_TRUE(what.starts_with("cannot open the data file: ")) << what;
      if (c.error != 0) {
        EXPECT_TRUE(what.ends_with(": " + std::generic_category().message(c.error))) << what;
      }
    }
#else
    } catch (const std::system_error& e) {
      if (c.error != 0) {
        EXPECT_EQ(e.code().value(), c.error) << e.what();
      }
      EXPECT_NE(e.code().value(), 0);
    }
#endif
    EXPECT_THAT(sink.events, ::testing::IsEmpty());
  }
}

#ifndef _WIN32
TEST_P(ImportDriverTest, ReadErrorThrowsTheSystemErrorBeforeAnySinkCall) {
  // Every read of this file fails with EIO: that must not pass for an empty data file.
  RecordingSink sink;
  try {
    Import(L"/proc/self/mem", sink);
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EIO) << e.what();
  }
  EXPECT_THAT(sink.events, ::testing::IsEmpty());
}
#endif

TEST_P(ImportDriverTest, SinkExceptionReachesTheHostWithTheCallsBeforeIt) {
  RecordingSink sink;
  sink.ThrowAt("SetPosition 18");
  EXPECT_THROW(Import(Write("data.L", "MAB    1\nMCD    2\nMEF    3\n"), sink), SinkFailure);
  EXPECT_THAT(sink.events, ElementsAreArray(Join({
                               Announce(27),
                               Line(9),
                               {"SetName \"AB\"", "SetValue 1", "EndRecord"},
                               {"CanContinue -> true", "SetPosition 18"},
                           })));
}

TEST_P(ImportDriverTest, OutOfRangeFromTheSinkPassesWithItsOwnText) {
  // The driver names the line only for its own short-line failure.
  struct OutOfRangeSink : RecordingSink {
    void PELLIM_CALL SetValue(double) override { throw std::out_of_range("the sink's own"); }
  } sink;
  try {
    Import(Write("data.L", "MAB    1\n"), sink);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "the sink's own");
  }
}

TEST_P(ImportDriverTest, ShortLineEndsTheImportWithOutOfRange) {
  struct Case {
    std::string short_line;
    Events record_calls;  // of the short line, before the failure
  };
  //  a line one character short of its last field's start, its calls before the failure
  const Case cases[] = {
      {"MABCDE", {"SetName \"ABCDE\""}},
      {"GAB          12.5", {"BeginRecord", "SetName \"AB\""}},
      {"IAB          12.5", {"BeginRecord", "SetName \"AB\""}},
      {"KAB          12.5", {"BeginRecord", "SetName \"AB\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.short_line);
    RecordingSink sink;
    const std::string file = "MXY    1\n" + c.short_line + "\nMEF    3\n";
    try {
      Import(Write("data.L", file), sink);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(),
                   "line 2: the line is too short for its record (M needs 7 characters, G, I "
                   "and K need 18)");
    }
    const int size = static_cast<int>(file.size());
    const int second = 9 + static_cast<int>(c.short_line.size()) + 1;
    EXPECT_THAT(sink.events, ElementsAreArray(Join({
                                 Announce(size),
                                 Line(9),
                                 {"SetName \"XY\"", "SetValue 1", "EndRecord"},
                                 Line(second),
                                 c.record_calls,
                             })));
  }
}

#ifndef _WIN32
TEST_P(ImportDriverTest, FileOfUnknownSizeIsReadToItsEnd) {
  // A pipe tells no size, so the buffer starts empty and grows, many times, as bytes come.
  const std::filesystem::path fifo = folder_ / "data.L";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string file;
  Events calls;
  for (int i = 1; i <= 5000; ++i) {
    file += "MAB    " + std::to_string(i % 10) + "\n";
    const Events line =
        Join({Line(9 * i), {"SetName \"AB\"", "SetValue " + std::to_string(i % 10), "EndRecord"}});
    calls.insert(calls.end(), line.begin(), line.end());
  }
  calls = Join({Announce(static_cast<int>(file.size())), calls, {"Finish"}});

  std::thread writer([&] {
    // Waits for the import to open the pipe, and gives up rather than hang if it never does.
    int fd = -1;
    for (int tries = 0; tries < 500 && fd < 0; ++tries) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    for (std::size_t done = 0; done < file.size();) {
      const ssize_t written = write(fd, file.data() + done, file.size() - done);
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    close(fd);
  });
  RecordingSink sink;
  EXPECT_NO_THROW(Import(PathOf(L"data.L"), sink));
  writer.join();
  EXPECT_THAT(sink.events, ElementsAreArray(calls));
}
#endif

// Writes to the data file while the import holds it open, as another program of the host's
// may do.
class WritingSink : public RecordingSink {
 public:
  explicit WritingSink(std::filesystem::path file) : file_(std::move(file)) {}
  bool opened_for_writing = false;
  void PELLIM_CALL SetSize(std::int32_t size) override {
    RecordingSink::SetSize(size);
#ifdef _WIN32
    std::FILE* other = _wfsopen(file_.c_str(), L"ab", _SH_DENYNO);
#else
    std::FILE* other = std::fopen(file_.c_str(), "ab");
#endif
    opened_for_writing = other != nullptr;
    if (other != nullptr) std::fclose(other);
  }

 private:
  std::filesystem::path file_;
};

TEST_P(ImportDriverTest, OthersMayWriteTheFileDuringTheImport) {
  const std::wstring path = Write("data.L", "MAB    1\n");
  WritingSink sink(folder_ / "data.L");
  Import(path, sink);
  EXPECT_TRUE(sink.opened_for_writing);
  EXPECT_THAT(sink.events.back(), "Finish");
}

// A sink that changes the data file once the import has announced its size, through a handle
// of its own, as another program of the host's may do: it cuts the file to its first keep
// bytes, then appends append.
class ChangingSink : public RecordingSink {
 public:
  ChangingSink(std::filesystem::path file, std::size_t keep, std::string append)
      : file_(std::move(file)), keep_(keep), append_(std::move(append)) {}
  void PELLIM_CALL SetSize(std::int32_t size) override {
    RecordingSink::SetSize(size);
    std::string bytes;
    {
      std::ifstream in(file_, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bytes = bytes.substr(0, keep_) + append_;
#ifdef _WIN32
    std::FILE* out = _wfsopen(file_.c_str(), L"wb", _SH_DENYNO);
#else
    std::FILE* out = std::fopen(file_.c_str(), "wb");
#endif
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }

 private:
  std::filesystem::path file_;
  std::size_t keep_;
  std::string append_;
};

TEST_P(ImportDriverTest, FileThatGrowsDuringTheImportGivesTheTextItsSizeAnnounced) {
  const std::string file = "MAB    1\r\nMCD    2\r\nMEF    3";
  const Events calls = Join({
      Announce(26),
      Line(9),
      {"SetName \"AB\"", "SetValue 1", "EndRecord"},
      Line(18),
      {"SetName \"CD\"", "SetValue 2", "EndRecord"},
      Line(26),
      {"SetName \"EF\"", "SetValue 3", "EndRecord"},
      {"Finish"},
  });
  // Appended: the last line goes on, and more lines follow; the host hears none of it.
  for (const char* appended : {"4\r\nMGH    5\r\n", "\nMGH    5\r\n", "\r\n"}) {
    SCOPED_TRACE(appended);
    const std::wstring path = Write("data.L", file);
    ChangingSink sink(folder_ / "data.L", file.size(), appended);
    Import(path, sink);
    EXPECT_THAT(sink.events, ElementsAreArray(calls));
  }
}

TEST_P(ImportDriverTest, FileCutDuringTheImportThrowsWhereTheTextEndsWithoutFinish) {
  const std::string file = "MAB    1\r\nMCD    2\r\nMEF    3\r\n";
  struct Case {
    std::size_t keep;
    std::string append;
  };
  // Cut anywhere, also to nothing and by a byte, or ended early by an end mark written in.
  const Case cases[] = {{0, ""},  {5, ""},      {11, ""},
                        {28, ""}, {10, "\x1A"}, {20, std::string(1, '\0')}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kept " + std::to_string(c.keep));
    const std::wstring path = Write("data.L", file);
    ChangingSink sink(folder_ / "data.L", c.keep, c.append);
    try {
      Import(path, sink);
      ADD_FAILURE() << "the import ended without noticing";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "the data file changed while it was imported");
    }
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front(), "SetSize 27");
    EXPECT_NE(sink.events.back(), "Finish");
  }
}

INSTANTIATE_TEST_SUITE_P(Buffers, ImportDriverTest, ::testing::Values(0, 1, 2, 3, 7, 64),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return info.param == 0 ? std::string("Module")
                                                  : "Buffer" + std::to_string(info.param);
                         });

}  // namespace
