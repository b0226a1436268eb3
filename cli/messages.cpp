#include "cli/messages.h"

#include <string>

#include "cli/module_location.h"

namespace pellim_cli {

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void Complain(Streams streams, std::string_view where, std::string_view what) {
  std::string message = "pellim: ";
  if (!where.empty()) {
    message += where;
    message += ": ";
  }
  message += what;
  message += '\n';
  std::fflush(streams.out);
  Write(streams.err, message);
}

std::optional<Host::LoadedPlugin> LoadModule(const ModuleChoice& choice, Streams streams) {
  try {
    return std::optional<Host::LoadedPlugin>(std::in_place,
                                             choice.path ? *choice.path : DefaultModulePath());
  } catch (const Host::ModuleError& error) {
    Complain(streams, "", error.what());
    return std::nullopt;
  }
}

}  // namespace pellim_cli
