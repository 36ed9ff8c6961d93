#pragma once
// A byte sink in memory: the writer's tests, the fuzzers and the benchmarks
// never touch disk. The program itself writes only to its run's files.

#include <cstdint>
#include <string>
#include <string_view>

#include "output_stream.h"

namespace qel {

class MemoryOutputStream final : public OutputStream {
  public:
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    std::uint64_t size() const override { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }
    // Empties the stream and keeps its memory for the next use.
    void clear() { bytes_.clear(); }

  private:
    std::string bytes_;
};

}  // namespace qel
