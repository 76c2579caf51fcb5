#include "rig/board/storage.h"

#include <cstring>

#include <sys/mman.h>

#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig {

Storage::Storage(uint64_t size) {
  void* const start = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (start == MAP_FAILED) Fail("no room for %#lx bytes of registers", size);
  bytes_ = {static_cast<std::byte*>(start), size};
}

Storage::~Storage() { munmap(bytes_.data(), bytes_.size()); }

uint64_t Storage::Peek(uint64_t offset, unsigned size) const {
  uint64_t value = 0;
  std::memcpy(&value, At(offset, size), size);
  return value;
}

void Storage::Poke(uint64_t offset, unsigned size, uint64_t value) {
  std::memcpy(At(offset, size), &value, size);
}

void Storage::Wipe() { madvise(bytes_.data(), bytes_.size(), MADV_DONTNEED); }

std::byte* Storage::At(uint64_t offset, unsigned size) const {
  if (!base::Fits(offset, size, bytes_.size())) {
    Fail("offset %#lx lies outside a block of %#zx bytes of registers", offset, bytes_.size());
  }
  return bytes_.data() + offset;
}

}  // namespace rig
