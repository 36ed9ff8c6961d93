#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qel {

// A byte sink the chunk writer appends to; it does not own it.
class OutputStream {
  public:
    virtual ~OutputStream() = default;
    virtual void write(std::string_view bytes) = 0;
    // Writes the slices one after another, in one system call where the
    // system allows: what a page of the data file is made of.
    virtual void write_gather(std::span<const std::string_view> slices);
    virtual std::uint64_t size() const = 0;
};

}  // namespace qel
