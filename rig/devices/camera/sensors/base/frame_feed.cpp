#include "rig/devices/camera/sensors/base/frame_feed.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/fe_dma.h"
#include "rig/board/failure.h"

namespace rig::camera::sensors {

namespace {

namespace dma = q6isp::wire::fe_dma;
namespace config = q6isp::wire::config_block;

/// The output DMA channel of each sensor interface, at the same offset in every register bank.
constexpr uint32_t kOutputChannel[] = {0x906B4, 0x90794, 0x90874, 0x90954, 0x90A00};
constexpr unsigned kInterfaces = std::size(kOutputChannel);
/// The DMA's raw formats RAW8 (0) to RAW16 (4) and the bits a sample each holds.
constexpr uint32_t kRaw16 = 4;
constexpr unsigned kRawBits[] = {8, 10, 12, 14, 16};

/// How the output DMA lays a line of samples into memory. Unpacked, the format only names the
/// container: a sample takes whole bytes (one for RAW8, a little-endian 16-bit word from RAW10
/// up) and lands as the interface sent it, cut to the container. Packed, the samples follow one
/// another as a stream of `bits` each, the first sample in the lowest bits of the first byte;
/// the line ends on the byte that holds its last bit.
struct RawLayout {
  unsigned bits;
  bool unpacked;

  uint64_t LineBytes(uint32_t width) const {
    if (unpacked) return uint64_t{width} * ((bits + 7) / 8);
    return (uint64_t{width} * bits + 7) / 8;
  }

  void WriteLine(std::span<const uint16_t> samples, std::span<std::byte> line) const {
    if (unpacked && bits == 8) {
      for (size_t n = 0; n < samples.size(); ++n) line[n] = std::byte(samples[n] & 0xFF);
    } else if (unpacked) {
      static_assert(std::endian::native == std::endian::little);
      std::memcpy(line.data(), samples.data(), samples.size_bytes());
    } else {
      WritePacked(samples, line);
    }
  }

  void WritePacked(std::span<const uint16_t> samples, std::span<std::byte> line) const {
    const uint32_t mask = (1u << bits) - 1;
    uint32_t pending = 0;
    unsigned held = 0;
    size_t out = 0;
    for (const uint16_t sample : samples) {
      pending |= (sample & mask) << held;
      held += bits;
      for (; held >= 8; held -= 8, pending >>= 8) line[out++] = std::byte(pending & 0xFF);
    }
    if (held != 0) line[out] = std::byte(pending & 0xFF);
  }
};

constexpr uint64_t Word(unsigned sif, uint32_t word) { return kOutputChannel[sif] + 4 * word; }

/// The input word of sensor interface n is that of destination 535 + n; 0 selects its own link.
constexpr unsigned kFirstSifDestination = 535;
static_assert(config::kInputWords[0].destination == kFirstSifDestination &&
              config::kInputWords[kInterfaces - 1].destination ==
                  kFirstSifDestination + kInterfaces - 1);
constexpr uint32_t kOwnLink = 0;

}  // namespace

FrameFeed::FrameFeed(Board& board, IspBanks& banks, SensorModel& chip, unsigned sif, LinkUp link_up)
    : board_(board),
      banks_(banks),
      configuration_(banks.configuration()),
      chip_(chip),
      sif_(sif),
      link_up_(std::move(link_up)) {
  if (sif >= kInterfaces) Fail("the ISP has no sensor interface %u", sif);
  chip_.ConnectFrames(this);
}

FrameFeed::~FrameFeed() { chip_.ConnectFrames(nullptr); }

SifArming& FrameFeed::RequireArming() {
  if (!arming_) arming_ = std::make_shared<SifArming>(board_, configuration_, sif_);
  return *arming_;
}

SifArming& FrameFeed::ShareArming(FrameFeed& other) {
  if (other.sif_ != sif_) Fail("SIF %u cannot share the arming of SIF %u", sif_, other.sif_);
  other.RequireArming();
  arming_ = other.arming_;
  return *arming_;
}

void FrameFeed::RaiseWithFrames(uint32_t bits, uint64_t frames) {
  if ((bits & ~SifArming::kErrorBits) != 0 || bits == 0) {
    Fail("SIF %u: %#x is not among the error bits %#x", sif_, bits, SifArming::kErrorBits);
  }
  status_bits_ = bits;
  status_frames_ = frames;
}

bool FrameFeed::Carries() const {
  if (link_up_ && !link_up_()) return false;
  return configuration_.Peek32(config::kInputWords[sif_].offset) == kOwnLink;
}

void FrameFeed::FrameStarted(const FrameRecord& frame) {
  carrying_ = Carries();
  if (!carrying_) {
    ++dropped_;
    return;
  }
  configuration_.LatchSifTimeCode(sif_);
  uint32_t status = kFrameStartBit;
  if (status_frames_ != 0) {
    --status_frames_;
    status |= status_bits_;
  }
  configuration_.Raise(kFrameStartSource + sif_, status);
  armed_ = !arming_ || arming_->FrameStarts();
  const uint64_t time_code =
      uint64_t{static_cast<uint32_t>(configuration_.Peek32(config::SifTimeCodeHigh(sif_)))} << 32 |
      static_cast<uint32_t>(configuration_.Peek32(config::SifTimeCodeLow(sif_)));
  truths_.push_back({.frame = frame, .time_code = time_code, .armed = armed_, .written = false});
  if (on_started_) on_started_(frame);
}

void FrameFeed::FrameEnded(const FrameRecord& frame) {
  if (!std::exchange(carrying_, false)) return;
  configuration_.Raise(kFrameStartSource + sif_, kFrameEndBit);
  if (arming_) arming_->FrameEnds();
  if (!armed_) return;
  if (!dma::kEnable.in(DmaBank().Peek32(Word(sif_, dma::kEnableWord)))) {
    // Without its output DMA the frame still streams to the destinations of its go.
    if (on_written_ && arming_ && takes_inline_ && takes_inline_(arming_->frame_destinations())) {
      Pass(Render(frame, truths_.back().time_code));
    }
    return;
  }
  // The chip's record of the frame has its gains as latched at the latch line.
  truths_.back().frame = frame;
  const std::span<const uint16_t> samples = WriteFrame(frame);
  truths_.back().written = true;
  ++delivered_;
  if (on_written_ && arming_) Pass(samples);
  if (arming_) return arming_->FrameWritten();
  // The channel's done bit within source 72 + n, then the sensor interface's data source.
  configuration_.Raise(kFirstDoneSource + sif_, 0x2u << (2 * sif_));
  configuration_.SourceDone(sif_);
}

void FrameFeed::Pass(std::span<const uint16_t> samples) {
  on_written_({.destinations = arming_->frame_destinations(),
               .bank = arming_->frame_bank(),
               .width = chip_.geometry().width,
               .height = chip_.geometry().height,
               .samples = samples});
}

Storage& FrameFeed::DmaBank() { return banks_.bank(arming_ ? arming_->frame_bank() : 0); }

std::span<const uint16_t> FrameFeed::WriteFrame(const FrameRecord& frame) {
  Storage& bank = DmaBank();
  const uint32_t format = bank.Peek32(Word(sif_, dma::kDestination.format));
  const auto raw = static_cast<uint32_t>(dma::kFormat.in(format));
  if (raw > kRaw16) {
    Fail("SIF %u: output DMA format %#x is not modelled (only RAW8 to RAW16)", sif_, format);
  }
  const RawLayout layout{.bits = kRawBits[raw], .unpacked = dma::kUnpacked.in(format)};
  const uint32_t size = bank.Peek32(Word(sif_, dma::kDestination.size));
  const uint32_t width = static_cast<uint32_t>(dma::kWidth.in(size));
  const uint32_t height = static_cast<uint32_t>(dma::kHeight.in(size));
  const uint64_t address = dma::kAddress.in(bank.Peek32(Word(sif_, dma::kDestination.address)))
                           << 6;
  const uint64_t stride = dma::kStride.in(bank.Peek32(Word(sif_, dma::kDestination.stride))) << 6;
  const FrameGeometry& geometry = chip_.geometry();
  if (width == 0 || height == 0) {
    Fail("SIF %u: output DMA of %u x %u for a frame of %u x %u", sif_, width, height,
         geometry.width, geometry.height);
  }
  if (const uint64_t window_line = layout.LineBytes(width); stride < window_line) {
    Fail("SIF %u: output stride %llu under a line of %llu bytes", sif_,
         static_cast<unsigned long long>(stride), static_cast<unsigned long long>(window_line));
  }
  // The DMA lays each line where its window and stride put it, but only the samples that came:
  // a window wider or taller than the sensor's frame (a configuration selected while the channel
  // streams) leaves the rest of each line, and the lines after the frame's last, as they were;
  // one narrower or lower takes the part of the frame that it covers.
  const uint32_t columns = std::min(width, geometry.width);
  const uint32_t rows = std::min(height, geometry.height);
  const uint64_t line_bytes = layout.LineBytes(columns);
  std::span<std::byte> memory = board_.bus().Bytes(address, stride * (rows - 1) + line_bytes);
  const std::span<const uint16_t> samples = Render(frame, truths_.back().time_code);
  for (uint32_t row = 0; row < rows; ++row) {
    layout.WriteLine(samples.subspan(size_t{row} * geometry.width, columns),
                     memory.subspan(row * stride, line_bytes));
  }
  return samples;
}

std::span<const uint16_t> FrameFeed::Render(const FrameRecord& frame, uint64_t time_code) {
  Rendering& slot = renderings_[next_rendering_];
  next_rendering_ = (next_rendering_ + 1) % kKeptRenderings;
  const FrameGeometry& geometry = chip_.geometry();
  slot.time_code = time_code;
  slot.samples.resize(size_t{geometry.width} * geometry.height);
  chip_.Render(frame, slot.samples, geometry.width);
  return slot.samples;
}

const FrameTruth* FrameFeed::TruthAt(uint64_t time_code) const {
  for (auto truth = truths_.rbegin(); truth != truths_.rend(); ++truth) {
    if (truth->time_code == time_code) return &*truth;
  }
  return nullptr;
}

std::span<const uint16_t> FrameFeed::RenderingAt(uint64_t time_code) const {
  for (const Rendering& rendering : renderings_) {
    if (!rendering.samples.empty() && rendering.time_code == time_code) return rendering.samples;
  }
  return {};
}

}  // namespace rig::camera::sensors
