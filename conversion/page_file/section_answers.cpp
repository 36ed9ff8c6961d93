#include "section_answers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "line_stream.h"
#include "page_file_limits.h"
#include "profile_lines.h"
#include "profile_section.h"
#include "section_name.h"

namespace qel {
namespace {

using profile::LineStream;
using profile::StreamedLine;
using profile::StreamedPart;

// What the key list holds of the names before its cut.
constexpr std::size_t kKeyListKept = kKeyListBufferBytes - 2;
// Lines held as they are read, to answer lookups without a second reading.
constexpr std::size_t kSeenLinesHeld = 32;
static_assert(kSeenLinesHeld < SectionAnswers::kNotSeen);
// What the names of a button section and their values commonly take.
constexpr std::size_t kBytesReserved = 256;
// Of a value, what unquoting and the cut look at: a quote at each end, and
// the byte after the cut that tells whether a double-byte character ends there.
constexpr std::size_t kValueHeadBytes = kMaxValueBytes + 2;

// The first lines of a section, held while it is read. The room for them is
// left as it is until a line is added: most sections hold fewer.
template <typename Line>
class FirstLines {
    static_assert(std::is_trivially_destructible_v<Line>);

  public:
    std::size_t size() const { return size_; }
    // The next line held, to be filled in.
    Line& add() { return *::new (static_cast<void*>(slots_[size_++].bytes)) Line; }
    const Line& operator[](std::size_t i) const {
        return *std::launder(reinterpret_cast<const Line*>(slots_[i].bytes));
    }

  private:
    struct Slot {
        alignas(Line) unsigned char bytes[sizeof(Line)];
    };
    std::array<Slot, kSeenLinesHeld> slots_;
    std::size_t size_ = 0;
};

// trim_profile_blanks, without a call for the many names and values with
// no blank at either end.
std::string_view trimmed(std::string_view s) {
    if (!s.empty() && !profile::is_blank(s.front()) && !profile::is_blank(s.back())) return s;
    return trim_profile_blanks(s);
}

// Feeds the lines to `reader` until it needs no more.
template <typename Reader>
void read_lines(SectionLines& lines, Reader& reader) {
    LineStream<Reader> stream(reader, lines.stays());
    bool more = true;
    lines.read([&](std::string_view piece) { return more = stream.feed(piece); });
    if (more) stream.finish();
}

// Whether the first line that lists a key has a name: an empty one ends the
// key list before it begins.
class FirstKey {
  public:
    static std::size_t name_cap() { return 0; }
    static std::size_t value_cap(const StreamedPart&) { return 0; }
    bool line(const StreamedLine& l) {
        if (!l.listed()) return true;
        lists_keys = l.name.size() > 0;
        return false;
    }
    bool lists_keys = false;
};

// A hash that names equal by ProfileNameEqual share: their bytes differ at
// most in the case of ASCII letters, which setting bit 5 makes alike (it
// makes a few other bytes alike too, which only costs a comparison). It looks
// at a few bytes only, since a section's names are mostly told apart by their
// length and their end.
inline std::size_t name_hash(std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return 0;
    const auto at = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(name[i]) | 0x20u);
    };
    return n * 0x9E3779B1u ^ at(n - 1) ^ at(0) << 8 ^ at(n / 2) << 16 ^
           at(n >= 2 ? n - 2 : 0) << 24;
}

}  // namespace

// A line among the first of the section, held whole as far as a lookup can
// match it, with the start of its value: most sections answer every lookup
// from these, and are read once.
struct SectionAnswers::Seen {
    std::uint64_t line;
    std::string_view name;  // whole when name_whole
    std::uint64_t name_size;
    bool name_whole;
    std::size_t hash;
    bool has_value;
    std::string_view value;  // its first kValueHeadBytes
    std::uint64_t value_size;
    char first;
    char last;
};

// The listed names, each kept as far as the key list could hold it, and at
// least its first kKeptNameBytes among the first kButtonKeys; the rest only
// counted. The first kSeenLinesHeld lines are held besides.
class SectionAnswers::KeyListPass {
  public:
    // `copy`: the pieces are gone once read, so what is held of a line is
    // copied into `scratch`, which has room for all of it.
    KeyListPass(SectionAnswers& a, bool copy, std::string& scratch, FirstLines<Seen>& seen)
        : a_(a), copy_(copy), scratch_(scratch), seen_(seen) {}

    std::size_t name_cap() {
        key_cap_ = 0;
        if (!ended_ && kept_ < kKeyListKept) {
            const auto room = static_cast<std::size_t>(kKeyListKept - kept_);
            key_cap_ = a_.keys_.size() < kButtonKeys ? std::max(room, kKeptNameBytes) : room;
        }
        return seeing() ? std::max(key_cap_, kKeyListKept) : key_cap_;
    }
    std::size_t value_cap(const StreamedPart&) const { return seeing() ? kValueHeadBytes : 0; }

    bool line(const StreamedLine& l) {
        Line plain{l.index, l.name.head(), l.name.size(), l.comment(), l.has_equals, {}};
        if (l.has_equals && l.value.size() > 0)
            plain.value = {l.value.head(), l.value.size(), l.value.first(), l.value.back()};
        take(plain);
        return true;
    }

    // The same as a LineStream feeding these lines one by one, for lines held
    // whole that hold no zero byte: most sections, read far more cheaply.
    void read_held(std::string_view text) {
        const char* p = text.data();
        const std::size_t n = text.size();
        std::uint64_t index = 0;
        for (std::size_t pos = 0; pos < n;) {
            const std::size_t mark = pos + find_line_mark(p + pos, n - pos);
            const bool has_equals = mark < n && p[mark] == '=';
            const std::size_t end =
                has_equals ? mark + 1 + find_line_end(p + mark + 1, n - mark - 1) : mark;
            const std::string_view name = trimmed({p + pos, mark - pos});
            if (has_equals || !name.empty()) {
                Line l{index,       name.substr(0, name_cap()),
                       name.size(), !name.empty() && name.front() == ';',
                       has_equals,  {}};
                if (has_equals && seeing()) {
                    const std::string_view value = trimmed({p + mark + 1, end - mark - 1});
                    if (!value.empty())
                        l.value = {value.substr(0, kValueHeadBytes), value.size(), value.front(),
                                   value.back()};
                }
                take(l);
            }
            ++index;
            pos = end + 1;
            if (end + 1 < n && p[end] == '\r' && p[end + 1] == '\n') {
                ++index;  // the blank line between CR and LF
                ++pos;
            }
        }
    }

    // Lines that are not blank.
    std::uint64_t lines() const { return lines_; }

  private:
    struct Value {
        std::string_view head;  // its first kValueHeadBytes at most
        std::uint64_t size = 0;
        char first = 0;
        char last = 0;
    };
    // A line that is not blank, its name and value trimmed.
    struct Line {
        std::uint64_t index;
        std::string_view name;  // its first name_cap() bytes at most
        std::uint64_t name_size;
        bool comment;
        bool has_equals;
        Value value;  // empty unless seeing() when the line came
    };

    void take(const Line& l) {
        ++lines_;
        std::uint8_t seen_line = kNotSeen;
        if (seeing()) {
            seen_line = static_cast<std::uint8_t>(seen_.size());
            see(l);
        }
        if (!l.has_equals || l.comment) return;
        ++a_.key_lines_;
        if (ended_) return;
        const std::uint64_t size = l.name_size;
        if (size == 0) {  // an empty name ends the key list
            ended_ = true;
            return;
        }
        a_.key_list_bytes_ += size + 1;
        if (kept_ < kKeyListKept) {
            const std::string_view head = l.name.substr(0, key_cap_);
            a_.keys_.push_back({static_cast<std::uint32_t>(a_.bytes_.size()),
                                static_cast<std::uint32_t>(head.size()),
                                static_cast<std::uint32_t>(size), l.index, seen_line});
            a_.bytes_.append(head);
        }
        kept_ += size + 1;
    }

    bool seeing() const { return seen_.size() < kSeenLinesHeld; }

    // Every field set one by one: clearing the whole first costs a block
    // store, slow to start, on every one of the first lines.
    void see(const Line& l) {
        Seen& s = seen_.add();
        s.line = l.index;
        s.name = keep(l.name);
        s.name_size = l.name_size;
        s.name_whole = s.name.size() == l.name_size;
        s.hash = name_hash(s.name);
        s.has_value = l.has_equals;
        s.value = l.has_equals ? keep(l.value.head) : std::string_view();
        s.value_size = l.has_equals ? l.value.size : 0;
        s.first = l.has_equals ? l.value.first : '\0';
        s.last = l.has_equals ? l.value.last : '\0';
    }

    std::string_view keep(std::string_view bytes) {
        if (!copy_) return bytes;
        const std::size_t at = scratch_.size();
        scratch_.append(bytes);
        return std::string_view(scratch_).substr(at);
    }

    SectionAnswers& a_;
    bool copy_;
    std::string& scratch_;
    FirstLines<Seen>& seen_;
    bool ended_ = false;
    std::uint64_t kept_ = 0;
    std::size_t key_cap_ = 0;
    std::uint64_t lines_ = 0;
};

// Finds the first line of each name still sought; ends as soon as every one is found.
class SectionAnswers::LookupPass {
  public:
    LookupPass(SectionAnswers& a, std::vector<std::size_t> sought, std::size_t longest)
        : a_(a), sought_(std::move(sought)), longest_(longest) {}

    std::size_t name_cap() const { return longest_; }
    std::size_t value_cap(const StreamedPart& name) { return match(name) ? kValueHeadBytes : 0; }

    bool line(const StreamedLine& l) {
        if (!l.has_equals) match(l.name);  // else matched when its '=' came
        if (hits_.empty()) return true;
        for (const std::size_t i : hits_) {
            a_.resolve(a_.lookups_[i], l.index, l.has_equals, l.value.head(), l.value.size(),
                       l.value.size() > 0 ? l.value.first() : '\0',
                       l.value.size() > 0 ? l.value.back() : '\0');
            ++found_;
        }
        return found_ < sought_.size();
    }

  private:
    bool match(const StreamedPart& name) {
        hits_.clear();
        if (name.size() > longest_) return false;
        const std::string_view head = name.head();
        std::size_t hash = 0;
        bool hashed = false;
        const ProfileNameEqual equal;
        for (const std::size_t i : sought_) {
            const Lookup& lk = a_.lookups_[i];
            if (lk.found || lk.name_size != head.size()) continue;
            if (!hashed) {
                hash = name_hash(head);
                hashed = true;
            }
            if (lk.hash == hash && equal(head, a_.bytes(lk.name_at, lk.name_size)))
                hits_.push_back(i);
        }
        return !hits_.empty();
    }

    SectionAnswers& a_;
    std::vector<std::size_t> sought_;
    std::size_t longest_;
    std::vector<std::size_t> hits_;  // the lookups the current line answers
    std::size_t found_ = 0;
};

void SectionAnswers::resolve(Lookup& lk, std::uint64_t line, bool has_value, std::string_view head,
                             std::uint64_t size, char first, char last) {
    lk.found = true;
    lk.line = line;
    lk.value_at = static_cast<std::uint32_t>(bytes_.size());
    if (!has_value) return;  // a bare line reads as an empty value
    const bool quoted = size >= 2 && (first == '"' || first == '\'') && last == first;
    const std::uint64_t uncut = quoted ? size - 2 : size;
    const std::string_view inside =
        quoted ? head.substr(
                     1, static_cast<std::size_t>(std::min<std::uint64_t>(head.size() - 1, uncut)))
               : head;
    const std::string_view cut = cut_profile_value(inside);
    bytes_.append(cut);
    lk.value_size = static_cast<std::uint32_t>(cut.size());
    // A value is part of a page file, which is under 1 GiB.
    lk.uncut_size = static_cast<std::uint32_t>(uncut);
}

namespace {

// The first line of each name among those held, found by its hash: most
// sections are a button's 21 lines, and each of its 21 names is looked up.
class SeenTable {
  public:
    static constexpr std::size_t kSlots = 2 * kSeenLinesHeld;
    SeenTable() { slots_.fill(kEmpty); }
    // False for a later line of a name already held, which is not added.
    template <typename Same>
    bool add(std::uint8_t seen, std::size_t hash, Same&& same) {
        for (std::size_t slot = hash % kSlots;; slot = (slot + 1) % kSlots) {
            if (slots_[slot] == kEmpty) {
                slots_[slot] = seen;
                return true;
            }
            if (same(slots_[slot])) return false;
        }
    }
    // The held line that `same` accepts, or kEmpty.
    template <typename Same>
    std::uint8_t find(std::size_t hash, Same&& same) const {
        for (std::size_t slot = hash % kSlots; slots_[slot] != kEmpty; slot = (slot + 1) % kSlots)
            if (same(slots_[slot])) return slots_[slot];
        return kEmpty;
    }
    static constexpr std::uint8_t kEmpty = SectionAnswers::kNotSeen;

  private:
    std::array<std::uint8_t, kSlots> slots_;
};

}  // namespace

SectionAnswers::SectionAnswers(SectionLines& lines, std::span<const std::string_view> also_asked) {
    answer(lines, also_asked);
}

void SectionAnswers::answer(SectionLines& lines, std::span<const std::string_view> also_asked) {
    bytes_.clear();
    keys_.clear();
    key_list_bytes_ = 0;
    key_lines_ = 0;
    lookups_.clear();
    positions_ = 0;
    key_names_of_ = nullptr;
    next_ = 0;
    // On the stack, not kept per thread: a thread's end would have it to free
    // (see FormPlaces). Only a section too big to hold is copied, and rarely.
    FirstLines<Seen> seen;
    std::string scratch;
    const bool copy = !lines.stays();
    if (copy) scratch.reserve(kSeenLinesHeld * (kKeyListKept + kValueHeadBytes));  // never moves
    bytes_.reserve(kBytesReserved);
    keys_.reserve(kButtonKeys);
    KeyListPass keys(*this, copy, scratch, seen);
    if (const auto text = lines.whole();
        text && find_byte(text->data(), text->size(), '\0') == text->size())
        keys.read_held(*text);
    else
        read_lines(lines, keys);

    std::size_t asked_bytes = 0;
    for (const std::string_view name : also_asked) asked_bytes += name.size();
    // Room for the values too: they are at most what the held lines hold,
    // and the values of lines further down are rare.
    std::size_t seen_values = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) seen_values += seen[i].value.size();
    bytes_.reserve(bytes_.size() + asked_bytes + seen_values);
    const auto names = key_names();  // views into bytes_, which must not grow before they are used
    lookups_.reserve(std::min(names.size(), kButtonKeys) + also_asked.size());
    for (std::size_t p = 0; p < names.size() && p < kButtonKeys; ++p) {
        // A listed name starts with no blank; it ends with one only when it
        // was cut, or stopped at a zero byte after a blank.
        std::string_view name = names[p];
        if (!name.empty() && profile::is_blank(name.back())) name = trim_profile_blanks(name);
        const Key& k = keys_[p];
        // The line's own name, its hash already taken: a lookup by it ends at
        // that line at the latest.
        const bool own = k.seen != kNotSeen && name.size() == k.size;
        lookups_.push_back({static_cast<std::uint32_t>(name.data() - bytes_.data()),
                            static_cast<std::uint32_t>(name.size()),
                            own ? seen[k.seen].hash : name_hash(name)});
        if (own) lookups_.back().own = k.seen;
    }
    positions_ = lookups_.size();
    for (std::string_view name : also_asked) {
        name = trim_profile_blanks(name);
        lookups_.push_back({static_cast<std::uint32_t>(bytes_.size()),
                            static_cast<std::uint32_t>(name.size()), name_hash(name)});
        bytes_.append(name);
    }

    // First from the lines held; what they cannot answer, from a second reading.
    const ProfileNameEqual equal;
    SeenTable table;
    bool all_whole = true;
    // Whether the held line is the first of its name: a lookup by its own
    // name then ends there, with no search of the table.
    std::array<bool, kSeenLinesHeld> first_of_name{};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        all_whole = all_whole && s.name_whole;
        if (!s.name_whole) continue;
        first_of_name[i] = table.add(static_cast<std::uint8_t>(i), s.hash, [&](std::uint8_t other) {
            const Seen& o = seen[other];
            return o.hash == s.hash && o.name_size == s.name_size && equal(o.name, s.name);
        });
    }
    const bool all_seen = keys.lines() <= seen.size();
    std::vector<std::size_t> sought;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < lookups_.size(); ++i) {
        Lookup& lk = lookups_[i];
        const std::string_view name = bytes(lk.name_at, lk.name_size);
        // A held name cut short might be this one: only the whole reading tells.
        bool undecided = !all_seen || !all_whole;
        const std::uint8_t at =
            lk.own != kNotSeen && first_of_name[lk.own]
                ? lk.own
                : table.find(lk.hash, [&](std::uint8_t other) {
                      const Seen& o = seen[other];
                      return other == lk.own || (o.hash == lk.hash && o.name_size == lk.name_size &&
                                                 equal(o.name, name));
                  });
        if (at != SeenTable::kEmpty) {
            const Seen& s = seen[at];
            resolve(lk, s.line, s.has_value, s.value, s.value_size, s.first, s.last);
            continue;
        }
        if (!undecided) continue;  // no line has the name
        sought.push_back(i);
        longest = std::max<std::size_t>(longest, lk.name_size);
    }
    if (sought.empty()) return;
    LookupPass lookup(*this, std::move(sought), longest);
    read_lines(lines, lookup);
}

bool SectionAnswers::lists_keys(SectionLines& lines) {
    FirstKey first;
    read_lines(lines, first);
    return first.lists_keys;
}

std::string_view SectionAnswers::bytes(std::uint32_t at, std::uint64_t size) const {
    return std::string_view(bytes_).substr(at, static_cast<std::size_t>(size));
}

std::span<const std::string_view> SectionAnswers::key_names() const {
    if (key_names_of_ == bytes_.data()) return key_names_;
    key_names_of_ = bytes_.data();
    std::vector<std::string_view>& names = key_names_;
    names.clear();
    names.reserve(keys_.size());
    // The platform hands the names over as one buffer of zero-terminated
    // names closed by one more zero; what does not fit is cut at 16382 bytes.
    if (key_list_bytes_ + 1 <= kKeyListBufferBytes) {
        for (const Key& k : keys_) names.push_back(bytes(k.at, k.size));
        return names;
    }
    std::uint64_t kept = 0;
    for (const Key& k : keys_) {
        if (kept >= kKeyListKept) break;
        const std::uint64_t room = kKeyListKept - kept;
        if (k.size >= room) {
            names.push_back(bytes(k.at, room));
            break;
        }
        names.push_back(bytes(k.at, k.size));
        kept += k.size + 1;
    }
    return names;
}

std::size_t SectionAnswers::lookup_of(std::string_view key) const {
    // A name from key_names() is found by where it stands, without comparing
    // it: the key list's lookups come first, in the order their names stand,
    // and they are mostly asked for in that order.
    const auto stands_at = [&](std::size_t i) {
        return key.data() == bytes_.data() + lookups_[i].name_at &&
               key.size() == lookups_[i].name_size;
    };
    for (const std::size_t i : {next_, next_ - 1})  // the next, or the last once more
        if (i < positions_ && stands_at(i)) {
            next_ = i + 1;
            return i;
        }
    if (!key.empty() && (profile::is_blank(key.front()) || profile::is_blank(key.back())))
        key = trim_profile_blanks(key);
    const auto base = reinterpret_cast<std::uintptr_t>(bytes_.data());
    const auto where = reinterpret_cast<std::uintptr_t>(key.data());
    if (where >= base && where < base + bytes_.size()) {
        const auto first = lookups_.begin();
        const auto last = first + static_cast<std::ptrdiff_t>(positions_);
        const auto it =
            std::lower_bound(first, last, where - base,
                             [](const Lookup& lk, std::uintptr_t at) { return lk.name_at < at; });
        if (it != last && it->name_at == where - base && it->name_size == key.size())
            return static_cast<std::size_t>(it - first);
    }
    const ProfileNameEqual equal;
    for (std::size_t i = 0; i < lookups_.size(); ++i)
        if (lookups_[i].name_size == key.size() &&
            equal(bytes(lookups_[i].name_at, lookups_[i].name_size), key))
            return i;
    throw std::logic_error("a value was asked of a section that was not read for it");
}

std::optional<std::string_view> SectionAnswers::value(std::string_view key) const {
    const Lookup& lk = lookups_[lookup_of(key)];
    if (!lk.found) return std::nullopt;
    return bytes(lk.value_at, lk.value_size);
}

std::optional<std::uint32_t> SectionAnswers::uncut_size(std::string_view key) const {
    const Lookup& lk = lookups_[lookup_of(key)];
    if (!lk.found) return std::nullopt;
    return lk.uncut_size;
}

bool SectionAnswers::listed_plainly() const {
    for (std::size_t p = 0; p < positions_; ++p) {
        const Lookup& lk = lookups_[p];
        if (!lk.found || lk.line != keys_[p].line || lk.uncut_size > kMaxValueBytes) return false;
    }
    return true;
}

SectionAnswers::Listed SectionAnswers::listed(std::size_t position) const {
    const Key& k = keys_[position];
    const Lookup& lk = lookups_[position];
    return {bytes(k.at, k.kept), k.size, lk.found, lk.found && lk.line == k.line,
            lk.found && lk.uncut_size > kMaxValueBytes};
}

}  // namespace qel
