#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_sums.h"
#include "file_system.h"
#include "header_scan.h"
#include "page_file_limits.h"
#include "profile_section.h"
#include "section_answers.h"
#include "section_name.h"
#include "uninitialized_buffer.h"

namespace qel {

// How much of the first pass's index may go to sections no conversion asks
// for. The sections it asks for are always indexed (there are at most
// kAskedSectionNames of them); past either bound, every other section is
// only counted, so that the index of a file of hundreds of millions of tiny
// sections stays as small as that of a million. The defaults keep a run
// within 64 MiB whatever the names (docs/speed-and-memory.md) and index a
// million sections whose names share their start, as numbered ones do.
struct IndexBudget {
    // Sections in the index, the one before the first header included. A
    // power of two less what may still come after the budget is spent, so
    // that the list never grows past the power of two.
    std::uint32_t sections = (std::uint32_t{1} << 20) - kAskedSectionNames;
    // Bytes of the names kept (see StreamedPageFile::names_).
    std::size_t name_bytes = std::size_t{12} << 20;
};

// The answers of one StreamedPageFile::load, kept from one load to the next
// so that the memory they take is taken once.
class LoadedSections {
  public:
    std::size_t size() const { return slots_.size(); }
    // The answers about the i-th section asked for.
    const SectionAnswers& operator[](std::size_t i) const { return answers_[slots_[i]]; }

  private:
    friend class StreamedPageFile;
    std::vector<std::uint32_t> order_;     // the sections asked for, ascending, each once
    std::vector<SectionAnswers> answers_;  // by place in order_; only grows
    std::vector<std::uint32_t> slots_;     // by place in the sections asked for
};

// A page file read in two passes through one reused buffer, so that memory
// does not grow with the file. The first pass reads it block by block and
// indexes where each section header stands; the second reads back only the
// sections asked for, a block at a time, and keeps of each only what a
// conversion can be handed (see SectionAnswers). It answers every question
// as the platform's INI functions answer it (the tests hold it to a reader
// of the whole text).
//
// Every byte read back is checked against a checksum the first pass took,
// so a conversion never uses a mixture of two versions of the file.
//
// No line is held whole in the first pass, and a name is kept as its first
// kKeptNameBytes bytes and its length: a longer one is read back when it must
// be compared, so that memory stays small whatever the lines hold. A
// byte-order-marked file is decoded block by block as it is read, in both
// passes (see MarkedPageFile).
//
// Sections past the IndexBudget are not in the index: section_count() and
// the ids are of the indexed ones, and a lookup finds every name a
// conversion asks for as it would in the whole index.
class StreamedPageFile {
  public:
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{256} << 10;
    // The most read back in one read, in blocks.
    static constexpr std::size_t kHeldBlocks = 16;
    // A file no bigger than this many blocks (as it was opened) is held whole
    // from the first pass and never read back: the bytes a conversion uses
    // are then the very bytes indexed. Half of what one read back may hold:
    // at 2 MiB a run's peak is about 7 MiB, at 4 MiB past 8 MiB.
    static constexpr std::size_t kWholeBlocks = 8;

    // The first pass; `block_bytes` is also the most one read asks for.
    // Throws CannotReadFile, FileTooLarge.
    explicit StreamedPageFile(InputFile& file, std::size_t block_bytes = kDefaultBlockBytes,
                              IndexBudget budget = {});
    StreamedPageFile(const StreamedPageFile&) = delete;
    StreamedPageFile& operator=(const StreamedPageFile&) = delete;
    ~StreamedPageFile();

    // The sections are numbered in file order; 0 is the unnamed one that
    // holds the lines before the first header.
    using SectionId = std::uint32_t;
    SectionId section_count() const { return static_cast<SectionId>(headers_.size()); }
    // The name as its header spells it, trimmed: its first kKeptNameBytes
    // bytes, and its whole length.
    // The view stays valid until the next call of name(), kind() or find(),
    // which spell names out into the same buffer: copy it before asking again.
    std::string_view name(SectionId header) const;
    std::uint32_t name_size(SectionId header) const { return headers_[header].name_size; }
    // Which section a conversion asks for the whole name spells.
    SectionKind kind(SectionId header) const;
    // Whether no earlier header has the same name: later copies are never read.
    bool is_first_copy(SectionId id) const { return first_copy_[id]; }

    // Sections past the budget that no conversion asks for, only counted.
    std::uint32_t sections_not_indexed() const { return sections_not_indexed_; }
    // Later copies of names a conversion asks for, past the budget: only counted.
    std::uint32_t repeats_not_indexed() const { return repeats_not_indexed_; }
    // How many named sections stand before the first one only counted (all
    // of them when none was).
    std::uint32_t indexed_before_budget() const {
        return skips_from_ == kNoSkips ? section_count() - 1 : skips_from_;
    }

    // The first copy of the section; a value lookup trims the name first, a
    // key list fetch does not (as the platform does).
    std::optional<SectionId> find(std::string_view wanted, bool trim_name = true) const;

    // Reads the sections back and answers what a conversion asks of each
    // (see SectionAnswers), `also_asked` the names whose values are wanted
    // besides; those next to each other are read in one read, a section too
    // big to hold a block at a time. Throws CannotReadFile when the bytes
    // read back are not the bytes the first pass read (shortened or
    // rewritten since).
    std::vector<SectionAnswers> load(std::span<const SectionId> sections,
                                     std::span<const std::string_view> also_asked = {});
    // The same into `into`, which holds the answers until the next load into it.
    void load(std::span<const SectionId> sections, std::span<const std::string_view> also_asked,
              LoadedSections& into);
    // Whether the first pass kept the whole file: loads then read nothing
    // and change nothing the others use, so that two may run at once, each
    // into its own LoadedSections, beside find(), name() and kind() (which
    // share one buffer, and so one thread) in one of the threads.
    bool held_whole() const { return whole_; }
    // For a file held whole: the answers about one section, as a load gives
    // them. Changes nothing here, so that threads may answer side by side.
    void answer_held(SectionId section, SectionAnswers& into) const;
    // Whether each section lists any key; reads no further than its first key line.
    std::vector<bool> lists_keys(std::span<const SectionId> sections);

    // Whether the file, read again from its start, holds exactly the bytes
    // the first pass read: tells a rewrite from a change of the file's times
    // or permission bits alone. False for a marked file, whose bytes as
    // stored were not kept. Throws CannotReadFile.
    bool still_holds_what_was_read();

  private:
    class BackReader;
    class BackLines;
    // Calls f(i, lines) for each section order[i] (ascending, no repeats).
    template <typename F>
    void each_section(std::span<const SectionId> order, F&& f);
    // `start`: the bytes already read from the file's start.
    void index(InputFile& file, std::string_view start);
    // Indexes the header, or counts it when the budget is spent.
    void take_header(const HeaderScan::Name& name, std::uint64_t line_begin,
                     std::uint64_t body_begin);
    void add_header(const HeaderScan::Name& name, std::uint64_t line_begin,
                    std::uint64_t body_begin);
    void note_asked_names();
    // asked_name_index of a header's name: `head` its kept bytes, `size` its length.
    std::optional<std::size_t> asked_index_of(std::string_view head, std::uint64_t size);
    void read_long_names();
    void build_table();
    std::size_t hash_of(SectionId id) const;
    bool same_name(SectionId a, SectionId b) const;
    bool is_named(SectionId id, std::string_view wanted) const;
    // Room for `bytes` in the buffer; what it held is gone.
    // `whole_file`: for the whole file, held from the first pass on.
    char* reserve(std::size_t bytes, bool whole_file = false);
    std::uint64_t end_of(SectionId id) const;
    void read_back(std::uint64_t offset, char* to, std::size_t bytes);

    // The kept bytes of a name: kKeptNameBytes at most.
    static std::size_t kept_size(std::uint32_t whole) {
        return whole < kKeptNameBytes ? whole : kKeptNameBytes;
    }
    // Writes the kept bytes of name `id` into spelled_name_.
    void spell_name(SectionId id) const;

    struct Header {
        std::uint32_t name_begin;  // its entry in names_
        std::uint32_t name_size;   // the whole name's
        std::uint32_t line_begin;  // where the previous section's lines end
        std::uint32_t body_begin;
    };

    // A name longer than kKeptNameBytes: where the rest of it is, and what
    // the whole of it says.
    struct LongName {
        SectionId id;
        std::uint32_t at;  // file offset of the name
        std::size_t hash;  // ProfileNameHash of the whole name
        SectionKind kind;
    };
    const LongName& long_name(SectionId id) const;

    InputFile* file_;
    std::unique_ptr<InputFile> decoded_;  // a marked file, decoded as it is read
    std::size_t block_bytes_;
    std::uint64_t size_ = 0;  // what the first pass read
    // Of what the first pass read; not taken for a file whose bytes cannot
    // change while it is open, which is read back as it was read.
    bool summed_;
    ChunkSums sums_;
    // The kept bytes of every name, each after the previous one: how many
    // leading bytes it shares with the previous name (one byte), then the
    // rest. Names of the sections of one file share most of their bytes
    // (Page12Button3, Page12Button4); every kNameRestart-th name is kept
    // whole, so that any one is spelled out in a few steps.
    static constexpr SectionId kNameRestart = 16;
    std::string names_;
    std::string previous_name_;  // while indexing: the last name added
    // The name last spelled out, which the next one (most often the next
    // section's) starts from.
    mutable SectionId spelled_id_ = 0;
    mutable bool spelled_ = false;
    mutable char spelled_name_[kKeptNameBytes];
    std::vector<Header> headers_;  // file order; [0] is the unnamed section before the first header
    std::vector<LongName> long_names_;  // by id
    // Open addressing, header index + 1 (0: empty). Only a name's first
    // copy is entered: the one every lookup finds, and copies of one name
    // cannot pile up into one long run of slots.
    std::vector<std::uint32_t> slots_;
    std::vector<bool> first_copy_;  // by header

    IndexBudget budget_;
    // Which names a conversion asks for have been seen, by asked_name_index:
    // noted only once the budget is spent (asked_noted_).
    std::bitset<kAskedSectionNames> asked_seen_;
    bool asked_noted_ = false;
    // The last name asked_index_of looked at, and its answer.
    char last_asked_name_[kLongestAskedName] = {};
    std::size_t last_asked_size_ = 0;
    std::optional<std::size_t> last_asked_;
    std::uint32_t sections_not_indexed_ = 0;
    std::uint32_t repeats_not_indexed_ = 0;
    // The last section indexed before the first header only counted. From
    // it on, a section need not end where the next one in the index begins:
    // ends_[id - skips_from_] is where it ends.
    static constexpr SectionId kNoSkips = ~SectionId{0};
    static constexpr std::uint32_t kOpenEnd = ~std::uint32_t{0};  // no header after it yet
    SectionId skips_from_ = kNoSkips;
    std::vector<std::uint32_t> ends_;
    ByteBuffer buffer_;
    std::size_t capacity_ = 0;
    bool whole_ = false;  // buffer_ holds the file's size_ bytes
};

}  // namespace qel
