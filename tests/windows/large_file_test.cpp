// A data file of 1,900 MiB through the module, as the 32-bit host imports it: the import reads
// it through its buffer and never holds it, so a file of any size the sink can count imports in
// the host's address space. The file is one block of lines written many times, mostly lines
// without a record, with records among them and one line longer than the buffer; every record's
// position and values are checked, and the file is removed afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/call_plugin.h"
#include "host/plugin_module.h"
#include "temp_folder.h"

namespace {

constexpr std::uint64_t kFileBytes = std::uint64_t{1900} << 20;

struct Record {
  std::int64_t end;  // its position within the block's text
  double value;
};

// One block of the file, and what its text holds.
struct Block {
  std::string bytes;
  std::int64_t text_size = 0;
  std::vector<Record> records;
};

Block MakeBlock() {
  Block block;
  const auto add = [&](const std::string& line) {
    block.bytes += line;
    // A CR LF is one byte of text.
    block.text_size += std::ssize(line) - (line.ends_with("\r\n") ? 1 : 0);
  };
  const std::string filler = "; " + std::string(116, '-') + "\r\n";
  for (int line = 0; line < 30000; ++line) {
    if (line == 15000) {
      // Longer than the import's buffer: only its line feed ends it.
      add("x" + std::string(3u << 20, 'y') + "\n");
    } else if (line % 97 == 0) {
      const double value = line / 4.0;
      char record[32];
      std::snprintf(record, sizeof record, "MR%-5d%11.2f\r\n", line, value);
      add(record);
      block.records.push_back({block.text_size, value});
    } else {
      add(filler);
    }
  }
  return block;
}

// Holds every record to its expected place: the n-th record of the file is record n % R of
// block n / R.
class CheckingSink : public IImportSink {
 public:
  explicit CheckingSink(const Block& block) : block_(block) {}
  std::int64_t size = -1, position = 0, records = 0, misplaced = 0;
  int finishes = 0;

  void PELLIM_CALL SetSize(std::int32_t s) override { size = s; }
  void PELLIM_CALL SetPosition(std::int32_t p) override { position = p; }
  void PELLIM_CALL Finish() override { ++finishes; }
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char*) override {}
  void PELLIM_CALL SetMode(std::int32_t) override {}
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override {
    const auto per_block = std::ssize(block_.records);
    const Record& expected = block_.records[static_cast<std::size_t>(records % per_block)];
    const std::int64_t at = records / per_block * block_.text_size + expected.end;
    if (position != at || value_ != expected.value) ++misplaced;
    ++records;
  }
  void PELLIM_CALL SetName(const char*) override {}
  void PELLIM_CALL SetValue(double value) override { value_ = value; }
  void PELLIM_CALL SetValueA(double) override { ++misplaced; }
  void PELLIM_CALL SetValueB(double) override { ++misplaced; }
  void PELLIM_CALL SetKind(std::int32_t) override { ++misplaced; }

 private:
  const Block& block_;
  double value_ = 0;
};

TEST(LargeFileTest, AFileOf1900MiBImportsWholeThroughTheModule) {
  const TempFolder folder("pellim-large-");
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(folder.path(), error);
  if (error || space.available < kFileBytes + (std::uint64_t{256} << 20)) {
    GTEST_SKIP() << "not run: " << folder.path().string() << " lacks room for a file of "
                 << (kFileBytes >> 20) << " MiB";
  }
  const Block block = MakeBlock();
  ASSERT_GT(block.records.size(), 100u);
  const std::uint64_t blocks = kFileBytes / block.bytes.size();
  const std::filesystem::path file = folder.path() / "large.M";
  {
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (std::uint64_t i = 0; i < blocks; ++i) {
      ASSERT_EQ(std::fwrite(block.bytes.data(), 1, block.bytes.size(), out), block.bytes.size());
    }
    ASSERT_EQ(std::fclose(out), 0);
  }

  const Host::PluginModule module{Host::ModuleBesideProgram()};
  Plugin::IOblenBasedMIP* plugin = module.NewObject();
  CheckingSink sink(block);
  const std::wstring path = file.wstring();
  Plugin::CallPlugin([&] { plugin->Import(path.c_str(), &sink); });
  plugin->Release();

  const auto text_size = static_cast<std::int64_t>(blocks) * block.text_size;
  EXPECT_EQ(sink.size, text_size);
  EXPECT_EQ(sink.position, text_size);
  EXPECT_EQ(sink.finishes, 1);
  EXPECT_EQ(sink.records, static_cast<std::int64_t>(blocks * block.records.size()));
  EXPECT_EQ(sink.misplaced, 0);
  std::printf("imported %llu blocks, %lld records, %lld bytes of text\n",
              static_cast<unsigned long long>(blocks), static_cast<long long>(sink.records),
              static_cast<long long>(text_size));
}

}  // namespace
