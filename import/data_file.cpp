#include "import/data_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace Import {
namespace {

#ifdef _WIN32

std::FILE* OpenForReading(const std::wstring& path) {
  return _wfsopen(path.c_str(), L"rb", _SH_DENYNO);
}

std::int64_t FileSize(std::FILE* file) { return _filelengthi64(_fileno(file)); }

bool IsDiskFile(std::FILE* file) {
  struct _stati64 status;
  return _fstati64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

#else

// File names here are bytes; the host's UTF-32 path reaches the file system as UTF-8.
// Returns false for a value that is no Unicode character, which names no file.
bool AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    return false;
  }
  return true;
}

std::FILE* OpenForReading(const std::wstring& path) {
  std::string utf8;
  utf8.reserve(path.size());
  for (const wchar_t c : path) {
    if (!AppendUtf8(utf8, static_cast<char32_t>(c))) {
      errno = EILSEQ;
      return nullptr;
    }
  }
  std::FILE* file = std::fopen(utf8.c_str(), "rb");
  // A folder opens here, where Windows refuses it; refuse it too, so that both builds treat
  // it as a file that cannot be opened rather than as an empty one.
  struct stat status;
  if (file != nullptr && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

std::int64_t FileSize(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return -1;
  return status.st_size;
}

bool IsDiskFile(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

#endif

}  // namespace

DataFile::DataFile(const std::wstring& path) : file_(OpenForReading(path)) {
  if (file_ == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot open the data file");
  }
  // The import reads into a buffer of its own; a second one in the stream would only copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  size_known_ = IsDiskFile(file_);
}

void DataFile::Rewind() {
  if (std::fseek(file_, 0, SEEK_SET) != 0) {
    throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                            "cannot read the data file");
  }
}

DataFile::~DataFile() { std::fclose(file_); }

FileBytes DataFile::ReadAll() { return ReadStream(file_); }

FileBytes::FileBytes(std::size_t size)
    : bytes_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {
#ifdef MADV_HUGEPAGE
  // A large buffer is faulted in by the read a page at a time; in 2 MiB pages the system
  // takes a five-hundredth of the faults. Only whole 2 MiB pages inside the buffer are asked
  // for, so it holds no more memory than its size; a system that declines changes nothing.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes_.get());
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

namespace {

// A short read is the end of the file or a read error; the stream's error flag tells which.
void ThrowIfReadFailed(std::FILE* stream, int error) {
  if (!std::ferror(stream)) return;
  throw std::system_error(error != 0 ? error : EIO, std::generic_category(),
                          "cannot read the data file");
}

}  // namespace

FileBytes ReadStream(std::FILE* stream) {
  // The size only sizes the buffer; what counts is what the reads deliver, so a file that
  // shrinks or grows while it is read still gives exactly its bytes. A size that is not
  // known (a pipe, a device) starts the buffer empty.
  const std::int64_t size = FileSize(stream);
  const std::size_t max_size = std::string().max_size();
  FileBytes content;
  if (size > 0) {
    if (static_cast<std::uint64_t>(size) > max_size) {
      throw std::length_error("the data file is too large to be held in memory");
    }
    content = FileBytes(static_cast<std::size_t>(size));
  }

  std::size_t filled = 0;
  for (;;) {
    errno = 0;
    if (filled == content.size()) {
      // The buffer is full: grow it only if the file has grown since it was sized.
      const int next = std::fgetc(stream);
      if (next == EOF) {
        ThrowIfReadFailed(stream, errno);
        break;
      }
      if (content.size() >= max_size / 2) {
        throw std::length_error("the data file is too large to be held in memory");
      }
      FileBytes larger(content.size() * 2 + 4096);
      if (filled != 0) std::memcpy(larger.data(), content.data(), filled);  // none yet: no buffer
      content = std::move(larger);
      content.data()[filled++] = static_cast<char>(next);
    }
    const std::size_t wanted = content.size() - filled;
    const std::size_t read = std::fread(content.data() + filled, 1, wanted, stream);
    filled += read;
    if (read < wanted) {
      ThrowIfReadFailed(stream, errno);
      break;
    }
  }
  content.Shrink(filled);
  return content;
}

}  // namespace Import
