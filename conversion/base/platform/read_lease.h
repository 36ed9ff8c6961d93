#pragma once
// A read lease on a file open for reading: the kernel grants it only while
// nobody has the file open for writing (a writable shared mapping counts),
// and breaks it the moment somebody opens the file for writing or truncates
// it. Held unbroken, it proves that the bytes read are the bytes that were
// there, whatever happened to the file's times, permission bits or names.

namespace qel::platform {

class ReadLease {
  public:
    enum class Outcome {
        Held,
        Refused,      // somebody has the file open for writing
        Unavailable,  // not ours to lease (another owner), or the file system has no leases
    };

    // Asks for a lease on `fd`, a regular file open read-only. Ends with the
    // descriptor (closing it releases the lease).
    explicit ReadLease(int fd) noexcept;
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    Outcome outcome() const { return outcome_; }
    // True while the lease is held and nobody has opened the file for
    // writing since it was granted; false once somebody has, or when there
    // never was a lease. A break is seen here before any byte can change.
    bool unbroken() const noexcept;

  private:
    int fd_;
    Outcome outcome_;
};

}  // namespace qel::platform
