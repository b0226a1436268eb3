// Copies of the plug-in's exceptions that outlive the catch that made them: the host's own copy
// (`saved = e;` inside the catch), a copy of a by-value handler's variable, and, on the current
// runtime, a std::exception_ptr kept and rethrown later through msvcp140.dll. Each keeps its
// type and its text whatever fails in between, and once dropped they leave no memory behind.
// msvcrt.dll has no std::exception_ptr (none of the __ExceptionPtr functions that the runtime's
// header calls), so on it this group checks the host's own copies only.

#include "check.h"
#include "plugin_host.h"
#include "probes.h"

#ifdef PELLIM_HOST_UCRT
// std::exception_ptr as the current runtime's header makes it: two pointers, every operation a
// function of msvcp140.dll.
__declspec(dllimport) void __cdecl __ExceptionPtrCreate(void* ptr);
__declspec(dllimport) void __cdecl __ExceptionPtrDestroy(void* ptr);
__declspec(dllimport) void __cdecl __ExceptionPtrCopy(void* ptr, const void* from);
__declspec(dllimport) void __cdecl __ExceptionPtrCurrentException(void* ptr);
[[noreturn]] __declspec(dllimport) void __cdecl __ExceptionPtrRethrow(const void* ptr);
__declspec(dllimport) bool __cdecl __ExceptionPtrToBool(const void* ptr);

class ExceptionPtr {
 public:
  ExceptionPtr() noexcept { __ExceptionPtrCreate(this); }
  ExceptionPtr(const ExceptionPtr& other) noexcept { __ExceptionPtrCopy(this, &other); }
  ExceptionPtr& operator=(const ExceptionPtr&) = delete;
  ~ExceptionPtr() { __ExceptionPtrDestroy(this); }

  // std::current_exception, into this one.
  void TakeCurrent() noexcept { __ExceptionPtrCurrentException(this); }
  // Drops what it points at, as assigning a null std::exception_ptr does.
  void Reset() noexcept {
    __ExceptionPtrDestroy(this);
    __ExceptionPtrCreate(this);
  }
  explicit operator bool() const noexcept { return __ExceptionPtrToBool(this); }
  // std::rethrow_exception.
  [[noreturn]] void Rethrow() const { __ExceptionPtrRethrow(this); }

  // The runtime's two pointers; only its functions read them.
  void* data[2];
};
static_assert(sizeof(ExceptionPtr) == 8);
#endif

namespace {

constexpr int kLongestFile = 10000;

// The text of a line too short for its record.
void ShortLineText(Text& text, int line) {
  text.Format(
      "line %d: the line is too short for its record (M needs 7 characters, G, I and K need 18)",
      line);
}

// Writes a data file whose first short line is the given one (1 to kLongestFile): empty lines,
// which hold no record, before a lone M.
WidePath WriteShortAt(ScratchFolder& folder, int line, const wchar_t* name = L"short.M") {
  static char content[kLongestFile + 1];
  if (content[0] == '\0') {
    memset(content, '\n', kLongestFile - 1);
    memcpy(content + kLongestFile - 1, "M\n", 2);
  }
  const size_t size = static_cast<size_t>(line) + 1;
  return folder.Write(name, content + (sizeof content - size), size);
}

// An import that fails with the short line's out_of_range: true if it did.
bool FailsShort(LoadedPlugin& plugin, const WidePath& path) {
  RecordingSink sink(false);
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (std::out_of_range e) {
    return true;
  } catch (...) {
  }
  return false;
}

void CopiesOutliveAThousandFailures() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const int foreign_before = ForeignTextFrees();
  Text expected;
  ShortLineText(expected, 2);

  std::exception saved;
  std::exception saved_by_value;
  std::exception* copied = nullptr;
  int caught = 0;
  RecordingSink sink(false);
  const WidePath path = folder.Write(L"kept.M", "M  AB 1       12,5\nM\n");
#ifdef PELLIM_HOST_UCRT
  ExceptionPtr kept;
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (const std::out_of_range& e) {
    ++caught;
    saved = e;
    copied = new std::exception(e);
    kept.TakeCurrent();
  }
  ExceptionPtr kept_copy(kept);
#else
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (const std::out_of_range& e) {
    ++caught;
    saved = e;
    copied = new std::exception(e);
  }
#endif
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (std::out_of_range e) {
    ++caught;
    saved_by_value = e;
  }
  ASSERT_TRUE(caught == 2);

  // A thousand more failures, each with a text of its own, taken and given back by the runtimes'
  // heaps.
  int failed = 0;
  for (int line = 1; line <= 1000; ++line) failed += FailsShort(plugin, WriteShortAt(folder, line));
  EXPECT_EQ(failed, 1000);

  EXPECT_STREQ(saved.what(), expected.data);
  EXPECT_STREQ(saved_by_value.what(), expected.data);
  EXPECT_STREQ(copied->what(), expected.data);
  delete copied;
#ifdef PELLIM_HOST_UCRT
  ASSERT_TRUE(static_cast<bool>(kept));
  // Rethrown, the kept exception is the plug-in's out_of_range again, to every kind of handler.
  bool rethrown = false;
  try {
    kept.Rethrow();
  } catch (const std::out_of_range& e) {
    rethrown = true;
    EXPECT_STREQ(e.what(), expected.data);
    EXPECT_STREQ(typeid(e).name(), "class std::out_of_range");
    EXPECT_TRUE(dynamic_cast<const std::logic_error*>(&e) != nullptr);
  } catch (...) {
  }
  EXPECT_TRUE(rethrown);
  kept.Reset();  // the copy lives on alone
  rethrown = false;
  try {
    kept_copy.Rethrow();
  } catch (std::logic_error e) {
    rethrown = true;
    EXPECT_STREQ(e.what(), expected.data);
    // A by-value handler's variable is of the handler's type, made by that type's copy.
    EXPECT_STREQ(typeid(e).name(), "class std::logic_error");
  } catch (...) {
  }
  EXPECT_TRUE(rethrown);
#endif
  EXPECT_EQ(ForeignTextFrees(), foreign_before);
}

// Ten thousand failures of one file, each caught by value and kept (as the host's copy, and on
// the current runtime as a std::exception_ptr too) until all have failed, then dropped: the
// heaps are as they were, every copy kept its text, and the failure's text was kept once.
void TenThousandCopiesOfOneFailureLeaveNothing() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const WidePath path = WriteShortAt(folder, 3);
  Text expected;
  ShortLineText(expected, 3);
  constexpr int kImports = 10000;
  std::exception* copies = new std::exception[kImports];
#ifdef PELLIM_HOST_UCRT
  ExceptionPtr* kept = new ExceptionPtr[kImports];
#endif
  // The first round lets the runtimes make what they make once.
  auto fail_all = [&] {
    int caught = 0;
    for (int i = 0; i < kImports; ++i) {
      RecordingSink sink(false);
      try {
        plugin.Import(path.c_str(), &sink);
      } catch (std::out_of_range e) {
        ++caught;
        copies[i] = e;
#ifdef PELLIM_HOST_UCRT
        kept[i].TakeCurrent();
#endif
      }
    }
    return caught;
  };
  auto drop_all = [&] {
    int intact = 0;
    for (int i = 0; i < kImports; ++i) {
      intact += strcmp(copies[i].what(), expected.data) == 0;
      copies[i] = std::exception();
#ifdef PELLIM_HOST_UCRT
      if (i % 1000 == 0) {
        try {
          kept[i].Rethrow();
        } catch (const std::out_of_range& e) {
          intact -= strcmp(e.what(), expected.data) != 0;
        } catch (...) {
          --intact;
        }
      }
      kept[i].Reset();
#endif
    }
    return intact;
  };
  EXPECT_EQ(fail_all(), kImports);
  EXPECT_EQ(drop_all(), kImports);
  const ResourceSnapshot before = ResourceSnapshot::Take();
  EXPECT_EQ(fail_all(), kImports);
  EXPECT_EQ(drop_all(), kImports);
  ExpectNoGrowth(before, ResourceSnapshot::Take(), 0, 1 << 20,
                 "10000 failures kept in copies, then dropped");
  delete[] copies;
#ifdef PELLIM_HOST_UCRT
  delete[] kept;
#endif
}

// Ten thousand failures at as many lines, each kept as the host's copy: the plug-in keeps the
// texts of the first ones whole, each once, and gives the later ones its fixed text once its
// store is full, and the process holds no more heap than the store's bound.
void TenThousandDistinctFailuresGrowNoMoreThanTheBound() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  std::exception* copies = new std::exception[kLongestFile + 1];
  // The first failures let the runtimes make what they make once.
  for (int line = 1; line <= 20; ++line) FailsShort(plugin, WriteShortAt(folder, line));
  const ResourceSnapshot before = ResourceSnapshot::Take();
  int caught = 0;
  for (int line = 1; line <= kLongestFile; ++line) {
    const WidePath path = WriteShortAt(folder, line);
    RecordingSink sink(false);
    try {
      plugin.Import(path.c_str(), &sink);
    } catch (std::out_of_range e) {
      ++caught;
      copies[line] = e;
    }
  }
  // 64 KiB of text and its 2048 slots, all the plug-in may keep.
  constexpr long long kStoreBound = (64 << 10) + 2048 * 4;
  ExpectNoGrowth(before, ResourceSnapshot::Take(), kStoreBound, 1 << 20,
                 "10000 failures at distinct lines");
  EXPECT_EQ(caught, kLongestFile);

  // Lines 1 to `own` have their own texts, every later one the fixed text.
  int own = 0;
  int wrong = 0;
  Text text;
  for (int line = 1; line <= kLongestFile; ++line) {
    ShortLineText(text, line);
    if (own == line - 1 && text == copies[line].what()) {
      ++own;
    } else if (strstr(copies[line].what(), "was not kept") == nullptr) {
      if (++wrong <= 3) {
        ReportFailure(__FILE__, __LINE__, "line %d: \"%s\"", line, copies[line].what());
      }
    }
  }
  printf("  lines with their own text: 1 to %d; the fixed text: \"%s\"\n", own,
         copies[kLongestFile].what());
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(own >= 700);
  EXPECT_TRUE(own < kLongestFile);

  // A failure seen before finds its text again, even with the store full.
  const int seen_before[] = {1, own};
  for (int line : seen_before) {
    const WidePath path = WriteShortAt(folder, line);
    RecordingSink sink(false);
    try {
      plugin.Import(path.c_str(), &sink);
    } catch (const std::out_of_range& e) {
      EXPECT_TRUE(e.what() == copies[line].what());
    }
  }
  delete[] copies;
}

// Threads that fail at once, each at the same few lines in its own order: every failure has its
// own line's text, and each distinct text is one, whichever thread kept it first.
constexpr int kThreads = 8;
constexpr int kLines = 12;

struct FailingThread {
  LoadedPlugin* plugin;
  const WidePath* paths;
  int first;
  const char* seen[kLines] = {};
  int wrong = 0;
};

DWORD __stdcall FailAtEveryLine(void* parameter) {
  auto& thread = *static_cast<FailingThread*>(parameter);
  Text expected;
  for (int round = 0; round < 100; ++round) {
    for (int k = 0; k < kLines; ++k) {
      const int index = (thread.first + k * (round % 2 == 0 ? 1 : kLines - 1)) % kLines;
      RecordingSink sink(false);
      try {
        // (Every thread writes the plug-in's last_return(), which no one reads here.)
        thread.plugin->Import(thread.paths[index].c_str(), &sink);
        ++thread.wrong;
      } catch (std::out_of_range e) {
        ShortLineText(expected, index + 1);
        if (!(expected == e.what())) ++thread.wrong;
        if (thread.seen[index] == nullptr) thread.seen[index] = e.what();
        if (thread.seen[index] != e.what()) ++thread.wrong;
      } catch (...) {
        ++thread.wrong;
      }
    }
  }
  return 0;
}

void ThreadsFailingAtOnceShareEachText() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  WidePath paths[kLines];
  for (int line = 1; line <= kLines; ++line) {
    wchar_t name[] = L"short_a.M";
    name[6] = static_cast<wchar_t>(L'a' + line - 1);
    paths[line - 1] = WriteShortAt(folder, line, name);
  }
  FailingThread threads[kThreads];
  HANDLE handles[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads[t].plugin = &plugin;
    threads[t].paths = paths;
    threads[t].first = t;
    handles[t] = CreateThread(nullptr, 0, FailAtEveryLine, &threads[t], 0, nullptr);
    ASSERT_TRUE(handles[t] != nullptr);
  }
  for (HANDLE handle : handles) {
    WaitForSingleObject(handle, kInfinite);
    CloseHandle(handle);
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(threads[t].wrong, 0);
    for (int line = 0; line < kLines; ++line) {
      if (threads[t].seen[line] != threads[0].seen[line]) {
        ReportFailure(__FILE__, __LINE__, "line %d: threads 0 and %d saw two texts", line + 1, t);
      }
    }
  }
}

constexpr TestCase kCases[] = {
    {"copies.CopiesOutliveAThousandFailures", CopiesOutliveAThousandFailures},
    {"copies.TenThousandCopiesOfOneFailureLeaveNothing", TenThousandCopiesOfOneFailureLeaveNothing},
    {"copies.TenThousandDistinctFailuresGrowNoMoreThanTheBound",
     TenThousandDistinctFailuresGrowNoMoreThanTheBound},
    {"copies.ThreadsFailingAtOnceShareEachText", ThreadsFailingAtOnceShareEachText},
};

}  // namespace

extern const TestGroup kCopiesGroup = Group("copies", kCases);
