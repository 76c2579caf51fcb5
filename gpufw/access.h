// The firmware's ways into what it shares with the host and the GPU: the host records named by
// the init data, checked host pointers, the register windows, the poll and the handshake, and the
// switch into a GPU context's address space.
//
// A host address is a number until `HostBytes` or `HostRecord` has found it mapped; fields of host
// memory are copied out once and the copy is checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gpufw/wire/registers.h"
#include "gpufw/wire/shared_layout.h"
#include "hal/address.h"
#include "hal/registers.h"

namespace gpufw {

/// The records of the init data, once it has been applied.
struct HostRecords {
  wire::GfxInitData init{};  ///< The private copy of the header.
  wire::GfxRootRecord* root = nullptr;
  wire::GfxControlRecord* control = nullptr;
  wire::GfxConfigRecord* config = nullptr;
  wire::GfxMapRing* map_ring = nullptr;
};
extern constinit HostRecords orvHost;

/// The bytes at a firmware address, if all of them are mapped.
std::optional<std::span<std::byte>> HostBytes(uint64_t address, uint64_t length);

/// A record of the host's in place; null when it is not mapped or misaligned.
template <typename T>
T* HostRecord(uint64_t address) {
  const auto bytes = HostBytes(address, sizeof(T));
  return bytes ? base::View<T>(*bytes) : nullptr;
}

/// The firmware's copy of the configuration's register windows.
struct WindowRow {
  uint64_t physical = 0;
  hal::Address base;
  uint32_t size = 0;
};

/// A register window. One that the host did not describe reads 0 and drops writes.
class Registers {
 public:
  constexpr Registers() = default;
  explicit Registers(const WindowRow& row) : window_(row.base), size_(row.size) {}

  bool present() const { return static_cast<bool>(window_) && size_ != 0; }
  uint8_t read8(uint64_t offset) const { return Fits(offset, 1) ? window_.read8(offset) : 0; }
  uint32_t read32(uint64_t offset) const { return Fits(offset, 4) ? window_.read32(offset) : 0; }
  uint64_t read64(uint64_t offset) const { return Fits(offset, 8) ? window_.read64(offset) : 0; }
  void write8(uint64_t offset, uint8_t value) const {
    if (Fits(offset, 1)) window_.write8(offset, value);
  }
  void write32(uint64_t offset, uint32_t value) const {
    if (Fits(offset, 4)) window_.write32(offset, value);
  }
  void write64(uint64_t offset, uint64_t value) const {
    if (Fits(offset, 8)) window_.write64(offset, value);
  }
  /// Replaces `field` of the 64-bit register at `offset` with `value`.
  void modify64(uint64_t offset, base::Field field, uint64_t value) const {
    write64(offset, (read64(offset) & ~field.mask()) | field.of(value));
  }
  /// Replaces `field` of the 32-bit register at `offset` with `value`.
  void modify32(uint64_t offset, base::Field field, uint32_t value) const {
    write32(offset, static_cast<uint32_t>((read32(offset) & ~field.mask()) | field.of(value)));
  }
  /// Sets `bits` in the register at `offset`, keeping the others: one read, then one write.
  void set64(uint64_t offset, uint64_t bits) const { write64(offset, read64(offset) | bits); }
  void set32(uint64_t offset, uint32_t bits) const { write32(offset, read32(offset) | bits); }
  /// Clears `bits` in the register at `offset`, keeping the others.
  void clear64(uint64_t offset, uint64_t bits) const { write64(offset, read64(offset) & ~bits); }
  void clear32(uint64_t offset, uint32_t bits) const { write32(offset, read32(offset) & ~bits); }
  /// A 64-bit value kept in two 32-bit halves, read until two high halves agree.
  uint64_t ReadSplit64(uint64_t low, uint64_t high) const;

 private:
  bool Fits(uint64_t offset, uint64_t width) const {
    return present() && base::Fits(offset, width, size_);
  }

  hal::Window window_;
  uint64_t size_ = 0;
};

struct WindowTable {
  WindowRow rows[wire::kWindowRows];
};
extern constinit WindowTable orvWindows;

/// The window of `row`, or an absent one.
Registers Window(wire::Window row);
/// The main register block.
Registers Gpu();

/// Waits until (register AND mask) equals `expected`; a time-out is logged and waited out, or fatal
/// when the host's setting says so. `caller` may be null.
void OrvHALPollReg(wire::Window row, uint64_t offset, uint32_t expected, uint32_t mask,
                   uint32_t max_us, const char* caller);

/// Writes `request` and waits for bit 0 of `status` to read `wanted`; after `timeout_us` forces the
/// answer through the override registers. Ends early only when recovery starts.
void OrvHALHandshake(Registers request_window, uint64_t request_register, uint64_t request,
                     Registers status_window, uint64_t status_register, bool wanted,
                     uint32_t timeout_us);

/// The fixed register values and the host's register-write list, for counter sampling.
void OrvHALRegisterSetup();

/// Makes the context's address space current and answers `address` as a firmware address. Every
/// call is matched on the same thread by `OrvUnmapGPUVA` of the same context.
uint64_t OrvMapGPUVA(uint64_t address, uint32_t context);
void OrvUnmapGPUVA(uint64_t address, uint32_t context, uint64_t length);
/// Writes a context-maintenance command and waits until the GPU has done it.
void OrvContextCommand(uint32_t context, uint32_t operation, uint32_t selector);

/// The mapping state of `OrvMapGPUVA`.
struct GpuVaMapping {
  bool active = false;
  uint32_t context = 0;
  uint64_t last_address = 0;
  uint32_t uses = 0;
};
extern constinit GpuVaMapping orvGpuVa;

}  // namespace gpufw
