#pragma once
// What ended an import: the exception that left the plug-in's Import, put in one of a few
// classes that a host can act on, with the plug-in's own text. This is the one place that
// knows how the plug-in words its failures; a host tells them apart by class, never by text.
//
// The classes, and what the plug-in throws for each (on Windows a host built with GCC receives
// them through Plugin::CallPlugin, which keeps the type or its nearest standard base and the
// text, so both builds classify alike):
//
//   kShortLine            std::out_of_range "line N: the line is too short for its record ..."
//   kCannotOpen           std::system_error "cannot open the data file: <cause>"
//   kReadError            std::system_error "cannot read the data file: <cause>", or
//                         std::runtime_error "the data file changed while it was imported"
//   kPathOutsideCodePage  std::runtime_error "Cannot convert wstring to string. Locale: ..."
//   kPathTooLong          ATL::CAtlException E_INVALIDARG: no base name from a path of 256
//                         bytes or more
//   kFileTooLarge         std::length_error: more text than memory or the host's count holds
//   kNoMemory             std::bad_alloc, or ATL::CAtlException E_OUTOFMEMORY
//   kOther                anything else: the sink's own exceptions (an out_of_range of the
//                         sink's is no short line), a null argument, an unknown HRESULT
//
// The sink's exceptions pass through the plug-in unchanged, so a host that wants its own back
// catches them before it classifies what is left.

#include <cstdint>
#include <exception>
#include <string>

namespace Host {

enum class ImportFailureClass {
  kShortLine,
  kCannotOpen,
  kReadError,
  kPathOutsideCodePage,
  kPathTooLong,
  kFileTooLarge,
  kNoMemory,
  kOther,
};

struct ImportFailure {
  ImportFailureClass kind = ImportFailureClass::kOther;
  // The exception's what(), as the plug-in wrote it (for an exception that is no
  // std::exception, words saying so; for an ATL::CAtlException, its HRESULT).
  std::string text;
  // The text without what the class already says: for kShortLine the part after "line N: ",
  // for kCannotOpen and kReadError the system's cause; otherwise the text itself.
  std::string detail;
  // kShortLine: the line the plug-in named, counted from 1. Otherwise 0.
  std::int64_t line = 0;
  // kCannotOpen and kReadError: the system's error number where it crossed the boundary (the
  // native build); 0 where only its text did.
  int error_number = 0;
};

// failure must hold an exception.
ImportFailure ClassifyImportFailure(const std::exception_ptr& failure);

// A short name of the class for messages and tests: "short line", "cannot open", ...
const char* ClassName(ImportFailureClass kind);

}  // namespace Host
