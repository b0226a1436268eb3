#pragma once
// The exception being handled, as a test names it in a failure: its dynamic type and what().

#include <exception>
#include <string>
#include <typeinfo>

inline std::string CaughtDescription() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    return "an exception that is no std::exception";
  }
}
