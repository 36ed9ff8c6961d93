// The parts of WorkFile that do not depend on the operating system.

#include "../conversion_error.h"
#include "platform.h"

namespace qel::platform {

WorkFile::WorkFile(WorkFile&& other) noexcept
    : handle_(other.handle_),
      path_(std::move(other.path_)),
      written_(other.written_),
      fail_after_(other.fail_after_) {
    // The source no longer owns the handle; without this its destructor would close the file under
    // the new owner.
    other.handle_ = kClosedHandle;
}

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed before its handle is overwritten, or it would stay open.
        // The self-assignment check keeps an object from closing the handle it is about to keep.
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        written_ = other.written_;
        fail_after_ = other.fail_after_;
        other.handle_ = kClosedHandle;
    }
    return *this;
}

WorkFile::~WorkFile() { close(); }

void WorkFile::write_failed(const std::string& reason) const {
    throw CannotWriteFile(path_, reason);
}

}  // namespace qel::platform
