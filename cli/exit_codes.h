#pragma once
// The exit status of pellim, as documented in its --help. When several files fail, the status
// is the most severe one met: I/O over data over "not of the format".

namespace pellim_cli {

enum ExitCode : int {
  kExitSuccess = 0,
  kExitNotOfFormat = 1,  // `check` met a file that is not a data file of this format
  kExitUsage = 2,        // bad arguments or options
  kExitDataError = 3,    // the file was read but its content is wrong (e.g. a short line)
  kExitIoError = 4,      // a file or the plug-in module could not be opened
  kExitInterrupted = 130,
};

// The status of a run that met both a and b.
constexpr int MoreSevere(int a, int b) {
  if (a == kExitInterrupted || b == kExitInterrupted) return kExitInterrupted;
  return a > b ? a : b;
}

}  // namespace pellim_cli
