#pragma once
// A section's lines taken as they stream past in pieces of any size, so that
// a line of hundreds of megabytes is never held: of each line only the start
// of its name and of its value and their whole lengths are kept.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_search.h"
#include "profile_lines.h"

namespace qel::profile {

// A name or a value as its line streams past, trimmed and ended at its first
// zero byte as the platform's INI functions take it (the same text as
// until_zero(trim_profile_blanks(part)) of the whole part): its length, and
// at most its first `cap` bytes.
class StreamedPart {
  public:
    void reset(std::size_t cap) {
        head_.clear();
        view_ = {};
        copied_ = false;
        cap_ = cap;
        size_ = 0;
        trimmed_ = 0;
        started_ = false;
        zero_ = false;
    }

    void feed(std::string_view s) {
        if (zero_) return;
        if (!started_) {
            std::size_t b = 0;
            while (b < s.size() && is_blank(s[b])) ++b;
            s.remove_prefix(b);
            if (s.empty()) return;
            started_ = true;
            first_ = s.front();
        }
        if (const std::size_t z = find_byte(s.data(), s.size(), '\0'); z < s.size()) {
            s = s.substr(0, z);
            zero_ = true;  // the blanks before a zero stay: the trim came first
        }
        const std::size_t kept = copied_ ? head_.size() : view_.size();
        const std::string_view keep = s.substr(0, cap_ - std::min(cap_, kept));
        if (copied_)
            head_.append(keep);
        else
            view_ = keep;  // the first piece: a part gets one feed from each piece
        size_ += s.size();
        if (s.empty()) return;
        last_ = s.back();
        std::size_t e = s.size();
        while (e > 0 && is_blank(s[e - 1])) --e;
        if (e > 0) {
            trimmed_ = size_ - (s.size() - e);
            last_kept_ = s[e - 1];
        }
    }

    // The whole part at once, after reset(): the same as feed(s) but that
    // `s` holds no zero byte and nothing of the part came before it.
    void take(std::string_view s) {
        // A blank line that ran over from one piece into the next leaves its
        // part held (and the part is not reset for a blank line): what this
        // line keeps is in this piece.
        copied_ = false;
        std::size_t b = 0;
        while (b < s.size() && is_blank(s[b])) ++b;
        if (b == s.size()) return;
        s.remove_prefix(b);
        started_ = true;
        first_ = s.front();
        view_ = s.substr(0, cap_);
        size_ = s.size();
        last_ = s.back();
        std::size_t e = s.size();
        while (is_blank(s[e - 1])) --e;  // stops at the first byte, which is no blank
        trimmed_ = e;
        last_kept_ = s[e - 1];
    }

    // Copies what is kept of the part out of the piece, before the piece is
    // gone and the part goes on in the next.
    void hold() {
        if (copied_) return;
        head_.assign(view_);
        view_ = {};
        copied_ = true;
    }

    // Whether the part holds anything but blanks (a zero byte counts).
    bool started() const { return started_; }
    // Its first byte, when started.
    char first() const { return first_; }
    std::uint64_t size() const { return zero_ ? size_ : trimmed_; }
    // Its last byte, when its size is not zero.
    char back() const { return zero_ ? last_ : last_kept_; }
    // Its first `cap` bytes at most: a view into the piece it came in, or
    // into the part once held.
    std::string_view head() const {
        const std::string_view kept = copied_ ? std::string_view(head_) : view_;
        return kept.substr(0,
                           static_cast<std::size_t>(std::min<std::uint64_t>(kept.size(), size())));
    }

  private:
    std::string head_;
    std::string_view view_;
    bool copied_ = false;  // the kept bytes are in head_, not view_
    std::size_t cap_ = 0;
    std::uint64_t size_ = 0;     // from the first byte that is no blank, up to a zero
    std::uint64_t trimmed_ = 0;  // the same without the blanks at its end
    bool started_ = false;
    bool zero_ = false;
    char first_ = 0;
    char last_ = 0;
    char last_kept_ = 0;
};

// A line that is not blank: `index` counts every line of the section, blank
// ones too, so that two readings of one section number its lines alike.
struct StreamedLine {
    std::uint64_t index;
    const StreamedPart& name;
    bool has_equals;
    const StreamedPart& value;  // fed only when the reader asked for it

    bool comment() const { return name.started() && name.first() == ';'; }
    bool listed() const { return has_equals && !comment(); }
};

// Cuts the pieces it is fed into lines and hands each line that is not blank
// to the reader, which answers three questions:
//   std::size_t name_cap()                 how much of the next line's name to keep;
//   std::size_t value_cap(const StreamedPart& name)
//                                          how much of the value after that name to
//                                          keep (0: the value is not wanted at all);
//   bool line(const StreamedLine&)         false when it needs no more lines.
// CR, LF and CRLF end lines; a CRLF counts as two line ends, with a blank
// line between them that no reader sees.
template <typename Reader>
class LineStream {
  public:
    // `pieces_stay`: every piece fed stays where it is until the reader is
    // done, so a line's parts are never copied out of it.
    LineStream(Reader& reader, bool pieces_stay) : reader_(reader), pieces_stay_(pieces_stay) {
        start_line();
    }

    // False once the reader needs no more lines.
    bool feed(std::string_view piece) {
        const char* p = piece.data();
        const std::size_t n = piece.size();
        std::size_t pos = 0;
        std::size_t stop = 0;
        if (carried_) {  // the line an earlier piece began
            stop = find_line_end(p, n);
            segment(piece.substr(0, stop));
            if (stop == n) return hold();
            if (!end_line()) return false;
            pos = next_line(p, stop, n);
        }
        while (pos < n) {
            if (!whole_line(p, pos, n, stop)) {
                segment(piece.substr(pos));  // the line goes on in the next piece
                carried_ = true;
                return hold();
            }
            if (!end_line()) return false;
            pos = next_line(p, stop, n);
        }
        carried_ = false;
        return true;
    }
    // The last line, which needs no line end.
    void finish() { end_line(); }

  private:
    // Where the line after the one ending at `stop` begins. The blank line
    // between the CR and the LF of a CRLF is counted here, unseen by the reader.
    std::size_t next_line(const char* p, std::size_t stop, std::size_t n) {
        if (p[stop] == '\r' && stop + 1 < n && p[stop + 1] == '\n') {
            ++index_;
            return stop + 2;
        }
        return stop + 1;
    }

    // The line at `pos` when it ends within the piece: where its name ends
    // (and whether at '=') found by one search, its parts taken whole, and
    // `stop` its line end. False, nothing taken, when it runs on past the piece.
    bool whole_line(const char* p, std::size_t pos, std::size_t n, std::size_t& stop) {
        const std::size_t name_end = pos + find_line_mark(p + pos, n - pos);
        if (name_end == n) return false;
        if (p[name_end] == '=') {
            // A value may be kilobytes long: its end and a zero byte in it
            // are looked for apart, each by the search fastest at it.
            const std::size_t value = name_end + 1;
            const std::size_t end = value + find_line_end(p + value, n - value);
            if (end == n) return false;
            if (find_byte(p + value, end - value, '\0') < end - value)
                return zero_line(p, pos, n, stop);
            name_.take(std::string_view(p + pos, name_end - pos));
            has_equals_ = true;
            const std::size_t cap = reader_.value_cap(name_);
            value_wanted_ = cap > 0;
            value_.reset(cap);
            if (value_wanted_) value_.take(std::string_view(p + name_end + 1, end - name_end - 1));
            stop = end;
            return true;
        }
        if (p[name_end] == '\0') return zero_line(p, pos, n, stop);
        name_.take(std::string_view(p + pos, name_end - pos));
        stop = name_end;
        return true;
    }

    // A line holding a zero byte, which ends its name or its value: rare,
    // so taken the careful way.
    bool zero_line(const char* p, std::size_t pos, std::size_t n, std::size_t& stop) {
        stop = pos + find_line_end(p + pos, n - pos);
        if (stop == n) return false;
        segment(std::string_view(p + pos, stop - pos));
        return true;
    }

    bool hold() {
        if (!pieces_stay_) {
            name_.hold();
            if (value_wanted_) value_.hold();
        }
        return true;
    }

    void start_line() {
        name_.reset(reader_.name_cap());
        has_equals_ = false;
        value_wanted_ = false;
    }

    void segment(std::string_view s) {
        if (!has_equals_) {
            const std::size_t at = find_byte(s.data(), s.size(), '=');
            if (at == s.size()) {
                name_.feed(s);
                return;
            }
            name_.feed(s.substr(0, at));
            has_equals_ = true;
            const std::size_t cap = reader_.value_cap(name_);
            value_wanted_ = cap > 0;
            value_.reset(cap);
            s.remove_prefix(at + 1);
        }
        if (value_wanted_) value_.feed(s);
    }

    bool end_line() {
        ++index_;
        // A blank line leaves the parts as they were, and the reader unasked.
        if (!name_.started() && !has_equals_) return true;
        if (!has_equals_) value_.reset(0);
        const bool more = reader_.line(StreamedLine{index_ - 1, name_, has_equals_, value_});
        start_line();
        return more;
    }

    Reader& reader_;
    bool pieces_stay_;
    StreamedPart name_;
    StreamedPart value_;
    bool has_equals_ = false;
    bool value_wanted_ = false;
    bool carried_ = false;  // the last piece ended inside a line
    std::uint64_t index_ = 0;
};

}  // namespace qel::profile
