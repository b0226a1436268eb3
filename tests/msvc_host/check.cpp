/*
 * Runs the chosen test groups and turns their outcomes into an exit code. RunHostTests selects
 * groups by name and passes each case to RunCase, which clears case_failed, runs the case and
 * reads the flag back. ReportFailure only sets that flag and prints, so one case can report
 * several failures.
 */
#include "check.h"

#include "host_standard_exceptions.h"

namespace {
bool case_failed = false;
}

void ReportFailure(const char* file, int line, const char* format, ...) {
  case_failed = true;
  char message[2048];
  va_list args;
  va_start(args, format);
  // _vsnprintf adds no terminator when the text reaches the limit, so the last byte is held back
  // and zeroed below: 3000 characters are cut to 2047.
  _vsnprintf(message, sizeof message - 1, format, args);
  va_end(args);
  message[sizeof message - 1] = '\0';
  printf("  %s:%d: %s\n", file, line, message);
  fflush(nullptr);
}

void Text::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  _vsnprintf(data, sizeof data - 1, format, args);
  va_end(args);
  data[sizeof data - 1] = '\0';
}

extern const TestGroup kBaselineGroup;
extern const TestGroup kCopiesGroup;
extern const TestGroup kExceptionTableGroup;
extern const TestGroup kRepeatedFailuresGroup;
extern const TestGroup kSinkExceptionsGroup;

namespace {

const TestGroup* const kGroups[] = {&kBaselineGroup, &kExceptionTableGroup, &kRepeatedFailuresGroup,
                                    &kSinkExceptionsGroup, &kCopiesGroup};

// A case that lets an exception escape fails with what it was, and the next case runs.
bool RunCase(const TestCase& test) {
  case_failed = false;
  printf("RUN  %s\n", test.name);
  // Flushed before the case runs, so its name is already out if it ends the process.
  fflush(nullptr);
  try {
    test.run();
  } catch (const std::exception& e) {
    ReportFailure(__FILE__, __LINE__, "escaped: %s \"%s\"", typeid(e).name(), e.what());
  } catch (...) {
    ReportFailure(__FILE__, __LINE__, "escaped: an exception of another type");
  }
  printf("%s %s\n", case_failed ? "FAIL" : "PASS", test.name);
  fflush(nullptr);
  return !case_failed;
}

}  // namespace

// msvc_host_test [GROUP...]: runs the named groups, or all of them.
int RunHostTests(int argc, char** argv) {
  int passed = 0;
  int failed = 0;
  for (const TestGroup* group : kGroups) {
    bool wanted = argc < 2;
    // Groups run in kGroups order, and a name given twice still runs its group once.
    for (int i = 1; i < argc; ++i) wanted = wanted || strcmp(argv[i], group->name) == 0;
    if (!wanted) continue;
    // The conditional yields the counter itself, so += 1 updates passed or failed.
    for (int i = 0; i < group->count; ++i) (RunCase(group->cases[i]) ? passed : failed) += 1;
  }
  // An unknown name beside a known one goes unreported; 2 means that no case ran.
  if (passed + failed == 0) {
    printf("no group of that name\n");
    return 2;
  }
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
