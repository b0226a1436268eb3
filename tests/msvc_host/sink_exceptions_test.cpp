// The host's sink throws the host's own exception at the k-th call of an import, for every k of
// a sample file: the host gets its exception back unchanged, the plug-in makes no call after
// it (no Finish), and what the import held (the file, its buffer) is released on the way.

#include "check.h"
#include "plugin_host.h"
#include "probes.h"

namespace {

WidePath SamplePath() {
  WidePath path = ProgramFolder();
  path.Append(L"msvc_host_sample.M");
  return path;
}

// The number of sink calls of a successful import of the sample.
int CallsOfSampleImport(LoadedPlugin& plugin) {
  RecordingSink sink(false);
  plugin.Import(SamplePath().c_str(), &sink);
  return sink.finished() ? sink.calls() : 0;
}

// One import of the sample whose sink throws at call k; reports what did not come back as it
// should.
void ExpectThrowBackAt(LoadedPlugin& plugin, const WidePath& path, SinkThrow what, int k,
                       int calls) {
  RecordingSink sink(false, what, k);
  const uint32_t chain = ExceptionChainHead();
  bool returned = false;
  bool caught_own = false;
  try {
    plugin.Import(path.c_str(), &sink);
    returned = true;
  } catch (const HostError& e) {
    caught_own = what == SinkThrow::kHostError && e.code == k;
  } catch (const std::runtime_error& e) {
    Text expected;
    expected.Format("the host's sink refuses call %d", k);
    caught_own = what == SinkThrow::kHostRuntimeError && expected == e.what() &&
                 strcmp(typeid(e).name(), "class std::runtime_error") == 0;
  } catch (...) {
  }
  if (returned || !caught_own || sink.calls() != k || sink.finished()) {
    ReportFailure(__FILE__, __LINE__, "throw at call %d of %d: %s, %d calls, %s", k, calls,
                  returned     ? "Import returned"
                  : caught_own ? "caught unchanged"
                               : "changed",
                  sink.calls(), sink.finished() ? "finished" : "not finished");
  }
  if (ExceptionChainHead() != chain) {
    ReportFailure(__FILE__, __LINE__, "throw at call %d: FS:[0] moved", k);
  }
}

// The table is run twice: the first round lets the runtimes make what they make once, the
// second must leave every heap byte and handle where it found them, and names each k whose
// import did not.
void ExpectThrowsBackAtEveryCall(SinkThrow what) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  const int calls = CallsOfSampleImport(plugin);
  ASSERT_TRUE(calls > 20);
  const WidePath path = SamplePath();
  for (int k = 1; k <= calls; ++k) ExpectThrowBackAt(plugin, path, what, k, calls);

  const int foreign_before = ForeignTextFrees();
  const ResourceSnapshot before = ResourceSnapshot::Take();
  for (int k = 1; k <= calls; ++k) {
    const long long heap_before = HeapBytesInUse();
    ExpectThrowBackAt(plugin, path, what, k, calls);
    const long long growth = HeapBytesInUse() - heap_before;
    if (growth > 0) printf("  throw at call %d: %lld heap bytes more in use\n", k, growth);
  }
  EXPECT_EQ(ForeignTextFrees(), foreign_before);
  ExpectNoGrowth(before, ResourceSnapshot::Take(), 0, 1 << 20, "a throw at every call");
}

void HostErrorAtEveryCallComesBackUnchanged() {
  ExpectThrowsBackAtEveryCall(SinkThrow::kHostError);
}

void HostRuntimeErrorAtEveryCallComesBackUnchanged() {
  ExpectThrowsBackAtEveryCall(SinkThrow::kHostRuntimeError);
}

// A 5 MB data file of short M lines.
WidePath WriteLargeFile(ScratchFolder& folder) {
  constexpr size_t kSize = 5 << 20;
  constexpr char kLine[] = "M  AB 1       12,5\n";
  constexpr size_t kLineSize = sizeof kLine - 1;
  char* content = static_cast<char*>(HostAllocate(kSize));
  if (content == nullptr) return WidePath();
  for (size_t at = 0; at + kLineSize <= kSize; at += kLineSize)
    memcpy(content + at, kLine, kLineSize);
  const size_t used = kSize / kLineSize * kLineSize;
  WidePath path = folder.Write(L"large.M", content, used);
  HostFree(content);
  return path;
}

// Each import opens the file and holds its whole text when the sink throws, so a leak is 5 MB
// and a handle per import.
void ThrowsFromImportsOfALargeFileLeakNothing() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const WidePath path = WriteLargeFile(folder);
  ASSERT_TRUE(path.length != 0);
  // The third SetPosition: the sink's calls are SetSize, SetSourceName, SetMode, then per line
  // CanContinue, SetPosition, BeginRecord, SetName x2, SetValue, EndRecord.
  constexpr int kThirdSetPosition = 3 + 7 * 2 + 2;
  for (int i = 0; i < 2; ++i) {
    RecordingSink sink(false, SinkThrow::kHostError, kThirdSetPosition);
    try {
      plugin.Import(path.c_str(), &sink);
    } catch (const HostError&) {
    }
  }
  const ResourceSnapshot before = ResourceSnapshot::Take();
  constexpr int kImports = 200;
  int wrong = 0;
  for (int i = 0; i < kImports; ++i) {
    RecordingSink sink(false, SinkThrow::kHostError, kThirdSetPosition);
    try {
      plugin.Import(path.c_str(), &sink);
      ++wrong;
    } catch (const HostError& e) {
      if (e.code != kThirdSetPosition || sink.last_position() != 3 * 19) ++wrong;
    } catch (...) {
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Far less than one file's text over all 200 imports.
  ExpectNoGrowth(before, ResourceSnapshot::Take(), 64 << 10, 4 << 20, "200 imports of 5 MB");
}

constexpr TestCase kCases[] = {
    {"sink.HostErrorAtEveryCallComesBackUnchanged", HostErrorAtEveryCallComesBackUnchanged},
    {"sink.HostRuntimeErrorAtEveryCallComesBackUnchanged",
     HostRuntimeErrorAtEveryCallComesBackUnchanged},
    {"sink.ThrowsFromImportsOfALargeFileLeakNothing", ThrowsFromImportsOfALargeFileLeakNothing},
};

}  // namespace

extern const TestGroup kSinkExceptionsGroup = Group("sink", kCases);
