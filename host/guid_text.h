#pragma once
// The plug-in's identifier as hosts show it: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.

#include <string>

#include "platform/guid.h"

namespace Host {

std::string GuidText(const GUID& id);

}  // namespace Host
