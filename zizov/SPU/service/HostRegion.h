// A range of a peer's memory, mapped through a memory cookie for as long as the object holds it.
#pragma once

#include <cstdint>

#include "hal/address.h"
#include "hal/memory.h"
#include "kernel/core/mc.h"
#include "zizov/SPU/service/bytes.h"

namespace spu {

class HostRegion {
 public:
  constexpr HostRegion() = default;
  HostRegion(const HostRegion&) = delete;
  HostRegion& operator=(const HostRegion&) = delete;
  ~HostRegion() { Unmap(/*written=*/true); }

  /// Replaces what was mapped. kCannotMap if the range cannot be registered or is no memory,
  /// kNoMemory if the kernel cannot take it over. Threads only.
  [[nodiscard]] Status Map(hal::BusAddress address, size_t size,
                           uint32_t kind = kernel::mc::kDefault);
  /// Shares a buffer of the image instead.
  [[nodiscard]] Status MapLocal(MutableBytes buffer);
  void Unmap(bool written);

  explicit operator bool() const { return !bytes_.empty(); }
  MutableBytes bytes() const { return bytes_; }
  hal::BusAddress address() const { return address_; }

  /// Both work on every cache line that the range touches. A failure stops the processor.
  void Invalidate(size_t offset, size_t length) const;
  void Clean(size_t offset, size_t length) const;

 private:
  mrl_mc_handle cookie_ = mrl_mc_handle::kNone;
  MutableBytes bytes_;
  hal::BusAddress address_;
  size_t offset_ = 0;  ///< Of the region in its cookie's pages.
  bool local_ = false;
};

}  // namespace spu
