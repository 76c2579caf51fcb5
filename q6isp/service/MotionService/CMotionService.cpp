// The motion service's history of decoded motion records: appends, look-ups by time stamp and by
// index, and the values at a time stamp. The presence-scan states are in brevant_states.cpp.
#include "q6isp/service/MotionService/CMotionService.h"

#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/service/history_lookup.h"
#include "q6isp/service/service_lock.h"

namespace {

constexpr service_history::LookupRules kMotionRules{.singleLatest = false};

// Raw records take up an index like decoded ones, so an index inside the readable window can still
// fail this test.
bool IsValid(const sMotionDataMeta& record) { return record.packType == kMotionPackDecoded; }

/// How far from t_lower to t_upper `ts` lies; both differences are narrowed to single precision
/// before the division.
float FractionOf(uint64_t ts, uint64_t lower, uint64_t upper) {
  // Subtracting as 64-bit integers first keeps large time codes exact; only the small differences
  // are rounded. With lower 6,000,000, upper 6,060,000 and ts 6,015,000 the result is 15,000 /
  // 60,000 = 0.25. The two bounds must differ, which callers ensure by handling lower == upper
  // first.
  return static_cast<float>(ts - lower) / static_cast<float>(upper - lower);
}

}  // namespace

CMotionService::CMotionService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard)
    : CObject(name, parent),
      motionStorage_(nullptr),
      motionCounters_(capacity, guard),
      brevantReports_(new CHistoryRing<sBrevantHistoryEntry>(capacity, guard)),
      brevantOthers_(new CHistoryRing<sBrevantHistoryEntry>(capacity, guard)),
      lock_(service_lock::Make()) {
  // Allocated here because motionStorage_ is declared, and so initialised, before motionCounters_.
  // The size comes from Capacity(), not the argument, because an argument of 0 stands for 1024.
  motionStorage_ = static_cast<sMotionDataMeta*>(
      vrn::AllocateOrStop(motionCounters_.Capacity(), sizeof(sMotionDataMeta)));
  instance = this;
}

CMotionService::~CMotionService() {
  service_lock::Return(lock_);
  delete brevantReports_;
  delete brevantOthers_;
  vrn::Deallocate(motionStorage_);
  instance = nullptr;
}

int CMotionService::Info() const { return 0; }

void CMotionService::Reset() { motionCounters_.Reset(); }

int CMotionService::AddMotionData(const sMotionDataMeta& record) {
  // The copy must be finished before Published() counts it: readers take no lock and find records
  // through the counters.
  motionStorage_[motionCounters_.NextSlot()] = record;
  motionCounters_.Published();
  return 0;
}

// Makes no check of its own, and the reference points into the ring, where a later append can
// overwrite it.
const sMotionDataMeta& CMotionService::RecordAt(uint64_t index) const {
  return motionStorage_[motionCounters_.SlotOf(index)];
}

int CMotionService::GetIndexByTs(uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                                 bool& allowLatest) {
  return service_history::LookUp(
      motionCounters_, timestamp, lower, upper, allowLatest, kMotionRules,
      [this](uint64_t i) { return RecordAt(i).ispTimeCode; },
      [this](uint64_t i) { return IsValid(RecordAt(i)); });
}

int CMotionService::GetGravityByTs(uint64_t timestamp, float gravity[3], bool allowLatest) {
  uint64_t lower = 0, upper = 0;
  // GetIndexByTs changes its flag: going in it is the permission to use the newest record, coming
  // out it says whether that happened.
  bool latest = allowLatest;
  if (GetIndexByTs(timestamp, lower, upper, latest) != 0) return -1;
  const sMotionDataMeta& low = RecordAt(lower);
  // In the latest case upper is 0 and not a neighbour, so interpolating would blend with an
  // unrelated record. Equal indices would divide by zero.
  if (lower == upper || latest) {
    for (int k = 0; k < 3; ++k) gravity[k] = low.gravity[k];
    return 0;
  }
  const sMotionDataMeta& high = RecordAt(upper);
  const float f = FractionOf(timestamp, low.ispTimeCode, high.ispTimeCode);
  // Each component is blended linearly and the vector is not rescaled: 0.0 and 0.2 at f = 0.25
  // give 0.05.
  for (int k = 0; k < 3; ++k) gravity[k] = low.gravity[k] + (high.gravity[k] - low.gravity[k]) * f;
  return 0;
}

int CMotionService::GetQuaternionByTs(uint64_t timestamp, _sQuaternion& attitude,
                                      bool allowLatest) {
  uint64_t lower = 0, upper = 0;
  bool latest = allowLatest;
  if (GetIndexByTs(timestamp, lower, upper, latest) != 0) return -1;
  const sMotionDataMeta& low = RecordAt(lower);
  if (lower == upper || latest) {
    attitude = low.attitude;
    return 0;
  }
  const sMotionDataMeta& high = RecordAt(upper);
  const float f = FractionOf(timestamp, low.ispTimeCode, high.ispTimeCode);
  // An angle limit of 0 never clamps the fraction.
  attitude = GVSInterpolateQuaternionsByAngle(&low.attitude, &high.attitude, f, 0.0);
  return 0;
}

bool CMotionService::GetLatestIndex(uint64_t& index) {
  // On an empty history the subtraction below would wrap around.
  if (motionCounters_.Empty()) return false;
  index = motionCounters_.WriteCount() - 1;
  return true;
}

const sMotionDataMeta* CMotionService::GetRawMotionDataByIndex(uint64_t index) {
  // Readability comes first, since RecordAt returns some slot for any index.
  if (!motionCounters_.IsReadable(index)) return nullptr;
  const sMotionDataMeta& record = RecordAt(index);
  return IsValid(record) ? &record : nullptr;
}
