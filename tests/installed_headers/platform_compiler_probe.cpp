// Compiled against the installed headers alone, as the platform's own compiler sees them: with
// its predefined macros only (none of GCC's or clang's) and the SDK's windows.h and oleauto.h
// stood in for. Every operation of both tables must be __stdcall, and nothing may need more
// than the language standard the check compiles for.

#include <pellim/interfaces.h>

namespace {

template <class A, class B>
struct Same {
  static const bool value = false;
};
template <class A>
struct Same<A, A> {
  static const bool value = true;
};

}  // namespace

#define PELLIM_EXPECT_STDCALL(Interface, Operation, Result, ...)                                  \
  static_assert(                                                                                  \
      Same<decltype(&Interface::Operation), Result (__stdcall Interface::*)(__VA_ARGS__)>::value, \
      #Interface "::" #Operation " is __stdcall with the declared signature")

using Plugin::IFileImportPlugin;
using Plugin::IOblenBasedMIP;
using Plugin::IPlugin;
using Plugin::IRefCounted;
using std::int32_t;

PELLIM_EXPECT_STDCALL(IRefCounted, AddRef, int32_t, void);
PELLIM_EXPECT_STDCALL(IRefCounted, Release, bool, void);
PELLIM_EXPECT_STDCALL(IPlugin, GetInterface, void*, int32_t);
PELLIM_EXPECT_STDCALL(IPlugin, GetName, BSTR, void);
PELLIM_EXPECT_STDCALL(IPlugin, GetId, GUID*, GUID*);
PELLIM_EXPECT_STDCALL(IPlugin, QueryNumber, int32_t, void);
PELLIM_EXPECT_STDCALL(IPlugin, NotifyA, void, int32_t);
PELLIM_EXPECT_STDCALL(IPlugin, NotifyB, void, int32_t);
PELLIM_EXPECT_STDCALL(IPlugin, QueryState, int32_t, void);
PELLIM_EXPECT_STDCALL(IFileImportPlugin, GetFileFilter, BSTR, void);
PELLIM_EXPECT_STDCALL(IFileImportPlugin, GetFormatName, BSTR, void);
PELLIM_EXPECT_STDCALL(IFileImportPlugin, Import, void, const wchar_t*, IImportSink*);
PELLIM_EXPECT_STDCALL(IFileImportPlugin, CheckFormat, bool, const char*, const char*);
PELLIM_EXPECT_STDCALL(IOblenBasedMIP, QueryCount, int32_t, void);
PELLIM_EXPECT_STDCALL(IOblenBasedMIP, QueryText, BSTR, int32_t);
PELLIM_EXPECT_STDCALL(IOblenBasedMIP, QueryCode, int32_t, int32_t);
PELLIM_EXPECT_STDCALL(IOblenBasedMIP, QueryFlag, bool, int32_t);
PELLIM_EXPECT_STDCALL(IOblenBasedMIP, QueryNote, BSTR, int32_t);
PELLIM_EXPECT_STDCALL(IOblenBasedMIP, QueryLabel, BSTR, int32_t, int32_t);

PELLIM_EXPECT_STDCALL(IImportSink, SetSize, void, int32_t);
PELLIM_EXPECT_STDCALL(IImportSink, SetPosition, void, int32_t);
PELLIM_EXPECT_STDCALL(IImportSink, Finish, void, void);
PELLIM_EXPECT_STDCALL(IImportSink, CanContinue, bool, void);
PELLIM_EXPECT_STDCALL(IImportSink, SetSourceName, void, const char*);
PELLIM_EXPECT_STDCALL(IImportSink, SetMode, void, int32_t);
PELLIM_EXPECT_STDCALL(IImportSink, BeginRecord, void, void);
PELLIM_EXPECT_STDCALL(IImportSink, EndRecord, void, void);
PELLIM_EXPECT_STDCALL(IImportSink, SetName, void, const char*);
PELLIM_EXPECT_STDCALL(IImportSink, SetValue, void, double);
PELLIM_EXPECT_STDCALL(IImportSink, SetValueA, void, double);
PELLIM_EXPECT_STDCALL(IImportSink, SetValueB, void, double);
PELLIM_EXPECT_STDCALL(IImportSink, SetKind, void, int32_t);

// The factory's pointer type has C++ linkage and the platform's default convention, and the
// exported declaration converts to it.
static_assert(Same<Plugin::CreatePluginOblenFunction, IOblenBasedMIP*(__cdecl*)()>::value,
              "the factory's pointer type is a plain cdecl function pointer");
Plugin::CreatePluginOblenFunction ExportedFactory() { return &CreatePluginOblen; }

static_assert(sizeof(GUID) == 16, "GUID");
