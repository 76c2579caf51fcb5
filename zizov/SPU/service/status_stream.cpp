#include "zizov/SPU/service/status_stream.h"

#include <algorithm>
#include <cstring>

void SPU_stream_push(SPUStream& stream, SPUStreamTag tag, spu::Bytes payload) {
  // An item goes in whole, and leaves room, or not at all.
  if (stream.length() + 1 + payload.size() >= stream.capacity()) return;
  const auto tag_byte = static_cast<uint8_t>(tag);
  (void)stream.Append(tag_byte);
  (void)stream.AppendBytes(payload);
}

void SPU_stream_push_u32(SPUStream& stream, uint32_t value) {
  SPU_stream_push(stream, SPUStreamTag::kU32, base::BytesOf(value));
}

void SPU_stream_push_text(SPUStream& stream, const char* text) {
  SPU_stream_push(stream, SPUStreamTag::kText,
                  std::as_bytes(std::span(text, std::strlen(text) + 1)));
}

void SPU_stream_end(SPUStream& stream) { SPU_stream_push(stream, SPUStreamTag::kEnd, {}); }

namespace spu {

void LogBuffer::Append(Bytes bytes) {
  kernel::LockGuard guard(lock_);
  if (storage_.empty()) return;
  for (const std::byte byte : bytes) {
    storage_[position_++] = byte;
    if (position_ == storage_.size()) {
      position_ = 0;
      wrapped_ = true;
    }
  }
}

void LogBuffer::CopyTo(Reply& reply) {
  kernel::LockGuard guard(lock_);
  if (storage_.empty()) return;
  if (reply.capacity() < storage_.size()) {
    reply.SetLength(0);
    return;
  }
  const MutableBytes out = reply.buffer();
  if (wrapped_) {
    const size_t tail = storage_.size() - position_;
    std::copy_n(storage_.begin() + position_, tail, out.begin());
    std::copy_n(storage_.begin(), position_, out.begin() + tail);
    reply.SetLength(storage_.size());
  } else {
    std::copy_n(storage_.begin(), position_, out.begin());
    reply.SetLength(position_);
  }
}

}  // namespace spu
