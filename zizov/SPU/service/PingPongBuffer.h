// The double buffer in host memory through which a fast-path service hands samples to a client.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/service/HostRegion.h"
#include "zizov/wire/opcodes.h"

struct SPUClient;

class PingPongBuffer {
 public:
  /// kBadArgument if the region is too small or cannot be mapped.
  [[nodiscard]] spu::Status init(const spu::wire::AttachClient& request);

  /// Fills the half that was not written last, then points the control block at it.
  static void write(const SPUClient* client, base::Micros timestamp, spu::Bytes data);

  uint64_t block_size() const { return block_size_; }

 private:
  void WriteHalf(base::Micros timestamp, spu::Bytes data);

  spu::HostRegion region_;
  uint64_t block_size_ = 0;
  uint64_t half_size_ = 0;
  uint64_t writes_ = 0;
};
