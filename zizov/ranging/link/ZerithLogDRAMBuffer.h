// The chip-log staging buffer: log packets of the chip wait here, in always-on memory, until DRAM
// is available, and then go as one message into the ring that the host placed in its memory.
//
// The receive path appends and the flush empties, both under the buffer's lock. The ring is written
// only by this side; the host owns its read index.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/DRAMRunLoopEventSource.h"
#include "zizov/SPU/service/HostRegion.h"
#include "zizov/SPU/service/iop_ringbuffer.h"
#include "zizov/wire/status.h"

namespace zerith {

struct ZerithLinkCounters;

class ZerithLogDRAMBuffer {
 public:
  static constexpr size_t kCapacity = 4096, kFlushThreshold = 3072;
  static constexpr std::byte kFiller{0xCC};

  /// kNoResources when `size` is not 1 to 4,096 bytes.
  spu::Status init(size_t size);
  /// False when the bytes do not fit; nothing is then staged.
  [[nodiscard]] bool append(spu::Bytes payload);
  bool wantsFlush() const;
  /// Moves what is staged into the ring, if one is set, and empties the buffer.
  void flush(ZerithLinkCounters& counters);
  /// Size 0 removes the ring. kBadArgument for a size that cannot hold a ring.
  spu::Status setRing(uint64_t address, uint64_t size);

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  DRAMRunLoopEventSource& dram() { return dram_; }
  size_t fill() const { return fill_; }

 private:
  void WriteToRing(spu::Bytes staged);
  /// False when the ring is empty.
  bool DropOldest();

  std::array<std::byte, kCapacity> staging_{};
  size_t fill_ = 0;
  size_t size_ = 0;
  mrl_lock lock_;
  bool enabled_ = false;
  DRAMRunLoopEventSource dram_;
  uint64_t ring_address_ = 0;
  uint64_t ring_size_ = 0;
  spu::HostRegion region_;
  iop_ringbuffer ring_;
};

}  // namespace zerith
