#pragma once
// A zero-filled array of a fixed count, mapped from the kernel's zero pages, for the per-cell working
// arrays of path finding (the fast search's calc grid, the regions): memory is taken only where a search
// writes, so a long query on a 4096-cell map holds the few megabytes around its path instead of records
// for every cell, and making one costs no pass over it.
//
// An array of at most kHugeArray bytes (a small map's) is offered to the kernel for huge pages: a short
// search reads a few cells here and there, and with small pages the misses of the address translation
// cost more than the search's own work. A larger array keeps small pages, since a huge page would hold
// 2 MiB of memory for every few cells written.

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace gameplay::AStar {

template <class T>
class ZeroFilledArray {
 public:
  ZeroFilledArray() = default;
  explicit ZeroFilledArray(size_t count) : count_(count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count == 0) return;
    bytes_ = (count * sizeof(T) + kPage - 1) / kPage * kPage;
    void* storage =
        mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (storage == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
    madvise(storage, bytes_, bytes_ <= kHugeArray ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
    data_ = static_cast<T*>(storage);
  }
  ZeroFilledArray(ZeroFilledArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        count_(std::exchange(other.count_, 0)),
        bytes_(std::exchange(other.bytes_, 0)) {}
  ZeroFilledArray& operator=(ZeroFilledArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      count_ = std::exchange(other.count_, 0);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  ~ZeroFilledArray() {
    Release();
  }

  T* data() {
    return data_;
  }
  const T* data() const {
    return data_;
  }
  size_t size() const {
    return count_;
  }
  T& operator[](size_t i) {
    return data_[i];
  }
  const T& operator[](size_t i) const {
    return data_[i];
  }
  // Every element back to zero, and the memory back to the kernel.
  void Zero() {
    if (data_ != nullptr) madvise(data_, bytes_, MADV_DONTNEED);
  }

 private:
  static constexpr size_t kPage = size_t{1} << 12;
  static constexpr size_t kHugeArray = size_t{16} << 20;
  void Release() {
    if (data_ != nullptr) munmap(data_, bytes_);
    data_ = nullptr;
  }
  T* data_ = nullptr;
  size_t count_ = 0;
  size_t bytes_ = 0;
};

}  // namespace gameplay::AStar
