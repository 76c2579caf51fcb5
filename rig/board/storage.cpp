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

// Accesses are of 1, 2, 4 or 8 bytes: a copy of a known size is a plain load or store, where one of
// a size given at run time calls the library, on every register access of every model.
template <typename Word>
uint64_t LoadWord(const std::byte* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

template <typename Word>
void StoreWord(std::byte* at, uint64_t value) {
  const auto word = static_cast<Word>(value);
  std::memcpy(at, &word, sizeof word);
}

}  // namespace

Storage::Storage(uint64_t size) {
  void* const start = FromTheHeap(size) ? std::calloc(std::max<uint64_t>(size, 1), 1)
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
  const std::byte* const at = At(offset, size);
  switch (size) {
    case 1:
      return LoadWord<uint8_t>(at);
    case 2:
      return LoadWord<uint16_t>(at);
    case 4:
      return LoadWord<uint32_t>(at);
    case 8:
      return LoadWord<uint64_t>(at);
    default: {
      uint64_t value = 0;
      std::memcpy(&value, at, std::min<unsigned>(size, sizeof value));
      return value;
    }
  }
}

void Storage::Poke(uint64_t offset, unsigned size, uint64_t value) {
  std::byte* const at = At(offset, size);
  switch (size) {
    case 1:
      return StoreWord<uint8_t>(at, value);
    case 2:
      return StoreWord<uint16_t>(at, value);
    case 4:
      return StoreWord<uint32_t>(at, value);
    case 8:
      return StoreWord<uint64_t>(at, value);
    default:
      std::memcpy(at, &value, std::min<unsigned>(size, sizeof value));
  }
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
