// The lens service's body in the test images, until the camera services are built: per channel
// the move (Z) and stabiliser (XY) histories with the services' ring rules, the position-system
// run mode and open-loop position, the built-in default calibration, and the inline histories
// with the service's lock. The module-identity and host calibration commands are the channel
// commands' and do not reach it: no channel has a matched calibration. The logical lens position
// keeps the focus image's stand-in (the code is the position).
#include <algorithm>
#include <array>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/CHistoryRing.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/history_lookup.h"
#include "q6isp/service/service_lock.h"
#include "q6isp/tests/support/focus_services_double.h"

namespace {

constexpr uint32_t kChannels = focus_services::kChannels;
constexpr uint32_t kCapacity = 1024, kGuard = 20;

/// What the service keeps of an XY sample (56 bytes): the position, the caller's two words, and
/// the running integrals of each sign of X and Y over time.
struct XYRecord {
  // The position in force for the interval that ends at `timestamp`, as AddLenXYPos integrates it.
  float x, y;
  float words[2];
  uint64_t timestamp;
  // Running totals since the history's first sample. The negative ones hold magnitudes, so all
  // four only grow.
  int64_t positiveX, negativeX, positiveY, negativeY;
};
// Two floats, two words, the time stamp and four integrals: 8 + 8 + 8 + 32 bytes, with no padding.
static_assert(sizeof(XYRecord) == 56);

// Everything the service remembers, held outside CLensService, so each instance works on the same
// histories and destroying one leaves them in place.
struct LensState {
  std::array<CHistoryRing<_sLenPositionZ>*, kChannels> moves{};
  std::array<CHistoryRing<XYRecord>*, kChannels> positions{};
  std::array<uint32_t, kChannels> apsModes{};
  std::array<uint16_t, kChannels> openLoopPositions{};
  std::array<CHistoryRing<sLensRecordEntry>*, CLensService::kLensRecordHistories> records{};
  std::array<CHistoryRing<sLensTemperatureEntry>*, CLensService::kTemperatureHistories>
      temperatures{};
  RESOURCE lock = 0;
};

constinit LensState* state = nullptr;

// Makes the state on first use and returns the same one afterwards. That first call runs before
// the lock exists, so it belongs to one task; CreateHistories makes it on purpose.
LensState& State() {
  if (state != nullptr) return *state;
  state = new LensState;
  for (auto& ring : state->moves) ring = new CHistoryRing<_sLenPositionZ>(kCapacity, kGuard);
  for (auto& ring : state->positions) ring = new CHistoryRing<XYRecord>(kCapacity, kGuard);
  for (auto& ring : state->records) ring = new CHistoryRing<sLensRecordEntry>(kCapacity, kGuard);
  for (auto& ring : state->temperatures) {
    ring = new CHistoryRing<sLensTemperatureEntry>(kCapacity, kGuard);
  }
  state->lock = service_lock::Make();
  return *state;
}

/// Holds the service's lock for a scope.
class ServiceGuard : public service_lock::ServiceGuard {
 public:
  // State() is evaluated before the base takes the lock, so the lock has been made by then.
  ServiceGuard() : service_lock::ServiceGuard(State().lock) {}
};

/// The value an unmatched channel's calibration has.
constexpr sLenCharacterizationData kDefaultCharacterization{
    .sensorID = 4,
    .integratorInfo = 3,
    .lensCoefficientsValid = 1,
    .lensCoefficients = {48.0f, 2742.1f, 0.9846f, 2750.2f, 0.7917f},
    .gravityFactor = 36.67f,
};

/// The position-system type of run modes 1 to 9.
constexpr uint32_t kApsTypes[] = {2, 1, 2, 1, 0, 2, 2, 0, 1};

// The histories differ when just one entry is readable: a move may stand in for a newer time if
// the caller allows the latest, a stabiliser position may not.
constexpr service_history::LookupRules kMoveRules{.singleLatest = true};
constexpr service_history::LookupRules kPositionRules{.singleLatest = false};

/// d of the integrals: the interval in 2^-18 s, its low 32 bits as a float.
float IntegralInterval(uint64_t from, uint64_t to) {
  // Shifting before dividing keeps the fraction of a second: half a second gives 131072. The low
  // 32 bits wrap once the interval reaches 16384 s.
  const uint64_t scaled = ((to - from) << 18) / IspTimestampFrequency();
  return static_cast<float>(static_cast<uint32_t>(scaled));
}

/// Adds floor(v d) to the positive integral when it is at least 1, else its negation to the
/// negative one.
void Integrate(float v, float d, int64_t& positive, int64_t& negative) {
  // Floor rounds towards minus infinity, so the signs round differently: v = 0.5 and d = 3 give 1
  // for the positive total, v = -0.5 gives -2 and adds 2 to the negative one. A step of 0 changes
  // neither.
  const auto step = base::SaturateCast<int32_t>(std::floor(v * d));
  if (step >= 1) {
    positive += step;
  } else {
    negative -= step;
  }
}

// Shared by the service's setter and the test hook. An unknown channel is ignored, and the mode is
// stored without a range check; GetApsType handles odd values.
void SetMode(uint32_t channel, uint32_t mode) {
  const ServiceGuard guard;
  if (channel < kChannels) State().apsModes[channel] = mode;
}

int AddMove(const _sLenPositionZ& record, uint32_t channel) {
  if (channel >= kChannels) return -1;
  const ServiceGuard guard;
  CHistoryRing<_sLenPositionZ>& moves = *State().moves[channel];
  // Time stamps must strictly increase, as the look-up by time bisects the history. A repeated or
  // older one is refused and leaves the history as it was.
  if (!moves.Empty() && record.timestamp <= moves.Newest().timestamp) return -1;
  moves.Append(record);
  return 0;
}

}  // namespace

namespace focus_services::lens {
void CreateHistories() { (void)State(); }
void ApsRunModeSet(uint32_t channel, uint32_t mode) { SetMode(channel, mode); }
bool AddZ(uint32_t channel, const _sLenPositionZ& record) { return AddMove(record, channel) == 0; }
}  // namespace focus_services::lens

// No focal length is ever recorded here, so the entry is left untouched.
bool CLensService::FocalLengthLatestGet(uint32_t, sLensFocalLengthEntry&) { return false; }

// An unknown channel reads as mode 0, the same as a channel whose mode was never set.
uint32_t CLensService::GetApsRunMode(uint32_t channel) {
  const ServiceGuard guard;
  return channel < kChannels ? State().apsModes[channel] : 0;
}

void CLensService::SetApsRunMode(uint32_t channel, eLCAbsolutePositionSystemMode mode) {
  SetMode(channel, mode);
}

uint32_t CLensService::GetApsType(uint32_t channel) {
  const uint32_t mode = GetApsRunMode(channel);
  // Modes count from 1 and the table from 0: mode 3 reads entry 2 and gives 2. Mode 0 and modes
  // above 9 give 0, which modes 5 and 8 give as well.
  return mode >= 1 && mode <= std::size(kApsTypes) ? kApsTypes[mode - 1] : 0;
}

void CLensService::SetLogicalOLPosFromDAC(uint32_t channel, uint16_t position) {
  const ServiceGuard guard;
  if (channel < kChannels) State().openLoopPositions[channel] = position;
}

uint16_t CLensService::GetLogicalOLPosFromDAC(uint32_t channel) {
  const ServiceGuard guard;
  return channel < kChannels ? State().openLoopPositions[channel] : 0;
}

// Each valid channel gets the same static constant, which the caller must not free. Null marks an
// unknown channel.
const sLenCharacterizationData* CLensService::GetLenCharacterizationData(uint32_t channel) {
  return channel < kChannels ? &kDefaultCharacterization : nullptr;
}

/// Without a lens calibration, the code is the position.
int CLensService::GetLenPosition(float& position, uint32_t channel, uint32_t dacCode, float) {
  if (channel >= kChannels) return -1;
  // Codes above 255 are held at 255, so 300 gives 255.0. On an unknown channel `position` is not
  // written.
  position = static_cast<float>(std::min<uint32_t>(dacCode, 255));
  return 0;
}

CLensService::CLensService(const char* name, CObject* parent, uint32_t, uint32_t)
    : CObject(name, parent) {}
CLensService::~CLensService() = default;
int CLensService::Info() const { return 0; }

int CLensService::AddLenZPos(const _sLenPositionZ& record, uint32_t channel) {
  return AddMove(record, channel);
}

int CLensService::GetLenZIndexByTs(uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                                   bool& allowLatest, uint32_t channel) {
  if (channel >= kChannels) return -1;
  const ServiceGuard guard;
  const CHistoryRing<_sLenPositionZ>& ring = *State().moves[channel];
  // The lock covers the whole look-up, so an append cannot move the window midway. It is released
  // on return, so the indices can go stale, which is why GetLenZByIndex checks again.
  return service_history::LookUp(
      ring.Counters(), timestamp, lower, upper, allowLatest, kMoveRules,
      [&](uint64_t i) { return ring.At(i).timestamp; }, [](uint64_t) { return true; });
}

int CLensService::GetLenZByIndex(uint64_t index, _sLenPositionZ& record, uint32_t channel) {
  if (channel >= kChannels) return -1;
  const ServiceGuard guard;
  const CHistoryRing<_sLenPositionZ>& moves = *State().moves[channel];
  // An index from an earlier look-up may have left the window since; then `record` stays as the
  // caller had it.
  if (!moves.IsReadable(index)) return -1;
  record = moves.At(index);
  return 0;
}

// Each record carries the totals up to its own time, so an average between two samples needs only
// those two records. The first sample starts all four totals at 0.
int CLensService::AddLenXYPos(uint32_t channel, const _sLenPositionXY& position) {
  if (channel >= kChannels) return -1;
  const ServiceGuard guard;
  CHistoryRing<XYRecord>& positions = *State().positions[channel];
  XYRecord record{.x = position.x,
                  .y = position.y,
                  .words = {position.words[0], position.words[1]},
                  .timestamp = position.timestamp};
  if (!positions.Empty()) {
    const XYRecord& previous = positions.Newest();
    // Tested before the interval is taken, because the unsigned difference of the time stamps
    // would wrap for an older sample.
    if (record.timestamp <= previous.timestamp) return -1;
    const float d = IntegralInterval(previous.timestamp, record.timestamp);
    // The totals are copied forward first, as Integrate adds to what it is given.
    record.positiveX = previous.positiveX;
    record.negativeX = previous.negativeX;
    record.positiveY = previous.positiveY;
    record.negativeY = previous.negativeY;
    // The new position is weighted by the time since the previous sample, so the previous position
    // does not count for this interval.
    Integrate(record.x, d, record.positiveX, record.negativeX);
    Integrate(record.y, d, record.positiveY, record.negativeY);
  }
  positions.Append(record);
  return 0;
}

// Gives back the caller's own fields; the integrals stay inside the service.
int CLensService::GetLenXYByIndex(uint32_t channel, uint64_t index, _sLenPositionXY& position) {
  if (channel >= kChannels) return -1;
  const ServiceGuard guard;
  const CHistoryRing<XYRecord>& positions = *State().positions[channel];
  if (!positions.IsReadable(index)) return -1;
  const XYRecord& record = positions.At(index);
  position.x = record.x;
  position.y = record.y;
  position.words[0] = record.words[0];
  position.words[1] = record.words[1];
  position.timestamp = record.timestamp;
  return 0;
}

int CLensService::GetLenXYIndexByTs(uint32_t channel, uint64_t timestamp, uint64_t& lower,
                                    uint64_t& upper, bool& allowLatest) {
  if (channel >= kChannels) return -1;
  const ServiceGuard guard;
  const CHistoryRing<XYRecord>& ring = *State().positions[channel];
  return service_history::LookUp(
      ring.Counters(), timestamp, lower, upper, allowLatest, kPositionRules,
      [&](uint64_t i) { return ring.At(i).timestamp; }, [](uint64_t) { return true; });
}

// Time-weighted mean position between the samples found for `start` and `end`, from the difference
// of their running totals. Both outputs are zeroed first, so each failure leaves 0, 0.
int CLensService::GetAvgXYPos(uint32_t channel, uint64_t start, uint64_t end, float& x, float& y) {
  x = 0;
  y = 0;
  if (channel >= kChannels) return -1;
  // Held until the records are read, so the indices found stay valid. The two look-ups take the
  // same lock inside this scope, so it must let its holder take it again.
  const ServiceGuard guard;
  uint64_t first = 0, last = 0, upper = 0;
  bool latest = true;
  if (GetLenXYIndexByTs(channel, start, first, upper, latest) != 0) return -1;
  // Set again because the look-up overwrites the flag with whether it fell back to the newest
  // entry.
  latest = true;
  if (GetLenXYIndexByTs(channel, end, last, upper, latest) != 0) return -1;
  const CHistoryRing<XYRecord>& positions = *State().positions[channel];
  // Only the lower index of each bracket is used, so the span runs between stored samples, without
  // interpolation at its ends.
  const XYRecord& s = positions.At(first);
  const XYRecord& e = positions.At(last);
  // The same 2^-18 s unit as the integrals, so the units cancel in the division.
  const auto delta = static_cast<float>(static_cast<double>((e.timestamp - s.timestamp) << 18) /
                                        IspTimestampFrequency());
  // Both times fell on one sample: there is no span to average, and dividing would be by zero, so
  // its own position is the answer.
  if (delta == 0) {
    x = s.x;
    y = s.y;
    return 0;
  }
  const float inverse = 1.0f / delta;
  // Growth of the positive total less growth of the negative one, over the time. If they grow by 6
  // and 2 while delta is 2, x is 2.
  x = (static_cast<float>(e.positiveX - s.positiveX) +
       static_cast<float>(s.negativeX - e.negativeX)) *
      inverse;
  y = (static_cast<float>(e.positiveY - s.positiveY) +
       static_cast<float>(s.negativeY - e.negativeY)) *
      inverse;
  return 0;
}

// Clears the stabiliser histories of all channels, and their totals with them; moves, modes and
// open-loop positions remain.
void CLensService::ResetLenXY() {
  const ServiceGuard guard;
  for (CHistoryRing<XYRecord>* positions : State().positions) positions->Reset();
}

// Hands out the live ring without taking the lock; ServiceLock gives callers the lock that the
// methods here use.
CHistoryRing<sLensRecordEntry>* CLensService::LensRecordHistory(uint32_t index) {
  return index < kLensRecordHistories ? State().records[index] : nullptr;
}

CHistoryRing<sLensTemperatureEntry>* CLensService::TemperatureHistory(uint32_t index) {
  return index < kTemperatureHistories ? State().temperatures[index] : nullptr;
}

RESOURCE CLensService::ServiceLock() { return State().lock; }
