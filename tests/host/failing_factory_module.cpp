// Modules that a host loads as it loads the plug-in but that cannot give it an object: one
// whose CreatePluginOblen throws, as the plug-in's does when its core cannot be loaded, and,
// built without PELLIM_WITH_FACTORY, one that has no CreatePluginOblen at all.

#include <stdexcept>

#ifdef _WIN32
#define PELLIM_EXPORT __declspec(dllexport)
#else
#define PELLIM_EXPORT __attribute__((visibility("default")))
#endif

#ifdef PELLIM_WITH_FACTORY
extern "C" PELLIM_EXPORT void* CreatePluginOblen() {
  throw std::runtime_error("the core cannot be loaded from the module's folder");
}
#else
extern "C" PELLIM_EXPORT int NotThePlugin() { return 0; }
#endif
