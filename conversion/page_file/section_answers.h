#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The bytes of one section's lines (those after its header line), handed
// over piece by piece from their start, as often as they are asked for.
class SectionLines {
  public:
    virtual ~SectionLines() = default;
    // Calls `take` with the next piece until the lines end or it returns false.
    virtual void read(const std::function<bool(std::string_view)>& take) = 0;
    // Whether the pieces stay where they are while the answers are built.
    virtual bool stays() const = 0;
    // All of the lines as one piece, where they are held so; else empty.
    virtual std::optional<std::string_view> whole() const { return std::nullopt; }
};

// What a conversion asks of one section, answered as the platform's INI
// functions answer it, and no more: its key list, and the values of its
// first kButtonKeys keys and of the names asked for besides. Memory stays
// small whatever the section holds (a value line of hundreds of megabytes,
// millions of keys): each answer keeps only what the platform's fixed
// buffers would hand over, and lengths.
class SectionAnswers {
  public:
    // Reads the lines twice: once for the key list, once for the values.
    SectionAnswers(SectionLines& lines, std::span<const std::string_view> also_asked);
    // Answers nothing until answer() is called.
    SectionAnswers() = default;
    // The same as constructing anew, keeping the memory the answers before
    // took: a run answers thousands of sections of about one size.
    void answer(SectionLines& lines, std::span<const std::string_view> also_asked);

    // Whether the section lists any key (a button section that does not
    // counts as absent); reads only up to its first key line.
    static bool lists_keys(SectionLines& lines);

    // Key names in file order, duplicates kept, cut as the platform's
    // fixed-size key list buffer cuts them; views into this object.
    std::span<const std::string_view> key_names() const;
    // The value of the first line with that name, unquoted and cut to
    // kMaxValueBytes; nullopt when no line has that name. `key` is one of the
    // first kButtonKeys names of the key list or a name asked for besides;
    // any other throws std::logic_error.
    std::optional<std::string_view> value(std::string_view key) const;
    // The length of that value before the cut.
    std::optional<std::uint32_t> uncut_size(std::string_view key) const;
    // value(key_names()[position]) for a position below kButtonKeys and the
    // key list's size, without looking the name up: a run asks this of
    // every key of every button.
    std::optional<std::string_view> listed_value(std::size_t position) const {
        const Lookup& lk = lookups_[position];
        if (!lk.found) return std::nullopt;
        return bytes(lk.value_at, lk.value_size);
    }

    // Lines that list a key, those after an empty name included.
    std::uint32_t key_lines() const { return key_lines_; }

    // The line that the key list names at `position` (below kButtonKeys and
    // the key list's size), and what a lookup by that name finds.
    struct Listed {
        std::string_view name_head;  // at least its first kKeptNameBytes bytes
        std::uint32_t name_size;
        bool found;         // some line has the name the key list hands over
        bool found_itself;  // ... and the first such line is this one
        bool value_cut;     // the value found is longer than the platform hands over
    };
    Listed listed(std::size_t position) const;
    // Whether every position listed() answers for finds its own line and a
    // value that is not cut: most sections, which then need no look at each.
    bool listed_plainly() const;

    static constexpr std::uint8_t kNotSeen = 0xFF;

  private:
    class KeyListPass;
    class LookupPass;
    struct Seen;
    std::string_view bytes(std::uint32_t at, std::uint64_t size) const;
    std::size_t lookup_of(std::string_view key) const;

    struct Key {
        std::uint32_t at;    // in bytes_
        std::uint32_t kept;  // bytes of it held
        std::uint32_t size;  // the whole name's
        std::uint64_t line;
        std::uint8_t seen;  // among the lines held while reading, or kNotSeen
    };
    struct Lookup {
        std::uint32_t name_at;
        std::uint32_t name_size;
        std::size_t hash;             // ProfileNameHash of the name
        std::uint8_t own = kNotSeen;  // the held line whose whole name this is
        bool found = false;
        std::uint64_t line = 0;
        std::uint32_t value_at = 0;
        std::uint32_t value_size = 0;  // as cut
        std::uint32_t uncut_size = 0;
    };

    // The lookup answered by a line, with the start of its value and the
    // value's whole size, first and last byte.
    void resolve(Lookup& lk, std::uint64_t line, bool has_value, std::string_view head,
                 std::uint64_t size, char first, char last);

    std::string bytes_;      // names and values, referred to by offset: the object may move
    std::vector<Key> keys_;  // listed names up to the first empty one, while the key list has room
    std::uint64_t key_list_bytes_ =
        0;  // every listed name up to the first empty one, with its zero
    std::uint32_t key_lines_ = 0;
    std::vector<Lookup> lookups_;  // the key list's first kButtonKeys, then those asked besides
    std::size_t positions_ = 0;    // lookups of the key list's names
    // key_names(), built once for the bytes_ it views (a copy builds its own).
    mutable std::vector<std::string_view> key_names_;
    mutable const char* key_names_of_ = nullptr;
    mutable std::size_t next_ = 0;  // where lookup_of looks first
};

}  // namespace qel
