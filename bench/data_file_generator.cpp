#include "bench/data_file_generator.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A small fast generator: the files must be the same everywhere, and 512 MB must take seconds.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>((Next() >> 32) * bound >> 32);
  }

 private:
  std::uint64_t state_;
};

// Latin capitals and digits, and the code page 1251 capitals А-Я (0xC0-0xDF).
char NameCharacter(SplitMix& random) {
  const std::uint32_t pick = random.Below(100);
  if (pick < 20) return static_cast<char>(0xC0 + random.Below(32));
  if (pick < 30) return static_cast<char>('0' + random.Below(10));
  return static_cast<char>('A' + random.Below(26));
}

// A name of 1-6 characters, blank-padded to the 6 columns of its field.
void AppendName(std::string& line, SplitMix& random) {
  const std::uint32_t length = 1 + random.Below(6);
  std::uint32_t i = 0;
  // Some names stand off the field's start, as hand-edited files have them.
  const std::uint32_t lead = random.Below(4) == 0 ? random.Below(7 - length) : 0;
  for (; i < lead; ++i) line += ' ';
  for (std::uint32_t j = 0; j < length; ++j, ++i) line += NameCharacter(random);
  for (; i < 6; ++i) line += ' ';
}

// Writes value's decimal digits, at least `width` of them, zero-padded, at the end of out.
char* WriteDigits(char* end, std::uint32_t value, int width) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
    --width;
  } while (value != 0 || width > 0);
  return end;
}

// A number right-aligned in an 11-character field: 1234.56, -0.5, 12,5, 42.
void AppendNumber(std::string& line, SplitMix& random) {
  char buffer[16];
  char* const end = buffer + sizeof buffer;
  char* begin = end;
  const std::uint32_t form = random.Below(10);
  const bool negative = random.Below(8) == 0;
  const std::uint32_t whole = random.Below(form < 3 ? 100 : 100000);
  if (form != 0) {
    const int places = 1 + static_cast<int>(random.Below(3));
    const std::uint32_t scale = places == 1 ? 10 : places == 2 ? 100 : 1000;
    begin = WriteDigits(begin, random.Below(scale), places);
    *--begin = form < 4 ? ',' : '.';
  }
  begin = WriteDigits(begin, whole, 1);
  if (negative) *--begin = '-';
  const auto length = static_cast<std::size_t>(end - begin);
  line.append(11 - length, ' ');
  line.append(begin, length);
}

// A line of every kind, or with records_only a G, I, K or M record.
void AppendLine(std::string& out, SplitMix& random, LineEnd line_end, bool records_only) {
  const std::uint32_t pick = random.Below(records_only ? 85 : 100);
  if (pick < 60) {
    out += "GIK"[random.Below(3)];
    AppendName(out, random);
    AppendNumber(out, random);
    AppendNumber(out, random);
  } else if (pick < 85) {
    out += 'M';
    AppendName(out, random);
    AppendNumber(out, random);
  } else if (pick < 95) {
    // Lines of other codes: headers, comments, the F lines the format check accepts.
    static const char* const kOther[] = {"F  FORMAT 2", "* comment line", "H  HEADER 12 2011", "E"};
    out += kOther[random.Below(4)];
  }
  // else: a blank line
  if (line_end == LineEnd::kCrLf) out += '\r';
  out += '\n';
}

}  // namespace

void WriteDataFile(const std::filesystem::path& path, std::uint64_t bytes, LineEnd line_end,
                   std::uint32_t seed) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "wb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path.string());
  SplitMix random(seed);
  std::string chunk;
  constexpr std::size_t kChunk = 1 << 20;
  chunk.reserve(kChunk + 64);
  std::uint64_t written = 0;
  // The first two lines are records, so that the file passes the host's format check.
  int lines = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < kChunk && written + chunk.size() < bytes) {
      AppendLine(chunk, random, line_end, lines < 2);
      ++lines;
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) {
      throw std::runtime_error("cannot write " + path.string());
    }
    written += chunk.size();
  }
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}
