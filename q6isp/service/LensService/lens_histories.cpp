// The lens service's histories of each channel: the stabiliser (XY) records with their running
// integrals, held directly in the service, and the focus move (Z) ring; appends, reads by index,
// look-ups by time stamp and the mean XY position over a window.
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/history_lookup.h"
#include "q6isp/service/service_lock.h"

namespace {

constexpr service_history::LookupRules kXYRules{.singleLatest = false};
constexpr service_history::LookupRules kZRules{.singleLatest = true};
// Neither history marks records as invalid, so the look-ups accept every index they are offered.
constexpr auto kAlwaysValid = [](uint64_t) { return true; };

/// Ticks × 2^18 / f: an interval in units of 2^-18 s (0 without a frequency).
uint64_t Ticks18(uint64_t ticks) {
  // The shift comes before the division to keep the fraction: at a frequency of 1,000,000, 1,000
  // ticks give 262 (262.144 cut off), where dividing first would give 0.
  return base::DivideOrZero(ticks << 18, static_cast<uint64_t>(IspTimestampFrequency()));
}

/// One running integral pair: a positive step adds to `positive`, any other to `negative`.
void Integrate(float position, float interval, int64_t previousPositive, int64_t previousNegative,
               int64_t& positive, int64_t& negative) {
  // floor rounds towards minus infinity, so a product of 0.3 adds nothing while -0.3 counts as -1.
  const int32_t step = base::SaturateCast<int32_t>(std::floor(position * interval));
  positive = previousPositive;
  negative = previousNegative;
  if (step >= 1) {
    positive += step;
  } else {
    // `step` is 0 or below here, so `negative` grows by its magnitude: -1.5 over 262 units adds
    // 393. Neither total ever falls along the history, and the net integral is positive minus
    // negative.
    negative -= step;
  }
}

}  // namespace

/// The counters of a channel's XY history, as the look-up reads them.
class CLensService::XYView {
 public:
  // Keeps a reference to the channel, so a view must not outlive it; the methods here build one
  // for each use.
  XYView(const sChannelState& channel, uint32_t window) : channel_(channel), window_(window) {}
  uint64_t WriteCount() const { return channel_.xyWriteCount; }
  uint32_t Readable() const { return channel_.xyCount < window_ ? channel_.xyCount : window_; }

 private:
  const sChannelState& channel_;
  uint32_t window_;
};

const sLenXYRecord& CLensService::XYAt(const sChannelState& channel, uint64_t index) const {
  // Indexes count all writes since the last reset and wrap only here: with a capacity of 1024,
  // index 1024 lands in slot 0. Nothing is checked, so the caller must know that the index is
  // still held.
  return channel.xyStorage[index % capacity_];
}

bool CLensService::XYReadable(const sChannelState& channel, uint64_t index) const {
  const XYView view(channel, window_);
  // The subtraction cannot wrap, since the record count never exceeds the write count. With 3000
  // writes and a window of 1003, indexes 1997 to 2999 are readable.
  return index < view.WriteCount() && index >= view.WriteCount() - view.Readable();
}

int CLensService::AddLenXYPos(uint32_t channel, const _sLenPositionXY& record) {
  service_lock::ServiceGuard guard(lock_);
  sChannelState& state = channels_[channel];
  // The four integrals start at 0 here, and the first record of a history keeps them so.
  sLenXYRecord next{.x = record.x,
                    .y = record.y,
                    .words = {record.words[0], record.words[1]},
                    .timestamp = record.timestamp};
  // An empty history has no predecessor: xyWriteCount - 1 would wrap. The first record is
  // therefore taken whatever its time stamp.
  if (state.xyCount != 0) {
    const sLenXYRecord& prev = XYAt(state, state.xyWriteCount - 1);
    if (record.timestamp <= prev.timestamp) return -1;
    const float d =
        static_cast<float>(static_cast<uint32_t>(Ticks18(record.timestamp - prev.timestamp)));
    // The new position is weighted with the interval that led up to it, so a record stands for the
    // time since its predecessor. With x = 2.0 after 262 units, the positive integral grows by
    // 524.
    Integrate(record.x, d, prev.positiveXIntegral, prev.negativeXIntegral, next.positiveXIntegral,
              next.negativeXIntegral);
    Integrate(record.y, d, prev.positiveYIntegral, prev.negativeYIntegral, next.positiveYIntegral,
              next.negativeYIntegral);
  }
  state.xyStorage[state.xyWriteCount % capacity_] = next;
  ++state.xyWriteCount;
  // Stops at capacity - 2, which is 1022 of 1024; XYView then takes the smaller of this and the
  // window.
  if (state.xyCount < capacity_ - 2) ++state.xyCount;
  return 0;
}

int CLensService::AddLenZPos(const _sLenPositionZ& record, uint32_t channel) {
  service_lock::ServiceGuard guard(lock_);
  CHistoryRing<_sLenPositionZ>& history = *channels_[channel].zHistory;
  // Equal stamps are refused too. GetAvgZPos relies on strictly rising stamps: it gives up when
  // the next record is not later than the piece it is measuring.
  if (!history.Empty() && record.timestamp <= history.Newest().timestamp) return -1;
  history.Append(record);
  return 0;
}

int CLensService::GetLenXYByIndex(uint32_t channel, uint64_t index, _sLenPositionXY& record) {
  service_lock::ServiceGuard guard(lock_);
  const sChannelState& state = channels_[channel];
  if (!XYReadable(state, index)) return -1;
  const sLenXYRecord& stored = XYAt(state, index);
  record.x = stored.x;
  record.y = stored.y;
  record.words[0] = stored.words[0];
  record.words[1] = stored.words[1];
  record.timestamp = stored.timestamp;
  return 0;
}

int CLensService::GetLenZByIndex(uint64_t index, _sLenPositionZ& record, uint32_t channel) {
  service_lock::ServiceGuard guard(lock_);
  const CHistoryRing<_sLenPositionZ>& history = *channels_[channel].zHistory;
  if (!history.IsReadable(index)) return -1;
  record = history.At(index);
  return 0;
}

int CLensService::GetLenXYIndexByTs(uint32_t channel, uint64_t timestamp, uint64_t& lower,
                                    uint64_t& upper, bool& allowLatest) {
  service_lock::ServiceGuard guard(lock_);
  const sChannelState& state = channels_[channel];
  return service_history::LookUp(
      XYView(state, window_), timestamp, lower, upper, allowLatest, kXYRules,
      [&](uint64_t i) { return XYAt(state, i).timestamp; }, kAlwaysValid);
}

// Takes no lock itself, so that GetAvgZPos can use it through ZIndexAtOrBefore under the lock it
// already holds.
int CLensService::ZLookUp(const CHistoryRing<_sLenPositionZ>& history, uint64_t ts, uint64_t& lower,
                          uint64_t& upper, bool& allowLatest) {
  return service_history::LookUp(
      history.Counters(), ts, lower, upper, allowLatest, kZRules,
      [&](uint64_t i) { return history.At(i).timestamp; }, kAlwaysValid);
}

int CLensService::GetLenZIndexByTs(uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                                   bool& allowLatest, uint32_t channel) {
  service_lock::ServiceGuard guard(lock_);
  return ZLookUp(*channels_[channel].zHistory, timestamp, lower, upper, allowLatest);
}

void CLensService::ResetLenXY() {
  service_lock::ServiceGuard guard(lock_);
  for (sChannelState& state : channels_) {
    // Clearing the counters is enough, as reads are bounded by them; the storage keeps its old
    // bytes. Numbering restarts at 0, so an index obtained before the reset no longer names the
    // same record.
    state.xyWriteCount = 0;
    state.xyCount = 0;
  }
}

int CLensService::GetAvgXYPos(uint32_t channel, uint64_t start, uint64_t end, float& x, float& y) {
  // Held across both look-ups and the reads, so no append can overwrite the records found.
  // GetLenXYIndexByTs takes the lock again, which works because it nests.
  service_lock::ServiceGuard guard(lock_);
  x = 0.0f;
  y = 0.0f;
  uint64_t startIndex = 0, endIndex = 0, upper = 0;
  bool latest = true;
  if (GetLenXYIndexByTs(channel, start, startIndex, upper, latest) != 0) return -1;
  // The first look-up may have cleared the flag, and the end time too may lie after the newest
  // record.
  latest = true;
  if (GetLenXYIndexByTs(channel, end, endIndex, upper, latest) != 0) return -1;
  const sChannelState& state = channels_[channel];
  const sLenXYRecord& s = XYAt(state, startIndex);
  const sLenXYRecord& e = XYAt(state, endIndex);
  const double frequency = IspTimestampFrequency();
  // The interval between the two records found, not between `start` and `end`, in the integrals'
  // unit of 2^-18 s.
  const float delta = static_cast<float>(
      base::DivideOrZero(static_cast<double>((e.timestamp - s.timestamp) << 18), frequency));
  // Both times fell on the same record, or there is no frequency: the start record's position is
  // the mean, and the division below is avoided.
  if (delta == 0.0f) {
    x = s.x;
    y = s.y;
    return 0;
  }
  const float inverse = 1.0f / delta;
  // The second term is the growth of the negative integral with its sign turned. Differences are
  // taken in 64-bit integers first, because large running totals would lose low digits as floats.
  // A growth of 524 over 262.144 units gives about 1.999 for a steady 2.0.
  x = (static_cast<float>(e.positiveXIntegral - s.positiveXIntegral) +
       static_cast<float>(s.negativeXIntegral - e.negativeXIntegral)) *
      inverse;
  y = (static_cast<float>(e.positiveYIntegral - s.positiveYIntegral) +
       static_cast<float>(s.negativeYIntegral - e.negativeYIntegral)) *
      inverse;
  return 0;
}
