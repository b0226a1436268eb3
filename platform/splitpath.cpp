#include "platform/splitpath.h"

#include <cstring>
#include <string_view>

namespace {

struct Buffer {
  char* data;
  std::size_t size;

  bool Wanted() const { return data != nullptr; }
  bool Valid() const { return (data == nullptr) == (size == 0); }
  void Clear() const {
    if (Wanted()) data[0] = '\0';
  }
  bool Fits(std::string_view part) const { return !Wanted() || part.size() < size; }
  void Store(std::string_view part) const {
    if (!Wanted()) return;
    // An empty part may have no storage at all: nothing to copy then.
    if (!part.empty()) std::memcpy(data, part.data(), part.size());
    data[part.size()] = '\0';
  }
};

}  // namespace

errno_t _splitpath_s(const char* path, char* drive, std::size_t drive_size, char* dir,
                     std::size_t dir_size, char* fname, std::size_t fname_size, char* ext,
                     std::size_t ext_size) {
  const Buffer buffers[] = {
      {drive, drive_size}, {dir, dir_size}, {fname, fname_size}, {ext, ext_size}};
  auto fail = [&](errno_t error) {
    for (const Buffer& buffer : buffers) {
      if (buffer.Valid()) buffer.Clear();
    }
    errno = error;
    return error;
  };

  if (path == nullptr) return fail(EINVAL);
  for (const Buffer& buffer : buffers) {
    if (!buffer.Valid()) return fail(EINVAL);
  }

  std::string_view rest(path);
  std::string_view parts[4];
  if (rest.size() >= 2 && rest[1] == ':') {
    parts[0] = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  if (const std::size_t slash = rest.find_last_of("\\/"); slash != std::string_view::npos) {
    parts[1] = rest.substr(0, slash + 1);
    rest.remove_prefix(slash + 1);
  }
  if (const std::size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
    parts[3] = rest.substr(dot);
    rest = rest.substr(0, dot);
  }
  parts[2] = rest;

  for (int i = 0; i < 4; ++i) {
    if (!buffers[i].Fits(parts[i])) return fail(ERANGE);
  }
  for (int i = 0; i < 4; ++i) buffers[i].Store(parts[i]);
  return 0;
}
