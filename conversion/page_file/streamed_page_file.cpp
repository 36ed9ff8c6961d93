#include "streamed_page_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "conversion_error.h"
#include "page_file_limits.h"
#include "page_file_text.h"
#include "profile_lines.h"
#include "stop_request.h"
#include "uninitialized_buffer.h"

namespace qel {
namespace {

static_assert(kMaxPageFileBytes < std::numeric_limits<std::uint32_t>::max(),
              "offsets into a page file are kept in 32 bits");

// Sections whose byte ranges are at most this far apart are read back in one read.
constexpr std::uint64_t kReadThroughGap = 4096;

}  // namespace

StreamedPageFile::StreamedPageFile(InputFile& file, std::size_t block_bytes)
    : file_(&file), block_bytes_(std::max<std::size_t>(block_bytes, 1)) {
    // A mark decides how the whole file is read: looked for once, at the
    // start of the file as stored, never again in what it decodes to.
    char start[kLongestByteOrderMark];
    std::size_t have = 0;
    while (have < sizeof start) {
        const std::size_t n = file.read(start + have, std::min(sizeof start - have, block_bytes_));
        if (n == 0) break;
        have += n;
    }
    const std::string_view first(start, have);
    if (!has_byte_order_mark(first)) {
        index(file, first);
        return;
    }
    std::string bytes(first);
    bytes += read_whole_file(file, kMaxPageFileBytes);
    if (bytes.size() > kMaxPageFileBytes) throw FileTooLarge(file.path(), kMaxPageFileBytes);
    decoded_ = std::make_unique<MemoryInputFile>(file.path(), decode_page_file(std::move(bytes)));
    file_ = decoded_.get();
    index(*decoded_, {});
}

StreamedPageFile::~StreamedPageFile() = default;

char* StreamedPageFile::reserve(std::size_t bytes, std::size_t kept) {
    if (bytes > capacity_) {
        // A long header line carried over grows by half again at least, so
        // that it is copied a few times only; pages read back, which keep
        // nothing, take no more than they need.
        const std::size_t grown = kept > 0 ? std::max(bytes, capacity_ + capacity_ / 2) : bytes;
        if (kept == 0) {
            buffer_.reset();  // never two buffers held when nothing is kept
            capacity_ = 0;
        }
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
void StreamedPageFile::index(InputFile& file, std::string_view start) {
    const std::string& path = file.path();
    headers_.push_back({0, 0, 0, 0});
    enum class Line { Start, InHeader, Other } line = Line::Start;
    std::uint64_t base = 0;        // file offset of buffer_[0]
    std::uint64_t line_begin = 0;  // file offset where the current line starts
    std::size_t header_at = 0;     // where the current header line's '[' stands in buffer_
    char* buffer = reserve(std::max(block_bytes_, start.size()));
    if (!start.empty()) {  // an empty view may hold a null pointer, which memcpy must not see
        std::memcpy(buffer, start.data(), start.size());
        sums_.feed(start);
    }
    std::size_t have = start.size();
    std::size_t kept = 0;  // bytes of a header line carried over, at buffer_[0]
    for (;;) {
        if (have == kept) {
            buffer = reserve(kept + block_bytes_, kept);
            const std::size_t n = file.read(buffer + kept, block_bytes_);
            if (n == 0) break;
            if (base + kept + n > kMaxPageFileBytes) throw FileTooLarge(path, kMaxPageFileBytes);
            sums_.feed(std::string_view(buffer + kept, n));
            have = kept + n;
        }
        profile::LineEnds ends(buffer, have);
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
    sums_.finish();
    if (line == Line::InHeader) {
        if (const auto name = profile::header_name(std::string_view(buffer, kept)))
            add_header(*name, line_begin, size_);
    }

    build_table();
}

std::string_view StreamedPageFile::name(SectionId header) const {
    return std::string_view(names_).substr(headers_[header].name_begin, headers_[header].name_size);
}

// A table, not a sorted list: the index is built in time linear in the
// number of sections.
void StreamedPageFile::build_table() {
    std::size_t size = 16;
    while (size < 2 * headers_.size()) size *= 2;
    slots_.assign(size, 0);
    first_copy_.assign(headers_.size(), false);
    const std::size_t mask = size - 1;
    const ProfileNameHash hash;
    const ProfileNameEqual equal;
    for (std::uint32_t i = 0; i < headers_.size(); ++i) {
        if ((i & 0xFFFF) == 0) throw_if_stop_requested();
        const std::string_view spelled = name(i);
        for (std::size_t slot = hash(spelled) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = i + 1;
                first_copy_[i] = true;
                break;
            }
            if (equal(name(slots_[slot] - 1), spelled)) break;  // a later copy
        }
    }
}

std::optional<StreamedPageFile::SectionId> StreamedPageFile::find(std::string_view wanted,
                                                                  bool trim_name) const {
    if (trim_name) wanted = trim_profile_blanks(wanted);
    const std::size_t mask = slots_.size() - 1;
    const ProfileNameEqual equal;
    for (std::size_t slot = ProfileNameHash{}(wanted)&mask; slots_[slot] != 0;
         slot = (slot + 1) & mask)
        if (equal(name(slots_[slot] - 1), wanted)) return slots_[slot] - 1;
    return std::nullopt;
}

std::uint64_t StreamedPageFile::end_of(SectionId id) const {
    return id + 1 < headers_.size() ? headers_[id + 1].line_begin : size_;
}

void StreamedPageFile::read_back(std::uint64_t offset, char* to, std::size_t bytes) {
    const std::string_view wanted(to, bytes);
    while (bytes > 0) {
        const std::size_t n = file_->read_at(offset, to, std::min(bytes, block_bytes_));
        if (n == 0) throw CannotReadFile(file_->path(), kFileChanged);
        offset += n;
        to += n;
        bytes -= n;
    }
    // Every byte a conversion uses is the byte the first pass indexed.
    if (!sums_.matches(offset - wanted.size(), wanted))
        throw CannotReadFile(file_->path(), kFileChanged);
}

bool StreamedPageFile::still_holds_what_was_read() {
    if (decoded_) return false;
    constexpr std::size_t kBlock = 16 * ChunkSums::kChunkBytes;
    const auto block = make_buffer_for_overwrite(kBlock);
    for (std::uint64_t at = 0;;) {
        std::size_t have = 0;
        while (have < kBlock) {
            const std::size_t n = file_->read_at(at + have, block.get() + have, kBlock - have);
            if (n == 0) break;
            have += n;
        }
        if (at + have > size_) return false;  // grown
        if (have == 0) return at == size_;
        if (!sums_.matches(at, std::string_view(block.get(), have))) return false;
        at += have;
        if (have < kBlock) return at == size_;
    }
}

std::vector<ProfileSection> StreamedPageFile::load(std::span<const SectionId> sections) {
    // Spans of the file to read, each covering one or more sections and
    // widened to whole checksummed chunks.
    constexpr std::uint64_t kChunk = ChunkSums::kChunkBytes;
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
        const std::uint64_t begin = headers_[id].line_begin / kChunk * kChunk;
        const std::uint64_t end = std::min(size_, (end_of(id) + kChunk - 1) / kChunk * kChunk);
        if (!spans.empty() && begin <= spans.back().end + kReadThroughGap) {
            if (end > spans.back().end) {
                total += static_cast<std::size_t>(end - spans.back().end);
                spans.back().end = end;
            }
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
        const std::string_view body(buffer + span->at + (headers_[id].body_begin - span->begin),
                                    static_cast<std::size_t>(end_of(id) - headers_[id].body_begin));
        parsed.push_back(profile::parse_section(body));
    }
    return parsed;
}

}  // namespace qel
