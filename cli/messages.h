#pragma once
// What every command of pellim writes the same way: text to a stream, a message that names
// where it is about, and the module loaded or the reason it cannot be.

#include <optional>
#include <string_view>

#include "cli/commands.h"
#include "host/plugin_module.h"

namespace pellim_cli {

void Write(std::FILE* stream, std::string_view text);

// "pellim: WHERE: WHAT" on err, after what out holds so far, so that the message follows the
// records or findings it is about. An empty where leaves out "WHERE: ".
void Complain(Streams streams, std::string_view where, std::string_view what);

// The module and its object; nothing, with the reason written, when either cannot be had (a
// module that is missing or foreign, a core that cannot be loaded).
std::optional<Host::LoadedPlugin> LoadModule(const ModuleChoice& choice, Streams streams);

}  // namespace pellim_cli
