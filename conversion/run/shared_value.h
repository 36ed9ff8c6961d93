#pragma once
// A value that many findings hold, kept once behind one pointer: a report of
// a hundred thousand findings pays eight bytes for each, not a copy.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace qel {

template <typename T>
class Shared {
  public:
    Shared() = default;
    Shared(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): as a pointer is
    static Shared make(T value) {
        Shared s;
        s.block_ = new Block{std::move(value)};
        return s;
    }
    Shared(const Shared& other) noexcept : block_(other.block_) {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Shared(Shared&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    // By value: copy and move assignment alike, and safe on itself.
    Shared& operator=(Shared other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~Shared() {
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    }

    const T& operator*() const { return block_->value; }
    const T* operator->() const { return &block_->value; }
    const T* get() const { return block_ ? &block_->value : nullptr; }
    explicit operator bool() const { return block_ != nullptr; }
    friend bool operator==(const Shared& s, std::nullptr_t) { return s.block_ == nullptr; }

  private:
    struct Block {
        T value;
        std::atomic<std::uint32_t> refs{1};
    };
    Block* block_ = nullptr;
};

}  // namespace qel
