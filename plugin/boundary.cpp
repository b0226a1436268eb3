#include "plugin/boundary.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <exception>

namespace Plugin::Detail {

void TakeCurrentFailure(Failure& failure) {
  try {
    throw;
  } catch (HostSinkException& host) {
    if (host.gcc()) std::rethrow_exception(host.gcc());
    failure.type = FailureType::kHostException;
    failure.host = host.TakeMsvc();
  } catch (...) {
    DescribeCurrentException(failure);
  }
}

}  // namespace Plugin::Detail

#endif
