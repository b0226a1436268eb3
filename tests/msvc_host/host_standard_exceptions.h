#pragma once
// The standard exception classes and type_info as a host built with the platform's own compiler
// declares them, in that compiler's object layout: a table pointer to {scalar deleting
// destructor, what()}, then the text and whether the object owns it. The decorated names the
// runtime matches a catch by (".?AVout_of_range@std@@") follow from the names and namespaces
// alone, so a host catch matches an exception the plug-in raises with the same names.
//
// The definitions behave as the platform runtime's: an object made from a text copies it and
// frees it when destroyed; a copy copies an owned text and shares one it does not own. On
// msvcrt.dll they are the host's own, on the host's heap (runtime_msvcrt.cpp); on the current
// runtime they call vcruntime140.dll's functions, as its header does (runtime_ucrt.cpp).

#include "system_api.h"

// The runtime's type descriptor class. Its table (??_7type_info@@6B@) is defined by the host
// (host_runtime.cpp): no runtime DLL exports it. name() is msvcrt.dll's own, or on the current
// runtime made of vcruntime140.dll's undecoration (runtime_ucrt.cpp); both give the undecorated
// name ("class std::out_of_range").
class type_info {
 public:
  type_info(const type_info&) = delete;
  type_info& operator=(const type_info&) = delete;
  virtual ~type_info();
  const char* name() const;

 private:
  mutable void* undecorated_name_;
  char decorated_name_[1];
};

namespace std {

using ::type_info;

class exception {
 public:
  exception() noexcept : _What(nullptr), _DoFree(false) {}
  explicit exception(const char* message) noexcept;
  // The runtime's constructor for a text that outlives the object: not copied, not freed.
  exception(const char* message, int) noexcept : _What(message), _DoFree(false) {}
  exception(const exception& other) noexcept;
  exception& operator=(const exception& other) noexcept;
  virtual ~exception() noexcept;
  virtual const char* what() const noexcept {
    return _What != nullptr ? _What : "Unknown exception";
  }

 private:
  void Assign(const exception& other) noexcept;
  void Release() noexcept;

  const char* _What;
  bool _DoFree;
};

class logic_error : public exception {
 public:
  explicit logic_error(const char* message) : exception(message) {}
};
class out_of_range : public logic_error {
 public:
  explicit out_of_range(const char* message) : logic_error(message) {}
};
class invalid_argument : public logic_error {
 public:
  explicit invalid_argument(const char* message) : logic_error(message) {}
};
class length_error : public logic_error {
 public:
  explicit length_error(const char* message) : logic_error(message) {}
};
class runtime_error : public exception {
 public:
  explicit runtime_error(const char* message) : exception(message) {}
};
class bad_alloc : public exception {
 public:
  bad_alloc() noexcept : exception("bad allocation", 1) {}
};

}  // namespace std

namespace ATL {
// ATL's exception: the failing HRESULT and nothing else, no table.
class CAtlException {
 public:
  int32_t m_hr;
};
static_assert(sizeof(CAtlException) == 4);
}  // namespace ATL

static_assert(sizeof(std::exception) == 12, "table pointer, text, ownership flag");

// Counts texts an exception object told the host to free that were not the host's to free:
// an exception object the plug-in made or copied must not hand the host ownership of its text.
int ForeignTextFrees();
