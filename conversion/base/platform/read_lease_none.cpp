// Systems without read leases: every file is left to its stamp and the checksums.

#include "read_lease.h"

namespace qel::platform {

ReadLease::ReadLease(int fd) noexcept : fd_(fd), outcome_(Outcome::Unavailable) {}

bool ReadLease::unbroken() const noexcept { return false; }

}  // namespace qel::platform
