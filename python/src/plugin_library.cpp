#include "python/src/plugin_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/call_plugin.h"

namespace pellim_python {

namespace {

using Factory = Plugin::IOblenBasedMIP* (*)();

// A host string of the module, freed by the layout both sides know: a 32-bit byte count right
// before the characters, the block from the C heap. The module keeps its allocator to itself.
std::wstring TakeHostString(BSTR text) {
  if (text == nullptr) return {};
  char* const block = reinterpret_cast<char*>(text) - sizeof(std::uint32_t);
  std::uint32_t bytes;
  std::memcpy(&bytes, block, sizeof bytes);
  std::wstring result(text, bytes / sizeof(wchar_t));
  std::free(block);
  return result;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  // Local binding, as a host that loads several plug-ins must: their symbols stay apart.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw ModuleError("cannot load the plug-in " + path + ": " + (why ? why : "unknown error"));
  }
  auto factory = reinterpret_cast<Factory>(dlsym(handle_, "CreatePluginOblen"));
  if (factory == nullptr) {
    dlclose(handle_);
    throw ModuleError("the module " + path + " has no CreatePluginOblen: it is not this plug-in");
  }
  try {
    plugin_ = Plugin::CallPlugin([&] { return factory(); });
  } catch (...) {
    dlclose(handle_);
    throw;
  }
}

PluginLibrary::~PluginLibrary() {
  // Release destroys the object with the module's own code, so it comes before unloading.
  plugin_->Release();
  dlclose(handle_);
}

PluginIdentity PluginLibrary::Identity() const {
  PluginIdentity identity;
  identity.name = TakeHostString(plugin_->GetName());
  identity.format = TakeHostString(plugin_->GetFormatName());
  identity.file_filter = TakeHostString(plugin_->GetFileFilter());
  identity.fixed_number = plugin_->QueryNumber();
  GUID id{};
  plugin_->GetId(&id);
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  identity.identifier = text;
  return identity;
}

}  // namespace pellim_python
