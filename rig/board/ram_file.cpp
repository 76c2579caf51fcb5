#include "rig/board/ram_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

/// Pages kept for the next board beyond this go back to the system: zeroing them at every board's
/// end would cost more than their first touch.
constexpr uint64_t kKeptBytes = 64 * base::kMiB;

/// A cleared file that a board left, for the next one. Boards live on one thread.
struct Spare {
  int descriptor = -1;
  std::byte* start = nullptr;
};
Spare spare;

}  // namespace

RamFile::RamFile() : descriptor_(std::exchange(spare.descriptor, -1)), start_(spare.start) {
  if (descriptor_ >= 0) return;
  descriptor_ = memfd_create("rig-ram", MFD_CLOEXEC);
  void* start = MAP_FAILED;
  if (descriptor_ >= 0 && ftruncate(descriptor_, kSize) == 0) {
    start =
        mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, descriptor_, 0);
  }
  if (start == MAP_FAILED) Fail("cannot make the board's RAM: %s", std::strerror(errno));
  start_ = static_cast<std::byte*>(start);
}

RamFile::~RamFile() {
  if (spare.descriptor < 0) {
    Clear();
    spare = {.descriptor = descriptor_, .start = start_};
    return;
  }
  munmap(start_, kSize);
  close(descriptor_);
}

void RamFile::Clear() {
  // What firmware heaps poisoned would outlive their board, as mapping anew forgets it.
  ASAN_UNPOISON_MEMORY_REGION(start_, used_);
  // The file's data, swapped out or not, as the system tracks it; its holes read as zeroes.
  uint64_t kept = 0;
  for (off_t data = lseek(descriptor_, 0, SEEK_DATA); data >= 0 && uint64_t(data) < used_;
       data = lseek(descriptor_, data, SEEK_DATA)) {
    const off_t hole = std::min<off_t>(lseek(descriptor_, data, SEEK_HOLE), used_);
    const uint64_t length = hole - data;
    if (kept + length <= kKeptBytes) {
      std::memset(start_ + data, 0, length);
      kept += length;
    } else {
      Wipe({start_ + data, length});
    }
    data = hole;
  }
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
