#pragma once
// Pellim.dll as an MSVC-built host meets it: loaded with LoadLibraryW from the test program's
// folder, the object from CreatePluginOblen, its operations called by table slot (stdcall, the
// object first), and a sink that is a plain struct of thirteen stdcall virtual operations.

#include "check.h"
#include "host_standard_exceptions.h"
#include "system_api.h"

// The host's receiver, in the order of the plug-in's table for it.
struct IImportSink {
  virtual void __stdcall SetSize(int32_t size) = 0;
  virtual void __stdcall SetPosition(int32_t position) = 0;
  virtual void __stdcall Finish() = 0;
  virtual bool __stdcall CanContinue() = 0;
  virtual void __stdcall SetSourceName(const char* name) = 0;
  virtual void __stdcall SetMode(int32_t mode) = 0;
  virtual void __stdcall BeginRecord() = 0;
  virtual void __stdcall EndRecord() = 0;
  virtual void __stdcall SetName(const char* name) = 0;
  virtual void __stdcall SetValue(double value) = 0;
  virtual void __stdcall SetValueA(double value) = 0;
  virtual void __stdcall SetValueB(double value) = 0;
  virtual void __stdcall SetKind(int32_t kind) = 0;
};

// The module and one object of it, released and unloaded at the end of the scope.
class LoadedPlugin {
 public:
  LoadedPlugin();
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool ready() const { return object_ != nullptr; }
  // Import (slot 11). Each call goes through a thunk that checks what a stdcall callee must
  // leave as it found: when Import returns, last_return() tells what it did not.
  void Import(const wchar_t* path, IImportSink* sink);
  bool CheckFormat(const char* first_line, const char* second_line);
  // The plug-in's name, through GetName (slot 3) and SysFreeString.
  void Name(Text& name);

  struct Return {
    int32_t stack_bytes_left;  // ESP after the call minus where the callee must leave it
    bool ebx_changed;
    bool esi_changed;
    bool edi_changed;
    bool chain_changed;  // FS:[0]
  };
  const Return& last_return() const { return last_return_; }

 private:
  Return last_return_{};
  HMODULE module_;
  void* object_;
};

// What the host's sink throws of its own: a class of the host's, and a standard exception of
// the host's runtime.
struct HostError {
  int code;
};

enum class SinkThrow { kNothing, kHostError, kHostRuntimeError };

// Counts the plug-in's calls, optionally records them as text events (`SetPosition 19`,
// `SetName "AB"`), and throws at the k-th call (counting from 1) when told to.
class RecordingSink : public IImportSink {
 public:
  explicit RecordingSink(bool record = true, SinkThrow what = SinkThrow::kNothing, int throw_at = 0)
      : record_(record), throw_what_(what), throw_at_(throw_at) {}

  int calls() const { return calls_; }
  bool finished() const { return finished_; }
  const char* events() const { return events_; }
  bool overflowed() const { return overflowed_; }
  // The last position the plug-in passed; 0 before the first.
  int32_t last_position() const { return last_position_; }

  void __stdcall SetSize(int32_t size) override;
  void __stdcall SetPosition(int32_t position) override;
  void __stdcall Finish() override;
  bool __stdcall CanContinue() override;
  void __stdcall SetSourceName(const char* name) override;
  void __stdcall SetMode(int32_t mode) override;
  void __stdcall BeginRecord() override;
  void __stdcall EndRecord() override;
  void __stdcall SetName(const char* name) override;
  void __stdcall SetValue(double value) override;
  void __stdcall SetValueA(double value) override;
  void __stdcall SetValueB(double value) override;
  void __stdcall SetKind(int32_t kind) override;

 private:
  // Counts the call, records it and throws if it is the chosen one.
  void Call(const char* format, ...);

  bool record_;
  SinkThrow throw_what_;
  int throw_at_;
  int calls_ = 0;
  bool finished_ = false;
  bool overflowed_ = false;
  int32_t last_position_ = 0;
  size_t used_ = 0;
  char events_[16384] = {};
};

// A path of bounded length.
struct WidePath {
  wchar_t data[1024];
  size_t length = 0;
  WidePath() { data[0] = L'\0'; }
  WidePath& Append(const wchar_t* text);
  WidePath& Append(wchar_t c, size_t count = 1);
  const wchar_t* c_str() const { return data; }
};

// The folder of the test program (with its final backslash), where Pellim.dll lies.
WidePath ProgramFolder();

// A folder of this process's own under the temporary folder; its files go with it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  WidePath PathOf(const wchar_t* name) const;
  // Writes the file (size bytes of content) and returns its path; an empty path if it failed.
  WidePath Write(const wchar_t* name, const char* content, size_t size);
  WidePath Write(const wchar_t* name, const char* content) {
    return Write(name, content, strlen(content));
  }

 private:
  WidePath folder_;
  WidePath written_[16];
  int count_ = 0;
};
