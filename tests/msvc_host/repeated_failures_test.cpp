// Ten thousand failing imports in one process: each failure of the table in turn, caught by the
// host, and afterwards as many open handles and heap bytes as before, the stack pointer and the
// head of the exception registration chain where they were around every call.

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

// Runs one failing import of the given kind; false if it did not fail as the host expects.
bool FailOnce(LoadedPlugin& plugin, const Failures& files, int kind) {
  RecordingSink sink(false);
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
    return kind <= 4;
  } catch (const ATL::CAtlException& e) {
    return kind == 5 && static_cast<uint32_t>(e.m_hr) == 0x80070057u;
  }
  return false;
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
  int stack_moved = 0;
  int chain_moved = 0;
  const uint32_t chain = ExceptionChainHead();
  const uint32_t esp = StackPointer();
  for (int i = 0; i < kImports; ++i) {
    if (!FailOnce(plugin, files, i % kKinds)) ++wrong;
    if (StackPointer() != esp) ++stack_moved;
    if (ExceptionChainHead() != chain) ++chain_moved;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(stack_moved, 0);
  EXPECT_EQ(chain_moved, 0);
  // Less than one byte per import: no import leaves a block behind.
  ExpectNoGrowth(before, ResourceSnapshot::Take(), kImports / 2, 1 << 20, "10000 failing imports");
}

// Within one call: the stack pointer and FS:[0] right after a failing Import are what they were
// right before it, whatever the failure.
void EachFailureRestoresStackAndChain() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const WidePath short_line = folder.Write(L"short.M", "M  AB 1       12,5\nM\n");
  const WidePath missing = folder.PathOf(L"absent.M");
  for (int kind = 0; kind < 3; ++kind) {
    RecordingSink sink(false);
    const uint32_t chain = ExceptionChainHead();
    uint32_t esp_before = 0;
    uint32_t esp_after = 0;
    try {
      esp_before = StackPointer();
      plugin.Import(kind == 0 ? short_line.c_str() : kind == 1 ? missing.c_str() : nullptr, &sink);
    } catch (const std::exception&) {
    }
    esp_after = StackPointer();
    EXPECT_EQ(esp_after, esp_before);
    EXPECT_EQ(ExceptionChainHead(), chain);
  }
}

constexpr TestCase kCases[] = {
    {"repeated.TenThousandFailingImportsLeaveNothingBehind",
     TenThousandFailingImportsLeaveNothingBehind},
    {"repeated.EachFailureRestoresStackAndChain", EachFailureRestoresStackAndChain},
};

}  // namespace

extern const TestGroup kRepeatedFailuresGroup = Group("repeated", kCases);
