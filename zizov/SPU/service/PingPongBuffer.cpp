#include "zizov/SPU/service/PingPongBuffer.h"

#include "zizov/SPU/service/SPUService.h"
#include "zizov/SPU/service/log.h"

namespace {

using Block = spu::wire::PingPongBlock;

constexpr uint64_t HalfSizeFor(uint64_t block_size) {
  return (block_size + sizeof(Block) + Block::kAlignment - 1) / Block::kAlignment *
         Block::kAlignment;
}

}  // namespace

spu::Status PingPongBuffer::init(const spu::wire::AttachClient& request) {
  // A block larger than the region could ever hold says as much about the request as a small one.
  if (request.block_size > request.size) return spu::kBadArgument;
  const uint64_t half = HalfSizeFor(request.block_size);
  if (request.size < Block::kControlSize + 2 * half) return spu::kBadArgument;
  if (region_.Map(hal::BusAddress(request.address), request.size) != spu::kOk)
    return spu::kBadArgument;
  block_size_ = request.block_size;
  half_size_ = half;
  writes_ = 0;
  return spu::kOk;
}

void PingPongBuffer::write(const SPUClient* client, base::Micros timestamp, spu::Bytes data) {
  SPU_ASSERT(client != nullptr);
  if (client->buffer == nullptr || !client->buffer->region_) {
    SPU_FAIL(spu::kNotReady);
    return;
  }
  client->buffer->WriteHalf(timestamp, data);
}

void PingPongBuffer::WriteHalf(base::Micros timestamp, spu::Bytes data) {
  const uint64_t offset = Block::kControlSize + (writes_ & 1) * half_size_;
  ++writes_;
  const spu::MutableBytes half = region_.bytes().subspan(offset, half_size_);
  region_.Invalidate(offset, half_size_);
  Block block;
  block.timestamp = timestamp.count();
  block.length = static_cast<uint32_t>(data.size());
  spu::Gather(std::array<spu::Bytes, 2>{base::BytesOf(block), data}, half);
  region_.Clean(offset, half_size_);

  region_.Invalidate(0, Block::kControlSize);
  (void)base::Store(region_.bytes(), static_cast<uint32_t>(offset));
  region_.Clean(0, Block::kControlSize);
}
