// One include, named by the target that compiles this file, through that target's include
// roots alone: it compiles when the target may see the header and fails when it may not.
#include PELLIM_PROBE_HEADER

namespace {
[[maybe_unused]] constexpr int kProbed = 1;
}  // namespace
