/*
 * Decodes the registers of an offline block's DMA and opens the picture they name as a view of bus
 * memory. ReadOfflineDma takes the DMA's record from the register map, chooses a layout by the
 * record's size and unpacks the fields. Picture::OnBus checks the wanted size and the stride
 * against those fields, then takes one span from the first sample to the end of the last line. The
 * accessors are plain offset arithmetic on that span, so what they write lands in the memory
 * itself.
 */
#include "rig/devices/camera/offline_dma.h"

#include <algorithm>

#include "base/bits.h"
#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;

/// Word numbers of a layout, from the DMA's first register.
struct Layout {
  uint32_t bytes;
  unsigned format, address, stride, offsets, size;
};
// Both 2-D layouts hold the same five words, each one register later in the write layout.
constexpr Layout kRead2D{36, 3, 4, 5, 6, 7};
constexpr Layout kWrite2D{52, 4, 5, 6, 7, 8};
constexpr uint32_t kLinearBytes = 28;
constexpr unsigned kLinearAddress = 4, kLinearLength = 5;

constexpr base::Bit kEnable{0};
constexpr base::Field kFormat{.shift = 8, .width = 8};
constexpr base::Field kLow13{.shift = 0, .width = 13}, kHigh13{.shift = 16, .width = 13};
constexpr base::Field kLow14{.shift = 0, .width = 14}, kHigh14{.shift = 16, .width = 14};
constexpr base::Field kLength{.shift = 0, .width = 26};
// Drops the low six bits, so a block starts on a 64-byte boundary: 0x1234 becomes 0x1200.
constexpr uint32_t kAddressMask = ~uint32_t{0x3F};

uint32_t LengthShift(uint32_t id) {
  for (const wire::LengthShift& row : wire::kCheckShifts) {
    if (row.dma == id) return row.shift;
  }
  // A DMA without a check row counts its length in single bytes.
  return 0;
}

}  // namespace

OfflineDma ReadOfflineDma(const Storage& bank, uint32_t id) {
  const wire::sDmaDesc* record = wire::DmaRecord(id);
  if (record == nullptr) Fail("the offline blocks have no DMA %u", id);
  const auto word = [&](unsigned n) { return bank.Peek32(record->offset + 4 * n); };
  OfflineDma dma{.id = id, .enabled = kEnable.in(word(0)) != 0};
  if (record->size == kLinearBytes) {
    dma.linear = true;
    dma.address = word(kLinearAddress) & kAddressMask;
    // With a shift of 4, a length field of 3 means 48 bytes.
    dma.length = kLength.in(word(kLinearLength)) << LengthShift(id);
    return dma;
  }
  if (record->size != kRead2D.bytes && record->size != kWrite2D.bytes)
    Fail("DMA %u has neither a 2-D nor a linear layout", id);
  const Layout& layout = record->size == kWrite2D.bytes ? kWrite2D : kRead2D;
  const uint32_t size = word(layout.size);
  dma.format = static_cast<uint32_t>(kFormat.in(word(layout.format)));
  dma.address = word(layout.address) & kAddressMask;
  dma.startX = static_cast<uint32_t>(kLow13.in(word(layout.offsets)));
  dma.startY = static_cast<uint32_t>(kHigh13.in(word(layout.offsets)));
  dma.stride = word(layout.stride);
  dma.width = static_cast<uint32_t>(kLow14.in(size));
  dma.height = static_cast<uint32_t>(kHigh14.in(size));
  return dma;
}

Picture Picture::OnBus(Bus& bus, const OfflineDma& dma, unsigned sampleBytes, uint32_t width,
                       uint32_t height) {
  if (width == 0) width = dma.width;
  if (height == 0) height = dma.height;
  if (width > dma.width || height > dma.height)
    Fail("DMA %u names %u x %u samples; its block reads or writes %u x %u", dma.id, dma.width,
         dma.height, width, height);
  // An empty picture takes no memory, and must leave here because height - 1 below would wrap.
  if (width == 0 || height == 0) return Picture({}, dma.stride, width, height, sampleBytes);
  const uint64_t first =
      dma.address + uint64_t{dma.startY} * dma.stride + uint64_t{dma.startX} * sampleBytes;
  const uint64_t lineBytes = uint64_t{width} * sampleBytes;
  if (height > 1 && dma.stride < lineBytes)
    Fail("DMA %u: lines of %llu bytes overlap at a stride of %u", dma.id,
         static_cast<unsigned long long>(lineBytes), dma.stride);
  // The last line counts only its samples, not its padding: 4 lines of 100 bytes at a stride of
  // 128 span 3 * 128 + 100 = 484 bytes.
  const uint64_t span = uint64_t{dma.stride} * (height - 1) + lineBytes;
  return Picture(bus.Bytes(first, span), dma.stride, width, height, sampleBytes);
}

uint32_t Picture::At(uint32_t x, uint32_t y) const {
  const std::byte* at = bytes_.data() + size_t{y} * stride_ + size_t{x} * sampleBytes_;
  uint32_t value = std::to_integer<uint32_t>(at[0]);
  if (sampleBytes_ == 2) value |= std::to_integer<uint32_t>(at[1]) << 8;
  return value;
}

uint32_t Picture::Clamped(int64_t x, int64_t y) const {
  // With no samples the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (width_ == 0 || height_ == 0) Fail("a sample of an empty picture");
  return At(static_cast<uint32_t>(std::clamp<int64_t>(x, 0, int64_t{width_} - 1)),
            static_cast<uint32_t>(std::clamp<int64_t>(y, 0, int64_t{height_} - 1)));
}

std::span<std::byte> Picture::Line(uint32_t y, uint32_t x) const {
  // Ends at the line's last sample, before any padding. x must not exceed the width, or the
  // unsigned difference wraps.
  return bytes_.subspan(size_t{y} * stride_ + size_t{x} * sampleBytes_,
                        size_t{width_ - x} * sampleBytes_);
}

}  // namespace rig::camera
