// Buffers that the kernel's endpoints share with the host, and the word that names one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/arithmetic.h"
#include "hal/address.h"
#include "kernel/core/mc.h"
#include "kernel/wire/endpoints.h"

namespace kernel {

struct BufferRange {
  hal::BusAddress address;  ///< Null asks the host to allocate.
  uint64_t size;
};

/// The size is rounded up to whole units.
constexpr uint64_t _mrl_buffer_request_encode_fwd(BufferRange buffer) {
  using namespace wire::shared_buffer;
  const bool small = base::DivideRoundingUp(buffer.size, kSmallUnit) <= kUnits.max();
  return wire::message::kType.of(small ? kSmallUnitType : kLargeUnitType) |
         kUnits.of(base::DivideRoundingUp(buffer.size, small ? kSmallUnit : kLargeUnit)) |
         kAddress.of(buffer.address.value());
}

/// The same word, under the names the crash log and I/O reporting use for their requests.
constexpr uint64_t _mrl_crashlog_encode_buffer_msg(BufferRange buffer) {
  return _mrl_buffer_request_encode_fwd(buffer);
}
constexpr uint64_t _mrl_ioreporting_encode_buffer_msg(BufferRange buffer) {
  return _mrl_buffer_request_encode_fwd(buffer);
}

/// A word of any other type has the size 0.
constexpr BufferRange DecodeBufferReply(uint64_t word) {
  using namespace wire::shared_buffer;
  const uint64_t type = wire::message::kType.in(word);
  const uint64_t unit = type == kSmallUnitType   ? kSmallUnit
                        : type == kLargeUnitType ? kLargeUnit
                                                 : 0;
  return {hal::BusAddress(kAddress.signed_in(word)), kUnits.in(word)*unit};
}

/// A buffer under a memory cookie, assumed for as long as it is held. Threads only, but for
/// `Publish`.
class SharedBuffer {
 public:
  /// Maps a buffer of the host, which need not fill whole pages. Any earlier one is dropped.
  MRL_status MapRemote(BufferRange range, uint32_t kind);
  /// Registers `memory`, of which the first `size` bytes are the buffer.
  MRL_status ShareLocal(std::span<std::byte> memory, size_t size, uint32_t kind);
  void Drop();

  /// Lets the host see what was written.
  void Publish() const;

  explicit operator bool() const { return !bytes_.empty(); }
  std::span<std::byte> bytes() const { return bytes_; }
  BufferRange range() const { return {address_, bytes_.size()}; }

 private:
  MRL_status Assume(size_t offset, size_t size);

  mrl_mc_handle cookie_ = mrl_mc_handle::kNone;
  hal::BusAddress address_;
  std::span<std::byte> bytes_;
};

/// Whole pages from the heap, for a buffer that the host is to see. Empty without memory.
std::span<std::byte> AllocatePages(size_t size);

}  // namespace kernel
