// The base name the host receives for a data file, taken from the narrowed path by the
// runtime's own file-name split.

#include <gtest/gtest.h>

#include <string>

#include "import/base_name.h"
#include "platform/atl_exception.h"

namespace {

using namespace Import;

TEST(BaseNameTest, KeepsTheLastComponentWithoutItsLastExtension) {
  struct Case {
    std::string path;
    std::string base_name;
  };
  //  narrowed path                                base name
  const Case cases[] = {
      {"C:\\data\\data.2011.L", "data.2011"},
      {"data", "data"},
      {"/home/user/.L", ""},
      {"C:\\one/two\\three/data.L", "data"},
      {"D:data.T", "data"},
      {"\\\\server\\share\\x.y.z", "x.y"},
      {"dir.with.dots/name", "name"},
      {"\xE4\xE0\xED\xED\xFB\xE5.L", "\xE4\xE0\xED\xED\xFB\xE5"},  // a Cyrillic name in CP1251
      {"", ""},
      {std::string(300, 'd') + "/data.L", "data"},  // only the name has to fit
      {std::string(255, 'a') + ".L", std::string(255, 'a')},
      {std::string(200, 'a') + "." + std::string(100, 'e'), std::string(200, 'a')},  // ext too
      {std::string(250, 'a') + ".x." + std::string(10, 'e'), std::string(250, 'a') + ".x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(BaseName(c.path), c.base_name);
  }
}

TEST(BaseNameTest, NameOf256BytesOrMoreIsAnInvalidArgument) {
  //  the name and what follows it: only the part before the last '.' counts
  for (const std::string& last_component :
       {std::string(256, 'n') + ".L", std::string(1000, 'n') + ".L", std::string(256, 'n'),
        std::string(250, 'n') + ".x.y.z" + ".L", "x/" + std::string(256, 'n') + ".L"}) {
    SCOPED_TRACE(last_component.size());
    try {
      BaseName("C:\\dir.d\\" + last_component);
      ADD_FAILURE() << "no exception";
    } catch (const ATL::CAtlException& e) {
      EXPECT_EQ(static_cast<HRESULT>(e), E_INVALIDARG);
    }
  }
}

}  // namespace
