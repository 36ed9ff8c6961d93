#pragma once
// An input file in front of another that answers every question by asking
// it: the test file systems derive from it and override the reads they watch.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "file_system.h"

namespace qel::test {

class ForwardingInputFile : public InputFile {
  public:
    explicit ForwardingInputFile(std::unique_ptr<InputFile> real) : real_(std::move(real)) {}
    const std::string& path() const override { return real_->path(); }
    FileIdentity identity() const override { return real_->identity(); }
    std::uint64_t size() const override { return real_->size(); }
    FileStamp stamp() const override { return real_->stamp(); }
    bool vouched_unwritten() const override { return real_->vouched_unwritten(); }
    std::size_t read(char* buffer, std::size_t capacity) override {
        return real_->read(buffer, capacity);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        return real_->read_at(offset, buffer, capacity);
    }

  private:
    std::unique_ptr<InputFile> real_;
};

// Writes `bytes` into `copy` at `at`, growing it as a file grows; returns
// where the next bytes go. The test file systems keep what a file holds so.
inline std::uint64_t write_into(std::string& copy, std::uint64_t at, std::string_view bytes) {
    const auto from = static_cast<std::size_t>(at);
    if (copy.size() < from + bytes.size()) copy.resize(from + bytes.size());
    copy.replace(from, bytes.size(), bytes);
    return at + bytes.size();
}

}  // namespace qel::test
