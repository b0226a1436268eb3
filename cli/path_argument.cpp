#include "cli/path_argument.h"

#include "cli/encoding.h"

namespace pellim_cli {

std::optional<PathArgument> PathFromArgument(const std::string& utf8) {
  std::optional<std::wstring> wide = Utf8ToWide(utf8);
  if (!wide) return std::nullopt;
#ifdef _WIN32
  std::filesystem::path path(*wide);
#else
  // Native paths are bytes; these are the bytes the user gave.
  std::filesystem::path path(utf8);
#endif
  return PathArgument{utf8, std::move(*wide), std::move(path)};
}

PathArgument PathFromFilesystem(const std::filesystem::path& path, std::string display) {
#ifdef _WIN32
  std::wstring wide = path.native();
#else
  std::wstring wide = Utf8ToWide(path.native()).value_or(std::wstring());
#endif
  return PathArgument{std::move(display), std::move(wide), path};
}

}  // namespace pellim_cli
