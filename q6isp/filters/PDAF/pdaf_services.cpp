/*
 * Fetches per-frame data from the lens, noise, motion, system and environment services through
 * their global instances and turns it into plain values for the PDAF filter. Each query tests the
 * instance pointer first and falls back to false or 0. The lens lookup does the most work: it
 * finds the move-history entry for a time code, then works out how far the lens had come by then.
 * The time conversions share one helper that divides by the ISP timestamp frequency.
 */
#include "q6isp/filters/PDAF/pdaf_services.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "vrn/os/environment.h"

namespace PDAF::services {

namespace {

/// A time code in units of 1/`perSecond` s, in two parts so that the product cannot overflow.
uint64_t TimeCodeIn(uint64_t timeCode, uint64_t perSecond) {
  // Whole seconds and the remainder are scaled apart. With 1000 ticks a second, 2500 ticks in
  // microseconds are 2 · 1,000,000 + 500 · 1,000,000 / 1000 = 2,500,000.
  const uint64_t frequency = IspTimestampFrequency();
  return base::DivideOrZero(timeCode, frequency) * perSecond +
         base::DivideOrZero(base::Remainder(timeCode, frequency) * perSecond, frequency);
}

/// Where a move-history entry puts the lens at `time`: at rest at its start, or on the straight
/// line from start to target over the move's duration.
uint16_t PositionAt(const _sLenPositionZ& entry, uint64_t time) {
  // The time test also keeps the unsigned subtraction below from wrapping when the frame is older
  // than the move.
  if (entry.moveKind == _sLenPositionZ::kAtRest || time <= entry.timestamp) {
    return entry.startPosition;
  }
  const uint64_t elapsedUs = TimeCodeToUs(time - entry.timestamp);
  // A duration of 0 ends here too, so the division below has a non-zero divisor.
  if (elapsedUs >= entry.moveDurationUs) return entry.targetPosition;
  const double fraction =
      static_cast<double>(elapsedUs) / static_cast<double>(entry.moveDurationUs);
  // A move from 400 to 200 lasting 20,000 µs is at 400 - 200 · 0.25 = 350 after 5000 µs.
  const double position =
      entry.startPosition +
      (static_cast<double>(entry.targetPosition) - entry.startPosition) * fraction;
  return base::RoundHalfAwayFromZero<uint16_t>(position);
}

}  // namespace

bool LensRecordAt(size_t channel, uint64_t timestamp, LensRecord& record) {
  CLensService* lens = CLensService::instance;
  if (lens == nullptr) return false;
  const auto ch = static_cast<uint32_t>(channel);
  uint64_t lower = 0, upper = 0;
  bool latest = true;  // A frame after the newest move finds the lens where that move left it.
  _sLenPositionZ entry{};
  if (lens->GetLenZIndexByTs(timestamp, lower, upper, latest, ch) != 0 ||
      lens->GetLenZByIndex(lower, entry, ch) != 0) {
    return false;
  }
  sLenPositionZFocus focus{};
  // The focus fields travel as raw bytes inside the entry; copying them out avoids reading them
  // through a cast pointer, with its alignment and aliasing rules.
  std::memcpy(&focus, entry.carried, sizeof(focus));
  record.timestampUs = TimeCodeToUs(entry.timestamp);
  record.lookedUpUs = TimeCodeToUs(timestamp);
  record.focusPos = PositionAt(entry, timestamp);
  // The target is unsigned 16-bit and the goal signed, so a target of 40000 is stored as 32767.
  record.goalPos = base::SaturateCast<int16_t>(entry.targetPosition);
  record.lensFlag = focus.lensFlag;
  record.focusMapRequest = focus.focusMapRequest;
  record.flashFocus = focus.flashFocus;
  record.method = focus.method;
  record.valid = focus.valid;
  return true;
}

bool NoiseModelWords(size_t channel, uint32_t words[3]) {
  if (CNoiseModel::instance == nullptr) return false;
  const sSensorNoiseModel* model =
      CNoiseModel::instance->SensorNoiseModelGet(static_cast<uint8_t>(channel));
  if (model == nullptr) return false;
  // The words go out in the order a, c, b, not in alphabetical order.
  words[0] = model->a;
  words[1] = model->c;
  words[2] = model->b;
  return true;
}

bool Gravity(float gravity[3]) {
  return CMotionService::instance != nullptr &&
         CMotionService::instance->GetGravityByTs(0, gravity, false) == 0;
}

uint32_t BoardId() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

uint32_t MultiCamChannelMask() {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->MultiCamChannelMaskGet()
             : 0;
}

uint64_t ChannelTimeStamp(size_t channel) { return IspTimeStampGet(channel); }

uint64_t TimeCodeToMs(uint64_t timeCode) { return TimeCodeIn(timeCode, 1000); }

uint64_t TimeCodeToUs(uint64_t timeCode) { return TimeCodeIn(timeCode, 1'000'000); }

uint64_t NowMs() { return TimeCodeToMs(IspTimeCodeGet()); }

}  // namespace PDAF::services
