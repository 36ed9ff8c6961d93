#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "uninitialized_buffer.h"

namespace qel {

// Bytes laid out one after another into memory that is not zeroed first and
// is kept from batch to batch: each byte is written once, by whoever asked
// for its room, and a run touches the same pages again instead of fresh
// ones. A fresh page costs a fault, and on a virtual machine some
// microseconds: a string grown page by page, zeroed, then copied as it
// doubled, had cost a conversion of a megabyte about 300 faults.
class GatheredBytes {
  public:
    explicit GatheredBytes(std::size_t room)
        : bytes_(make_buffer_for_overwrite(room)), room_(room) {}

    // Room for `n` more bytes at the end, all of which the caller writes.
    char* extend(std::size_t n) {
        if (n > room_ - size_) grow(size_ + n);
        char* at = bytes_.get() + size_;
        size_ += n;
        return at;
    }

    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

  private:
    void grow(std::size_t needed) {
        const std::size_t room = std::max(needed, room_ * 2);
        ByteBuffer bigger = make_buffer_for_overwrite(room);
        if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
        bytes_ = std::move(bigger);
        room_ = room;
    }

    ByteBuffer bytes_;
    std::size_t room_;
    std::size_t size_ = 0;
};

}  // namespace qel
