#pragma once

#include <cstdint>
#include <string_view>

namespace qel {

// A byte sink the chunk writer appends to; it does not own it.
class OutputStream {
  public:
    virtual ~OutputStream() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual std::uint64_t size() const = 0;
};

}  // namespace qel
