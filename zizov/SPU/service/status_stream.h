// Two ways in which diagnostics leave a service: a stream of tagged items, and a log's text.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/bytes.h"

/// A reply filled with items {u8 tag, payload}. An item that does not fit is dropped whole.
using SPUStream = spu::Reply;

enum class SPUStreamTag : uint8_t { kU32 = 0, kText = 2, kEnd = 3 };

void SPU_stream_push(SPUStream& stream, SPUStreamTag tag, spu::Bytes payload);
void SPU_stream_push_u32(SPUStream& stream, uint32_t value);
/// With its terminator.
void SPU_stream_push_text(SPUStream& stream, const char* text);
void SPU_stream_end(SPUStream& stream);

namespace spu {

/// A log that overwrites its oldest bytes.
class LogBuffer {
 public:
  constexpr explicit LogBuffer(MutableBytes storage) : storage_(storage) {}

  void Append(Bytes bytes);
  /// Oldest first. A reply smaller than the whole storage stays empty.
  void CopyTo(Reply& reply);

 private:
  const MutableBytes storage_;
  size_t position_ = 0;
  bool wrapped_ = false;
  mrl_lock lock_;
};

}  // namespace spu
