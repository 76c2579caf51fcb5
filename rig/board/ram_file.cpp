#include "rig/board/ram_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig {

RamFile::RamFile() : descriptor_(memfd_create("rig-ram", MFD_CLOEXEC)) {
  void* start = MAP_FAILED;
  if (descriptor_ >= 0 && ftruncate(descriptor_, kSize) == 0) {
    start =
        mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, descriptor_, 0);
  }
  if (start == MAP_FAILED) Fail("cannot make the board's RAM: %s", std::strerror(errno));
  start_ = static_cast<std::byte*>(start);
}

RamFile::~RamFile() {
  munmap(start_, kSize);
  close(descriptor_);
}

std::span<std::byte> RamFile::Allocate(uint64_t size, uint64_t bus_address) {
  constexpr uint64_t kBlock = 2 * base::kMiB;
  const uint64_t offset = base::AlignUp(used_, kBlock) + bus_address % kBlock;
  if (!base::Fits(offset, size, kSize)) Fail("no room for %#lx more bytes of RAM", size);
  used_ = offset + size;
  return {start_ + offset, size};
}

void RamFile::Wipe(std::span<std::byte> bytes) {
  fallocate(descriptor_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, OffsetOf(bytes.data()),
            bytes.size());
}

}  // namespace rig
