// The lens-shading filter's statistics input: the colour ratios of the thumbnail with the applied
// gains divided out, the cells that agree with the frame's mean ratios, and one decision's worth
// of statistics for the second adaptive engine.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "hal/cache.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/fe_cell_statistics.h"
#include "vrn/buffer/CBuffer.h"

namespace {

// Byte position in the third buffer of the offset to an embedded statistics record; an offset of 0
// means there is none.
constexpr size_t kEmbeddedOffsetWord = 0x40;
constexpr size_t kMaxCells = 768;
constexpr size_t kMinCells = 20;
constexpr double kRatioLow = 0.6;
constexpr double kRatioHigh = 1.5;
// An absolute distance from the mean: with a mean of 1.00, a ratio of 1.08 agrees and 1.12 does
// not.
constexpr double kAgreement = 0.1;
constexpr uint32_t kHostRawSource = 5;
constexpr uint32_t kReprocessedSource = 6;

struct Mean {
  double sum = 0;
  size_t count = 0;
};

}  // namespace

// Input 1 bypasses `CLSC::BufferProcessor`: its statistics are evaluated first, then the buffers
// go straight to the base filter. Other inputs take the usual lens-shading path.
void CLSC2::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  if (input == 1) {
    StatisticsProcess(buffers);
    CAFilterBase::BufferProcessor(input, buffers, extra);
    return;
  }
  CLSC::BufferProcessor(input, buffers, extra);
}

void CLSC2::StatisticsProcess(std::span<CBuffer*> buffers) {
  const auto buffer = [&](size_t i) { return i < buffers.size() ? buffers[i] : nullptr; };
  if (buffer(0) == nullptr || buffer(1) == nullptr) return;
  std::span<const std::byte> record = buffer(0)->DataGet(0);
  bool embedded = false;
  if (CBuffer* third = buffer(2)) {
    const auto offset = base::Load<uint32_t>(third->DataGet(0), kEmbeddedOffsetWord);
    if (offset && *offset != 0) {
      // The slice serves only as a range test. `record` keeps everything from the offset to the
      // buffer's end, because the samples are looked up in it as well as the header.
      if (auto inner = base::Slice(third->DataGet(0), *offset, sizeof(q6isp::sFECellStatistics))) {
        record = third->DataGet(0).subspan(*offset);
        embedded = true;
        static_cast<void>(inner);
      }
    }
  }
  const auto stats = base::Load<q6isp::sFECellStatistics>(record);
  const std::span<const std::byte> metaBytes = buffer(1)->DataGet(0);
  if (!stats || metaBytes.size() < sizeof(q6isp::sMetaData)) return;
  const auto& meta = *reinterpret_cast<const q6isp::sMetaData*>(metaBytes.data());
  auto samples = q6isp::CellSamples(*stats, record, 0);
  if (!samples) return;
  // Samples in the statistics buffer itself are invalidated before the CPU reads them, as stale
  // cache lines could otherwise hide what is in memory. Embedded samples skip this step.
  if (!embedded) {
    hal::MaintainDataCache(hal::CacheOperation::kInvalidate, samples->data(),
                           samples->size_bytes());
    if (auto second = q6isp::CellSamples(*stats, record, 1)) {
      hal::MaintainDataCache(hal::CacheOperation::kInvalidate, second->data(),
                             second->size_bytes());
    }
  }
  auto& engine = *static_cast<CAdaptiveLS2*>(adaptiveEngine);
  const uint32_t source =
      static_cast<uint32_t>(q6isp::stream_word::kStreamingMode.in(meta.head.streamWord));
  if (!engine.IsEnabled() || engine.MethodGet() != kALSMethodProfiles || source == kHostRawSource ||
      source == kReprocessedSource) {
    return;
  }
  // The gain maps must be prepared for this cell grid before the inverse maps are fetched and read
  // below. The decision state is asked only if that preparation returned non-zero.
  if (engine.prepareThumbnailGainMaps(stats->Width(), stats->Height(), stats->cellWidth,
                                      stats->cellHeight, stats->hShift, stats->vShift,
                                      stats->fullWidth, stats->fullHeight) == 0 ||
      engine.DecisionStateGet() != CAdaptiveLS2::kDecided) {
    return;
  }
  engine.getInvThumbMap();
  const size_t stride = stats->stride;
  // A stride of 0 gives no cells, so both loops are skipped and nothing is reported. A partial
  // last cell is dropped by the division.
  const size_t cells = stride == 0 ? 0 : std::min(samples->size() / stride, kMaxCells);
  Mean red, blue;
  for (size_t i = 0; i < cells; ++i) {
    const uint16_t* s = samples->data() + i * stride;
    // Guards the read of `s[2]` when the stride is below 3: with 6 samples and a stride of 2, cell
    // 2 would need index 6, so the loop ends there.
    if (i * stride + 2 >= samples->size()) break;
    // At least 1, so a black cell cannot cause a division by zero.
    const double green = std::max(1.0, static_cast<double>(s[1]));
    // The inverse gains are fixed point with 32768 as 1.0. Red 300 over green 400 is 0.75; with an
    // inverse gain of 24576, also 0.75, the ratio becomes 1.0.
    const double inverseRed = engine.InverseThumbRed()[i] * 0x1p-15;
    const double inverseBlue = engine.InverseThumbBlue()[i] * 0x1p-15;
    redRatios[i] = static_cast<float>(base::DivideOrZero(s[0] / green, inverseRed));
    blueRatios[i] = static_cast<float>(base::DivideOrZero(s[2] / green, inverseBlue));
    // A ratio outside the open range 0.6 to 1.5 is kept in the array but does not pull the mean.
    if (redRatios[i] > kRatioLow && redRatios[i] < kRatioHigh) {
      red.sum += redRatios[i];
      ++red.count;
    }
    if (blueRatios[i] > kRatioLow && blueRatios[i] < kRatioHigh) {
      blue.sum += blueRatios[i];
      ++blue.count;
    }
  }
  // Both colours need 20 cells, or both means stay as they were: 19 red and 500 blue cells change
  // neither, and the masks below are then made against the earlier means.
  if (red.count >= kMinCells && blue.count >= kMinCells) {
    redMean = static_cast<float>(red.sum / static_cast<double>(red.count));
    blueMean = static_cast<float>(blue.sum / static_cast<double>(blue.count));
  }
  size_t redAgree = 0;
  size_t blueAgree = 0;
  for (size_t i = 0; i < cells; ++i) {
    redMask[i] = std::abs(redRatios[i] - redMean) < kAgreement ? 1 : 0;
    blueMask[i] = std::abs(blueRatios[i] - blueMean) < kAgreement ? 1 : 0;
    redAgree += redMask[i];
    blueAgree += blueMask[i];
  }
  // The ratios and masks have been written by now in either case; only the report to the engine
  // depends on 20 agreeing cells in both colours.
  if (redAgree >= kMinCells && blueAgree >= kMinCells) engine.StatisticsReady(&meta);
}
