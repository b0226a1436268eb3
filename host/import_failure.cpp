#include "host/import_failure.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/atl_exception.h"

namespace Host {

namespace {

// The plug-in's words, each written here once.
constexpr std::string_view kShortLineReason = "the line is too short for its record";
constexpr std::string_view kCannotOpenPrefix = "cannot open the data file: ";
constexpr std::string_view kCannotReadPrefix = "cannot read the data file: ";
constexpr std::string_view kChangedWhileRead = "the data file changed while it was imported";
constexpr std::string_view kCannotNarrowPrefix = "Cannot convert wstring to string";

ImportFailure Make(ImportFailureClass kind, std::string text) {
  ImportFailure failure;
  failure.kind = kind;
  failure.detail = text;
  failure.text = std::move(text);
  return failure;
}

// "line N: the line is too short ...": the plug-in's short line, with its number. Anything
// else thrown as std::out_of_range is not.
ImportFailure FromOutOfRange(std::string text) {
  std::string_view rest = text;
  constexpr std::string_view kLine = "line ";
  if (rest.starts_with(kLine)) {
    rest.remove_prefix(kLine.size());
    std::int64_t line = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 18 && rest[digits] >= '0' && rest[digits] <= '9') {
      line = line * 10 + (rest[digits] - '0');
      ++digits;
    }
    rest.remove_prefix(digits);
    if (digits > 0 && rest.starts_with(": ") && rest.substr(2).starts_with(kShortLineReason)) {
      ImportFailure failure = Make(ImportFailureClass::kShortLine, text);
      failure.detail = std::string(rest.substr(2));
      failure.line = line;
      return failure;
    }
  }
  return Make(ImportFailureClass::kOther, std::move(text));
}

// The plug-in's failures to open or read the data file; kOther for any other text.
ImportFailure FromFileText(std::string text, int error_number) {
  for (const auto& [prefix, kind] :
       {std::pair{kCannotOpenPrefix, ImportFailureClass::kCannotOpen},
        std::pair{kCannotReadPrefix, ImportFailureClass::kReadError}}) {
    if (std::string_view(text).starts_with(prefix)) {
      ImportFailure failure = Make(kind, text);
      failure.detail = text.substr(prefix.size());
      failure.error_number = error_number;
      return failure;
    }
  }
  if (text == kChangedWhileRead) return Make(ImportFailureClass::kReadError, std::move(text));
  if (std::string_view(text).starts_with(kCannotNarrowPrefix)) {
    return Make(ImportFailureClass::kPathOutsideCodePage, std::move(text));
  }
  return Make(ImportFailureClass::kOther, std::move(text));
}

std::string HresultText(HRESULT hr) {
  char text[48];
  std::snprintf(text, sizeof text, "HRESULT 0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

ImportFailure ClassifyImportFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::out_of_range& error) {
    return FromOutOfRange(error.what());
  } catch (const std::length_error& error) {
    return Make(ImportFailureClass::kFileTooLarge, error.what());
  } catch (const std::system_error& error) {
    return FromFileText(error.what(), error.code().value());
  } catch (const std::runtime_error& error) {
    return FromFileText(error.what(), 0);
  } catch (const std::bad_alloc& error) {
    return Make(ImportFailureClass::kNoMemory, error.what());
  } catch (const ATL::CAtlException& error) {
    const HRESULT hr = error.m_hr;
    if (hr == E_INVALIDARG) return Make(ImportFailureClass::kPathTooLong, HresultText(hr));
    if (hr == E_OUTOFMEMORY) return Make(ImportFailureClass::kNoMemory, HresultText(hr));
    return Make(ImportFailureClass::kOther, HresultText(hr));
  } catch (const std::exception& error) {
    return Make(ImportFailureClass::kOther, error.what());
  } catch (...) {
    return Make(ImportFailureClass::kOther, "an exception that is no std::exception");
  }
}

const char* ClassName(ImportFailureClass kind) {
  switch (kind) {
    case ImportFailureClass::kShortLine:
      return "short line";
    case ImportFailureClass::kCannotOpen:
      return "cannot open";
    case ImportFailureClass::kReadError:
      return "read error";
    case ImportFailureClass::kPathOutsideCodePage:
      return "path outside code page 1251";
    case ImportFailureClass::kPathTooLong:
      return "path too long";
    case ImportFailureClass::kFileTooLarge:
      return "file too large";
    case ImportFailureClass::kNoMemory:
      return "no memory";
    case ImportFailureClass::kOther:
      break;
  }
  return "other";
}

}  // namespace Host
