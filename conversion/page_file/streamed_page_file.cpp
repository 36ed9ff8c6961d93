#include "streamed_page_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "background_task.h"
#include "conversion_error.h"
#include "marked_page_file.h"
#include "page_file_limits.h"
#include "page_file_text.h"
#include "profile_lines.h"
#include "shift_jis.h"
#include "stop_request.h"
#include "uninitialized_buffer.h"

namespace qel {
namespace {

static_assert(kMaxPageFileBytes < std::numeric_limits<std::uint32_t>::max(),
              "offsets into a page file are kept in 32 bits");

// Sections whose byte ranges are at most this far apart are read back in one read.
constexpr std::uint64_t kReadThroughGap = 4096;

// The first pass scans a block this big in another thread while it reads the next.
constexpr std::size_t kScannedBesideBytes = std::size_t{64} << 10;

}  // namespace

// Bytes of the file read back after the first pass, a block at a time, each
// block widened to whole chunks and held to the first pass's sums.
class StreamedPageFile::BackReader {
  public:
    BackReader(const StreamedPageFile& file, std::uint64_t offset, std::uint64_t size)
        : file_(file),
          at_(offset),
          end_(offset + size),
          capacity_((file.block_bytes_ + ChunkSums::kChunkBytes - 1) / ChunkSums::kChunkBytes *
                    ChunkSums::kChunkBytes),
          buffer_(make_buffer_for_overwrite(capacity_)) {}

    // The next bytes, none at the end.
    std::string_view next() {
        if (at_ >= end_) return {};
        if (file_.whole_) {
            const std::string_view held(file_.buffer_.get() + at_,
                                        static_cast<std::size_t>(end_ - at_));
            at_ = end_;
            return held;
        }
        throw_if_stop_requested();
        const std::uint64_t begin = at_ / ChunkSums::kChunkBytes * ChunkSums::kChunkBytes;
        const auto bytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, file_.size_ - begin));
        std::size_t have = 0;
        while (have < bytes) {
            const std::size_t n =
                file_.file_->read_at(begin + have, buffer_.get() + have, bytes - have);
            if (n == 0) throw CannotReadFile(file_.file_->path(), kFileChanged);
            have += n;
        }
        if (file_.summed_ && !file_.sums_.matches(begin, std::string_view(buffer_.get(), bytes)))
            throw CannotReadFile(file_.file_->path(), kFileChanged);
        const auto from = static_cast<std::size_t>(at_ - begin);
        const auto to =
            static_cast<std::size_t>(std::min<std::uint64_t>(end_, begin + bytes) - begin);
        at_ = begin + to;
        return {buffer_.get() + from, to - from};
    }

  private:
    const StreamedPageFile& file_;
    std::uint64_t at_;
    std::uint64_t end_;
    std::size_t capacity_;
    ByteBuffer buffer_;
};

namespace {

// Two names compared piece by piece as ProfileNameEqual compares them whole:
// the bytes of a double-byte character exactly, others without regard to case.
class NameMatch {
  public:
    bool same(std::string_view a, std::string_view b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[i]);
            if (after_lead_) {
                if (sjis::is_trail_byte(x) != sjis::is_trail_byte(y)) return false;
                if (sjis::is_trail_byte(x)) {
                    after_lead_ = false;
                    if (x != y) return false;
                    continue;
                }
            }
            after_lead_ = sjis::is_lead_byte(x);
            if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
        }
        return true;
    }

  private:
    bool after_lead_ = false;
};

}  // namespace

StreamedPageFile::StreamedPageFile(InputFile& file, std::size_t block_bytes, IndexBudget budget)
    : file_(&file),
      block_bytes_(std::max<std::size_t>(block_bytes, 1)),
      summed_(!file.fixed_while_open()),
      budget_(budget) {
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
    const ByteOrderMark mark = byte_order_mark(first);
    if (mark == ByteOrderMark::None) {
        whole_ = file.size() <= kWholeBlocks * block_bytes_;
        index(file, first);
        return;
    }
    decoded_ = std::make_unique<MarkedPageFile>(file, mark, block_bytes_);
    file_ = decoded_.get();
    index(*decoded_, {});
}

StreamedPageFile::~StreamedPageFile() = default;

char* StreamedPageFile::reserve(std::size_t bytes, bool whole_file) {
    if (bytes > capacity_) {
        buffer_.reset();  // never two buffers held
        capacity_ = 0;
        buffer_ =
            whole_file ? make_file_buffer_for_overwrite(bytes) : make_buffer_for_overwrite(bytes);
        capacity_ = bytes;
    }
    return buffer_.get();
}

// A file of millions of tiny sections most often repeats one name, or names
// that start with neither word a conversion asks for: both answered at once.
std::optional<std::size_t> StreamedPageFile::asked_index_of(std::string_view head,
                                                            std::uint64_t size) {
    if (size > kLongestAskedName || size < 4) return std::nullopt;
    const char first = fold_ascii(head[0]);
    if (first != 's' && first != 'p') return std::nullopt;
    if (head != std::string_view(last_asked_name_, last_asked_size_)) {
        std::memcpy(last_asked_name_, head.data(), head.size());
        last_asked_size_ = head.size();
        last_asked_ = asked_name_index(kind_of_section(head));
    }
    return last_asked_;
}

void StreamedPageFile::take_header(const HeaderScan::Name& name, std::uint64_t line_begin,
                                   std::uint64_t body_begin) {
    // Within the budget a header is indexed whatever it names: an ordinary
    // page file never pays for telling which names a conversion asks for.
    if (headers_.size() < budget_.sections && names_.size() < budget_.name_bytes) {
        add_header(name, line_begin, body_begin);
        return;
    }
    if (!asked_noted_) note_asked_names();
    if (skips_from_ != kNoSkips && ends_.back() == kOpenEnd)
        ends_.back() = static_cast<std::uint32_t>(line_begin);
    // A name a conversion asks for is short, and held whole. Its first copy
    // is always indexed: that is the one a conversion reads.
    const std::optional<std::size_t> asked = asked_index_of(name.head, name.size);
    if (asked && !asked_seen_[*asked]) {
        asked_seen_[*asked] = true;
        add_header(name, line_begin, body_begin);
        if (skips_from_ != kNoSkips) ends_.push_back(kOpenEnd);
        return;
    }
    if (skips_from_ == kNoSkips) {
        skips_from_ = static_cast<SectionId>(headers_.size() - 1);
        ends_.push_back(static_cast<std::uint32_t>(line_begin));
    }
    ++(asked ? repeats_not_indexed_ : sections_not_indexed_);
}

// Once, when the budget is first spent: which names a conversion asks for
// the sections indexed so far hold.
void StreamedPageFile::note_asked_names() {
    asked_noted_ = true;
    for (SectionId id = 1; id < headers_.size(); ++id) {
        if ((id & 0xFFFF) == 0) throw_if_stop_requested();
        if (headers_[id].name_size > kLongestAskedName) continue;
        if (const auto asked = asked_name_index(kind_of_section(name(id))))
            asked_seen_[*asked] = true;
    }
}

void StreamedPageFile::add_header(const HeaderScan::Name& name, std::uint64_t line_begin,
                                  std::uint64_t body_begin) {
    const auto id = static_cast<SectionId>(headers_.size());
    headers_.push_back(
        {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size),
         static_cast<std::uint32_t>(line_begin), static_cast<std::uint32_t>(body_begin)});
    const std::string_view head = name.head.substr(0, kept_size(headers_.back().name_size));
    std::size_t shared = 0;
    if (id % kNameRestart != 0) {
        const std::size_t most = std::min({previous_name_.size(), head.size(), std::size_t{255}});
        while (shared < most && previous_name_[shared] == head[shared]) ++shared;
    }
    names_.push_back(static_cast<char>(shared));
    names_.append(head.substr(shared));
    previous_name_.assign(head);
    if (name.size > kKeptNameBytes)
        long_names_.push_back({id, static_cast<std::uint32_t>(name.at), name.hash, {}});
}

// Lines are scanned where they stand in the block and nothing of them is
// kept: a header line that runs past the end of its block has its name taken
// as it streams past (HeaderScan), so a line may run on over any number of
// blocks. Each block is scanned beside the read of the next one; the reads
// stay in the calling thread, which alone looks at the file.
void StreamedPageFile::index(InputFile& file, std::string_view start) {
    const std::string& path = file.path();
    headers_.push_back({0, 0, 0, 0});
    names_.push_back('\0');  // the unnamed section's entry: no byte shared, none of its own
    enum class Line { Start, InHeader, Other } line = Line::Start;
    // A header line that runs past its block is scanned as it streams past.
    HeaderScan header;
    bool scanning = false;
    std::size_t header_at = 0;     // where the current line's '[' stands in the block
    std::uint64_t base = 0;        // file offset of the block being scanned
    std::uint64_t line_begin = 0;  // file offset where the current line starts
    const auto scan = [&](const char* buffer, std::size_t have) {
        profile::LineEnds ends(buffer, have);
        std::size_t pos = 0;
        while (pos < have) {
            if (line == Line::Start) {
                // Only header lines matter: the next '[' with nothing but
                // blanks before it on its line starts one. The many lines
                // between are passed over without being looked at one by one.
                const auto blanks_before = [&](std::size_t at) {
                    while (at > pos && profile::is_blank(buffer[at - 1])) --at;
                    return at;
                };
                std::size_t at = pos;
                std::size_t begins = pos;  // where the line of the '[' at `at` begins
                for (;; ++at) {
                    at += find_byte(buffer + at, have - at, '[');
                    if (at == have) break;
                    begins = blanks_before(at);
                    if (begins == pos || profile::is_line_end(buffer[begins - 1])) break;
                }
                if (at == have) {
                    // What the block's last line holds goes on into the next block.
                    std::size_t last = have;
                    while (last > pos && !profile::is_line_end(buffer[last - 1])) --last;
                    if (last > pos) line_begin = base + last;
                    while (last < have && profile::is_blank(buffer[last])) ++last;
                    if (last < have) line = Line::Other;
                    break;
                }
                if (begins > pos) line_begin = base + begins;
                pos = at;
                line = Line::InHeader;
                header_at = pos;
                scanning = false;
            }
            const std::size_t stop = ends.next(pos);
            if (line == Line::InHeader) {
                if (stop == have || scanning) {
                    if (!scanning) {
                        header.start(base + header_at + 1);
                        pos = header_at + 1;
                        scanning = true;
                    }
                    header.feed(std::string_view(buffer + pos, stop - pos));
                }
                if (stop == have) break;
                if (scanning) {
                    if (const auto name = header.finish())
                        take_header(*name, line_begin, base + stop);
                } else if (const auto name = profile::header_name(
                               std::string_view(buffer + header_at, stop - header_at))) {
                    // The whole line is in the block: its name is taken where it stands.
                    const auto at = static_cast<std::size_t>(name->data() - buffer);
                    take_header({name->substr(0, kKeptNameBytes), base + at, name->size(),
                                 name->size() > kKeptNameBytes ? ProfileNameHash{}(*name) : 0},
                                line_begin, base + stop);
                }
            } else if (stop == have) {
                break;
            }
            line = Line::Start;
            pos = stop + 1;
            line_begin = base + pos;
        }
        base += have;
    };
    // Held whole, each block is read in after the one before; the file may
    // have grown since it was opened, and is then read a block at a time.
    // Otherwise two blocks are held, one read while the other is scanned.
    const std::size_t half = std::max(block_bytes_, start.size());
    char* buffer = whole_ ? reserve(std::max(half, static_cast<std::size_t>(file.size())), true)
                          : reserve(2 * half);
    if (!start.empty()) {  // an empty view may hold a null pointer, which memcpy must not see
        std::memcpy(buffer, start.data(), start.size());
        if (summed_) sums_.feed(start);
    }
    std::size_t have = start.size();
    std::uint64_t read = have;  // bytes read so far; the scan may still be behind
    const auto read_block = [&](char* into, std::size_t most) {
        throw_if_stop_requested();  // before each read, however long the part being read
        const std::size_t n = file.read(into, most);
        if (read + n > kMaxPageFileBytes) throw FileTooLarge(path, kMaxPageFileBytes);
        if (summed_ && n > 0) sums_.feed(std::string_view(into, n));
        read += n;
        return n;
    };
    BackgroundTask scans;  // after all it uses: destroyed first, it waits for a scan in hand
    for (;;) {
        // A hand-over costs a wake-up on each side (under Wine a round trip
        // to its server): a small block is scanned here, before the next read.
        if (have >= kScannedBesideBytes)
            scans.start([&scan, buffer, have] { scan(buffer, have); });
        else if (have > 0)
            scan(buffer, have);
        char* next = nullptr;
        std::size_t n = 0;
        if (whole_ && read < capacity_) {
            next = buffer_.get() + read;
            n = read_block(next,
                           std::min(block_bytes_, static_cast<std::size_t>(capacity_ - read)));
        } else if (whole_) {
            // Full: a byte more means the file grew since it was opened, and
            // it is then read a block at a time, once the whole is scanned.
            char more = 0;
            n = read_block(&more, 1);
            scans.wait();
            if (n > 0) {
                whole_ = false;
                next = reserve(2 * half);
                next[0] = more;
            }
        } else if (read < half) {
            // The first block fills its half up after the bytes read first,
            // so that every later read starts where a page of the file does.
            next = buffer_.get() + read;
            n = read_block(next, half - static_cast<std::size_t>(read));
        } else {
            next = buffer < buffer_.get() + half ? buffer_.get() + half : buffer_.get();
            n = read_block(next, block_bytes_);
        }
        scans.wait();
        if (n == 0) break;
        buffer = next;
        have = n;
    }
    size_ = base;
    if (summed_) sums_.finish();
    if (line == Line::InHeader) {
        if (const auto name = header.finish()) take_header(*name, line_begin, size_);
    }
    if (!ends_.empty() && ends_.back() == kOpenEnd)
        ends_.back() = static_cast<std::uint32_t>(size_);
    previous_name_ = {};
    read_long_names();
    build_table();
}

// What a long name spells is found by reading it back, once the whole file
// has been read and its sums are known.
void StreamedPageFile::read_long_names() {
    for (LongName& n : long_names_) {
        SectionKindScanner kind;
        BackReader back(*this, n.at, headers_[n.id].name_size);
        for (std::string_view piece = back.next(); !piece.empty(); piece = back.next())
            kind.feed(piece);
        n.kind = kind.result();
    }
}

const StreamedPageFile::LongName& StreamedPageFile::long_name(SectionId id) const {
    return *std::lower_bound(long_names_.begin(), long_names_.end(), id,
                             [](const LongName& n, SectionId i) { return n.id < i; });
}

void StreamedPageFile::spell_name(SectionId id) const {
    if (spelled_ && spelled_id_ == id) return;
    const auto shared_of = [&](const Header& h) {
        return static_cast<std::size_t>(static_cast<unsigned char>(names_[h.name_begin]));
    };
    // Most pieces are a few bytes long: a plain loop, where a block copy
    // costs more in setting up than in copying.
    const auto copy = [&](std::size_t to, const Header& from, std::size_t bytes) {
        const char* piece = names_.data() + from.name_begin + 1;
        for (std::size_t i = 0; i < bytes; ++i) spelled_name_[to + i] = piece[i];
    };
    const Header& h = headers_[id];
    std::size_t need = shared_of(h);
    copy(need, h, kept_size(h.name_size) - need);
    // The shared bytes: the previous name's when it is the one spelled out;
    // else each byte from the nearest earlier name that holds it, walking
    // back no further than the last name kept whole.
    if (!(spelled_ && spelled_id_ + 1 == id))
        for (SectionId earlier = id; need > 0;) {
            const Header& e = headers_[--earlier];
            const std::size_t from = shared_of(e);
            if (from >= need) continue;
            copy(from, e, need - from);
            need = from;
        }
    spelled_id_ = id;
    spelled_ = true;
}

std::string_view StreamedPageFile::name(SectionId header) const {
    spell_name(header);
    return {spelled_name_, kept_size(headers_[header].name_size)};
}

SectionKind StreamedPageFile::kind(SectionId header) const {
    if (headers_[header].name_size > kKeptNameBytes) return long_name(header).kind;
    return kind_of_section(name(header));
}

std::size_t StreamedPageFile::hash_of(SectionId id) const {
    if (headers_[id].name_size > kKeptNameBytes) return long_name(id).hash;
    return ProfileNameHash{}(name(id));
}

bool StreamedPageFile::same_name(SectionId a, SectionId b) const {
    if (headers_[a].name_size != headers_[b].name_size) return false;
    char kept_a[kKeptNameBytes];
    const std::string_view name_a = name(a);
    std::memcpy(kept_a, name_a.data(), name_a.size());
    if (!ProfileNameEqual{}(std::string_view(kept_a, name_a.size()), name(b))) return false;
    if (headers_[a].name_size <= kKeptNameBytes) return true;
    const LongName& la = long_name(a);
    const LongName& lb = long_name(b);
    if (la.hash != lb.hash) return false;
    BackReader ra(*this, la.at, headers_[a].name_size);
    BackReader rb(*this, lb.at, headers_[b].name_size);
    NameMatch match;
    std::string_view pa;
    std::string_view pb;
    for (;;) {
        if (pa.empty()) pa = ra.next();
        if (pb.empty()) pb = rb.next();
        if (pa.empty() || pb.empty()) return true;
        const std::size_t n = std::min(pa.size(), pb.size());
        if (!match.same(pa.substr(0, n), pb.substr(0, n))) return false;
        pa.remove_prefix(n);
        pb.remove_prefix(n);
    }
}

bool StreamedPageFile::is_named(SectionId id, std::string_view wanted) const {
    if (headers_[id].name_size != wanted.size()) return false;
    if (wanted.size() <= kKeptNameBytes) return ProfileNameEqual{}(name(id), wanted);
    if (!ProfileNameEqual{}(name(id), wanted.substr(0, kKeptNameBytes))) return false;
    const LongName& l = long_name(id);
    if (l.hash != ProfileNameHash{}(wanted)) return false;
    BackReader back(*this, l.at, wanted.size());
    NameMatch match;
    for (std::string_view piece = back.next(); !piece.empty(); piece = back.next()) {
        if (!match.same(piece, wanted.substr(0, piece.size()))) return false;
        wanted.remove_prefix(piece.size());
    }
    return true;
}

// A table, not a sorted list: the index is built in time linear in the
// number of sections.
void StreamedPageFile::build_table() {
    std::size_t size = 16;
    while (size < 2 * headers_.size()) size *= 2;
    slots_.assign(size, 0);
    first_copy_.assign(headers_.size(), false);
    const std::size_t mask = size - 1;
    for (std::uint32_t i = 0; i < headers_.size(); ++i) {
        if ((i & 0xFFFF) == 0) throw_if_stop_requested();
        for (std::size_t slot = hash_of(i) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = i + 1;
                first_copy_[i] = true;
                break;
            }
            if (same_name(slots_[slot] - 1, i)) break;  // a later copy
        }
    }
}

std::optional<StreamedPageFile::SectionId> StreamedPageFile::find(std::string_view wanted,
                                                                  bool trim_name) const {
    if (trim_name) wanted = trim_profile_blanks(wanted);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = ProfileNameHash{}(wanted)&mask; slots_[slot] != 0;
         slot = (slot + 1) & mask)
        if (is_named(slots_[slot] - 1, wanted)) return slots_[slot] - 1;
    return std::nullopt;
}

std::uint64_t StreamedPageFile::end_of(SectionId id) const {
    if (id >= skips_from_) return ends_[id - skips_from_];
    return id + 1 < headers_.size() ? headers_[id + 1].line_begin : size_;
}

void StreamedPageFile::read_back(std::uint64_t offset, char* to, std::size_t bytes) {
    const std::string_view wanted(to, bytes);
    while (bytes > 0) {
        throw_if_stop_requested();
        const std::size_t n = file_->read_at(offset, to, std::min(bytes, block_bytes_));
        if (n == 0) throw CannotReadFile(file_->path(), kFileChanged);
        offset += n;
        to += n;
        bytes -= n;
    }
    // Every byte a conversion uses is the byte the first pass indexed.
    if (summed_ && !sums_.matches(offset - wanted.size(), wanted))
        throw CannotReadFile(file_->path(), kFileChanged);
}

bool StreamedPageFile::still_holds_what_was_read() {
    if (!summed_) return true;  // nothing can have changed it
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

namespace {

// Lines held whole in the buffer.
class HeldLines final : public SectionLines {
  public:
    explicit HeldLines(std::string_view text) : text_(text) {}
    void read(const std::function<bool(std::string_view)>& take) override { take(text_); }
    bool stays() const override { return true; }
    std::optional<std::string_view> whole() const override { return text_; }

  private:
    std::string_view text_;
};

}  // namespace

void StreamedPageFile::answer_held(SectionId section, SectionAnswers& into) const {
    if (!whole_) throw std::logic_error("a section answered from a file not held whole");
    const Header& h = headers_[section];
    HeldLines lines(std::string_view(buffer_.get() + h.body_begin,
                                     static_cast<std::size_t>(end_of(section) - h.body_begin)));
    into.answer(lines, {});
}

// Lines read back a block at a time, each time they are read.
class StreamedPageFile::BackLines final : public SectionLines {
  public:
    BackLines(const StreamedPageFile& file, std::uint64_t begin, std::uint64_t end)
        : file_(file), begin_(begin), end_(end) {}
    void read(const std::function<bool(std::string_view)>& take) override {
        BackReader back(file_, begin_, end_ - begin_);
        // Handed on in pieces of at most a block, however whole chunks are read.
        for (std::string_view piece = back.next(); !piece.empty(); piece = back.next()) {
            while (!piece.empty()) {
                const std::size_t n = std::min(piece.size(), file_.block_bytes_);
                if (!take(piece.substr(0, n))) return;
                piece.remove_prefix(n);
            }
        }
    }

    bool stays() const override { return false; }

  private:
    const StreamedPageFile& file_;
    std::uint64_t begin_;
    std::uint64_t end_;
};

template <typename F>
void StreamedPageFile::each_section(std::span<const SectionId> order, F&& f) {
    // Sections close together are read in one read, widened to whole
    // checksummed chunks, as long as the read stays this small; a section
    // bigger than that is read back a block at a time.
    constexpr std::uint64_t kChunk = ChunkSums::kChunkBytes;
    const std::uint64_t held = std::uint64_t{kHeldBlocks} * block_bytes_;
    const auto begin_of = [&](SectionId id) { return headers_[id].body_begin / kChunk * kChunk; };
    const auto end_at = [&](SectionId id) {
        return std::min(size_, (end_of(id) + kChunk - 1) / kChunk * kChunk);
    };
    if (whole_) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            const Header& h = headers_[order[k]];
            HeldLines lines(
                std::string_view(buffer_.get() + h.body_begin,
                                 static_cast<std::size_t>(end_of(order[k]) - h.body_begin)));
            f(k, lines);
        }
        return;
    }
    for (std::size_t i = 0; i < order.size();) {
        const std::uint64_t begin = begin_of(order[i]);
        std::uint64_t end = end_at(order[i]);
        std::size_t j = i + 1;
        for (; j < order.size(); ++j) {
            const std::uint64_t next_end = std::max(end, end_at(order[j]));
            if (begin_of(order[j]) > end + kReadThroughGap || next_end - begin > held) break;
            end = next_end;
        }
        if (end - begin > held) {
            BackLines lines(*this, headers_[order[i]].body_begin, end_of(order[i]));
            f(i, lines);
        } else {
            char* buffer = reserve(static_cast<std::size_t>(end - begin));
            read_back(begin, buffer, static_cast<std::size_t>(end - begin));
            for (std::size_t k = i; k < j; ++k) {
                const Header& h = headers_[order[k]];
                HeldLines lines(
                    std::string_view(buffer + (h.body_begin - begin),
                                     static_cast<std::size_t>(end_of(order[k]) - h.body_begin)));
                f(k, lines);
            }
        }
        i = j;
    }
}

namespace {

void sort_ascending(std::span<const StreamedPageFile::SectionId> sections,
                    std::vector<StreamedPageFile::SectionId>& order) {
    order.assign(sections.begin(), sections.end());
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
}

std::vector<StreamedPageFile::SectionId> ascending(
    std::span<const StreamedPageFile::SectionId> sections) {
    std::vector<StreamedPageFile::SectionId> order;
    sort_ascending(sections, order);
    return order;
}

std::size_t place(const std::vector<StreamedPageFile::SectionId>& order,
                  StreamedPageFile::SectionId id) {
    return static_cast<std::size_t>(std::lower_bound(order.begin(), order.end(), id) -
                                    order.begin());
}

}  // namespace

void StreamedPageFile::load(std::span<const SectionId> sections,
                            std::span<const std::string_view> also_asked, LoadedSections& into) {
    sort_ascending(sections, into.order_);
    if (into.answers_.size() < into.order_.size()) into.answers_.resize(into.order_.size());
    each_section(into.order_, [&](std::size_t i, SectionLines& lines) {
        into.answers_[i].answer(lines, also_asked);
    });
    into.slots_.clear();
    for (const SectionId id : sections)
        into.slots_.push_back(static_cast<std::uint32_t>(place(into.order_, id)));
}

std::vector<SectionAnswers> StreamedPageFile::load(std::span<const SectionId> sections,
                                                   std::span<const std::string_view> also_asked) {
    LoadedSections loaded;
    load(sections, also_asked, loaded);
    std::vector<SectionAnswers> out;
    out.reserve(loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) out.push_back(loaded[i]);
    return out;
}

std::vector<bool> StreamedPageFile::lists_keys(std::span<const SectionId> sections) {
    const auto order = ascending(sections);
    std::vector<bool> lists(order.size());
    each_section(order, [&](std::size_t i, SectionLines& lines) {
        lists[i] = SectionAnswers::lists_keys(lines);
    });
    std::vector<bool> out;
    out.reserve(sections.size());
    for (const SectionId id : sections) out.push_back(lists[place(order, id)]);
    return out;
}

}  // namespace qel
