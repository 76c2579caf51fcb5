// An array from the framework heap whose size is fixed at construction.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace vrn {

/// Zeroed memory for `count` elements (null for none); running out is a failed assertion.
void* AllocateOrStop(size_t count, size_t element_size);
void Deallocate(void* memory);

/// The elements are value-initialised.
template <typename T>
class HeapArray {
 public:
  explicit HeapArray(size_t size)
      : elements_(static_cast<T*>(AllocateOrStop(size, sizeof(T))), size) {
    std::uninitialized_value_construct(begin(), end());
  }
  ~HeapArray() {
    std::destroy(begin(), end());
    Deallocate(data());
  }
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;

  size_t size() const { return elements_.size(); }
  T* data() const { return elements_.data(); }
  T* begin() const { return data(); }
  T* end() const { return data() + size(); }
  T& operator[](size_t index) const { return elements_[index]; }
  std::span<T> span() const { return elements_; }

 private:
  std::span<T> elements_;
};

}  // namespace vrn
