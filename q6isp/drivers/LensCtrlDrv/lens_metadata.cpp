// What the lens control driver reports each frame: the statistics records and the lens staging
// record filled at the frame latch, the sample logs cut at the frame's vertical-blank start and
// copied into the host's sections, the lens block of the frame record, and the motion samples.
//
// A host section is written only when it lies wholly inside the host record's buffer: the
// directory's offsets come from the capture filter's layout and are not trusted further.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlDrv";

using namespace q6isp::wire;

// Versions stamped at delivery.
constexpr uint16_t kOisLogVersion = 4;
constexpr uint16_t kApsLogVersion = 6;
constexpr uint16_t kApsReducedLogVersion = 1;
constexpr uint16_t kOisStatsVersion = 6;
constexpr uint16_t kApsStatsVersion = 7;
constexpr uint16_t kMotionStatsVersion = 4;
/// Read misses in a frame from which the host is told.
constexpr uint16_t kTooManyMisses = 4;
/// Counter bytes of the log words.
constexpr unsigned kDelivered = 0, kSwitchedOff = 1, kNoBuffer = 2, kNoHost = 3;
// Fixed point of the motion sample.
constexpr double kQ30 = 1073741824.0;
constexpr double kQ16 = 65536.0;
// Pack types of a motion record.
/// A layout of the record that the motion-capture filter does not produce.
constexpr uint32_t kMotionPackOlder = 1;
/// Where the sample's raw bytes lie, in the record and in the host's motion sample.
constexpr size_t kMotionWordOffset = sMotionDataMeta::kRawOffset;
/// The latency (ms) at which the stabiliser model overrides its zero-input response.
constexpr uint8_t kZirLatency = 10;

uint16_t MotionWordOf(const sMotionDataMeta& sample) { return sample.reserved20; }

/// sqrt(sum x^2 / n - (sum x / n)^2). Over a steady value rounding can leave the difference a
/// little below 0: that is no spread, not a NaN for the host.
float StdDev(float sum, float sumSq, uint32_t n) {
  // A frame without samples reports no spread instead of dividing by zero.
  if (n == 0) return 0;
  const float mean = sum / static_cast<float>(n);
  // Two samples 1 and 3 have sum 4 and square sum 10: 10 / 2 - 2 × 2 = 1, so the deviation is 1.
  return std::sqrt(std::max(sumSq / static_cast<float>(n) - mean * mean, 0.0F));
}

// An empty frame gives 0, so callers need no test of their own count.
float Mean(float sum, uint32_t n) { return n == 0 ? 0 : sum / static_cast<float>(n); }

// Scales to fixed point and clamps to the 32-bit range: with the 2^30 scale 1.0 becomes
// 1073741824, while 2.0 no longer fits and ends at the limit.
int32_t Fixed(double value, double scale) { return base::SaturateCast<int32_t>(value * scale); }
}  // namespace

// The host record and its sections.

std::byte* CLensCtrlDrv::HostSection(sCIspMetaDataShared* host, size_t hostBytes, unsigned field,
                                     size_t size) {
  // Gives the address of a section, or null when the record is missing, the field number is
  // outside the directory, the offset is 0 or the section would run past the buffer. Each caller
  // has to test for null.
  if (host == nullptr || field >= kHostMetaDataSectionCount) return nullptr;
  const uint32_t offset = host->sectionOffset[field];
  if (offset == 0 || !base::Fits(offset, size, hostBytes)) return nullptr;
  return reinterpret_cast<std::byte*>(host) + offset;
}

// The frame latch.

void CLensCtrlDrv::LatchStatistics() {
  // The records are filled from the accumulators of the frame that just ended, then wait for
  // DeliverStats. With statistics off the accumulators are still reset below, so switching them on
  // later does not bring in samples of many old frames.
  if (statsEnabled != 0) {
    if (oisDevice != nullptr) FillOisStats();
    if (afDevice != nullptr) FillApsStats();
    FillMotionStats();
    FillStaging();
  }
  // The frame's read misses stay readable for the host report until the next latch.
  frameOisReadMisses = oisReadMisses;
  frameApsReadMisses = apsReadMisses;
  // Has to come last: it clears the sums that the fill methods read and the two miss counters
  // copied just above.
  ResetAccumulators();
}

// Turns the frame's sums into the stabiliser record. The record stays in driver memory until the
// host metadata is updated; the version is added only there.
void CLensCtrlDrv::FillOisStats() {
  if (oisStats == nullptr) return;
  const OisFrameAccumulators& a = oisAccum;
  sOisStatsSection& s = *oisStats;
  s.valid = 1;
  s.radiusStdDev = StdDev(a.sumR, a.sumR2, a.count);
  s.trackingStdDev = StdDev(a.sumTR, a.sumTR2, a.count);
  s.trackingMaxAbs = a.maxAbsTR;
  s.radiusMax = a.maxR;
  s.radiusMin = a.minR;
  s.hardStopMinDistance = a.minStopDistance;
  for (size_t bin = 0; bin < 6; ++bin) s.radiusHistogram[bin] = a.histogram[bin];
  s.coilCurrentMean = Mean(a.sumCurrent, a.count);
  // With the counters off or no model, both fields keep what the record already holds.
  if (esCountersEnabled != 0 && oisModel != nullptr) {
    uint32_t detected = 0;
    uint32_t sections = 0;
    oisModel->GetEsDetectionCounters(&detected, &sections);
    s.esSections = sections;
    s.esOscillations = detected;
  }
  // Two values are folded into one here: the larger for the last and the maximum figures, the
  // average for the means. settleMeans and settleMaxima hold three pairs in the order settle time,
  // step, residual. ResetAccumulators does not touch them, so they are not limited to one frame.
  s.settleTimeLast = std::max(settleTimeX, settleTimeY);
  s.stepLast = std::max(stepX, stepY);
  s.residualLast = std::max(residualX, residualY);
  s.settleTimeMean = (settleMeans[0] + settleMeans[1]) / 2.0F;
  s.stepMean = (settleMeans[2] + settleMeans[3]) / 2.0F;
  s.residualMean = (settleMeans[4] + settleMeans[5]) / 2.0F;
  s.settleTimeMax = std::max(settleMaxima[0], settleMaxima[1]);
  s.stepMax = std::max(settleMaxima[2], settleMaxima[3]);
  s.residualMax = std::max(settleMaxima[4], settleMaxima[5]);
}

// The focus counterpart of FillOisStats, from apsAccum. A set open-loop mark in the accumulator
// makes the whole frame count as not closed loop.
void CLensCtrlDrv::FillApsStats() {
  if (apsStats == nullptr) return;
  const ApsFrameAccumulators& a = apsAccum;
  sApsStatsSection& s = *apsStats;
  s.closedLoop = a.openLoop != 0 ? 0 : 1;
  s.positionStdDev = StdDev(a.sumP, a.sumP2, a.count);
  s.positionMax = a.maxP;
  s.positionMin = a.minP;
  s.errorStdDev = StdDev(a.sumE, a.sumE2, a.count);
  s.errorMaxAbs = a.maxAbsE;
  // The measured sum is scaled down by 256 here; the other means go out in the units they were
  // summed in.
  s.measuredMean = Mean(a.sumMeasured, a.count) / 256.0F;
  s.input0Mean = Mean(a.sumInput0, a.count);
  s.input1Mean = Mean(a.sumInput1, a.count);
  s.currentMean = Mean(a.sumCurrent, a.count);
}

// Reports two motion channels, each with deviation, maximum and minimum over the frame, and the
// orientation code. It needs neither the stabiliser nor the focus device.
void CLensCtrlDrv::FillMotionStats() {
  if (motionStats == nullptr) return;
  const MotionAccumulators& m = motionAccum;
  sMotionStatsSection& s = *motionStats;
  s.valid = 1;
  s.firstStdDev = StdDev(m.sum[0], m.sumSq[0], m.count);
  s.firstMax = m.max[0];
  s.firstMin = m.min[0];
  s.secondStdDev = StdDev(m.sum[1], m.sumSq[1], m.count);
  s.secondMax = m.max[1];
  s.secondMin = m.min[1];
  s.orientation = OrientationCode(m);
}

// Names the axis and direction along which mean gravity is largest. A mean of (0.1, -0.9, 0.2)
// picks axis 1 with a negative sign, code 1. The answer is 0 when there are no samples or when two
// axes tie for the largest.
uint32_t CLensCtrlDrv::OrientationCode(const MotionAccumulators& m) {
  if (m.count == 0) return 0;
  const float g[3] = {m.gravitySum[0] / static_cast<float>(m.count),
                      m.gravitySum[1] / static_cast<float>(m.count),
                      m.gravitySum[2] / static_cast<float>(m.count)};
  // The component with the strictly largest magnitude decides: {positive, negative} codes.
  constexpr uint32_t kCodes[3][2] = {{4, 2}, {3, 1}, {5, 6}};
  for (size_t axis = 0; axis < 3; ++axis) {
    const float magnitude = std::fabs(g[axis]);
    // The remainders pick the other two axes: for axis 2 they are 0 and 1. Both comparisons are
    // strict, so a tie selects neither axis.
    if (magnitude > std::fabs(g[(axis + 1) % 3]) && magnitude > std::fabs(g[(axis + 2) % 3])) {
      return kCodes[axis][g[axis] > 0 ? 0 : 1];
    }
  }
  return 0;
}

// Prepares the words that later go to the host and to the internal metadata. It must run before
// ResetAccumulators, since the means come from the frame's sums. Fields of an absent device keep
// their old content.
void CLensCtrlDrv::FillStaging() {
  if (lensStaging == nullptr) return;
  sLensTopWords& w = *lensStaging;
  if (oisDevice != nullptr) {
    w.oisMode = oisMode;
    for (size_t axis = 0; axis < 2; ++axis) {
      // Whole-number quotient of the tracking error sum and the step count, 0 when no step was
      // made: a sum of 7 over 2 steps gives 3.
      w.oisCounterRatio[axis] = static_cast<uint32_t>(
          base::DivideOrZero(uint64_t{oisTrackErrSum[axis]}, uint64_t{oisStepCount}));
      w.disturbanceEst[axis] = disturbanceEst[axis];
    }
    w.tilvarCurrentMean = static_cast<uint16_t>(oisDevice->OisGetMeanTilvarCurrent());
    const float n = static_cast<float>(oisAccum.count);
    // The mean position in 1/256 units: a sum of 10 over 4 samples is 2.5, stored as 640. The
    // count is tested first because n is the divisor.
    w.measuredMean[0] =
        oisAccum.count == 0 ? 0 : base::SaturateCast<int32_t>(oisAccum.sumX / n * 256.0F);
    w.measuredMean[1] =
        oisAccum.count == 0 ? 0 : base::SaturateCast<int32_t>(oisAccum.sumY / n * 256.0F);
  }
  if (afDevice != nullptr) {
    // The six means: the first x 256, the fifth x 65,536, the sixth / 1000.
    constexpr float kScale[6] = {256.0F, 1.0F, 1.0F, 1.0F, 65536.0F, 0.001F};
    for (size_t k = 0; k < 6; ++k) {
      // A mean of 1.5 in the first place is stored as 384. Each result is clamped to the 32-bit
      // range, which matters most for the fifth with its large scale.
      w.apsMeans[k] =
          base::SaturateCast<int32_t>(Mean(apsAccum.meanSums[k], apsAccum.count) * kScale[k]);
    }
    // Repeats the sixth mean, so it has to follow the loop. The cast keeps the bits: -1 becomes
    // 0xFFFFFFFF.
    w.apsMeanCopy = static_cast<uint32_t>(w.apsMeans[5].get());
    w.apsRunMode = ApsModeGet();
    // The seventh sum has no scale of its own and is stored as a plain mean.
    w.apsLastMean = static_cast<uint32_t>(
        base::SaturateCast<int32_t>(Mean(apsAccum.meanSums[6], apsAccum.count)));
    w.focusPresent = 1;
  }
}

// Starts a new frame. Maxima begin far below and minima far above the expected values, so that the
// first sample replaces both; starting at 0 would report a minimum of 0 for a frame whose values
// are all positive. A frame without samples keeps these start values.
void CLensCtrlDrv::ResetAccumulators() {
  apsAccum = {};
  apsAccum.maxP = -128000.0F;
  apsAccum.minP = 128000.0F;
  oisAccum = {};
  oisAccum.maxR = -128000.0F;
  oisAccum.minR = 128000.0F;
  oisAccum.minStopDistance = 128000.0F;
  motionAccum = {};
  for (size_t k = 0; k < 2; ++k) {
    motionAccum.max[k] = -100.0F;
    motionAccum.min[k] = 100.0F;
  }
  oisReadMisses = 0;
  apsReadMisses = 0;
}

// Host metadata.

void CLensCtrlDrv::MetaLogCollectSet(bool on) {
  // Switching on starts both counter words afresh; switching off leaves them readable.
  metaLogCollect = on ? 1 : 0;
  if (on) {
    oisLogCounters = 0;
    apsLogCounters = 0;
  }
}

// Adds one to a single byte of a word that packs four counters. The byte wraps from 255 to 0
// without a carry into its neighbour: counting byte 1 of 0x0000FF05 gives 0x00000005. Nothing is
// counted while collection is off.
void CLensCtrlDrv::CountLog(uint32_t& counters, unsigned byte) {
  if (metaLogCollect == 0) return;
  const unsigned shift = 8 * byte;
  const uint32_t value = ((counters >> shift) + 1) & 0xFF;
  counters = (counters & ~(0xFFu << shift)) | value << shift;
}

namespace {
// The time code each log entry starts with.
uint64_t TimeCodeOf(const sOisLogSample& entry) { return entry.timeCode.get(); }
// These overloads let the search below work on the different entry types; a new log type needs one
// as well.
uint64_t TimeCodeOf(const sApsLogSample& entry) { return entry.timeCode.get(); }
uint64_t TimeCodeOf(const sApsReducedLogEntry& entry) { return entry.timeCode.get(); }
uint64_t TimeCodeOf(const sCIspMotionDataSample& entry) { return entry.ispTimeCode.get(); }

/// The entries of a time-ordered list up to `frameTime`: the count of them, found by binary
/// search (0 when the first entry is newer).
template <typename Entry>
size_t CountAtOrBefore(const Entry* entries, size_t count, uint64_t frameTime) {
  // Settles the case of nothing to deliver first, so the loop can rely on entries[low] being no
  // newer than the frame.
  if (count == 0 || TimeCodeOf(entries[0]) > frameTime) return 0;
  size_t low = 0;
  size_t high = count - 1;
  while (low < high) {
    // Rounds up, because with high = low + 1 a middle rounded down would be low again and the loop
    // would not end. For times 10, 20, 30, 40 and frame time 30, low goes to 2, high then drops to
    // 2, and the count is 3.
    const size_t middle = low + (high - low + 1) / 2;
    if (TimeCodeOf(entries[middle]) <= frameTime) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low + 1;
}

/// Copies the first `taken` of `count` entries to `out` and moves the rest to the front; the
/// count left.
template <typename Entry>
uint16_t Cut(Entry* entries, size_t count, size_t taken, Entry* out) {
  // The caller must make sure that `taken` is not above `count` and that `out` has room for it.
  // Entries of `out` beyond `taken` are not written.
  std::memcpy(out, entries, taken * sizeof(Entry));
  // Moves front to back, so each entry is read before its place is overwritten.
  for (size_t i = taken; i < count; ++i) entries[i - taken] = entries[i];
  return static_cast<uint16_t>(count - taken);
}

/// Cuts a log's list at `frameTime` into the host's copy of it; the entries delivered.
template <typename Entry, typename Count>
uint16_t CutAt(Entry* entries, Count& count, size_t capacity, Entry* out, uint64_t frameTime) {
  // The stored count is limited to the array's capacity before it is used as a bound. Entries
  // newer than the frame stay in the list, at its front, for a later frame.
  const size_t held = std::min<size_t>(count, capacity);
  const size_t taken = CountAtOrBefore(entries, held, frameTime);
  count = Cut(entries, held, taken, out);
  return static_cast<uint16_t>(taken);
}
}  // namespace

// Moves the samples up to the frame's time from the driver's log into the host's section. A log
// that is switched off or has no buffer is counted under its own reason.
void CLensCtrlDrv::DeliverOisLog(sCIspMetaDataShared* host, size_t hostBytes, uint64_t frameTime) {
  if (oisDevice == nullptr) return;
  if (oisLogEnabled == 0) return CountLog(oisLogCounters, kSwitchedOff);
  if (oisLog == nullptr) return CountLog(oisLogCounters, kNoBuffer);
  auto* section = reinterpret_cast<sOisLogSection*>(
      HostSection(host, hostBytes, kSectionOisLog, sizeof(sOisLogSection)));
  // Without a usable section the log is left uncut, so its entries are still there for the next
  // delivery.
  if (section == nullptr) return;
  sOisLogSection& log = *oisLog;
  const uint16_t delivered =
      CutAt(log.samples, log.count, kLensLogSamples, section->samples, frameTime);
  section->count = delivered;
  // The motion samples are cut the same way, each with its companion entry.
  const size_t motionHeld = std::min<size_t>(log.motionCount, kLensLogMotionSamples);
  // Worked out once and used for both arrays below. Samples and companions belong together by
  // index, so both must be cut at the same place.
  const size_t motionDelivered = CountAtOrBefore(log.motion, motionHeld, frameTime);
  (void)Cut(log.motion, motionHeld, motionDelivered, section->motion);
  // The count left is stored only after both cuts, since each of them starts from the same held
  // count.
  log.motionCount = Cut(log.companions, motionHeld, motionDelivered, section->companions);
  section->motionCount = static_cast<uint16_t>(motionDelivered);
  section->version = kOisLogVersion;
  // CountLog tests the switch itself; the test here is for the running total of samples.
  if (metaLogCollect != 0) {
    CountLog(oisLogCounters, kDelivered);
    oisLogSamples += delivered;
  }
}

// Follows the same steps as DeliverOisLog for the focus samples, with one extra word from the
// driver and no motion list.
void CLensCtrlDrv::DeliverApsLog(sCIspMetaDataShared* host, size_t hostBytes, uint64_t frameTime) {
  if (afDevice == nullptr) return;
  if (apsLogEnabled == 0) return CountLog(apsLogCounters, kSwitchedOff);
  if (apsLog == nullptr) return CountLog(apsLogCounters, kNoBuffer);
  auto* section = reinterpret_cast<sApsLogSection*>(
      HostSection(host, hostBytes, kSectionApsLog, sizeof(sApsLogSection)));
  if (section == nullptr) return;
  sApsLogSection& log = *apsLog;
  const uint16_t delivered =
      CutAt(log.samples, log.count, kLensLogSamples, section->samples, frameTime);
  section->count = delivered;
  section->logWord = apsLogWord;
  section->version = kApsLogVersion;
  if (metaLogCollect != 0) {
    CountLog(apsLogCounters, kDelivered);
    apsLogSamples += delivered;
  }
}

// The shorter focus log, cut by the same rule, but with no counters for a delivery or for a reason
// that prevented one.
void CLensCtrlDrv::DeliverApsReducedLog(sCIspMetaDataShared* host, size_t hostBytes,
                                        uint64_t frameTime) {
  if (afDevice == nullptr || apsReducedLogEnabled == 0 || apsReducedLog == nullptr) return;
  auto* section = reinterpret_cast<sApsReducedLogSection*>(
      HostSection(host, hostBytes, kSectionApsReducedLog, sizeof(sApsReducedLogSection)));
  if (section == nullptr) return;
  sApsReducedLogSection& log = *apsReducedLog;
  // CutAt also lowers log.count, which it takes by reference.
  section->count = CutAt(log.entries, log.count, kLensLogSamples, section->entries, frameTime);
  section->version = kApsReducedLogVersion;
}

// Copies each record into its section and then clears it, even when the host has no place for it.
// Figures of one frame can therefore not turn up in the report of a later one. The version is
// stamped just before the copy, because clearing removes it too.
void CLensCtrlDrv::DeliverStats(sCIspMetaDataShared* host, size_t hostBytes) {
  if (oisDevice != nullptr && oisStats != nullptr) {
    if (auto* s = HostSection(host, hostBytes, kSectionOisStats, sizeof(sOisStatsSection))) {
      oisStats->version = kOisStatsVersion;
      std::memcpy(s, oisStats, sizeof(sOisStatsSection));
    }
    *oisStats = {};
  }
  if (afDevice != nullptr && apsStats != nullptr) {
    if (auto* s = HostSection(host, hostBytes, kSectionApsStats, sizeof(sApsStatsSection))) {
      apsStats->version = kApsStatsVersion;
      std::memcpy(s, apsStats, sizeof(sApsStatsSection));
    }
    *apsStats = {};
  }
  if (motionStats != nullptr) {
    if (auto* s = HostSection(host, hostBytes, kSectionMotionStats, sizeof(sMotionStatsSection))) {
      motionStats->version = kMotionStatsVersion;
      std::memcpy(s, motionStats, sizeof(sMotionStatsSection));
    }
    *motionStats = {};
  }
}

// Copies field by field instead of as a block, so that the words of an absent device stay as they
// are in the target.
void CLensCtrlDrv::CopyTopWords(sLensTopWords& top, const sLensTopWords& from,
                                bool orStatus) const {
  top.frameValid = from.frameValid;
  unsigned status = from.frameStatus;
  // Works on a local copy that the call may change; the source record keeps its own status. The
  // driver's staging record is copied with this step, a record already made for a host without it.
  if (orStatus && oisDevice != nullptr) OisUpdateTilvarStatus(status);
  top.frameStatus = status;
  top.loopWord = from.loopWord;
  if (oisDevice != nullptr) {
    top.oisMode = from.oisMode;
    top.oisCounterRatio[0] = from.oisCounterRatio[0];
    top.oisCounterRatio[1] = from.oisCounterRatio[1];
    top.tilvarCurrentMean = from.tilvarCurrentMean;
    top.disturbanceEst[0] = from.disturbanceEst[0];
    top.disturbanceEst[1] = from.disturbanceEst[1];
    top.measuredMean[0] = from.measuredMean[0];
    top.measuredMean[1] = from.measuredMean[1];
  }
  if (afDevice != nullptr) {
    for (size_t k = 0; k < 6; ++k) top.apsMeans[k] = from.apsMeans[k];
    top.apsDeviceWord = from.apsDeviceWord;
    top.apsWord592 = from.apsWord592;
    top.apsMeanCopy = from.apsMeanCopy;
    top.apsRunMode = from.apsRunMode;
    top.apsReport0 = from.apsReport0;
    top.apsWord668 = from.apsWord668;
    top.apsWord672 = from.apsWord672;
    top.apsReport1 = from.apsReport1;
    top.apsFloatReport = from.apsFloatReport;
    top.apsLastMean = from.apsLastMean;
    top.apsByte749 = from.apsByte749;
    top.focusPresent = from.focusPresent;
  }
}

// Delivers one frame to the host: the three logs cut at frameTime, then the statistics, the lens
// words and one byte of the focus section. A missing section skips only its own part and the
// return value is still 0; 1 means that there was no record at all.
int CLensCtrlDrv::UpdateHostMetaData(sCIspMetaDataShared* host, uint64_t frameTime,
                                     size_t hostBytes) {
  if (host == nullptr) {
    CountLog(oisLogCounters, kNoHost);
    CountLog(apsLogCounters, kNoHost);
    VRN_ERROR("%s: %s: NULL host metadata pointer!", NameGet(), "UpdateHostMetaData");
    return 1;
  }
  DeliverOisLog(host, hostBytes, frameTime);
  DeliverApsLog(host, hostBytes, frameTime);
  DeliverApsReducedLog(host, hostBytes, frameTime);
  // DeliverStats also clears the records, so with statistics off they stay as they are.
  if (statsEnabled != 0) DeliverStats(host, hostBytes);
  if (lensStaging != nullptr) {
    if (auto* top = HostSection(host, hostBytes, kSectionInput, sizeof(sLensTopWords))) {
      CopyTopWords(*reinterpret_cast<sLensTopWords*>(top), *lensStaging, true);
    }
  }
  // Asks for room up to and including the one byte written, not for the whole section.
  if (auto* af = HostSection(host, hostBytes, kSectionAF, kAFSectionTsdReported + 1)) {
    af[kAFSectionTsdReported] = static_cast<std::byte>(tsdReported);
  }
  // Cleared whether or not the byte could be written.
  tsdReported = 0;
  // Uses the counts saved at the frame latch, since the running counters have been reset by then.
  // Three misses pass silently, four are reported.
  if (frameOisReadMisses >= kTooManyMisses) {
    VRN_ERROR("%s: Too many OIS sensor read misses(%hu)! \n", NameGet(), frameOisReadMisses);
  }
  if (frameApsReadMisses >= kTooManyMisses) {
    VRN_ERROR("%s: Too many APS sensor read misses(%hu)! \n", NameGet(), frameApsReadMisses);
  }
  return 0;
}

// Copies the lens parts of one host record into another. The driver's logs, statistics and
// counters are not changed, so it can be repeated with the same source.
int CLensCtrlDrv::CopyHostMetaData(sCIspMetaDataShared* destination, size_t destinationBytes,
                                   const sCIspMetaDataShared* source, size_t sourceBytes) {
  if (destination == nullptr || source == nullptr) {
    VRN_ERROR("%s: %s: NULL host metadata pointer!", NameGet(), "CopyHostMetaData");
    return 1;
  }
  // HostSection takes a record it may hand out for writing; the source is only read here.
  auto* from = const_cast<sCIspMetaDataShared*>(source);
  // A section is copied only when it fits both buffers. Each record is looked up in its own
  // directory, so the offsets may differ. Sections whose device is absent or whose switch is off
  // are passed over.
  const auto copy = [&](unsigned field, size_t size, bool present) {
    if (!present) return;
    std::byte* to = HostSection(destination, destinationBytes, field, size);
    const std::byte* in = HostSection(from, sourceBytes, field, size);
    if (to != nullptr && in != nullptr) std::memcpy(to, in, size);
  };
  copy(kSectionOisLog, sizeof(sOisLogSection), oisDevice != nullptr && oisLogEnabled != 0);
  copy(kSectionApsLog, sizeof(sApsLogSection), afDevice != nullptr && apsLogEnabled != 0);
  copy(kSectionApsReducedLog, sizeof(sApsReducedLogSection),
       afDevice != nullptr && apsReducedLogEnabled != 0);
  copy(kSectionOisStats, sizeof(sOisStatsSection), oisDevice != nullptr && statsEnabled != 0);
  copy(kSectionApsStats, sizeof(sApsStatsSection), afDevice != nullptr && statsEnabled != 0);
  copy(kSectionMotionStats, sizeof(sMotionStatsSection), statsEnabled != 0);
  auto* topTo = HostSection(destination, destinationBytes, kSectionInput, sizeof(sLensTopWords));
  auto* topFrom = HostSection(from, sourceBytes, kSectionInput, sizeof(sLensTopWords));
  if (topTo != nullptr && topFrom != nullptr) {
    // Passes false so that the status is taken over as it stands in the source.
    CopyTopWords(*reinterpret_cast<sLensTopWords*>(topTo),
                 *reinterpret_cast<const sLensTopWords*>(topFrom), false);
  }
  auto* afTo = HostSection(destination, destinationBytes, kSectionAF, kAFSectionTsdReported + 1);
  auto* afFrom = HostSection(from, sourceBytes, kSectionAF, kAFSectionTsdReported + 1);
  if (afTo != nullptr && afFrom != nullptr)
    afTo[kAFSectionTsdReported] = afFrom[kAFSectionTsdReported];
  return 0;
}

// Fills the lens part of the internal frame record from two places: staged words, which belong to
// the latched frame, and values read from the driver and the stabiliser at the time of the call.
void CLensCtrlDrv::UpdateInternalMetaData(sMetaData* meta) {
  if (meta == nullptr || lensStaging == nullptr) return;
  q6isp::sMetaDataLens& lens = meta->lens;
  // With statistics off the latch does not refill the staging record, so its means and ratios keep
  // earlier values.
  const sLensTopWords& w = *lensStaging;
  unsigned status = w.frameStatus;
  OisUpdateTilvarStatus(status);
  lens.oisMode = oisMode;
  lens.frameStatus = status;
  lens.frameValid = w.frameValid;
  lens.loopWord = w.loopWord;
  if (oisDevice != nullptr) {
    lens.tilvarCurrentMean = static_cast<uint16_t>(oisDevice->OisGetMeanTilvarCurrent());
    for (size_t axis = 0; axis < 2; ++axis) {
      // The counter ratio and the measured means come from staging, while the disturbance estimate
      // between them is the driver's current value.
      lens.counterRatio[axis] = w.oisCounterRatio[axis];
      lens.disturbanceEst[axis] = disturbanceEst[axis];
      lens.measuredMean[axis] = w.measuredMean[axis];
      lens.measuredMeanCopy[axis] = w.measuredMean[axis];
    }
  }
  // Averages the running accumulator rather than the staged mean: it covers the samples since the
  // last reset, is 0 when there are none, and is not multiplied by 256.
  if (afDevice != nullptr) lens.apsMean = Mean(apsAccum.meanSums[0], apsAccum.count);
}

// Motion samples.

void CLensCtrlDrv::MotionMetaDataUpdate(const sMotionDataMeta* sample, sCIspMotionDataSample* out) {
  // Converts one motion sample to the host's form. Both time stamps and the pack type are set for
  // each sample; what follows depends on the type, and an unknown type leaves the other fields of
  // `out` as they were.
  if (sample == nullptr || out == nullptr) return;
  out->ispTimeCode = sample->ispTimeCode;
  out->aopTimeStamp = sample->aopTimeStamp;
  out->packType = static_cast<uint16_t>(sample->packType);
  switch (sample->packType) {
    case kMotionPackDecoded: {
      out->motionWord = MotionWordOf(*sample);
      out->motionMode = sample->motionMode;
      const double attitude[4] = {sample->attitude.w, sample->attitude.x, sample->attitude.y,
                                  sample->attitude.z};
      const double predicted[4] = {sample->predictedAttitude.w, sample->predictedAttitude.x,
                                   sample->predictedAttitude.y, sample->predictedAttitude.z};
      for (size_t k = 0; k < 4; ++k) {
        // A unit quaternion's components lie between -1 and 1, so the 2^30 scale uses the range
        // well without clamping.
        out->attitude[k] = Fixed(attitude[k], kQ30);
        out->predictedAttitude[k] = Fixed(predicted[k], kQ30);
      }
      for (size_t k = 0; k < 3; ++k) {
        // The 2^16 scale leaves room up to just under 32768: 1.0 becomes 65536 and -0.5 becomes
        // -32768.
        out->gravity[k] = Fixed(sample->gravity[k], kQ16);
        out->acceleration[k] = Fixed(sample->acceleration[k], kQ16);
        out->rotation[k] = Fixed(sample->rotation[k], kQ16);
      }
      // Takes bit 0 alone; bit 1 of the same flags is the data rate that ForwardMotionFlags reads.
      out->accelerationValid = sample->accelerationFlags & 1u;
      out->bias = Fixed(sample->bias, kQ16);
      break;
    }
    case kMotionPackOlder: {
      // Seven doubles from the place of the attitude: three x 2^16, four x 2^30.
      double values[7];
      // Copies 56 bytes from the attitude onwards, so the read depends on the order of the
      // record's fields.
      std::memcpy(values, &sample->attitude, sizeof(values));
      out->motionWord = MotionWordOf(*sample);
      auto* bytes = reinterpret_cast<std::byte*>(out);
      for (size_t k = 0; k < 3; ++k) {
        const base::Le<int32_t> v = Fixed(values[k], kQ16);
        // Written by byte position: three values at 24, 28 and 32, then four from 36 to 51. The
        // little-endian type fixes the byte order.
        std::memcpy(bytes + 24 + 4 * k, &v, 4);
      }
      for (size_t k = 0; k < 4; ++k) {
        const base::Le<int32_t> v = Fixed(values[3 + k], kQ30);
        std::memcpy(bytes + 36 + 4 * k, &v, 4);
      }
      break;
    }
    case kMotionPackRaw:
      // The raw bytes go over without conversion, to the same offset in both records.
      std::memcpy(reinterpret_cast<std::byte*>(out) + kMotionWordOffset, sample->raw().data(),
                  sMotionDataMeta::kRawSize);
      break;
    default:
      break;
  }
}

// Passes a motion sample to the focus and stabiliser processing as the caller asks, forwards its
// flags if it is decoded, logs it for the host and updates the staged status.
void CLensCtrlDrv::MotionDataProcess(const sMotionDataMeta* sample, bool apsMotion,
                                     bool oisMotion) {
  if (sample == nullptr) {
    CLogger::Print("%s: invalid NULL pMotionData\n", "MotionDataProcess");
    return;
  }
  KTraceMarker(KTRACE_EVENT_MDPIN);
  if (apsMotion) ApsMotionDataProcess(sample);
  if (oisMotion) OisMotionDataProcess(sample);
  if (sample->packType == kMotionPackDecoded) ForwardMotionFlags(*sample);
  // When the list is full the sample is left out of the log, but the rest of the processing goes
  // on. Room returns when DeliverOisLog cuts the list.
  if (oisLog != nullptr && oisLogEnabled != 0 && oisLog->motionCount < kLensLogMotionSamples) {
    const size_t k = oisLog->motionCount;
    MotionMetaDataUpdate(sample, &oisLog->motion[k]);
    // Cleared first, as the slot may hold an entry from before the last cut and is filled only
    // with a stabiliser present.
    oisLog->companions[k] = {};
    if (oisDevice != nullptr) StoreBandwidths(oisLog->companions[k]);
    // Raised after sample and companion are both written, so the count covers complete pairs.
    oisLog->motionCount = static_cast<uint16_t>(k + 1);
  }
  ++motionSampleCount;
  if (lensStaging != nullptr) {
    uint32_t status = lensStaging->frameStatus;
    // Clears bit 0 for each sample, then sets bits by motion mode: mode 4 sets bits 2 and 3, mode
    // 1 bit 2 alone. A status of 1 becomes 12 in mode 4. The bits set here are not cleared again
    // in this method.
    status &= ~1u;
    if (sample->motionMode == 4) status |= 12;
    if (sample->motionMode == 1) status |= 4;
    lensStaging->frameStatus = status;
  }
  KTraceMarker(KTRACE_EVENT_MDPOUT);
}

void CLensCtrlDrv::ForwardMotionFlags(const sMotionDataMeta& sample) {
  if (afDevice != nullptr && companionFsm != nullptr) {
    const uint32_t mode = ApsModeGet();
    const bool atRest = CFSM::Get(static_cast<const fsm::Machine*>(companionFsm)) == 0;
    // True only while the companion machine is in state 0 and the mode is 2, 4, 5 or above 7.
    // Gravity itself is passed on with either value.
    const bool flag = atRest && (mode == 2 || mode == 4 || mode == 5 || mode > 7);
    (void)afDevice->UpdateZGravity(static_cast<float>(sample.gravity[2]), flag);
  }
  // Returning here leaves both cached values alone, so a change that arrives without a model is
  // still seen as one later.
  if (oisModel == nullptr) return;
  // The model is called only when the latency differs from the last one passed on. A latency of 10
  // switches the override on, any other switches it off.
  if (sample.latencyMs != latencyCache) {
    oisModel->SetUseZIROverride(sample.latencyMs == kZirLatency);
    latencyCache = sample.latencyMs;
  }
  // Bit 1 of the flags as 0 or 1: flags of 3 give rate 1, flags of 1 give rate 0. The model is
  // told only of a change.
  const uint32_t rateBit = (sample.accelerationFlags >> 1) & 1u;
  if (rateBit != motionRateFlag) {
    oisModel->SetMotionDataRate(static_cast<eAopMotionRate>(rateBit));
    motionRateFlag = rateBit;
  }
}
