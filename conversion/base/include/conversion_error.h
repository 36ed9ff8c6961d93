#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "error_texts.h"
#include "language.h"

namespace qel {

// Why a file could not be read or written: the system's own text, shown as
// it stands, or a reason of ours worded in the text module.
class Reason {
  public:
    Reason() = default;
    Reason(std::string system_text) : system_text_(std::move(system_text)) {}  // NOLINT
    Reason(const char* system_text) : system_text_(system_text) {}             // NOLINT
    Reason(const text::Sentence& ours) : ours_(&ours) {}                       // NOLINT
    std::string in(text::Language language) const;

  private:
    std::string system_text_;
    const text::Sentence* ours_ = nullptr;
};

// A failure that ends a run, worded by the text module (conversion/text) with
// what it names filled in. what() is the Japanese text the window shows;
// message() gives it in any language. The front ends show it unchanged, but
// for the closing full stop of the window's rule.
class ConversionError : public std::runtime_error {
  public:
    ConversionError(const text::Sentence& sentence, std::vector<std::string> args,
                    Reason reason = {});
    std::string message(text::Language language) const;

  private:
    const text::Sentence* sentence_;
    std::vector<std::string> args_;
    Reason reason_;
};

// A working file or the data file cannot be created or replaced.
class CannotCreateFile : public ConversionError {
  public:
    explicit CannotCreateFile(const std::string& path);
};

// A button section has fewer keys than a position the reader needs.
class ListIndexOutOfRange : public ConversionError {
  public:
    explicit ListIndexOutOfRange(int index);
};

class CannotWriteFile : public ConversionError {
  public:
    CannotWriteFile(const std::string& path, Reason reason);
};

class CannotReadFile : public ConversionError {
  public:
    CannotReadFile(const std::string& path, Reason reason);
};

// The reasons CannotReadFile gives for a page file that another program
// writes, or that changed while it was read: its contents, or (where the run
// cannot prove its bytes unchanged) only its times or permission bits.
inline constexpr const text::Sentence& kFileChanged = text::errors::kFileChanged;
inline constexpr const text::Sentence& kFileTimesChanged = text::errors::kFileTimesChanged;
inline constexpr const text::Sentence& kFilePermissionsChanged =
    text::errors::kFilePermissionsChanged;
inline constexpr const text::Sentence& kFileBeingWritten = text::errors::kFileBeingWritten;
inline constexpr const text::Sentence& kFileOpenedForWriting = text::errors::kFileOpenedForWriting;

// Nothing is there under the name, or the name cannot be a file.
class FileNotFound : public CannotReadFile {
  public:
    using CannotReadFile::CannotReadFile;
};

class FileTooLarge : public ConversionError {
  public:
    FileTooLarge(const std::string& path, std::uint64_t limit);
};

// The page file is one of the files the run creates or replaces.
class PageFileIsOutput : public ConversionError {
  public:
    explicit PageFileIsOutput(const std::string& path);
};

// The user asked the run to stop (Ctrl+C, a closed terminal); the run ends
// through its closing steps.
class RunInterrupted : public ConversionError {
  public:
    explicit RunInterrupted(int signal);
    int signal() const { return signal_; }

  private:
    int signal_;
};

class OutOfMemory : public ConversionError {
  public:
    OutOfMemory();
};

}  // namespace qel
