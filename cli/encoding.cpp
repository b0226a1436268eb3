#include "cli/encoding.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pellim_cli {

namespace {

// The characters of CP1251's upper half, 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in
// order. 0 marks 0x98, the one byte the code page leaves without a character.
constexpr std::array<char16_t, 64> kCp1251UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

// A byte's character as UTF-8; length 0 for the byte without a character.
struct Utf8Form {
  char bytes[3];
  unsigned char length;
};

constexpr Utf8Form EncodeUtf8(std::uint32_t code_point) {
  if (code_point < 0x80) return {{static_cast<char>(code_point), 0, 0}, 1};
  if (code_point < 0x800) {
    return {{static_cast<char>(0xC0 | (code_point >> 6)),
             static_cast<char>(0x80 | (code_point & 0x3F)), 0},
            2};
  }
  return {{static_cast<char>(0xE0 | (code_point >> 12)),
           static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
           static_cast<char>(0x80 | (code_point & 0x3F))},
          3};
}

// Every name of every record goes through this table, so it is built once, by the compiler.
constexpr std::array<Utf8Form, 256> MakeCp1251Table() {
  std::array<Utf8Form, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t code_point = byte;
    if (byte >= 0xC0) {
      code_point = 0x0410 + (byte - 0xC0);
    } else if (byte >= 0x80) {
      code_point = kCp1251UpperHalf[byte - 0x80];
    }
    table[byte] = byte >= 0x80 && code_point == 0 ? Utf8Form{{0, 0, 0}, 0} : EncodeUtf8(code_point);
  }
  return table;
}

constexpr std::array<Utf8Form, 256> kCp1251AsUtf8 = MakeCp1251Table();

void AppendUtf8(std::uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Decodes UTF-8 into code points; false for anything that is not well-formed.
bool DecodeUtf8(std::string_view utf8, std::vector<std::uint32_t>& code_points) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length;
    std::uint32_t code_point;
    std::uint32_t smallest;
    if (lead < 0x80) {
      length = 1, code_point = lead, smallest = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code_point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code_point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code_point = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (utf8.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < smallest || code_point > 0x10FFFF) return false;
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
    code_points.push_back(code_point);
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string> Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  if (!AppendCp1251AsUtf8(cp1251, out)) return std::nullopt;
  return out;
}

bool AppendCp1251AsUtf8(std::string_view cp1251, std::string& out) {
  // Names are a few bytes long: each is converted into a buffer of its own, then appended once.
  char buffer[3 * 64];
  const std::size_t start = out.size();
  while (!cp1251.empty()) {
    const std::string_view piece = cp1251.substr(0, 64);
    char* end = buffer;
    for (char c : piece) {
      const Utf8Form& form = kCp1251AsUtf8[static_cast<unsigned char>(c)];
      if (form.length == 0) {
        out.resize(start);
        return false;
      }
      for (unsigned char i = 0; i < 3; ++i) end[i] = form.bytes[i];
      end += form.length;
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    cp1251.remove_prefix(piece.size());
  }
  return true;
}

std::optional<std::wstring> Utf8ToWide(std::string_view utf8) {
  std::vector<std::uint32_t> code_points;
  if (!DecodeUtf8(utf8, code_points)) return std::nullopt;
  std::wstring wide;
  wide.reserve(code_points.size());
  for (std::uint32_t code_point : code_points) {
    if constexpr (sizeof(wchar_t) == 2) {
      if (code_point >= 0x10000) {
        code_point -= 0x10000;
        wide += static_cast<wchar_t>(0xD800 + (code_point >> 10));
        wide += static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
        continue;
      }
    }
    wide += static_cast<wchar_t>(code_point);
  }
  return wide;
}

std::optional<std::string> WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    auto code_point = static_cast<std::uint32_t>(wide[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      if (code_point >= 0xD800 && code_point <= 0xDBFF && i + 1 < wide.size()) {
        const auto low = static_cast<std::uint32_t>(wide[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
      return std::nullopt;
    }
    AppendUtf8(code_point, out);
  }
  return out;
}

std::size_t DisplayWidth(std::string_view text, NameEncoding encoding) {
  if (encoding != NameEncoding::kUtf8) return text.size();
  std::size_t width = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;  // not a continuation byte
  }
  return width;
}

}  // namespace pellim_cli
