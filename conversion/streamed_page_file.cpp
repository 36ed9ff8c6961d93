#include "streamed_page_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "conversion_error.h"
#include "page_file_reader.h"
#include "page_file_text.h"
#include "profile_lines.h"
#include "uninitialized_buffer.h"

namespace qel {
namespace {

static_assert(kMaxPageFileBytes < std::numeric_limits<std::uint32_t>::max(),
              "offsets into a page file are kept in 32 bits");

// Sections whose byte ranges are at most this far apart are read back in one read.
constexpr std::uint64_t kReadThroughGap = 4096;

const char* const kChanged = "読み込み中にファイルが変更されました";

bool has_byte_order_mark(std::string_view start) {
    return start.starts_with("\xEF\xBB\xBF") || start.starts_with("\xFF\xFE") ||
           start.starts_with("\xFE\xFF");
}

// The next CR or LF at or after `from` in [from, end), or `end`; remembers the
// last hits so that a block of short lines is scanned once, not once a line.
class LineEnds {
  public:
    LineEnds(const char* base, std::size_t end) : base_(base), end_(end) {}
    std::size_t next(std::size_t from) {
        if (lf_ < from || lf_ == kUnknown) lf_ = find('\n', from);
        if (cr_ < from || cr_ == kUnknown) cr_ = find('\r', from);
        return std::min(lf_, cr_);
    }

  private:
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t find(char c, std::size_t from) const {
        const void* hit = std::memchr(base_ + from, c, end_ - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base_) : end_;
    }
    const char* base_;
    std::size_t end_;
    std::size_t lf_ = kUnknown;
    std::size_t cr_ = kUnknown;
};

}  // namespace

StreamedPageFile::StreamedPageFile(InputFile& file, std::size_t block_bytes)
    : file_(&file), block_bytes_(std::max<std::size_t>(block_bytes, 1)) {
    index(file);
}

StreamedPageFile::~StreamedPageFile() = default;

char* StreamedPageFile::reserve(std::size_t bytes, std::size_t kept) {
    if (bytes > capacity_) {
        // Grown by half again at least, so a few growths cover any page.
        const std::size_t grown = std::max(bytes, capacity_ + capacity_ / 2);
        auto bigger = make_buffer_for_overwrite(grown);
        if (kept > 0) std::memcpy(bigger.get(), buffer_.get(), kept);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    return buffer_.get();
}

void StreamedPageFile::add_header(std::string_view name, std::uint64_t line_begin,
                                  std::uint64_t body_begin) {
    headers_.push_back(
        {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()),
         static_cast<std::uint32_t>(line_begin), static_cast<std::uint32_t>(body_begin)});
    names_.append(name);
}

// Lines are scanned where they stand in the block; only a header line that
// runs past the end of a block is carried over to the next, since its name
// is known only at its end. Every other line is skipped without being kept.
void StreamedPageFile::index(InputFile& file) {
    const std::string& path = file.path();
    // A mark decides how the whole file is read: look at it first.
    char start[3];
    std::size_t have = 0;
    while (have < sizeof start) {
        const std::size_t n = file.read(start + have, std::min(sizeof start - have, block_bytes_));
        if (n == 0) break;
        have += n;
    }
    if (has_byte_order_mark(std::string_view(start, have))) {
        std::string bytes(start, have);
        bytes += read_whole_file(file, kMaxPageFileBytes);
        if (bytes.size() > kMaxPageFileBytes) throw FileTooLarge(path, kMaxPageFileBytes);
        decoded_ = std::make_unique<MemoryInputFile>(path, decode_page_file(std::move(bytes)));
        file_ = decoded_.get();
        index(*decoded_);
        return;
    }

    headers_.push_back({0, 0, 0, 0});
    enum class Line { Start, InHeader, Other } line = Line::Start;
    std::uint64_t base = 0;        // file offset of buffer_[0]
    std::uint64_t line_begin = 0;  // file offset where the current line starts
    std::size_t header_at = 0;     // where the current header line's '[' stands in buffer_
    char* buffer = reserve(std::max(block_bytes_, sizeof start));
    std::memcpy(buffer, start, have);
    std::size_t kept = 0;  // bytes of a header line carried over, at buffer_[0]
    for (;;) {
        if (have == kept) {
            buffer = reserve(kept + block_bytes_, kept);
            const std::size_t n = file.read(buffer + kept, block_bytes_);
            if (n == 0) break;
            if (base + kept + n > kMaxPageFileBytes) throw FileTooLarge(path, kMaxPageFileBytes);
            have = kept + n;
        }
        LineEnds ends(buffer, have);
        std::size_t pos = kept;
        while (pos < have) {
            if (line == Line::Start) {
                while (pos < have && profile::is_blank(buffer[pos])) ++pos;
                if (pos == have) break;
                if (profile::is_line_end(buffer[pos])) {
                    line_begin = base + ++pos;
                    continue;
                }
                line = buffer[pos] == '[' ? Line::InHeader : Line::Other;
                header_at = pos;
            }
            const std::size_t stop = ends.next(pos);
            if (stop == have) {
                pos = have;
                break;
            }
            if (line == Line::InHeader) {
                const std::string_view text(buffer + header_at, stop - header_at);
                if (const auto name = profile::header_name(text))
                    add_header(*name, line_begin, base + stop);
            }
            line = Line::Start;
            pos = stop + 1;
            line_begin = base + pos;
        }
        // Carry an unfinished header line over; drop everything else.
        if (line == Line::InHeader) {
            kept = have - header_at;
            std::memmove(buffer, buffer + header_at, kept);
            base += header_at;
            header_at = 0;
        } else {
            base += have;
            kept = 0;
        }
        have = kept;
    }
    size_ = base + kept;
    if (line == Line::InHeader) {
        if (const auto name = profile::header_name(std::string_view(buffer, kept)))
            add_header(*name, line_begin, size_);
    }

    build_table();
}

std::string_view StreamedPageFile::name_of(std::uint32_t header) const {
    return std::string_view(names_).substr(headers_[header].name_begin, headers_[header].name_size);
}

// A table, not a sorted list: the index is built in time linear in the
// number of sections.
void StreamedPageFile::build_table() {
    std::size_t size = 16;
    while (size < 2 * headers_.size()) size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    const ProfileNameHash hash;
    const ProfileNameEqual equal;
    for (std::uint32_t i = 0; i < headers_.size(); ++i) {
        const std::string_view name = name_of(i);
        for (std::size_t slot = hash(name) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = i + 1;
                break;
            }
            if (equal(name_of(slots_[slot] - 1), name)) break;  // a later copy
        }
    }
}

std::optional<StreamedPageFile::SectionId> StreamedPageFile::find(std::string_view name,
                                                                  bool trim_name) const {
    if (trim_name) name = trim_profile_blanks(name);
    const std::size_t mask = slots_.size() - 1;
    const ProfileNameEqual equal;
    for (std::size_t slot = ProfileNameHash{}(name)&mask; slots_[slot] != 0;
         slot = (slot + 1) & mask)
        if (equal(name_of(slots_[slot] - 1), name)) return slots_[slot] - 1;
    return std::nullopt;
}

std::uint64_t StreamedPageFile::end_of(SectionId id) const {
    return id + 1 < headers_.size() ? headers_[id + 1].line_begin : size_;
}

void StreamedPageFile::read_back(std::uint64_t offset, char* to, std::size_t bytes) {
    while (bytes > 0) {
        const std::size_t n = file_->read_at(offset, to, std::min(bytes, block_bytes_));
        if (n == 0) throw CannotReadFile(file_->path(), kChanged);
        offset += n;
        to += n;
        bytes -= n;
    }
}

// The bytes read back must still be this section as the first pass saw it:
// its own header line first, and no other header inside.
void StreamedPageFile::check_section(SectionId id, std::string_view bytes) const {
    const Header& header = headers_[id];
    const std::size_t body = header.body_begin - header.line_begin;
    if (id != 0) {
        const auto name = profile::header_name(bytes.substr(0, body));
        if (!name ||
            *name != std::string_view(names_).substr(header.name_begin, header.name_size) ||
            (body < bytes.size() && !profile::is_line_end(bytes[body])))
            throw CannotReadFile(file_->path(), kChanged);
    }
    // A header inside starts with '[' after nothing but blanks on its line.
    for (std::size_t at = bytes.find('[', body); at != std::string_view::npos;
         at = bytes.find('[', at + 1)) {
        std::size_t line = at;
        while (line > body && profile::is_blank(bytes[line - 1])) --line;
        if (line > body && !profile::is_line_end(bytes[line - 1])) continue;
        std::size_t stop = at;
        while (stop < bytes.size() && !profile::is_line_end(bytes[stop])) ++stop;
        if (profile::header_name(bytes.substr(at, stop - at)))
            throw CannotReadFile(file_->path(), kChanged);
    }
}

std::vector<ProfileSection> StreamedPageFile::load(std::span<const SectionId> sections) {
    // Spans of the file to read, each covering one or more sections.
    std::vector<SectionId> order(sections.begin(), sections.end());
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    struct Span {
        std::uint64_t begin;
        std::uint64_t end;
        std::size_t at;  // in buffer_
    };
    std::vector<Span> spans;
    std::size_t total = 0;
    for (const SectionId id : order) {
        const std::uint64_t begin = headers_[id].line_begin;
        const std::uint64_t end = end_of(id);
        if (!spans.empty() && begin <= spans.back().end + kReadThroughGap) {
            total += static_cast<std::size_t>(end - spans.back().end);
            spans.back().end = end;
        } else {
            spans.push_back({begin, end, total});
            total += static_cast<std::size_t>(end - begin);
        }
    }
    char* buffer = reserve(total);
    for (const auto& span : spans)
        read_back(span.begin, buffer + span.at, static_cast<std::size_t>(span.end - span.begin));

    std::vector<ProfileSection> parsed;
    parsed.reserve(sections.size());
    for (const SectionId id : sections) {
        const auto span = std::prev(
            std::upper_bound(spans.begin(), spans.end(), headers_[id].line_begin,
                             [](std::uint64_t at, const Span& s) { return at < s.begin; }));
        const std::string_view bytes(
            buffer + span->at + (headers_[id].line_begin - span->begin),
            static_cast<std::size_t>(end_of(id) - headers_[id].line_begin));
        check_section(id, bytes);
        parsed.push_back(profile::parse_section(
            bytes.substr(headers_[id].body_begin - headers_[id].line_begin)));
    }
    return parsed;
}

std::vector<std::string> StreamedPageFile::key_names(std::string_view section) {
    std::vector<std::string> out;
    if (const auto id = find(section, false)) {
        const SectionId ids[] = {*id};
        for (const auto k : load(ids)[0].key_names()) out.emplace_back(k);
    }
    return out;
}

std::string StreamedPageFile::value(std::string_view section, std::string_view key) {
    if (const auto id = find(section)) {
        const SectionId ids[] = {*id};
        if (const auto v = load(ids)[0].value(key)) return std::string(*v);
    }
    return {};
}

std::string StreamedPageFile::page_name(std::string_view section) {
    return value(section, "PageName");
}

bool StreamedPageFile::read_button(std::string_view section, ButtonRecord& record) {
    const auto id = find(section, false);
    if (!id) return false;
    const SectionId ids[] = {*id};
    ButtonView button;
    if (!read_button_section(load(ids)[0], button)) return false;
    record = button.record();
    return true;
}

}  // namespace qel
