#pragma once
// The plug-in's interface chain. Each interface extends the one before it, so the object has one
// table of operations that serves all four, and a pointer to the object is a pointer to each of
// them with the same value.
//
// Table slots, as a host calls them (all but the destructor PELLIM_CALL, object first):
//    0 AddRef          5 QueryNumber     10 GetFormatName   15 QueryCode
//    1 Release         6 NotifyA         11 Import          16 QueryFlag
//    2 GetInterface    7 NotifyB         12 CheckFormat     17 QueryNote
//    3 GetName         8 QueryState      13 QueryCount      18 QueryLabel
//    4 GetId           9 GetFileFilter   14 QueryText       19 destructor
//
// Slot 19, the destructor, is for the plug-in alone: the Release that brings the count to 0
// destroys the object. Hosts never call it. GCC places two destructor entries there (complete
// object, then deleting), where the platform's own compiler places one deleting destructor that
// takes a flags argument, so a call through slot 19 from outside would not mean the same thing.
// No interface declares a virtual destructor, which keeps the destructor after every operation.
//
// GetId takes the caller's 16-byte record after the object and returns that pointer: this is how
// the platform's own compiler returns a GUID by value from a member function. A by-value
// declaration would not do, because GCC places such a result differently.

#include <cstdint>

// The headers of this folder include each other by their own names, and the platform's types
// as platform/...: so they serve the same from the source tree and from an installed
// include/pellim/ that holds platform/ beside them.
#include "calling_convention.h"
#include "import_sink.h"
#include "platform/guid.h"
#include "platform/sys_alloc_string.h"

namespace Plugin {

struct IRefCounted {
  virtual std::int32_t PELLIM_CALL AddRef() = 0;
  virtual bool PELLIM_CALL Release() = 0;

 protected:
  ~IRefCounted() = default;
};

struct IPlugin : IRefCounted {
  virtual void* PELLIM_CALL GetInterface(std::int32_t number) = 0;
  virtual BSTR PELLIM_CALL GetName() = 0;
  virtual GUID* PELLIM_CALL GetId(GUID* id) = 0;
  virtual std::int32_t PELLIM_CALL QueryNumber() = 0;
  virtual void PELLIM_CALL NotifyA(std::int32_t ignored) = 0;
  virtual void PELLIM_CALL NotifyB(std::int32_t ignored) = 0;
  virtual std::int32_t PELLIM_CALL QueryState() = 0;

 protected:
  ~IPlugin() = default;
};

struct IFileImportPlugin : IPlugin {
  virtual BSTR PELLIM_CALL GetFileFilter() = 0;
  virtual BSTR PELLIM_CALL GetFormatName() = 0;
  virtual void PELLIM_CALL Import(const wchar_t* path, IImportSink* sink) = 0;
  virtual bool PELLIM_CALL CheckFormat(const char* first_line, const char* second_line) = 0;

 protected:
  ~IFileImportPlugin() = default;
};

struct IOblenBasedMIP : IFileImportPlugin {
  virtual std::int32_t PELLIM_CALL QueryCount() = 0;
  virtual BSTR PELLIM_CALL QueryText(std::int32_t ignored) = 0;
  virtual std::int32_t PELLIM_CALL QueryCode(std::int32_t ignored) = 0;
  virtual bool PELLIM_CALL QueryFlag(std::int32_t ignored) = 0;
  virtual BSTR PELLIM_CALL QueryNote(std::int32_t ignored) = 0;
  virtual BSTR PELLIM_CALL QueryLabel(std::int32_t ignored_a, std::int32_t ignored_b) = 0;

 protected:
  ~IOblenBasedMIP() = default;
};

}  // namespace Plugin

// The factory a host finds by name; it returns a new object holding one reference for the caller.
// It throws when it fails: std::bad_alloc without memory, std::runtime_error when Pellim.dll
// cannot load its core.
extern "C" Plugin::IOblenBasedMIP* CreatePluginOblen();

namespace Plugin {

// The factory's type, for the pointer GetProcAddress gives. It has C++ linkage on purpose:
// under the platform compiler's /EHsc an extern "C" function is assumed never to throw, so a
// try around a call through a pointer of C linkage may be dropped as dead code, while
// CreatePluginOblen does throw. Call it through this type.
typedef IOblenBasedMIP* (*CreatePluginOblenFunction)();

}  // namespace Plugin
