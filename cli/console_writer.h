#pragma once
// Console output through one large buffer per stream: a report of tens of
// thousands of lines costs a handful of writes, not one or two a line.

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string_view>

namespace qel::cli {

// Where the buffered bytes go.
class ConsoleSink {
  public:
    virtual ~ConsoleSink() = default;
    // Writes all of `bytes`; false when the output cannot take them (a full
    // disk, a closed pipe, a write interrupted by a stop request).
    virtual bool write_all(std::string_view bytes) = 0;
};

// Standard output (1) or standard error (2) of this process.
std::unique_ptr<ConsoleSink> standard_stream_sink(int stream);

// Holds what is written until kBytes are there, a flush, or the end. A sink
// that failed once is not asked again: the stream reports the failure
// (badbit) and drops the rest, so a closed pipe costs one failed write.
class ConsoleBuffer final : public std::streambuf {
  public:
    // Over 64 KiB, so that a write cut back to a whole character still
    // carries at least 64 KiB.
    static constexpr std::size_t kBytes = std::size_t{128} << 10;

    explicit ConsoleBuffer(ConsoleSink& sink);
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    // Writes the first `n` buffered bytes and keeps the rest at the front.
    bool write_out(std::size_t n);

    ConsoleSink& sink_;
    // Not zeroed: a page of it is touched only once output reaches it, and a
    // fresh page costs a fault (two zeroed buffers had cost every command 64).
    std::unique_ptr<char[]> buffer_;
    bool failed_ = false;
};

// For as long as it lives, std::cout and std::cerr write through a
// ConsoleBuffer each. Standard error stays tied to standard output, so what
// was printed first still comes first when both go to one file. Flushes both
// when it ends; create it where a closed pipe is an error rather than a
// signal (after StopOnSignals).
class BufferedConsole {
  public:
    BufferedConsole();
    ~BufferedConsole();
    BufferedConsole(const BufferedConsole&) = delete;
    BufferedConsole& operator=(const BufferedConsole&) = delete;

  private:
    std::unique_ptr<ConsoleSink> out_sink_;
    std::unique_ptr<ConsoleSink> err_sink_;
    ConsoleBuffer out_;
    ConsoleBuffer err_;
    std::streambuf* previous_out_;
    std::streambuf* previous_err_;
};

}  // namespace qel::cli
