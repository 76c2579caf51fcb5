#include "rig/board/storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig {

namespace {

/// A block of registers this small comes from the heap, zeroed: mapping and unmapping pages of
/// their own would cost a board more than all that its models do at start-up.
constexpr uint64_t kLargestFromTheHeap = 64 * 1024;

bool FromTheHeap(uint64_t size) { return size <= kLargestFromTheHeap; }

}  // namespace

Storage::Storage(uint64_t size) {
  void* const start =
      FromTheHeap(size) ? std::calloc(std::max<uint64_t>(size, 1), 1)
                        : mmap(nullptr, size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (start == MAP_FAILED || start == nullptr) Fail("no room for %#lx bytes of registers", size);
  bytes_ = {static_cast<std::byte*>(start), size};
}

Storage::~Storage() {
  if (FromTheHeap(bytes_.size())) {
    std::free(bytes_.data());
  } else {
    munmap(bytes_.data(), bytes_.size());
  }
}

uint64_t Storage::Peek(uint64_t offset, unsigned size) const {
  uint64_t value = 0;
  std::memcpy(&value, At(offset, size), size);
  return value;
}

void Storage::Poke(uint64_t offset, unsigned size, uint64_t value) {
  std::memcpy(At(offset, size), &value, size);
}

void Storage::Wipe() {
  if (FromTheHeap(bytes_.size())) {
    std::memset(bytes_.data(), 0, bytes_.size());
  } else {
    madvise(bytes_.data(), bytes_.size(), MADV_DONTNEED);
  }
}

std::byte* Storage::At(uint64_t offset, unsigned size) const {
  if (!base::Fits(offset, size, bytes_.size())) {
    Fail("offset %#lx lies outside a block of %#zx bytes of registers", offset, bytes_.size());
  }
  return bytes_.data() + offset;
}

}  // namespace rig
