#include "cli/encoding.h"

#include <array>
#include <cstdint>
#include <vector>

#include "codepage/cp1251.h"

namespace pellim_cli {

namespace {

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
  return Cp1251::AppendAsUtf8(cp1251, out);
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
