#include "rig/devices/camera/offline_blocks.h"

#include <memory>

#include "base/bits.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;
using namespace std::chrono_literals;

constexpr Duration kDefaultCost = 200us;

// DMA register words, by layout (read 2-D: 36 bytes, write 2-D: 52 bytes).
constexpr uint32_t kRead2DBytes = 36, kWrite2DBytes = 52;
struct Layout {
  unsigned format, address, stride, offsets, size;
};
constexpr Layout kRead2D{3, 4, 5, 6, 7};
constexpr Layout kWrite2D{4, 5, 6, 7, 8};
constexpr base::Bit kEnable{0};
constexpr base::Field kFormat{.shift = 8, .width = 8};
constexpr base::Field kLow13{.shift = 0, .width = 13}, kHigh13{.shift = 16, .width = 13};
constexpr base::Field kLow14{.shift = 0, .width = 14}, kHigh14{.shift = 16, .width = 14};

// The resize and key-point block.
constexpr unsigned kResKeySource = 18;
constexpr uint32_t kInputDma = 238, kResizeDma = 240;
constexpr uint32_t kInputSize = 0x8'0000;
constexpr uint32_t kCount = 0x8'0118, kSum = 0x8'0104, kGrid = 0x8'00A0;
constexpr unsigned kGridCells = 5;
constexpr uint32_t kKeyThreshold = 512;

/// Bytes per sample of a DMA format code: 0 one, 1-4 two.
unsigned SampleBytes(uint32_t code) {
  if (code == 0) return 1;
  if (code <= 4) return 2;
  Fail("the offline blocks' DMA format %u is not modelled", code);
}

}  // namespace

OfflineBlocks::OfflineBlocks(Board& board, IspBanks& banks)
    : board_(board), banks_(banks), cost_(kDefaultCost) {
  for (unsigned source : kSources) {
    banks.configuration().OnGo(
        source, [this, source](const ConfigurationBlock::LatchedGo& go) { Go(source, go.bank); });
  }
}

void OfflineBlocks::Go(unsigned source, unsigned bank) {
  const size_t run = runs_.size();
  runs_.push_back({.source = source, .bank = bank, .start = board_.now(), .done = {}});
  ++counts_.at(source);
  timers_.push_back(std::make_unique<Timer>(board_, [this, run] { Finish(run); }));
  timers_.back()->Start(cost_ + delays_.at(source));
  delays_.at(source) = Duration::zero();
}

void OfflineBlocks::Finish(size_t index) {
  Run& run = runs_.at(index);
  bank_ = run.bank;
  switch (run.source) {
    case 14:
      FillSynthetic(14, 0x2'C0F4, 0x2'C138);
      break;
    case 15:
      FillSynthetic(15, 0x3'8584, 0x3'85C8);
      break;
    case 16:
      FillSynthetic(16, 0x7'8420, 0x7'8434);
      break;
    case 17:
      FillSynthetic(17, 0x7'C420, 0x7'C434);
      break;
    case kResKeySource:
      ResizeAndKeyPoints();
      break;
    default:
      break;
  }
  run.done = board_.now();
  banks_.configuration().SourceDone(run.source);
}

uint32_t OfflineBlocks::Register(uint32_t offset) const {
  return static_cast<uint32_t>(banks_.bank(bank_).Peek32(offset));
}

void OfflineBlocks::SetRegister(uint32_t offset, uint32_t value) {
  banks_.bank(bank_).Poke32(offset, value);
}

bool OfflineBlocks::Enabled(uint32_t dma) const {
  const wire::sDmaDesc* record = wire::DmaRecord(dma);
  if (record == nullptr) Fail("the offline blocks have no DMA %u", dma);
  return kEnable.in(Register(record->offset));
}

// The block's size gives its layout, whichever way the map says the DMA moves data.
OfflineBlocks::Picture OfflineBlocks::DmaPicture(uint32_t dma) const {
  const wire::sDmaDesc* record = wire::DmaRecord(dma);
  if (record == nullptr) Fail("the offline blocks have no DMA %u", dma);
  if (record->size != kRead2DBytes && record->size != kWrite2DBytes)
    Fail("DMA %u has no 2-D layout", dma);
  const Layout& layout = record->size == kWrite2DBytes ? kWrite2D : kRead2D;
  auto word = [&](unsigned n) { return Register(record->offset + 4 * n); };
  const unsigned bytes = SampleBytes(static_cast<uint32_t>(kFormat.in(word(layout.format))));
  const uint32_t size = word(layout.size);
  return {.address = word(layout.address) + kLow13.in(word(layout.offsets))*bytes,
          .stride = word(layout.stride),
          .width = static_cast<uint32_t>(kLow14.in(size)),
          .height = static_cast<uint32_t>(kHigh14.in(size)),
          .bytes = bytes};
}

uint32_t OfflineBlocks::Sample(const Picture& picture, uint32_t x, uint32_t y) const {
  const uint64_t at = picture.address + uint64_t{y} * picture.stride + uint64_t{x} * picture.bytes;
  const std::span<std::byte> bytes = board_.bus().Bytes(at, picture.bytes);
  return picture.bytes == 1
             ? std::to_integer<uint32_t>(bytes[0])
             : std::to_integer<uint32_t>(bytes[0]) | std::to_integer<uint32_t>(bytes[1]) << 8;
}

void OfflineBlocks::SetSample(const Picture& picture, uint32_t x, uint32_t y, uint32_t value) {
  const uint64_t at = picture.address + uint64_t{y} * picture.stride + uint64_t{x} * picture.bytes;
  const std::span<std::byte> bytes = board_.bus().Bytes(at, picture.bytes);
  bytes[0] = static_cast<std::byte>(value);
  if (picture.bytes == 2) bytes[1] = static_cast<std::byte>(value >> 8);
}

void OfflineBlocks::ResizeAndKeyPoints() {
  if (!Enabled(kInputDma)) Fail("the resize and key-point block runs without its input DMA");
  Picture in = DmaPicture(kInputDma);
  const uint32_t size = Register(kInputSize);
  in.width = static_cast<uint32_t>(kLow13.in(size));
  in.height = static_cast<uint32_t>(kHigh13.in(size));
  uint32_t count = 0, sum = 0;
  std::array<uint32_t, kGridCells * kGridCells> grid{};
  for (uint32_t y = 0; y < in.height; ++y) {
    for (uint32_t x = 0; x < in.width; ++x) {
      const uint32_t value = Sample(in, x, y);
      if (value > kKeyThreshold) ++count;
      sum += value;
      const uint32_t row = y * kGridCells / in.height, column = x * kGridCells / in.width;
      grid[row * kGridCells + column] += value;
    }
  }
  SetRegister(kCount, count);
  SetRegister(kSum, sum);
  for (uint32_t i = 0; i < kGridCells; ++i) {
    for (uint32_t j = 0; j < kGridCells; ++j)
      SetRegister(kGrid + 4 * (kGridCells * j + i), grid[i * kGridCells + j]);
  }
  if (Enabled(kResizeDma)) Resize(in, DmaPicture(kResizeDma));
}

void OfflineBlocks::Resize(const Picture& in, const Picture& out) {
  if (out.width == 0 || out.height == 0) Fail("the resize has no output size");
  const bool copy = in.width == out.width && in.height == out.height;
  const bool half = in.width == 2 * out.width && in.height == 2 * out.height;
  if (!copy && !half)
    Fail("a resize of %ux%u to %ux%u is not modelled", in.width, in.height, out.width, out.height);
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      if (copy) {
        SetSample(out, x, y, Sample(in, x, y));
        continue;
      }
      const uint32_t total = Sample(in, 2 * x, 2 * y) + Sample(in, 2 * x + 1, 2 * y) +
                             Sample(in, 2 * x, 2 * y + 1) + Sample(in, 2 * x + 1, 2 * y + 1);
      SetSample(out, x, y, total / 4);
    }
  }
}

void OfflineBlocks::FillSynthetic(unsigned source, uint32_t first, uint32_t last) {
  for (uint32_t offset = first, word = 0; offset <= last; offset += 4, ++word)
    SetRegister(offset, source << 24 | (counts_.at(source) & 0xFF) << 16 | word);
}

}  // namespace rig::camera
