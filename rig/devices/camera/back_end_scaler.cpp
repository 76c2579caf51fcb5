/*
 * Runs the back-end scaler's jobs on the board's memory when a go latches one of its two data
 * sources. Run picks one of three routes from the registers: a line copy on the direct path, a
 * bilinear warp from a coefficient buffer, or a one-to-one cropped copy. The pixels move at once,
 * the job is recorded, and Finish reports the source done after a modelled delay. Register,
 * Enabled and PlaneOf read the bank that Run has stored, so Run sets it before anything else.
 * Setups recognised as not modelled end in Fail.
 */
#include "rig/devices/camera/back_end_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;
namespace regs = q6isp::wire::bes_proc;

/// The direct path's read and write DMAs.
constexpr uint32_t kDirectReadDma = 0xA6, kDirectWriteDma = 0xB7;

/// What a job costs beyond its start: the block writes two luma pixels (bytes) a nanosecond.
constexpr Duration kStartCost = 1us;
// A step of 1.0: one input sample for each output sample.
constexpr uint32_t kUnitStep = 0x1'0000;

// DMA register layouts, by block size: the words that hold each field.
constexpr uint32_t kRead2DBytes = 36, kWrite2DBytes = 52, kLinearBytes = 28;
// Word positions within a DMA's register block; times 4 they are byte offsets.
struct Layout {
  unsigned format, address, stride, offsets, size;
};
constexpr Layout kRead2D{3, 4, 5, 6, 7};
constexpr Layout kWrite2D{4, 5, 6, 7, 8};
constexpr base::Bit kEnable{0};
constexpr base::Field kFormat{.shift = 8, .width = 8};
/// The pack type (`eFEPixelPackType`): set for unpacked, clear for packed.
constexpr base::Bit kPack{16};
/// Raw pixel formats 0 (8 bits) to 4 (16 bits); unpacked, 8 bits take a byte, the others a word.
constexpr uint32_t kRaw8Format = 0, kRaw16Format = 4;
constexpr base::Field kLow13{.shift = 0, .width = 13};
// A size word packs both dimensions: 0x04380780 is 1920 wide and 1080 high.
constexpr base::Field kLow14{.shift = 0, .width = 14}, kHigh14{.shift = 16, .width = 14};
constexpr base::Field kLinearLength{.shift = 0, .width = 26};

const wire::sDmaDesc& Record(uint32_t dma) {
  const wire::sDmaDesc* record = wire::DmaRecord(dma);
  if (record == nullptr) Fail("the back-end scaler has no DMA %u", dma);
  return *record;
}

/// Bytes per sample of a DMA pixel format that the model knows.
unsigned SampleBytes(uint32_t format) {
  switch (format) {
    case 0x10:
    case 0x14:
      return 1;
    case 0x11:
    case 0x15:
      return 2;
    default:
      Fail("the back-end scaler's pixel format %#x is not modelled", format);
  }
}

}  // namespace

uint64_t CoprocessorControl::Read(uint64_t, unsigned) { return value_; }

// The start and stop words change the running state, and each start counts, even when already
// running. Any other value is just kept for Read.
void CoprocessorControl::Write(uint64_t, unsigned, uint64_t value) {
  value_ = static_cast<uint32_t>(value);
  if (value_ == regs::kCoprocessorStop) running_ = false;
  if (value_ == regs::kCoprocessorStart) {
    running_ = true;
    ++starts_;
  }
}

BackEndScaler::BackEndScaler(Board& board, IspBanks& banks)
    : board_(board),
      banks_(banks),
      warp_memory_(regs::kWarpM3.size),
      sensor_memory_(regs::kSensorM3.size) {
  Bus& bus = board.bus();
  bus.AddDevice("warp co-processor memory", regs::kWarpM3.memory, regs::kWarpM3.size, warp_memory_);
  bus.AddDevice("warp co-processor control", regs::kWarpM3.control, CoprocessorControl::kSize,
                warp_control_);
  bus.AddDevice("sensor co-processor memory", regs::kSensorM3.memory, regs::kSensorM3.size,
                sensor_memory_);
  bus.AddDevice("sensor co-processor control", regs::kSensorM3.control, CoprocessorControl::kSize,
                sensor_control_);
  for (unsigned source : {regs::kTwoScalerSource, regs::kOneScalerSource}) {
    // The handler captures this object, which must therefore stay in place for as long as the
    // block can deliver a go. The source is copied because the loop variable is gone by then.
    banks.configuration().OnGo(
        source, [this, source](const ConfigurationBlock::LatchedGo& go) { Run(source, go.bank); });
  }
}

void BackEndScaler::Reset() {
  warp_memory_.Wipe();
  sensor_memory_.Wipe();
  warp_control_.Reset();
  sensor_control_.Reset();
}

uint32_t BackEndScaler::Register(uint32_t offset) const {
  return static_cast<uint32_t>(banks_.bank(bank_).Peek32(offset));
}

bool BackEndScaler::Enabled(uint32_t dma) const { return kEnable.in(Register(Record(dma).offset)); }

// The block's DMAs keep the register map's layouts, whichever way the block uses them.
BackEndScaler::Plane BackEndScaler::PlaneOf(uint32_t dma) const {
  const wire::sDmaDesc& record = Record(dma);
  // The size of a DMA's register block tells a read layout from a write layout, so callers need
  // not know which kind an id names.
  const Layout* layout = record.size == kRead2DBytes    ? &kRead2D
                         : record.size == kWrite2DBytes ? &kWrite2D
                                                        : nullptr;
  if (layout == nullptr) Fail("DMA %u has no 2-D layout", dma);
  if (!Enabled(dma)) Fail("the back-end scaler needs DMA %u, which is off", dma);
  auto word = [&](unsigned n) { return Register(record.offset + 4 * n); };
  const uint32_t size = word(layout->size);
  const unsigned bytes = SampleBytes(static_cast<uint32_t>(kFormat.in(word(layout->format))));
  // The start offset counts bytes in a luma plane and 2-byte units in a chroma plane.
  const uint64_t unit = dma == regs::kChromaInDma || dma == regs::kChromaOutDma ? 2 : 1;
  // A chroma offset of 8 adds 16 bytes to the address, a luma one 8. Width counts samples of
  // `bytes` each, so an interleaved chroma row counts both components.
  return {.address = word(layout->address) + kLow13.in(word(layout->offsets))*unit,
          .stride = word(layout->stride),
          .width = static_cast<uint32_t>(kLow14.in(size)),
          .height = static_cast<uint32_t>(kHigh14.in(size)),
          .bytes = bytes};
}

std::vector<uint32_t> BackEndScaler::ReadCoefficients() {
  const wire::sDmaDesc& record = Record(regs::kCoefficientDma);
  if (record.size != kLinearBytes) Fail("DMA 178 is no linear DMA");
  if (!Enabled(regs::kCoefficientDma)) Fail("warp mode 3 without its coefficient DMA");
  const uint64_t address = Register(record.offset + 16);
  const uint32_t words = static_cast<uint32_t>(kLinearLength.in(Register(record.offset + 20)));
  // The length field counts 32-bit words, hence the 4 when taking bytes. The copy ends up in the
  // job, which keeps what the warp used even if memory changes later.
  std::vector<uint32_t> buffer(words);
  const std::span<std::byte> bytes = board_.bus().Bytes(address, words * 4ull);
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return buffer;
}

void BackEndScaler::Run(unsigned source, unsigned bank) {
  bank_ = bank;
  Job job{.source = source, .bank = bank};
  if (source == regs::kOneScalerSource && Enabled(kDirectReadDma)) {
    const uint64_t bytes = RunDirect(job);
    jobs_.push_back(std::move(job));
    return Finish(source, bytes);
  }
  for (unsigned scaler = 0; scaler < regs::kScalers; ++scaler) {
    if (regs::kCompressedOut.in(Register(regs::kTileConfig[scaler]))) {
      Fail("the back-end scaler's compressed output is not modelled");
    }
  }
  for (uint32_t dma : {regs::kCompressedLumaInDma, regs::kCompressedChromaInDma,
                       regs::kCompressedLumaOutDma, regs::kCompressedChromaOutDma}) {
    if (Enabled(dma)) Fail("the back-end scaler's compressed DMA %u is not modelled", dma);
  }
  const uint32_t config = Register(regs::kScalerConfig[0]);
  if (regs::kDisabled.in(config)) Fail("data source %u started with scaler 0 disabled", source);
  const bool twoPlanes = regs::kTwoPlaneOut.in(config);
  const Plane lumaIn = PlaneOf(regs::kLumaInDma);
  const Plane lumaOut = PlaneOf(regs::kLumaOutDma);
  Plane chromaIn{}, chromaOut{};
  if (twoPlanes) {
    chromaIn = PlaneOf(regs::kChromaInDma);
    chromaOut = PlaneOf(regs::kChromaOutDma);
    // The chroma size registers are taken to hold luma lines, while a plane with one pair per 2 x
    // 2 pixels has half as many rows: 1080 becomes 540. The width stays, since half as many pairs
    // make the same number of samples.
    for (Plane* plane : {&chromaIn, &chromaOut}) plane->height /= 2;
  }
  const uint32_t mode = static_cast<uint32_t>(regs::kMode.in(Register(regs::kWarpMode)));
  if (mode == regs::kModeCoefficientBuffer) {
    if (!warp_control_.running()) Fail("a warp was started, but the warp co-processor is stopped");
    job.warped = true;
    job.coefficients = ReadCoefficients();
    Warp(lumaIn, lumaOut, job.coefficients, false);
    if (twoPlanes) Warp(chromaIn, chromaOut, job.coefficients, true);
  } else {
    const uint32_t stepX = static_cast<uint32_t>(regs::kStep.in(Register(regs::kStepX[0])));
    const uint32_t stepY = static_cast<uint32_t>(regs::kStep.in(Register(regs::kStepY[0])));
    // Every mode but the coefficient buffer lands here, and the copy takes samples one to one, so
    // a different step has to be refused rather than copied at the wrong size.
    if (stepX != kUnitStep || stepY != kUnitStep) {
      Fail("polyphase scaling (steps %#x, %#x) without warp is not modelled", stepX, stepY);
    }
    const uint32_t x0 = static_cast<uint32_t>(regs::kCropStart.in(Register(regs::kCropX[0])));
    const uint32_t y0 = static_cast<uint32_t>(regs::kCropStart.in(Register(regs::kCropY[0])));
    // Chroma pairs lie at half the luma resolution, so the crop start halves too; an odd start of
    // 101 becomes 50.
    Copy(lumaIn, lumaOut, x0, y0, false);
    if (twoPlanes) Copy(chromaIn, chromaOut, x0 / 2, y0 / 2, true);
  }
  jobs_.push_back(std::move(job));
  Finish(source, uint64_t{lumaOut.width} * lumaOut.height);
}

void BackEndScaler::Finish(unsigned source, uint64_t bytes) {
  // The source is reported done later than the pixels appear: a 1920 x 1080 luma plane counts
  // 2,073,600 bytes, so 1,036,800 ns plus the start cost.
  board_.After(Duration(static_cast<int64_t>(bytes / 2)) + kStartCost,
               [this, source] { banks_.configuration().SourceDone(source); });
}

// Checks the registers of both DMAs before moving a byte, so a setup refused here leaves the
// destination untouched.
uint64_t BackEndScaler::RunDirect(Job& job) {
  const wire::sDmaDesc& read = Record(kDirectReadDma);
  const wire::sDmaDesc& write = Record(kDirectWriteDma);
  if (read.size != kRead2DBytes || write.size != kWrite2DBytes) {
    Fail("the direct path's DMAs %#x and %#x are not a 2-D read and write", kDirectReadDma,
         kDirectWriteDma);
  }
  if (!Enabled(kDirectWriteDma))
    Fail("the direct path reads DMA %#x, but DMA %#x is off", kDirectReadDma, kDirectWriteDma);
  auto word = [&](const wire::sDmaDesc& dma, unsigned n) { return Register(dma.offset + 4 * n); };
  const uint32_t in_format = word(read, kRead2D.format), out_format = word(write, kWrite2D.format);
  const uint32_t format = static_cast<uint32_t>(kFormat.in(in_format));
  if (kFormat.in(out_format) != format || kPack.in(in_format) != kPack.in(out_format)) {
    Fail("the direct path from format %#x (pack %u) to %#x (pack %u) is not modelled", format,
         unsigned(kPack.in(in_format)), unsigned(kFormat.in(out_format)),
         unsigned(kPack.in(out_format)));
  }
  if (!kPack.in(in_format) || format > kRaw16Format) {
    Fail("the direct path's format %#x (pack %u) is not modelled", format,
         unsigned(kPack.in(in_format)));
  }
  // Format 0 takes one byte a pixel, 1 to 4 take two: 4032 pixels of format 1 make lines of 8064
  // bytes.
  const unsigned bytes = format == kRaw8Format ? 1 : 2;
  const uint32_t in_size = word(read, kRead2D.size), out_size = word(write, kWrite2D.size);
  const auto width = static_cast<uint32_t>(kLow14.in(in_size));
  const auto height = static_cast<uint32_t>(kHigh14.in(in_size));
  // The write may be larger than the read; the read's size decides what is copied, and the rest of
  // the destination keeps its content.
  if (kLow14.in(out_size) < width || kHigh14.in(out_size) < height) {
    Fail("the direct path's read of %u x %u does not fit its write of %u x %u", width, height,
         unsigned(kLow14.in(out_size)), unsigned(kHigh14.in(out_size)));
  }
  if (word(read, kRead2D.offsets) != 0 || word(write, kWrite2D.offsets) != 0) {
    Fail("the direct path's start offsets are not modelled");
  }
  const uint64_t from = word(read, kRead2D.address), to = word(write, kWrite2D.address);
  const uint32_t from_stride = word(read, kRead2D.stride), to_stride = word(write, kWrite2D.stride);
  const uint32_t line_bytes = width * bytes;
  for (uint32_t y = 0; y < height; ++y) {
    const std::span<std::byte> in =
        board_.bus().Bytes(from + uint64_t{y} * from_stride, line_bytes);
    const std::span<std::byte> out = board_.bus().Bytes(to + uint64_t{y} * to_stride, line_bytes);
    std::memcpy(out.data(), in.data(), line_bytes);
  }
  job.direct = true;
  job.lines = height;
  job.line_bytes = line_bytes;
  return uint64_t{line_bytes} * height;
}

// Blends the four samples around (x, y), which count in pixels for luma and in pairs for chroma;
// `component` picks one of the pair. Between 100 at column 2 and 200 at column 3, x = 2.25 gives
// 125. Positions outside the plane take the edge sample.
uint32_t BackEndScaler::Sample(const Plane& in, double x, double y, unsigned component,
                               unsigned components) {
  // At least one column, or the upper bound of the clamp below would fall under its lower bound.
  const uint32_t columns = std::max<uint32_t>(in.width / components, 1);
  const double cx = std::clamp(x, 0.0, columns - 1.0);
  const double cy = std::clamp(y, 0.0, std::max<uint32_t>(in.height, 1) - 1.0);
  const uint32_t x0 = static_cast<uint32_t>(cx), y0 = static_cast<uint32_t>(cy);
  const uint32_t x1 = std::min(x0 + 1, columns - 1);
  const uint32_t y1 = std::min<uint32_t>(y0 + 1, std::max<uint32_t>(in.height, 1) - 1);
  const double fx = cx - x0, fy = cy - y0;
  auto at = [&](uint32_t px, uint32_t py) -> double {
    const uint64_t address =
        in.address + uint64_t{py} * in.stride + (uint64_t{px} * components + component) * in.bytes;
    return in.bytes == 1 ? double(board_.bus().Load<uint8_t>(address))
                         : double(board_.bus().Load<uint16_t>(address));
  };
  // A neighbour with zero weight is not loaded, so a whole-number position costs one bus read and
  // returns the stored sample.
  const double top = at(x0, y0) * (1 - fx) + (fx == 0 ? 0 : at(x1, y0) * fx);
  const double bottom = fy == 0 ? 0 : at(x0, y1) * (1 - fx) + (fx == 0 ? 0 : at(x1, y1) * fx);
  return static_cast<uint32_t>(std::lround(top * (1 - fy) + bottom * fy));
}

// The output's size sets how much is copied. Where the crop runs past the input, Sample repeats
// the edge.
void BackEndScaler::Copy(const Plane& in, const Plane& out, uint32_t x0, uint32_t y0, bool chroma) {
  const unsigned components = chroma ? 2 : 1;
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width / components; ++x) {
      for (unsigned c = 0; c < components; ++c) {
        const uint32_t value = Sample(in, x0 + x, y0 + y, c, components);
        const uint64_t address =
            out.address + uint64_t{y} * out.stride + (uint64_t{x} * components + c) * out.bytes;
        if (out.bytes == 1) {
          board_.bus().Store(address, static_cast<uint8_t>(value));
        } else {
          board_.bus().Store(address, static_cast<uint16_t>(value));
        }
      }
    }
  }
}

// The buffer: command and grid in words 0-1, then per strip boundary two corners (x, y in 12.4,
// w - 1 in 16.16) from word 2 on.
void BackEndScaler::Warp(const Plane& in, const Plane& out, const std::vector<uint32_t>& buffer,
                         bool chroma) {
  if (buffer.size() < 2) Fail("the warp coefficient buffer has no header");
  const uint32_t header = buffer[0], grid = buffer[1];
  if ((header & 0xFFFF) != regs::kWarpStrips) {
    Fail("warp command %u is not modelled", header & 0xFFFF);
  }
  // Both count units of 32 pixels: 60 columns are 1920 pixels, 34 rows 1088.
  const uint32_t columns = (header >> 16) & 0xFF, rows = header >> 24;
  const uint32_t bandRows = (grid >> 8) & 0xFF;
  if (bandRows == 0 || bandRows > rows) return;  // No strips: nothing is warped.
  const uint32_t strips = rows / bandRows;
  // Each strip needs the boundary above and the one below, so n strips have n + 1. With 34 rows in
  // bands of 4 there are 8 strips, 9 boundaries and at least 56 words. The corner lookup indexes
  // the buffer unchecked and relies on this test.
  if (buffer.size() < 2 + 6 * (strips + 1ull)) Fail("the warp coefficient buffer is short");
  const double band = bandRows * 32.0, right = columns * 32.0;
  auto corner = [&](uint32_t boundary, unsigned side) {
    // Boundary 2, right side, starts at word 2 + 12 + 3 = 17; a stored 40 is 2.5 pixels. The
    // signed casts keep negative coordinates negative.
    const size_t at = 2 + 6 * boundary + 3 * side;
    return Corner{int32_t(buffer[at]) / 16.0, int32_t(buffer[at + 1]) / 16.0};
  };
  auto position = [&](double x, double y) {
    // Lines below the last strip stay with it and extrapolate, with v passing 1. With bands of
    // 128, y = 200 lies in strip 1 at v = 72 / 128 = 0.5625.
    const uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(y / band), strips - 1);
    const double u = x / right, v = (y - k * band) / band;
    const Corner a = corner(k, 0), b = corner(k, 1), c = corner(k + 1, 0), d = corner(k + 1, 1);
    return Corner{(1 - v) * ((1 - u) * a.x + u * b.x) + v * ((1 - u) * c.x + u * d.x),
                  (1 - v) * ((1 - u) * a.y + u * b.y) + v * ((1 - u) * c.y + u * d.y)};
  };
  const unsigned components = chroma ? 2 : 1;
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width / components; ++x) {
      const double scale = chroma ? 2 : 1;
      // The grid is in luma pixels: chroma pair (10, 6) is looked up at (20, 12), and a result of
      // (24, 12) is halved to (12, 6) for Sample.
      const Corner p = position(x * scale, y * scale);
      for (unsigned c = 0; c < components; ++c) {
        const uint32_t value = Sample(in, p.x / scale, p.y / scale, c, components);
        const uint64_t address =
            out.address + uint64_t{y} * out.stride + (uint64_t{x} * components + c) * out.bytes;
        if (out.bytes == 1) {
          board_.bus().Store(address, static_cast<uint8_t>(value));
        } else {
          board_.bus().Store(address, static_cast<uint16_t>(value));
        }
      }
    }
  }
}

}  // namespace rig::camera
