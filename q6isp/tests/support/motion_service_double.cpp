// The motion service's body in the test images, until the camera services are built: the history
// of decoded motion records with the services' ring rules (capacity 1024, guard 20; a record is
// valid with packType 2), gravity and attitude at a time stamp, and the two presence-scan state
// histories under the service's lock. Attitudes interpolate by angle with the stabilisation
// maths, the fraction never clamped.
#include <algorithm>

#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/service/CHistoryRing.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "q6isp/tests/support/history_lookup.h"
#include "q6isp/tests/support/service_lock.h"

namespace {

constexpr uint32_t kCapacity = 1024, kGuard = 20;

/// A presence-scan state with a copy of its time stamp, as the state histories hold it.
struct BrevantEntry {
  sBrevantState state;
  uint64_t timestamp;
};
static_assert(sizeof(BrevantEntry) == 32);

struct MotionState {
  CHistoryRing<sMotionDataMeta> records{kCapacity, kGuard};
  /// Message type 0, then every other type.
  CHistoryRing<BrevantEntry> reports{kCapacity, kGuard};
  CHistoryRing<BrevantEntry> others{kCapacity, kGuard};
  BrevantEntry scratch{};
  RESOURCE lock = service_lock::Make();
};

constinit MotionState* state = nullptr;

MotionState& State() {
  if (state == nullptr) state = new MotionState;
  return *state;
}

constexpr service_history::LookupRules kMotionRules{.singleLatest = false};

uint64_t TimeOf(const sMotionDataMeta& record) { return record.ispTimeCode; }
bool IsValid(const sMotionDataMeta& record) { return record.packType == kMotionPackDecoded; }

CHistoryRing<BrevantEntry>& HistoryOf(uint32_t messageType) {
  return messageType == kBrevantMessageReport ? State().reports : State().others;
}

/// The fraction of the way from lower to upper that ts lies, in single precision.
float FractionOf(uint64_t ts, uint64_t lower, uint64_t upper) {
  return static_cast<float>(ts - lower) / static_cast<float>(upper - lower);
}

}  // namespace

namespace focus_services::motion {
void CreateHistory() { (void)State(); }
bool Inject(uint64_t timestamp, const float gravity[3], const _sQuaternion& attitude) {
  CHistoryRing<sMotionDataMeta>& records = State().records;
  if (!records.Empty() && timestamp <= records.Newest().ispTimeCode) return false;
  sMotionDataMeta record{};
  record.ispTimeCode = timestamp;
  record.packType = kMotionPackDecoded;
  record.attitude = attitude;
  std::copy_n(gravity, 3, record.gravity);
  records.Append(record);
  return true;
}
void Clear() { State().records.Reset(); }
}  // namespace focus_services::motion

void CMotionService::Reset() { State().records.Reset(); }

int CMotionService::AddMotionData(const sMotionDataMeta& record) {
  State().records.Append(record);
  return 0;
}

int CMotionService::GetIndexByTs(uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                                 bool& allowLatest) {
  return service_history::LookUp(State().records, timestamp, lower, upper, allowLatest,
                                 kMotionRules, TimeOf, IsValid);
}

int CMotionService::GetGravityByTs(uint64_t timestamp, float gravity[3], bool allowLatest) {
  uint64_t lower = 0, upper = 0;
  if (GetIndexByTs(timestamp, lower, upper, allowLatest) != 0) return -1;
  const sMotionDataMeta& a = State().records.At(lower);
  if (lower == upper || allowLatest) {
    std::copy_n(a.gravity, 3, gravity);
    return 0;
  }
  const sMotionDataMeta& b = State().records.At(upper);
  const float f = FractionOf(timestamp, a.ispTimeCode, b.ispTimeCode);
  for (int i = 0; i < 3; ++i) gravity[i] = a.gravity[i] + (b.gravity[i] - a.gravity[i]) * f;
  return 0;
}

int CMotionService::GetQuaternionByTs(uint64_t timestamp, _sQuaternion& attitude,
                                      bool allowLatest) {
  uint64_t lower = 0, upper = 0;
  if (GetIndexByTs(timestamp, lower, upper, allowLatest) != 0) return -1;
  const sMotionDataMeta& a = State().records.At(lower);
  if (lower == upper || allowLatest) {
    attitude = a.attitude;
    return 0;
  }
  const sMotionDataMeta& b = State().records.At(upper);
  const _sQuaternion from = a.attitude, to = b.attitude;
  attitude = GVSInterpolateQuaternionsByAngle(
      &from, &to, FractionOf(timestamp, a.ispTimeCode, b.ispTimeCode), 0.0);
  return 0;
}

bool CMotionService::GetLatestIndex(uint64_t& index) {
  const CHistoryRing<sMotionDataMeta>& records = State().records;
  if (records.Empty()) return false;
  index = records.WriteCount() - 1;
  return true;
}

const sMotionDataMeta* CMotionService::GetRawMotionDataByIndex(uint64_t index) {
  const CHistoryRing<sMotionDataMeta>& records = State().records;
  if (!records.IsReadable(index) || !IsValid(records.At(index))) return nullptr;
  return &records.At(index);
}

int CMotionService::AddBrevantState(const sBrevantState& brevant) {
  const service_lock::ServiceGuard guard(State().lock);
  State().scratch = {brevant, brevant.timestamp};
  CHistoryRing<BrevantEntry>& history = HistoryOf(brevant.messageType);
  if (!history.Empty() && brevant.timestamp <= history.Newest().timestamp) return -1;
  history.Append(State().scratch);
  return 0;
}

int CMotionService::GetLatestBrevantState(sBrevantState& brevant, uint32_t messageType) {
  const service_lock::ServiceGuard guard(State().lock);
  const CHistoryRing<BrevantEntry>& history = HistoryOf(messageType);
  if (history.Empty()) return -1;
  State().scratch = history.Newest();
  brevant = State().scratch.state;
  return 0;
}
