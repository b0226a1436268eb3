// Ten thousand failing imports in one process: each failure of the table in turn, caught by the
// host, and afterwards as many open handles and heap bytes as before, and the head of the
// exception registration chain back at the host's own record after every catch.

#include "check.h"
#include "plugin_host.h"
#include "probes.h"

namespace {

struct Failures {
  WidePath short_line;
  WidePath missing;
  WidePath outside_code_page;
  WidePath overlong_name;
};

enum class Outcome { kFailedAsExpected, kWrong, kChainMoved };

// Runs one failing import of the given kind, and tells whether it failed as the host expects
// and left FS:[0] at this frame's own registration record once the host's catch was done.
Outcome FailOnce(LoadedPlugin& plugin, const Failures& files, int kind) {
  RecordingSink sink(false);
  const uint32_t chain = ExceptionChainHead();
  bool expected = false;
  try {
    switch (kind) {
      case 0:
        plugin.Import(files.short_line.c_str(), &sink);
        break;
      case 1:
        plugin.Import(files.missing.c_str(), &sink);
        break;
      case 2:
        plugin.Import(nullptr, &sink);
        break;
      case 3:
        plugin.Import(files.short_line.c_str(), nullptr);
        break;
      case 4:
        plugin.Import(files.outside_code_page.c_str(), &sink);
        break;
      default:
        plugin.Import(files.overlong_name.c_str(), &sink);
        break;
    }
  } catch (const std::exception&) {
    expected = kind <= 4;
  } catch (const ATL::CAtlException& e) {
    expected = kind == 5 && static_cast<uint32_t>(e.m_hr) == 0x80070057u;
  }
  if (ExceptionChainHead() != chain) return Outcome::kChainMoved;
  return expected ? Outcome::kFailedAsExpected : Outcome::kWrong;
}

constexpr int kKinds = 6;

void TenThousandFailingImportsLeaveNothingBehind() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  Failures files;
  files.short_line = folder.Write(L"short.M", "M  AB 1       12,5\nM\n");
  files.missing = folder.PathOf(L"absent.M");
  files.outside_code_page = folder.Write(L"\u4E2D.M", "M  AB 1       12,5\n");
  WidePath name;
  name.Append(L'n', 300).Append(L".M");
  files.overlong_name = folder.PathOf(name.c_str());

  // A first round lets the runtimes make what they make once (locale data, buffers).
  for (int i = 0; i < 20 * kKinds; ++i) FailOnce(plugin, files, i % kKinds);
  const ResourceSnapshot before = ResourceSnapshot::Take();

  constexpr int kImports = 10000;
  int wrong = 0;
  int chain_moved = 0;
  for (int i = 0; i < kImports; ++i) {
    const Outcome outcome = FailOnce(plugin, files, i % kKinds);
    if (outcome == Outcome::kWrong) ++wrong;
    if (outcome == Outcome::kChainMoved) ++chain_moved;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(chain_moved, 0);
  // Less than one byte per import: no import leaves a block behind.
  ExpectNoGrowth(before, ResourceSnapshot::Take(), kImports / 2, 1 << 20, "10000 failing imports");
}

constexpr TestCase kCases[] = {
    {"repeated.TenThousandFailingImportsLeaveNothingBehind",
     TenThousandFailingImportsLeaveNothingBehind},
};

}  // namespace

extern const TestGroup kRepeatedFailuresGroup = Group("repeated", kCases);
