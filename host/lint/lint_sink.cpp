/*
 * Runs the plug-in's import and sorts what it throws into the ends a pass can have. During the
 * call the plug-in drives the sink line by line. Afterwards a failure, if there was one, is
 * classified, which decides whether the caller goes on with the file's rest or gives up.
 */
#include "host/lint/lint_sink.h"

#include <exception>
#include <new>

#include "abi/call_plugin.h"
#include "host/import_failure.h"
#include "host/plugin_path.h"

namespace pellim_lint {

PassEnd ImportPass(Plugin::IOblenBasedMIP& plugin, const std::wstring& wide_path,
                   const std::filesystem::path& file, LintSink& sink, LintOutcome& outcome) {
  std::exception_ptr failure;
  try {
    const Host::PluginPath path(wide_path, file);
    Plugin::CallPlugin([&] { plugin.Import(path.c_str(), &sink); });
  } catch (...) {
    failure = std::current_exception();
  }
  // Whole means only that nothing was thrown: the caller still asks the sink whether the import
  // started and whether it was interrupted.
  if (!failure) return PassEnd::kWhole;
  const Host::ImportFailure what = Host::ClassifyImportFailure(failure);
  using Host::ImportFailureClass;
  switch (what.kind) {
    case ImportFailureClass::kShortLine:
      // The throw cut the import off with this line still in hand, so it is committed here, marked
      // failed. The caller then takes the pipeline's last line as the place after which the rest
      // begins.
      sink.CloseLine(true);
      return PassEnd::kShortLine;
    case ImportFailureClass::kNoMemory:
      throw std::bad_alloc();
    case ImportFailureClass::kCannotOpen:
      outcome.problem = "cannot open: " + what.detail;
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kReadError:
      outcome.problem = "cannot read: " + what.detail;
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kPathOutsideCodePage:
      outcome.problem =
          "the path holds a character outside code page 1251, which the plug-in cannot take";
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kPathTooLong:
      outcome.problem = "the file name is too long for the plug-in (256 bytes or more)";
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kFileTooLarge:
      outcome.problem = "the file is too large for the plug-in: " + what.text;
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kOther:
      outcome.problem = "the plug-in failed: " + what.text;
      break;
  }
  return PassEnd::kFailed;
}

}  // namespace pellim_lint
