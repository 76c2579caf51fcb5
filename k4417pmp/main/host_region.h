// The host's shared region as the firmware reaches it: registered once at set-up, read by copying
// a field out after invalidating its lines, written by storing and then cleaning them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "hal/address.h"
#include "kernel/core/mc.h"
#include "kernel/status.h"

namespace k4417pmp {

class PmpShared {
 public:
  /// Registers `physical` as the region; a second call registers it anew.
  [[nodiscard]] MRL_status Register(hal::BusAddress physical);
  bool is_set_up() const { return !bytes_.empty(); }

  /// Invalidates the lines of the range so that the host's latest writes are seen.
  void Invalidate(uint64_t offset, uint64_t length) const;
  /// Cleans the lines of the range so that the host sees the firmware's writes.
  void Clean(uint64_t offset, uint64_t length) const;

  /// A copy of the `T` at `offset`, fresh from memory. Zero when the region is not set up.
  template <typename T>
  T Load(uint64_t offset) const {
    T value{};
    if (!Contains(offset, sizeof(T))) return value;
    Invalidate(offset, sizeof(T));
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }
  /// Writes and cleans. Nothing happens when the region is not set up.
  template <typename T>
  void Store(uint64_t offset, const T& value) const {
    if (!Contains(offset, sizeof(T))) return;
    std::memcpy(bytes_.data() + offset, &value, sizeof(T));
    Clean(offset, sizeof(T));
  }
  /// The bytes, for an area that its owner maintains itself. Empty before the set-up.
  std::span<std::byte> Area(uint64_t offset, uint64_t length) const;

 private:
  bool Contains(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  mrl_mc_handle cookie_ = mrl_mc_handle::kNone;
  std::span<std::byte> bytes_;
};

}  // namespace k4417pmp
