// The facet over the code page's table, which lives in codepage/ for every converter of ours.

#include "text/path/cp1251_codecvt.h"

#include <type_traits>

#include "codepage/cp1251.h"

namespace Text {

// wchar_t is a UTF-16 unit on Windows and a code point elsewhere; either way every character
// of the code page is one unit, and a surrogate (Windows) or a code point above 0xFFFF
// (elsewhere) matches no entry, so it is an error like any other character the page lacks.
static char32_t CodePointOf(wchar_t unit) {
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(unit));
}

Cp1251Codecvt::result Cp1251Codecvt::do_out(state_type&, const intern_type* from,
                                            const intern_type* from_end,
                                            const intern_type*& from_next, extern_type* to,
                                            extern_type* to_end, extern_type*& to_next) const {
  result status = ok;
  for (; from != from_end; ++from, ++to) {
    if (to == to_end) {
      status = partial;
      break;
    }
    const auto byte = Cp1251::FromCodePoint(CodePointOf(*from));
    if (!byte) {
      status = error;
      break;
    }
    *to = static_cast<extern_type>(*byte);
  }
  from_next = from;
  to_next = to;
  return status;
}

Cp1251Codecvt::result Cp1251Codecvt::do_in(state_type&, const extern_type* from,
                                           const extern_type* from_end,
                                           const extern_type*& from_next, intern_type* to,
                                           intern_type* to_end, intern_type*& to_next) const {
  result status = ok;
  for (; from != from_end; ++from, ++to) {
    if (to == to_end) {
      status = partial;
      break;
    }
    const auto code_point = Cp1251::ToCodePoint(static_cast<unsigned char>(*from));
    if (!code_point) {
      status = error;
      break;
    }
    *to = static_cast<intern_type>(*code_point);
  }
  from_next = from;
  to_next = to;
  return status;
}

Cp1251Codecvt::result Cp1251Codecvt::do_unshift(state_type&, extern_type* to, extern_type*,
                                                extern_type*& to_next) const {
  // A single-byte code page has no shift state to return to.
  to_next = to;
  return noconv;
}

int Cp1251Codecvt::do_length(state_type&, const extern_type* from, const extern_type* from_end,
                             std::size_t max) const {
  const extern_type* p = from;
  for (; p != from_end && static_cast<std::size_t>(p - from) < max; ++p) {
    if (!Cp1251::ToCodePoint(static_cast<unsigned char>(*p))) break;
  }
  return static_cast<int>(p - from);
}

}  // namespace Text
