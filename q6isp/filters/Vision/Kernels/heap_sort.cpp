// The two heap sorts of the vision code: `bmHeapsort` over elements of any size under a
// comparison, and `zvec_vsorti` over an index vector by float keys. Both sift by exchanges, so
// their (unstable) orders are those of the textbook scheme the callers were tuned with.
#include <cstring>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

/// Below this many elements `bmHeapsort` sorts by insertion.
constexpr size_t kHeapFrom = 7;

/// An array of equal-sized elements, exchanged a 32-bit word at a time where the size allows.
class Elements {
 public:
  Elements(void* base, size_t size)
      : base_(static_cast<std::byte*>(base)), size_(size), words_(size % 4 == 0) {}

  const void* At(size_t i) const { return base_ + i * size_; }

  void Exchange(size_t i, size_t j) const {
    std::byte* a = base_ + i * size_;
    std::byte* b = base_ + j * size_;
    if (words_) {
      for (size_t at = 0; at < size_; at += 4) {
        uint32_t x, y;
        std::memcpy(&x, a + at, 4);
        std::memcpy(&y, b + at, 4);
        std::memcpy(a + at, &y, 4);
        std::memcpy(b + at, &x, 4);
      }
    } else {
      for (size_t at = 0; at < size_; ++at) {
        const std::byte x = a[at];
        a[at] = b[at];
        b[at] = x;
      }
    }
  }

 private:
  std::byte* base_;
  size_t size_;
  bool words_;
};

void InsertionSort(const Elements& e, size_t n, bmCompare cmp) {
  for (size_t i = 1; i < n; ++i) {
    for (size_t j = i; j > 0 && cmp(e.At(j - 1), e.At(j)) > 0; --j) e.Exchange(j - 1, j);
  }
}

/// Moves element `root` down the max-heap of the first `end` elements.
void SiftDown(const Elements& e, size_t root, size_t end, bmCompare cmp) {
  for (size_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
    size_t larger = child;
    if (child + 1 < end && cmp(e.At(child + 1), e.At(larger)) > 0) larger = child + 1;
    if (cmp(e.At(larger), e.At(root)) <= 0) return;
    e.Exchange(root, larger);
    root = larger;
  }
}

void HeapSort(const Elements& e, size_t n, bmCompare cmp) {
  for (size_t parent = n / 2; parent-- > 0;) SiftDown(e, parent, n, cmp);
  for (size_t end = n - 1; end > 0; --end) {
    e.Exchange(0, end);
    SiftDown(e, 0, end, cmp);
  }
}

/// An index vector ordered by keys: ascending through a max-heap, descending through a min-heap.
class KeyedIndices {
 public:
  KeyedIndices(const float* keys, int64_t* index, bool descending)
      : keys_(keys), index_(index), descending_(descending) {}

  /// Whether the element at `i` belongs above the one at `j` in the heap.
  bool Above(int i, int j) const {
    const float a = keys_[index_[i]], b = keys_[index_[j]];
    return descending_ ? a < b : a > b;
  }

  void Exchange(int i, int j) const {
    const int64_t t = index_[i];
    index_[i] = index_[j];
    index_[j] = t;
  }

  /// Sifts `root` down among the first `end` elements: the child that belongs higher (the left
  /// one on a tie) moves up until the sifted key belongs above it.
  void SiftDown(int root, int end) const {
    for (int child = 2 * root + 1; child < end; child = 2 * root + 1) {
      if (child + 1 < end && Above(child + 1, child)) ++child;
      if (Above(root, child)) return;
      Exchange(root, child);
      root = child;
    }
  }

 private:
  const float* keys_;
  int64_t* index_;
  bool descending_;
};

}  // namespace

int bmHeapsort(void* base, size_t n, size_t size, bmCompare cmp) {
  if (size == 0) return -1;
  const Elements elements(base, size);
  if (n < kHeapFrom) {
    InsertionSort(elements, n, cmp);
  } else {
    HeapSort(elements, n, cmp);
  }
  return 0;
}

void zvec_vsorti(const float* v, int64_t* index, int64_t* /*work*/, int n, int order) {
  if (n < 2) return;
  const KeyedIndices heap(v, index, order < 0);
  for (int parent = n / 2 - 1; parent >= 0; --parent) heap.SiftDown(parent, n);
  for (int end = n - 1; end > 0; --end) {
    heap.Exchange(0, end);
    heap.SiftDown(0, end);
  }
}
