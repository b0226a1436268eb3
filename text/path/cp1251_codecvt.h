#pragma once
// The wide-to-narrow facet of the locale the host's paths are narrowed through: Windows code
// page 1251 (Cyrillic), one byte per character. A character the code page lacks is an error,
// never a substitute byte, so a path is either narrowed exactly or not at all.

#include <cwchar>
#include <locale>

namespace Text {

class Cp1251Codecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
 public:
  explicit Cp1251Codecvt(std::size_t refs = 0) : codecvt(refs) {}

 protected:
  result do_out(state_type& state, const intern_type* from, const intern_type* from_end,
                const intern_type*& from_next, extern_type* to, extern_type* to_end,
                extern_type*& to_next) const override;
  result do_in(state_type& state, const extern_type* from, const extern_type* from_end,
               const extern_type*& from_next, intern_type* to, intern_type* to_end,
               intern_type*& to_next) const override;
  result do_unshift(state_type& state, extern_type* to, extern_type* to_end,
                    extern_type*& to_next) const override;
  int do_encoding() const noexcept override { return 1; }
  bool do_always_noconv() const noexcept override { return false; }
  int do_length(state_type& state, const extern_type* from, const extern_type* from_end,
                std::size_t max) const override;
  int do_max_length() const noexcept override { return 1; }
};

}  // namespace Text
