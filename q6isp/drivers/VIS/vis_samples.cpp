// The samples a frame needs: motion records from the motion service (waiting for the last ones at
// high frame rates), their copy into the frame description, and the stabiliser's lens positions
// from the lens service.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/VIS/CVisCtrlDrv.h"
#include "q6isp/drivers/VIS/vis_frame_inputs.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/VIS/CVisCtrlDrv";
constexpr uint32_t kNoWaitBelowFps = 115;
constexpr uint32_t kHalfReadoutAbove = 0x7800;  // 120 fps, 8.8.
constexpr double kSampleSpacingMs = 4.5;
constexpr int kMostWaitMs = 10, kMostPolls = 5;
// Added to the exposure time when the first fetch looks back: an exposure of 10,000 µs reaches
// 16,000 µs before the frame's time stamp.
constexpr uint64_t kHistoryMarginUs = 6000;
constexpr double kGravityWindow = 0.5;  // s.
constexpr uint32_t kMostLensSamples = 128;

std::optional<vrn::ClockPairRing::Pair> ClockPair() {
  if (CEnvironment::instance == nullptr) return std::nullopt;
  return CEnvironment::instance->ClockPairs().Latest();
}

}  // namespace

double CVisCtrlDrv::IspHz() { return IspTimestampFrequency(); }

// Carries the sample's own clock over to ISP time through the latest clock pair, or uses its ISP
// time code when there is none. Both stamps become double before the subtraction, so a sample 2000
// µs older than the pair gives −2 ms instead of wrapping.
double CVisCtrlDrv::SampleTimeMs(const sMotionDataMeta& sample) const {
  const double hz = IspHz();
  if (hz <= 0) return 0.0;
  if (const auto pair = ClockPair()) {
    return pair->first / (hz / 1000.0) +
           (static_cast<double>(sample.aopTimeStamp) - static_cast<double>(pair->second)) / 1000.0;
  }
  return sample.ispTimeCode / hz * 1000.0;
}

double CVisCtrlDrv::SampleTimeSeconds(const sMotionDataMeta& sample) const {
  return SampleTimeMs(sample) / 1000.0;
}

void CVisCtrlDrv::WaitForMotion(const sMetaData& m, const _sVisProcessFrameInfo& frame,
                                uint64_t newest) {
  if ((m.head.frameRate >> 8) < kNoWaitBelowFps) return;
  CMotionService& service = *CMotionService::instance;
  const sMotionDataMeta* latest = service.GetRawMotionDataByIndex(newest);
  if (latest == nullptr) return;
  const double z = ZoomFactor(frame);
  const vis::FrameInputs in = vis::FrameInputsOf(m);
  const double readout = m.head.readoutTime / 1000.0, exposure = in.exposureTime / 1000.0;
  const double start = m.head.timestamp / (IspHz() / 1000.0);
  const double rows = in.totalRows;
  // Start of the used rows: a centred zoom skips (1 − 1/z) / 2 of the readout. With 8 ms and z = 2
  // they begin 2 ms in and last 4 ms, so motion is needed up to 6 ms, or above 120 fps only up to
  // their middle at 4 ms, before the other terms.
  const double base = (1 - 1 / z) * readout / 2 + start +
                      (rows > 0 ? readout * in.FirstRowOffset() / rows : 0) + 3.0 - exposure / 2;
  const double needed =
      m.head.frameRate > kHalfReadoutAbove ? base + readout / (2 * z) : base + readout / z;
  const double have = SampleTimeMs(*latest);
  if (have > needed) return;
  const double gap = needed - have;
  int waitMs, samples;
  // A frame without outputs has zoom 0, which makes the target NaN (-inf + inf): the gap converts
  // to 0 then, as on the processor.
  if (gap <= kSampleSpacingMs) {
    waitMs = 5 - base::SaturateCast<int>(gap);
    samples = 1;
  } else {
    // A gap of 9 ms gives 2·5 + 5 = 15 ms, cut to 10 below, and 3 samples to wait for.
    waitMs = base::SaturateCast<int>(gap / kSampleSpacingMs) * 5 + 5;
    samples = base::SaturateCast<int>(gap / kSampleSpacingMs + 1);
  }
  waitMs = std::min(waitMs, kMostWaitMs);
  int total = waitMs;
  KS_delay(SELFTASK, static_cast<TICKS>(waitMs));
  uint64_t now = newest;
  // Polls only while the total is under kMostWaitMs, so a first sleep of 10 is not followed by any
  // poll. The total counts requested delays, not measured time.
  for (int poll = 0; poll < kMostPolls && total < kMostWaitMs; ++poll) {
    if (service.GetLatestIndex(now) && now >= newest + static_cast<uint64_t>(samples)) break;
    KS_delay(SELFTASK, 1);
    ++total;
  }
  longestWaitMs_ = std::max(longestWaitMs_, static_cast<float>(total));
}

void CVisCtrlDrv::FetchMotion(const sMetaData& m, uint64_t newest) {
  CMotionService& service = *CMotionService::instance;
  uint64_t first = lastMotionIndex_;
  // Index 0 marks the first fetch: walk back from the newest sample until one is missing or older
  // than the window. Later fetches start at the index stored at the end.
  if (lastMotionIndex_ == 0) {
    const double hz = IspHz();
    const uint64_t window =
        static_cast<uint64_t>((vis::FrameInputsOf(m).exposureTime + kHistoryMarginUs) * hz / 1e6);
    // Clamped to 0, since the unsigned difference would wrap for a time stamp smaller than the
    // window.
    const uint64_t oldest = m.head.timestamp > window ? m.head.timestamp - window : 0;
    first = newest;
    while (first > 0) {
      const sMotionDataMeta* sample = service.GetRawMotionDataByIndex(first - 1);
      if (sample == nullptr || sample->ispTimeCode < oldest) break;
      --first;
    }
  }
  if (service.GetRawMotionDataByIndex(newest) == nullptr) {
    VRN_WARNING("No pMotion data!!!\n");
  }
  for (uint64_t index = first; index <= newest; ++index) {
    const sMotionDataMeta* sample = service.GetRawMotionDataByIndex(index);
    if (sample == nullptr) continue;
    const uint32_t at = writeIndex_ % kMotionRing;
    motion_[at] = {sample->attitude, SampleTimeSeconds(*sample), 1};
    for (int i = 0; i < 3; ++i) gravity_[at][i] = sample->gravity[i];
    writeIndex_ = (at + 1) % kMotionRing;
    // When the writer catches up with the reader, the oldest entry is given up, because equal
    // indices mean an empty ring.
    if (writeIndex_ == readIndex_) readIndex_ = (readIndex_ + 1) % kMotionRing;
  }
  lastMotionIndex_ = newest + 1;
}

// Scans every slot and lets the valid flag and the time choose, so the ring indices do not matter.
// `frameTime` must be in seconds of the same base as the samples; no match gives 0.
float CVisCtrlDrv::MeanGravityZ(double frameTime) const {
  double sum = 0.0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < kMotionRing; ++i) {
    if (motion_[i].valid != 0 && std::fabs(motion_[i].time - frameTime) < kGravityWindow) {
      sum += gravity_[i][2];
      ++count;
    }
  }
  return count != 0 ? static_cast<float>(sum / count) : 0.0f;
}

// Hands over, oldest first, what FetchMotion has added since the last call, so it must run after
// it. Equal indices give a count of 0.
void CVisCtrlDrv::CopyNewMotion() {
  uint32_t count = 0;
  for (uint32_t i = copiedIndex_; i != writeIndex_ && count < kGVSMaxMotionRecords;
       i = (i + 1) % kMotionRing) {
    frameDesc_.motion[count++] = {motion_[i].attitude, motion_[i].time, motion_[i].valid};
  }
  frameDesc_.motionCount = count;
  copiedIndex_ = writeIndex_;
}

std::optional<uint64_t> CVisCtrlDrv::NewestLensSample() const {
  if (CLensService::instance == nullptr) return std::nullopt;
  uint64_t lower = 0, upper = 0;
  bool latest = true;
  if (CLensService::instance->GetLenXYIndexByTs(channel_, 0, lower, upper, latest) != 0) {
    return std::nullopt;
  }
  return lower;
}

bool CVisCtrlDrv::LensSamplesHeld() const { return NewestLensSample().has_value(); }

void CVisCtrlDrv::FetchLensPositions() {
  // Cleared first, so that a return without samples does not leave the previous frame's count in
  // place.
  frameDesc_.hallCount = 0;
  const std::optional<uint64_t> newest = NewestLensSample();
  if (!newest) return;
  uint64_t first = lastLensIndex_;
  // Keeps at most the last 128 samples: with newest 299, `first` is at least 172. The test comes
  // first because the unsigned subtraction would wrap for small indices.
  if (*newest + 1 > kMostLensSamples) first = std::max(first, *newest + 1 - kMostLensSamples);
  const double hz = IspHz();
  uint32_t count = 0;
  for (uint64_t index = first; index <= *newest && count < kGVSMaxHallSamples; ++index) {
    _sLenPositionXY sample{};
    // An unreadable sample is skipped without leaving a gap in the array, as `count` advances only
    // on success.
    if (CLensService::instance->GetLenXYByIndex(channel_, index, sample) != 0) continue;
    frameDesc_.hall[count++] = {sample.x, sample.y, hz > 0 ? sample.timestamp / hz : 0.0};
  }
  frameDesc_.hallCount = count;
  lastLensIndex_ = *newest + 1;
}
