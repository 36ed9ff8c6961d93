#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qel {

// A failure that ends a run. what() is the UTF-8 text the user sees; the
// front ends show it unchanged (the window adds only the closing full stop).
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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
    CannotWriteFile(const std::string& path, const std::string& reason);
};

class CannotReadFile : public ConversionError {
  public:
    CannotReadFile(const std::string& path, const std::string& reason);
};

// The reasons CannotReadFile gives for a page file that another program
// writes, or that changed while it was read: its contents, or (where the run
// cannot prove its bytes unchanged) only its times or permission bits.
inline constexpr const char* kFileChanged = "読み込み中にファイルが変更されました";
inline constexpr const char* kFileTimesChanged = "読み込み中にファイルの日時が変更されました";
inline constexpr const char* kFilePermissionsChanged =
    "読み込み中にファイルのアクセス権が変更されました";
inline constexpr const char* kFileBeingWritten = "別のプログラムが書き込み中です";
inline constexpr const char* kFileOpenedForWriting =
    "読み込み中に別のプログラムがファイルを書き込み用に開きました";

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
