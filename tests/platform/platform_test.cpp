// The platform services the plug-in relies on. The same table runs in both builds: on Windows
// it checks the C runtime's own _splitpath_s and OLEAUT32's strings, natively the stand-ins, so
// the stand-ins are held to what the platform does.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/atl_exception.h"
#include "platform/splitpath.h"
#include "platform/sys_alloc_string.h"

namespace {

// The drive ends at the colon, the directory runs through the last slash of either kind, and the
// extension starts at the last dot after that. So "data.2011.L" gives "data.2011" and ".L", the
// dot in "/home/x.y/name" starts no extension, and ".hidden" is all extension with an empty name.
TEST(SplitPathTest, FileNameIsTheLastComponentWithoutItsExtension) {
  //   path                          drive   dir                   fname        ext
  const struct {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"data.2011.L", "", "", "data.2011", ".L"},
      {"C:\\dir\\sub/data.L", "C:", "\\dir\\sub/", "data", ".L"},
      {"C:data.L", "C:", "", "data", ".L"},
      {"/home/x.y/name", "", "/home/x.y/", "name", ""},
      {".hidden", "", "", "", ".hidden"},
      {"dir\\", "", "dir\\", "", ""},
      {"", "", "", "", ""},
      {"a.", "", "", "a", "."},
      {"\xCF\xF0\xE8\xEC\xE5\xF0.L", "", "", "\xCF\xF0\xE8\xEC\xE5\xF0", ".L"},
  };
  for (const auto& c : cases) {
    char drive[8], dir[256], fname[256], ext[256];
    // A failed split must end the test here, since the buffers start uninitialized and the
    // comparisons below would read them.
    ASSERT_EQ(_splitpath_s(c.path, drive, sizeof drive, dir, sizeof dir, fname, sizeof fname, ext,
                           sizeof ext),
              0)
        << c.path;
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
}

// A null buffer paired with size 0 means that part is not wanted, and the split still succeeds.
TEST(SplitPathTest, OnlyTheFileNameMayBeAskedFor) {
  char fname[256] = "untouched";
  EXPECT_EQ(_splitpath_s("D:\\x\\report.final.T", nullptr, 0, nullptr, 0, fname, sizeof fname,
                         nullptr, 0),
            0);
  EXPECT_STREQ(fname, "report.final");
}

TEST(SplitPathTest, ANameThatDoesNotFitIsARangeError) {
  char fname[256] = "untouched";
  // 255 characters and the terminator fill the 256-byte buffer exactly.
  const std::string fits(255, 'n');
  EXPECT_EQ(
      _splitpath_s((fits + ".L").c_str(), nullptr, 0, nullptr, 0, fname, sizeof fname, nullptr, 0),
      0);
  EXPECT_EQ(std::string(fname), fits);

  // One character more needs 257 bytes with its terminator.
  const std::string too_long(256, 'n');
  EXPECT_EQ(_splitpath_s(("C:\\" + too_long + ".L").c_str(), nullptr, 0, nullptr, 0, fname,
                         sizeof fname, nullptr, 0),
            ERANGE);
  // The buffer still held the 255 characters of the first split, so an empty string here shows
  // that the failing call cleared it.
  EXPECT_STREQ(fname, "") << "a failed split leaves no part of a name behind";
}

// Each call breaks one rule: a null path, a buffer with size 0, and a null buffer with a nonzero
// size.
TEST(SplitPathTest, MismatchedBuffersAreInvalidArguments) {
  char fname[16] = "untouched";
  EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, nullptr, 0, fname, sizeof fname, nullptr, 0), EINVAL);
  EXPECT_EQ(_splitpath_s("a.L", nullptr, 0, nullptr, 0, fname, 0, nullptr, 0), EINVAL);
  EXPECT_EQ(_splitpath_s("a.L", nullptr, 3, nullptr, 0, fname, sizeof fname, nullptr, 0), EINVAL);
}

TEST(HostStringTest, LengthPrefixedCopyWithTerminator) {
  BSTR text = SysAllocString(L"Pellim");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 6u);
  // The byte count sits in the four bytes just before the first character, so it is copied out
  // from in front of the pointer. Six characters give 12 where OLECHAR has two bytes and 24 where
  // it has four.
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const char*>(text) - sizeof prefix, sizeof prefix);
  EXPECT_EQ(prefix, 6u * sizeof(OLECHAR)) << "the prefix counts bytes, not characters";
  EXPECT_EQ(std::wstring(text), L"Pellim");
  EXPECT_EQ(text[6], L'\0');
  SysFreeString(text);

  BSTR empty = SysAllocString(L"");
  ASSERT_NE(empty, nullptr) << "an empty text is a string of length 0, not null";
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);  // freeing null is allowed, as on the platform
}

TEST(AtlExceptionTest, CarriesOnlyItsStatus) {
  // Equal sizes leave no room for a message or a virtual table pointer beside the status.
  static_assert(sizeof(ATL::CAtlException) == sizeof(HRESULT));
  try {
    throw ATL::CAtlException(E_INVALIDARG);
  } catch (const ATL::CAtlException& e) {
    // The number is spelled out so that the check does not rest on the header's own E_INVALIDARG.
    EXPECT_EQ(e.m_hr, static_cast<HRESULT>(0x80070057u));
    EXPECT_EQ(static_cast<HRESULT>(e), E_INVALIDARG);
  }
}

}  // namespace
