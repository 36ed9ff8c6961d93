#include <errno.h>
#include <unistd.h>

#include "console_writer.h"
#include "stop_request.h"

namespace qel::cli {
namespace {

class FileDescriptorSink final : public ConsoleSink {
  public:
    explicit FileDescriptorSink(int fd) : fd_(fd) {}

    bool write_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = write(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            // A stop request that interrupts a write blocked on a full pipe
            // nobody reads ends the output; any other interruption is retried.
            if (n < 0 && errno == EINTR && stop_requested() == 0) continue;
            return false;
        }
        return true;
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<ConsoleSink> standard_stream_sink(int stream) {
    return std::make_unique<FileDescriptorSink>(stream);
}

}  // namespace qel::cli
