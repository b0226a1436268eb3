// Every failure of an import, made to happen for real, reaches a host built for the platform's
// own C++ ABI as an exception that host catches: by its own type, by each base type and by
// value, with the plug-in's text as what() and the dynamic type's name from typeid.

#include "check.h"
#include "plugin_host.h"

namespace {

// What a catch clause saw of the exception, copied out before the object goes.
struct Caught {
  bool caught = false;
  Text what;
  Text type_name;                  // typeid(e).name(), undecorated by the runtime
  bool text_is_in_object = false;  // what() is the text pointer of the object's layout
};

template <class E>
void Keep(const E& e, Caught& seen) {
  seen.caught = true;
  seen.what.Copy(e.what());
  seen.type_name.Copy(typeid(e).name());
  // The platform layout: table pointer, then the text pointer what() returns.
  const char* text_field;
  memcpy(&text_field, reinterpret_cast<const char*>(&e) + sizeof(void*), sizeof text_field);
  seen.text_is_in_object = text_field == e.what();
}

template <class E, class Failure>
Caught CatchByReference(Failure&& fail) {
  Caught seen;
  try {
    fail();
  } catch (const E& e) {
    Keep(e, seen);
  } catch (...) {
  }
  return seen;
}

template <class E, class Failure>
Caught CatchByValue(Failure&& fail) {
  Caught seen;
  try {
    fail();
  } catch (E e) {
    Keep(e, seen);
  } catch (...) {
  }
  return seen;
}

struct Expected {
  const char* what;       // the whole text, or a part of it when contains2 is set
  const char* contains2;  // a second part the text must hold, or null
  const char* type_name;  // typeid(e).name() whatever the catch's type, or null: not pinned
};

void ExpectSeen(const Caught& seen, const Expected& expected, const char* row, const char* as) {
  if (!seen.caught) {
    ReportFailure(__FILE__, __LINE__, "%s: not caught as %s", row, as);
    return;
  }
  if (expected.contains2 == nullptr) {
    if (!(seen.what == expected.what)) {
      ReportFailure(__FILE__, __LINE__, "%s as %s: what() is \"%s\",\n      expected \"%s\"", row,
                    as, seen.what.data, expected.what);
    }
  } else if (!seen.what.Contains(expected.what) || !seen.what.Contains(expected.contains2)) {
    ReportFailure(__FILE__, __LINE__, "%s as %s: what() is \"%s\", expected \"%s\" and \"%s\"", row,
                  as, seen.what.data, expected.what, expected.contains2);
  }
  if (expected.type_name != nullptr && !(seen.type_name == expected.type_name)) {
    ReportFailure(__FILE__, __LINE__, "%s as %s: typeid name is \"%s\", expected \"%s\"", row, as,
                  seen.type_name.data, expected.type_name);
  }
  if (!seen.text_is_in_object) {
    ReportFailure(__FILE__, __LINE__, "%s as %s: what() is not the object's text field", row, as);
  }
}

// Catches the failure by reference as E and as each base in turn, and by value as E.
template <class E, class... Bases, class Failure>
void ExpectCaughtAs(const char* row, const char* names, const Expected& expected, Failure&& fail) {
  const int foreign_before = ForeignTextFrees();
  ExpectSeen(CatchByReference<E>(fail), expected, row, "its own type");
  (ExpectSeen(CatchByReference<Bases>(fail), expected, row, names), ...);
  ExpectSeen(CatchByValue<E>(fail), expected, row, "its own type, by value");
  if (ForeignTextFrees() != foreign_before) {
    ReportFailure(__FILE__, __LINE__,
                  "%s: a copy of the exception handed the host a text it did not allocate", row);
  }
}

constexpr const char* kShortLineText =
    "line 2: the line is too short for its record (M needs 7 characters, G, I and K need 18)";

void ShortLineIsOutOfRange() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const WidePath path = folder.Write(L"short.M", "M  AB 1       12,5\nM\n");
  RecordingSink sink;
  ExpectCaughtAs<std::out_of_range, std::logic_error, std::exception>(
      "short line", "logic_error, exception", {kShortLineText, nullptr, "class std::out_of_range"},
      [&] { plugin.Import(path.c_str(), &sink); });
  // The dynamic type is there for dynamic_cast too.
  bool caught = false;
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (std::exception& e) {
    caught = true;
    EXPECT_TRUE(dynamic_cast<std::out_of_range*>(&e) != nullptr);
    EXPECT_TRUE(dynamic_cast<std::logic_error*>(&e) != nullptr);
    EXPECT_TRUE(dynamic_cast<std::runtime_error*>(&e) == nullptr);
  }
  EXPECT_TRUE(caught);
}

void NullPathOrSinkIsInvalidArgument() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const WidePath path = folder.Write(L"present.M", "M  AB 1       12,5\n");
  RecordingSink sink;
  ExpectCaughtAs<std::invalid_argument, std::logic_error, std::exception>(
      "null path", "logic_error, exception",
      {"Import: the path is null", nullptr, "class std::invalid_argument"},
      [&] { plugin.Import(nullptr, &sink); });
  ExpectCaughtAs<std::invalid_argument, std::logic_error, std::exception>(
      "null sink", "logic_error, exception",
      {"Import: the sink is null", nullptr, "class std::invalid_argument"},
      [&] { plugin.Import(path.c_str(), nullptr); });
  EXPECT_EQ(sink.calls(), 0);
}

void PathOutsideCodePage1251IsRuntimeError() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  // The file exists, so the failure can only come from narrowing the path.
  const WidePath path = folder.Write(L"\u4E2D.M", "M  AB 1       12,5\n");
  RecordingSink sink;
  ExpectCaughtAs<std::runtime_error, std::exception>(
      "path outside code page 1251", "exception",
      {"Cannot convert wstring to string. Locale: Russian", nullptr, "class std::runtime_error"},
      [&] { plugin.Import(path.c_str(), &sink); });
  EXPECT_EQ(sink.calls(), 0);
}

void MissingFileIsRuntimeErrorWithItsCause() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  const WidePath path = folder.PathOf(L"absent.M");
  RecordingSink sink;
  // The plug-in throws std::system_error; a host of another runtime catches it as the
  // runtime_error it derives from (its error category cannot cross), with the cause in the text.
  ExpectCaughtAs<std::runtime_error, std::exception>("missing file", "exception",
                                                     {"cannot open", "No such file", nullptr},
                                                     [&] { plugin.Import(path.c_str(), &sink); });
  Caught seen = CatchByReference<std::exception>([&] { plugin.Import(path.c_str(), &sink); });
  printf("  missing file: typeid name \"%s\", what() \"%s\"\n", seen.type_name.data,
         seen.what.data);
  EXPECT_EQ(sink.calls(), 0);
}

void OverlongFileNameIsAtlExceptionWithInvalidArg() {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.ready());
  ScratchFolder folder;
  // 300 characters before the extension do not fit the plug-in's name buffer.
  WidePath name;
  name.Append(L'n', 300).Append(L".M");
  const WidePath path = folder.PathOf(name.c_str());
  RecordingSink sink;
  bool by_reference = false;
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (const ATL::CAtlException& e) {
    by_reference = true;
    EXPECT_EQ(static_cast<uint32_t>(e.m_hr), 0x80070057u);
  } catch (...) {
  }
  EXPECT_TRUE(by_reference);
  bool by_value = false;
  try {
    plugin.Import(path.c_str(), &sink);
  } catch (ATL::CAtlException e) {
    by_value = true;
    EXPECT_EQ(static_cast<uint32_t>(e.m_hr), 0x80070057u);
  } catch (...) {
  }
  EXPECT_TRUE(by_value);
  EXPECT_EQ(sink.calls(), 0);
}

constexpr TestCase kCases[] = {
    {"exceptions.ShortLineIsOutOfRange", ShortLineIsOutOfRange},
    {"exceptions.NullPathOrSinkIsInvalidArgument", NullPathOrSinkIsInvalidArgument},
    {"exceptions.PathOutsideCodePage1251IsRuntimeError", PathOutsideCodePage1251IsRuntimeError},
    {"exceptions.MissingFileIsRuntimeErrorWithItsCause", MissingFileIsRuntimeErrorWithItsCause},
    {"exceptions.OverlongFileNameIsAtlExceptionWithInvalidArg",
     OverlongFileNameIsAtlExceptionWithInvalidArg},
};

}  // namespace

extern const TestGroup kExceptionTableGroup = Group("exceptions", kCases);
