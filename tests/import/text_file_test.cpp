// Reading the data file: only the end of the file ends its text; a failing read is an error.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "import/data_file.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using namespace Import;

TEST(ReadStreamTest, ReadsEveryByteToTheEnd) {
  const TempFolder folder("pellim-read-");
  const std::string bytes = std::string("M\0\x1A\r\n", 5) + std::string(100000, 'x');
  const std::filesystem::path path = folder.Write("data.L", bytes);
  ASSERT_FALSE(path.empty());
  std::FILE* in = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadStream(in).view(), bytes);
  std::fclose(in);
}

// A stream whose every read fails in the system, as on a failing disk or a dropped network
// share: a stream for reading over a file handle that may only write.
std::FILE* UnreadableStream(const std::filesystem::path& path) {
#ifdef _WIN32
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD written = 0;
  WriteFile(handle, "M  AB   1\n", 10, &written, nullptr);
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  return descriptor < 0 ? nullptr : _fdopen(descriptor, "rb");
#else
  // glibc's stream for writing fails its reads itself.
  std::FILE* stream = std::fopen(path.string().c_str(), "wb");
  if (stream != nullptr) {
    std::fputs("M  AB   1\n", stream);
    std::fflush(stream);
  }
  return stream;
#endif
}

TEST(ReadStreamTest, AFailingReadThrowsInsteadOfEndingTheText) {
  const TempFolder folder("pellim-unreadable-");
  std::FILE* stream = UnreadableStream(folder.path() / "data.L");
  ASSERT_NE(stream, nullptr);
  try {
    ReadStream(stream);
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_NE(e.code().value(), 0);
    EXPECT_NE(std::string(e.what()).find("cannot read the data file"), std::string::npos)
        << e.what();
  }
  std::fclose(stream);
}

}  // namespace
