#include "rig/devices/camera/statistics_pipes.h"

#include <algorithm>
#include <cstring>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/fe_dma.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"
#include "rig/board/failure.h"
#include "rig/devices/camera/scene/statistics_writer.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::statistics_pipe;
namespace fe_dma = q6isp::wire::fe_dma;

constexpr unsigned kFirstInputSource = 5, kInputSources = 4;
/// The pipes' destinations: bits of the go word's primary field.
constexpr unsigned kFirstDestination = 535;
constexpr unsigned kPipeDestination[2] = {548, 549};
/// Interrupt sources of a pipe's event and DMA status words, and its pipe-done source and bit.
constexpr unsigned kEventSources[2][2] = {{37, 39}, {38, 40}};
constexpr unsigned kDmaSources[2][6] = {{29, 31, 33, 35, 49, 51}, {30, 32, 34, 36, 50, 52}};
constexpr unsigned kPipeDoneSource[2] = {56, 58};
constexpr unsigned kPipeDoneBit[2] = {13, 14};

// DMA status bits.
constexpr unsigned kMiscDone = 30, kRowSumsDone = 31, kHistogramDone = 24, kColorHistDone = 26,
                   kWindowDumpDone = 27, kAfTilesDone = 14, kThumbnailsDone = 23,
                   kLocalHistDone = 22;

constexpr uint32_t kColorHistBytes = 16384, kHistogramBytes = 3072;
constexpr uint32_t kAeAwbRecord = 64, kAeAwbExtendedRecord = 96, kAfRecord = 128,
                   kAfExtension12 = 48, kAfExtension3 = 24;
constexpr unsigned kElementWords = 24, kAfElementWords = 62;

struct Rect {
  uint32_t x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

/// Reads a pipe's registers in one bank.
class PipeView {
 public:
  PipeView(Storage& bank, unsigned pipe)
      : bank_(bank), block_(kPipes[pipe].block), dmaB_(kPipes[pipe].dmaB) {}

  uint32_t word(uint32_t index) const { return bank_.Peek32(block_ + W(index)); }
  void set(uint32_t index, uint32_t value) { bank_.Poke32(block_ + W(index), value); }
  uint32_t dma(uint32_t index) const { return bank_.Peek32(dmaB_ + W(index)); }
  Rect rect(uint32_t start, uint32_t end) const {
    const uint32_t s = word(start), e = word(end);
    return {static_cast<uint32_t>(kCornerX.in(s)), static_cast<uint32_t>(kCornerY.in(s)),
            static_cast<uint32_t>(kCornerX.in(e)), static_cast<uint32_t>(kCornerY.in(e))};
  }
  bool enabled(uint32_t index) const { return kEnable.in(word(index)); }
  /// A DMA block B output's buffer: its address and its size in bytes.
  std::pair<uint64_t, uint64_t> buffer(uint32_t address, uint32_t size, unsigned unit) const {
    return {dma(address) & ~0x3Fu, uint64_t{dma(size)} * unit};
  }

 private:
  Storage& bank_;
  uint32_t block_;
  uint32_t dmaB_;
};

/// The Bayer phase of (x, y) for first pixel `first`: 0 R, 1 Gr, 2 Gb, 3 B.
unsigned PhaseAt(uint32_t x, uint32_t y, uint32_t first) {
  static constexpr unsigned kPhases[4][4] = {
      {0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  return kPhases[first & 3][(y & 1) * 2 + (x & 1)];
}

struct CellSums {
  uint32_t r = 0, g = 0, b = 0, cells = 0;
};

/// A tile or the head of a window element as the 3A consumers read it: PF0 covers every cell.
std::array<uint32_t, 16> Pf0Element(const CellSums& sums) {
  return scene::ElementWords({scene::FilterSums{sums.r, sums.g, sums.b, sums.cells}, {}, {}});
}

/// Over the 2 x 2 cells of `area` within the frame.
CellSums SumCells(const StatisticsPipes::Frame& frame, Rect area, uint32_t first) {
  // Cells start on even coordinates, so each colour lies at the same place of every cell: where
  // the phase of the cell's first sample is.
  const auto place = [&](unsigned phase) {
    for (uint32_t dy = 0; dy < 2; ++dy) {
      for (uint32_t dx = 0; dx < 2; ++dx) {
        if (PhaseAt(dx, dy, first) == phase) return size_t{dy} * frame.width + dx;
      }
    }
    return size_t{0};
  };
  const size_t red = place(0), green_r = place(1), green_b = place(2), blue = place(3);
  CellSums sums;
  const uint32_t x1 = std::min(area.x1, frame.width) & ~1u;
  const uint32_t y1 = std::min(area.y1, frame.height) & ~1u;
  for (uint32_t y = area.y0 & ~1u; y < y1; y += 2) {
    const uint16_t* row = &frame.samples[size_t{y} * frame.width];
    for (uint32_t x = area.x0 & ~1u; x < x1; x += 2) {
      const uint16_t* cell = row + x;
      sums.r += cell[red];
      sums.g += (uint32_t{cell[green_r]} + cell[green_b]) / 2;
      sums.b += cell[blue];
      ++sums.cells;
    }
  }
  return sums;
}

/// The sum of squared differences between samples two apart along each row of `area`.
std::pair<uint64_t, uint32_t> GradientEnergy(const StatisticsPipes::Frame& frame, Rect area) {
  uint64_t energy = 0;
  uint32_t terms = 0;
  const uint32_t x1 = std::min(area.x1, frame.width);
  const uint32_t y1 = std::min(area.y1, frame.height);
  for (uint32_t y = area.y0; y < y1; ++y) {
    const uint16_t* row = &frame.samples[size_t{y} * frame.width];
    for (uint32_t x = area.x0; x + 2 < x1; ++x) {
      const int64_t d = int64_t{row[x + 2]} - row[x];
      energy += static_cast<uint64_t>(d * d);
      ++terms;
    }
  }
  return {energy, terms};
}

/// Writes `bytes` at `at` of a buffer that ends at `end`, as far as it reaches.
void WriteBuffer(Board& board, uint64_t at, uint64_t end, std::span<const std::byte> bytes) {
  if (at >= end) return;
  const uint64_t length = std::min<uint64_t>(bytes.size(), end - at);
  std::memcpy(board.bus().Bytes(at, length).data(), bytes.data(), length);
}

/// The bits a sample of format word `format` holds: RAW8 to RAW16 (pixel formats 0-4); a format
/// beyond them is read as the widest.
unsigned SampleBits(uint32_t format) {
  constexpr unsigned kRawBits[] = {8, 10, 12, 14, 16};
  const auto raw = static_cast<size_t>(fe_dma::kFormat.in(format));
  return raw < std::size(kRawBits) ? kRawBits[raw] : 16;
}

/// The bytes of a line of `width` samples that an input DMA of format word `format` reads: a
/// byte or two a sample unpacked, a bit stream packed; a format beyond RAW16 two bytes a sample.
uint64_t LineBytes(uint32_t format, uint32_t width) {
  if (fe_dma::kFormat.in(format) > 4) return uint64_t{width} * 2;
  const unsigned bits = SampleBits(format);
  if (fe_dma::kUnpacked.in(format)) return uint64_t{width} * ((bits + 7) / 8);
  return (uint64_t{width} * bits + 7) / 8;
}

/// The samples of a packed line: `bits` each, one after another, the first in the lowest bits of
/// the first byte, as the sensor interfaces' output DMA writes them.
void UnpackLine(std::span<const std::byte> line, unsigned bits, std::span<uint16_t> samples) {
  const uint32_t mask = (1u << bits) - 1;
  uint32_t pending = 0;
  unsigned held = 0;
  size_t in = 0;
  for (uint16_t& sample : samples) {
    for (; held < bits; held += 8)
      pending |= uint32_t{std::to_integer<uint8_t>(line[in++])} << held;
    sample = static_cast<uint16_t>(pending & mask);
    pending >>= bits;
    held -= bits;
  }
}

void ZeroBuffer(Board& board, uint64_t at, uint64_t length) {
  if (length == 0) return;
  std::ranges::fill(board.bus().Bytes(at, length), std::byte{0});
}

}  // namespace

StatisticsPipes::StatisticsPipes(Board& board, IspBanks& banks) : board_(board), banks_(banks) {}

void StatisticsPipes::FeedFromInputDmas(Duration cost) {
  for (unsigned source = kFirstInputSource; source < kFirstInputSource + kInputSources; ++source) {
    banks_.configuration().OnGo(source, [this, cost](const ConfigurationBlock::LatchedGo& go) {
      StartFromInputDma(go, cost);
      board_.After(cost, [this, source = go.source] { banks_.configuration().SourceDone(source); });
    });
  }
}

void StatisticsPipes::FeedFromInputDmas(ConfigurationJobs& jobs, Duration cost) {
  for (unsigned source = kFirstInputSource; source < kFirstInputSource + kInputSources; ++source) {
    jobs.Serve(source, cost, [this, cost](const ConfigurationBlock::LatchedGo& go) {
      StartFromInputDma(go, cost);
    });
  }
}

void StatisticsPipes::StartFromInputDma(const ConfigurationBlock::LatchedGo& go, Duration cost) {
  const unsigned source = go.source, bank = go.bank;
  const uint32_t primary = go.primary;
  Storage& registers = banks_.bank(bank);
  const uint32_t channel = fe_dma::SifInput(source - kFirstInputSource);
  const auto at = [&](uint32_t word) { return registers.Peek32(channel + W(word)); };
  const uint32_t format = at(fe_dma::kSource.format);
  const auto reads = [&](unsigned pipe) {
    return (primary >> (kPipeDestination[pipe] - kFirstDestination) & 1) != 0;
  };
  Frame frame;
  frame.width = static_cast<uint32_t>(fe_dma::kWidth.in(at(fe_dma::kSource.size)));
  frame.height = static_cast<uint32_t>(fe_dma::kHeight.in(at(fe_dma::kSource.size)));
  const uint64_t address = at(fe_dma::kSource.address) & ~0x3Fu;
  const uint64_t stride = fe_dma::kStride.in(at(fe_dma::kSource.stride)) << 6;
  unsigned last = kPipes;
  for (unsigned pipe = 0; pipe < kPipes; ++pipe) {
    if (reads(pipe)) last = pipe;
  }
  const auto row = [&](uint32_t y, uint64_t bytes) {
    return board_.bus().Bytes(address + y * stride, bytes);
  };
  if (last == kPipes) {
    // No pipe takes the frame; its rows are still read, each as long as the format makes a line,
    // so one outside memory fails the run.
    const uint64_t line = LineBytes(format, frame.width);
    for (uint32_t y = 0; y < frame.height; ++y) (void)row(y, line);
    return;
  }
  // A frame's samples take megabytes: reuse a finished frame's storage rather than fault in fresh
  // pages, and copy the frame only for a pipe besides the last that reads it.
  frame.samples = std::move(spare_samples_);
  frame.samples.resize(size_t{frame.width} * frame.height);
  const bool packed = !fe_dma::kUnpacked.in(format);
  for (uint32_t y = 0; y < frame.height; ++y) {
    const std::span<uint16_t> samples(&frame.samples[size_t{y} * frame.width], frame.width);
    if (packed) {
      UnpackLine(row(y, LineBytes(format, frame.width)), SampleBits(format), samples);
      continue;
    }
    const std::span<std::byte> bytes = row(y, frame.width * 2ull);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
  }
  for (unsigned pipe = 0; pipe < kPipes; ++pipe) {
    if (!reads(pipe)) continue;
    if (pipe == last) {
      Run(pipe, bank, std::move(frame), cost);
    } else {
      Run(pipe, bank, frame, cost);
    }
  }
}

bool StatisticsPipes::TakesInline(uint32_t destinations) {
  for (const unsigned destination : kPipeDestination) {
    if ((destinations >> (destination - kFirstDestination) & 1) != 0) return true;
  }
  return false;
}

void StatisticsPipes::TakeInline(uint32_t destinations, unsigned bank, uint32_t width,
                                 uint32_t height, std::span<const uint16_t> samples,
                                 Duration cost) {
  for (unsigned pipe = 0; pipe < kPipes; ++pipe) {
    if ((destinations >> (kPipeDestination[pipe] - kFirstDestination) & 1) == 0) continue;
    Frame frame;
    frame.width = width;
    frame.height = height;
    // A finished frame's storage, as for a frame read from memory.
    frame.samples = std::move(spare_samples_);
    frame.samples.assign(samples.begin(), samples.end());
    Run(pipe, bank, std::move(frame), cost);
  }
}

void StatisticsPipes::Run(unsigned pipe, unsigned bank, Frame frame, Duration cost) {
  const Board::EventId finish = board_.After(cost, [this, pipe] { Finish(pipe); });
  jobs_.at(pipe).push_back({bank, std::move(frame), finish});
}

void StatisticsPipes::BlockReset(unsigned pipe) {
  for (const Job& job : jobs_.at(pipe)) board_.Cancel(job.finish);
  jobs_.at(pipe).clear();
}

void StatisticsPipes::SuppressOnce(unsigned pipe, Status status, unsigned bit) {
  suppressed_.insert({pipe, status, bit});
}

void StatisticsPipes::Finish(unsigned pipe) {
  Job job = std::move(jobs_[pipe].front());
  jobs_[pipe].erase(jobs_[pipe].begin());
  Process(pipe, job.bank, job.frame);
  ++frames_[pipe];
  spare_samples_ = std::move(job.frame.samples);
}

void StatisticsPipes::RaiseUnlessSuppressed(unsigned pipe, Status status, uint32_t bits) {
  for (unsigned bit = 0; bit < 32; ++bit) {
    if ((bits >> bit & 1) == 0) continue;
    if (suppressed_.erase({pipe, status, bit}) != 0) bits &= ~(1u << bit);
  }
  if (bits == 0) return;
  ConfigurationBlock& block = banks_.configuration();
  switch (status) {
    case Status::kEvent:
      for (const unsigned source : kEventSources[pipe]) block.Raise(source, bits);
      return;
    case Status::kDma:
      for (const unsigned source : kDmaSources[pipe]) block.Raise(source, bits);
      return;
    case Status::kPipeDone:
      block.Raise(kPipeDoneSource[pipe], bits);
      return;
  }
}

void StatisticsPipes::Process(unsigned pipe, unsigned bank, const Frame& frame) {
  PipeView view(banks_.bank(bank), pipe);
  const uint32_t first = static_cast<uint32_t>(kFirstPixelField.in(view.word(kFirstPixel)));
  uint32_t events = 0, dmaDone = 1u << kMiscDone;

  // AE/AWB windows: results, and their records for the window dump.
  std::vector<std::byte> dump;
  const auto record = [&dump](const uint32_t* words, size_t bytes) {
    const auto* data = reinterpret_cast<const std::byte*>(words);
    dump.insert(dump.end(), data, data + bytes);
  };
  for (uint32_t w = 0; w < 8; ++w) {
    const uint32_t control = view.word(kAwbaeControl + w);
    uint32_t element[kElementWords] = {};
    const Rect area = view.rect(kAwbaeStart + w, kAwbaeEnd + w);
    const bool on = kWindowEnable.in(control) && !area.empty();
    if (on) {
      const CellSums sums = SumCells(frame, area, first);
      std::ranges::copy(Pf0Element(sums), element);
      events |= 1u << (16 + w);
      record(element, kWindowFlag.in(control) ? kAeAwbExtendedRecord : kAeAwbRecord);
    }
    for (unsigned group = 0; group < 6; ++group) {
      for (unsigned i = 0; i < 4; ++i) {
        view.set(kAwbaeResults[group] + 4 * w + i, element[4 * group + i]);
      }
    }
  }
  // AF windows.
  for (uint32_t w = 0; w < 16; ++w) {
    const uint32_t control = view.word(kAfControl + w);
    const Rect area = view.rect(kAfStart + w, kAfEnd + w);
    const bool on = kWindowEnable.in(control) && !area.empty();
    const auto [energy, terms] = on ? GradientEnergy(frame, area) : std::pair<uint64_t, uint32_t>{};
    view.set(kAfSum0 + 4 * w, static_cast<uint32_t>(energy));
    view.set(kAfSum1 + 4 * w, static_cast<uint32_t>(energy >> 32));
    view.set(kAfCount0 + w, terms);
    if (!on) continue;
    events |= 1u << w;
    uint32_t element[kAfElementWords] = {};
    element[0] = static_cast<uint32_t>(energy);
    element[1] = static_cast<uint32_t>(energy >> 32);
    element[16] = terms;
    record(element, kAfRecord);
    if (kAfSum.in(control)) record(element + 32, kAfExtension12);
    if (kAfSum2.in(control)) record(element + 44, kAfExtension12);
    if (kAfCountValid.in(control) || kAfCountCamY.in(control)) record(element + 56, kAfExtension3);
  }

  // DMA block B: the misc buffer holds the row and column sums and the histograms, then the dump.
  const uint32_t luma = view.word(kLumaSum);
  const Rect rows = view.rect(kLumaStart, kLumaEnd);
  uint64_t front = 0;
  if (kLumaRows.in(luma)) {
    front += rows.y1 - rows.y0;
    dmaDone |= 1u << kRowSumsDone;
  }
  if (kLumaColumns.in(luma)) front += rows.x1 - rows.x0;
  if (view.enabled(kColorHist)) {
    front += kColorHistBytes;
    dmaDone |= 1u << kColorHistDone;
  }
  if (view.enabled(kHist)) {
    front += kHistogramBytes;
    dmaDone |= 1u << kHistogramDone;
  }
  if (view.enabled(kHist0B)) front += kHistogramBytes;
  const auto [misc, miscSize] = view.buffer(kFirstAddress, kFirstSize, 4);
  if (misc != 0) {
    ZeroBuffer(board_, misc, std::min(front, miscSize));
    if (window_dump_) {
      WriteBuffer(board_, misc + front, misc + miscSize, dump);
      dmaDone |= 1u << kWindowDumpDone;
    }
  }
  // Tiles.
  const auto [tiles, tilesSize] = view.buffer(kSecondAddress, kSecondSize, 4);
  if (kEnable.in(view.dma(kTileOut)) && tiles != 0) {
    const Rect region = view.rect(kTileStart, kTileEnd);
    const uint32_t interval = view.word(kTileInterval);
    const auto tw = static_cast<uint32_t>(kIntervalH.in(interval));
    const auto th = static_cast<uint32_t>(kIntervalV.in(interval));
    uint64_t at = tiles;
    for (uint32_t y = region.y0; th != 0 && y < region.y1; y += th) {
      for (uint32_t x = region.x0; tw != 0 && x < region.x1; x += tw) {
        const CellSums sums = SumCells(
            frame, {x, y, std::min(x + tw, region.x1), std::min(y + th, region.y1)}, first);
        const std::array<uint32_t, 16> tile = Pf0Element(sums);
        WriteBuffer(board_, at, tiles + tilesSize, std::as_bytes(std::span(tile)));
        at += sizeof tile;
      }
    }
  }
  // Outputs whose contents are not modelled.
  if (kEnable.in(view.dma(kThumbOut))) {
    const auto [address, size] = view.buffer(kThumbAddress, kThumbSize, 2);
    ZeroBuffer(board_, address, size);
    dmaDone |= 1u << kThumbnailsDone;
  }
  if (kEnable.in(view.dma(kLocalHistOut))) {
    const auto [address, size] = view.buffer(kLocalHistAddress, kLocalHistSize, 2);
    ZeroBuffer(board_, address, size);
    dmaDone |= 1u << kLocalHistDone;
  }
  if (kEnable.in(view.dma(kAfTileOut))) {
    const auto [address, size] = view.buffer(kAfTileAddress, kAfTileSize, 4);
    ZeroBuffer(board_, address, size);
    dmaDone |= 1u << kAfTilesDone;
  }

  RaiseUnlessSuppressed(pipe, Status::kEvent, events);
  RaiseUnlessSuppressed(pipe, Status::kDma, dmaDone);
  RaiseUnlessSuppressed(pipe, Status::kPipeDone, 1u << kPipeDoneBit[pipe]);
}

}  // namespace rig::camera
