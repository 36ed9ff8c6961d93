#include "console_writer.h"

#include <cstring>
#include <iostream>

namespace qel::cli {
namespace {

// The length of `s` without a UTF-8 character cut short at its end, so that
// a console never receives half a character in one write (on Windows a split
// character can show as two replacement marks).
std::size_t whole_characters(std::string_view s) {
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto byte = static_cast<unsigned char>(s[s.size() - back]);
        if (byte < 0x80) return s.size();
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? s.size() - back : s.size();
        }
    }
    return s.size();  // no UTF-8 lead byte where one belongs: written as it is
}

}  // namespace

ConsoleBuffer::ConsoleBuffer(ConsoleSink& sink)
    : sink_(sink), buffer_(std::make_unique_for_overwrite<char[]>(kBytes)) {
    setp(buffer_.get(), buffer_.get() + kBytes);
}

bool ConsoleBuffer::write_out(std::size_t n) {
    const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
    if (!failed_ && n > 0) failed_ = !sink_.write_all(std::string_view(pbase(), n));
    if (failed_) n = held;  // dropped: nothing more will reach the sink
    std::memmove(buffer_.get(), buffer_.get() + n, held - n);
    setp(buffer_.get(), buffer_.get() + kBytes);
    pbump(static_cast<int>(held - n));
    return !failed_;
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
    if (!write_out(whole_characters(std::string_view(pbase(), pptr() - pbase()))))
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int ConsoleBuffer::sync() { return write_out(static_cast<std::size_t>(pptr() - pbase())) ? 0 : -1; }

BufferedConsole::BufferedConsole()
    : out_sink_(standard_stream_sink(1)),
      err_sink_(standard_stream_sink(2)),
      out_(*out_sink_),
      err_(*err_sink_),
      previous_out_(std::cout.rdbuf(&out_)),
      previous_err_(std::cerr.rdbuf(&err_)) {
    // Each line of standard error would otherwise be a write of its own.
    std::cerr.unsetf(std::ios_base::unitbuf);
}

BufferedConsole::~BufferedConsole() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(previous_out_);
    std::cerr.rdbuf(previous_err_);
    std::cerr.setf(std::ios_base::unitbuf);
}

}  // namespace qel::cli
