// What a GCC exception of ours leaves the boundary as (the cores only: it catches, and so needs
// the C++ runtime's exception support, which Pellim.dll, loaded and freed by hosts again and
// again, does not link).

#include "plugin/raise_in_host_abi.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <new>
#include <stdexcept>

#include "platform/atl_exception.h"

namespace Plugin::Detail {
namespace {

void Describe(Failure& failure, FailureType type, const char* what) {
  failure.type = type;
  failure.text = KeepFailureText(what);
}

}  // namespace

void DescribeCurrentException(Failure& failure) noexcept {
  try {
    throw;
  } catch (const ATL::CAtlException& e) {
    failure.type = FailureType::kAtlException;
    failure.hr = e.m_hr;
  } catch (const std::out_of_range& e) {
    Describe(failure, FailureType::kOutOfRange, e.what());
  } catch (const std::invalid_argument& e) {
    Describe(failure, FailureType::kInvalidArgument, e.what());
  } catch (const std::length_error& e) {
    Describe(failure, FailureType::kLengthError, e.what());
  } catch (const std::logic_error& e) {
    Describe(failure, FailureType::kLogicError, e.what());
  } catch (const std::runtime_error& e) {
    // std::system_error among them: its what() holds the cause.
    Describe(failure, FailureType::kRuntimeError, e.what());
  } catch (const std::bad_alloc& e) {
    Describe(failure, FailureType::kBadAlloc, e.what());
  } catch (const std::exception& e) {
    Describe(failure, FailureType::kException, e.what());
  } catch (...) {
    failure.type = FailureType::kException;
    failure.text = "an exception of a type that is no std::exception";
  }
}

}  // namespace Plugin::Detail

#endif
