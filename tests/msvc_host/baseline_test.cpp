// What works before anything fails: the plug-in loads, answers CheckFormat through its table
// and feeds a sink of the host's every call of a successful import, and Import returns with
// the stack, the callee-saved registers and FS:[0] as it found them.

#include "check.h"
#include "plugin_host.h"

namespace {

void NameAndFormatCheck() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  Text name;
  plugin.Name(name);
  EXPECT_STREQ(name.data, "Pellim");
  //   first line             second line                  of the format
  const struct {
    const char* first;
    const char* second;
    bool expected;
  } cases[] = {
      {"M  AB 1       12,5", "G NAME     1.5       2.5", true},
      {"K KEY", "I X", true},
      {"F header", "M", true},
      {"M  AB 1       12,5", "X not a record", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    if (plugin.CheckFormat(c.first, c.second) != c.expected) {
      ReportFailure(__FILE__, __LINE__, "CheckFormat(\"%s\", \"%s\") is not %s", c.first, c.second,
                    c.expected ? "true" : "false");
    }
  }
}

// Import pops its three arguments and leaves the registers a stdcall callee must keep, and the
// exception registration chain, as it found them.
void ExpectCleanReturn(const LoadedPlugin::Return& r) {
  EXPECT_EQ(r.stack_bytes_left, 0);
  EXPECT_TRUE(!r.ebx_changed);
  EXPECT_TRUE(!r.esi_changed);
  EXPECT_TRUE(!r.edi_changed);
  EXPECT_TRUE(!r.chain_changed);
}

void ImportReachesEverySinkOperationInOrder() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  // After CR LF -> LF the lines are 18 + 1 and 24 + 1 bytes long.
  const WidePath path =
      folder.Write(L"baseline.M", "M  AB 1       12,5\r\nG NAME     1.5       2.5\r\n");
  RecordingSink sink;
  plugin.Import(path.c_str(), &sink);
  ExpectCleanReturn(plugin.last_return());
  EXPECT_STREQ(sink.events(),
               "SetSize 44\n"
               "SetSourceName \"baseline\"\n"
               "SetMode 0\n"
               "CanContinue\nSetPosition 19\nBeginRecord\nSetName \"\"\n"
               "SetName \"AB 1\"\nSetValue 12.5\nEndRecord\n"
               "CanContinue\nSetPosition 44\nBeginRecord\nSetName \"\"\n"
               "BeginRecord\nSetName \"NAME\"\nSetValueB 2.5\nSetValueA 1.5\nSetKind 1\nEndRecord\n"
               "Finish\n");
  EXPECT_TRUE(sink.finished());
}

void SampleFileImportsToTheEnd() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  WidePath path = ProgramFolder();
  path.Append(L"msvc_host_sample.M");
  RecordingSink sink;
  plugin.Import(path.c_str(), &sink);
  ExpectCleanReturn(plugin.last_return());
  EXPECT_TRUE(sink.finished());
  EXPECT_CONTAINS(sink.events(),
                  "SetName \"RIVER\"\nSetValueB 0.5\nSetValueA 1234.56\nSetKind 1\n");
  EXPECT_CONTAINS(sink.events(), "SetValueB 0.001\nSetValueA 725\nSetKind 3\n");
}

constexpr TestCase kCases[] = {
    {"baseline.NameAndFormatCheck", NameAndFormatCheck},
    {"baseline.ImportReachesEverySinkOperationInOrder", ImportReachesEverySinkOperationInOrder},
    {"baseline.SampleFileImportsToTheEnd", SampleFileImportsToTheEnd},
};

}  // namespace

extern const TestGroup kBaselineGroup = Group("baseline", kCases);
