// The focus engine's state: construction, reset and initialisation, the history buffers, and the
// small setters and queries that the focus filter's command handlers call.
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "q6isp/common/misc/SysUtil.h"
#include "vrn/os/heap.h"

namespace {

// Evenly spaced by 32, but ending at 255, as positions are passed to and from the host as bytes.
constexpr uint16_t kDefaultScanPositions[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
constexpr size_t kTileHistoryBytes = sizeof(uint64_t) * kAFScanSteps * kAFTileValuesPerStep;
/// The jitter's tile records: three samples of 64 tile values.
constexpr size_t kJitterTileHistoryBytes = sizeof(uint64_t) * 3 * kAFTileValuesPerStep;

template <typename T>
T* Zeroed(size_t count) {
  // The memory is zeroed and no constructor runs, so this suits plain number types only.
  return static_cast<T*>(_vrnCalloc(count, sizeof(T)));
}

template <typename T>
void Release(T*& buffer) {
  _vrnFree(buffer);
  buffer = nullptr;
}

template <typename T>
void Clear(T* buffer, size_t count) {
  // Initialize clears buffers that may not have been allocated yet; these are passed over.
  if (buffer != nullptr) std::memset(buffer, 0, count * sizeof(T));
}

}  // namespace

// Allocates only the window score history, which exists in every mode. The other buffers wait for
// AllocateAFHistoryBuffers.
CAFAFE::CAFAFE(const char* name, CObject* parent) : CObject(name, parent) {
  // Must be set before Reset, because Initialize reads it to decide which buffers to clear.
  historyBuffersRequested = 0;
  windowScoreHistory = Zeroed<uint64_t>(kWindowHistoryEntries);
  // Set only here; Reset and Initialize leave the request id alone.
  manualRequestId = 0xDEADBEEF;
  Reset();
}

CAFAFE::~CAFAFE() {
  // The list matches the sets in AllocateAFHistoryBuffers plus the window history. A set added
  // there must be released here too.
  Release(windowScoreHistory);
  for (auto& buffer : filterWindowScoreHistory) Release(buffer);
  for (auto& buffer : windowAuxHistory) Release(buffer);
  for (auto& buffer : scanScoreBuffers) Release(buffer);
  for (auto& buffer : scanScoreBuffers4096) Release(buffer);
  for (auto& buffer : jitterBlurScoreBuffers) Release(buffer);
  for (auto& buffer : blurScoreBuffers) Release(buffer);
  for (auto& buffer : blurMTileHistory) Release(buffer);
  for (auto& buffer : jitterBlurMTileHistory) Release(buffer);
  for (auto& buffer : tileScoreHistory) Release(buffer);
  for (auto& buffer : jitterTileScoreHistory) Release(buffer);
}

// Puts the host's settings back to their defaults and then clears the running state through
// Initialize. Calling Initialize alone keeps the window weights, scan positions and early-out
// parameters.
void CAFAFE::Reset() {
  std::fill(std::begin(windowWeight), std::end(windowWeight), 255);
  std::fill(std::begin(jitterWindowWeight), std::end(jitterWindowWeight), 1.0f);
  std::fill(std::begin(jitterSecondWindowWeight), std::end(jitterSecondWindowWeight), 1.0f);
  std::fill(std::begin(earlyOutParam), std::end(earlyOutParam), 0);
  // Count and table change together, since the count bounds the reads of scanPos.
  numScanPositions = std::size(kDefaultScanPositions);
  std::copy(std::begin(kDefaultScanPositions), std::end(kDefaultScanPositions), scanPos);
  singleWindowMode = 0;
  singleWindowWord = 0;
  singleWindowIndex = 0;
  scoreSourceSelect = 0;
  designatedWindowIndex = 0xFFFF;
  designatedScore = 0;
  slaveWindowScore = 0;
  std::fill(std::begin(filterDesignatedScore), std::end(filterDesignatedScore), 0);
  std::fill(std::begin(filterSlaveWindowScore), std::end(filterSlaveWindowScore), 0);
  singleWindowScore = 0;
  std::fill(std::begin(filterSingleWindowScore), std::end(filterSingleWindowScore), 0);
  focusStatus = 0;
  previousFocusStatus = 0;
  slaveWindowId = -1;
  lastSlaveWindowId = -1;
  continuousFocusEnable = 0;
  matrixDefaultPosition = -1;
  matrixDefaultPositionUsed = 0;
  resetWord = ~0u;
  Initialize();
}

// Clears what one scan has measured, for the combined score, the filters and the blur scores
// alike, so that a new scan is not compared with the peak of an old one.
void CAFAFE::ClearScanMeasurements() {
  std::fill(std::begin(filterBestScanPos), std::end(filterBestScanPos), 0);
  peakMeasurement = 0;
  preMeasurement = 0;
  std::fill(std::begin(filterPeakMeasurement), std::end(filterPeakMeasurement), 0);
  std::fill(std::begin(filterPreMeasurement), std::end(filterPreMeasurement), 0);
  std::fill(std::begin(blurPreMeasurement), std::end(blurPreMeasurement), 0.0);
  std::fill(std::begin(blurPeakMeasurement), std::end(blurPeakMeasurement), 0.0);
  fallCount = 0;
  std::fill(std::begin(filterFallCount), std::end(filterFallCount), 0);
  std::fill(std::begin(blurFallCount), std::end(blurFallCount), 0);
  earlyOutScoreLimit = 0;
  std::fill(std::begin(filterEarlyOutScoreLimit), std::end(filterEarlyOutScoreLimit), 0);
  std::fill(std::begin(blurEarlyOutLimit), std::end(blurEarlyOutLimit), 0.0);
  earlyOutFired = 0;
  std::fill(std::begin(filterBestScore), std::end(filterBestScore), 0);
  std::fill(std::begin(filterBestIndex), std::end(filterBestIndex), 0);
}

void CAFAFE::ClearOptionalHistories(bool withFilterBanks) {
  // Comes before the test, as this history does not depend on the request.
  Clear(windowScoreHistory, kWindowHistoryEntries);
  if (historyBuffersRequested == 0) return;
  if (withFilterBanks) {
    for (auto* buffer : filterWindowScoreHistory) Clear(buffer, kWindowHistoryEntries);
    for (auto* buffer : blurMTileHistory) Clear(buffer, kTileHistoryEntries);
  }
}

// Prepares for a new focus run. The buffers keep their memory and are only zeroed, so it can be
// called as often as needed.
void CAFAFE::Initialize() {
  // Step 1: the scan record.
  bestScanPos = 0;
  pdafState = 0;
  scanStartTime = 0;
  scanEndTime = 0;
  scanDurationUs = 0;
  ClearScanMeasurements();
  // Positions count from 0, so -1 means that none is selected yet.
  curScanPositionIndex = -1;
  targetScanPositionIndex = -1;
  scanPositionsActive = 0;

  // Step 2.
  peakPredictionEnable = 0;
  // Just past the byte range of the scan positions, so it cannot be confused with one of them.
  focusPosOverride = 256;
  oneShotState = 0;
  // The same number as the samples the jitter tile history has room for.
  jitterCount = 3;
  std::memset(probeWindowScore, 0, sizeof probeWindowScore);
  std::memset(&probeScore, 0, sizeof probeScore);
  std::memset(probeSharpness, 0, sizeof probeSharpness);
  // These counts must not exceed the ones in AllocateAFHistoryBuffers, or the clearing would run
  // past the end of a buffer.
  if (historyBuffersRequested != 0) {
    for (auto* buffer : scanScoreBuffers) Clear(buffer, 1024);
    for (auto* buffer : scanScoreBuffers4096) Clear(buffer, 4096);
    for (auto* buffer : jitterBlurScoreBuffers) Clear(buffer, 256);
    for (auto* buffer : blurScoreBuffers) Clear(buffer, 1024);
  }

  // Step 3: peak tracking.
  scanIndex = -1;
  prevScanIndex = -1;
  scanDirectionHint = -1;
  std::fill(std::begin(trackingScale), std::end(trackingScale), 100.0);
  std::fill(std::begin(trackingMarks), std::end(trackingMarks), ~0ull);
  std::memset(filterProbeScore, 0, sizeof filterProbeScore);
  peakTrackingState = kPTIdle;
  // These defaults return with each Initialize, so other values have to be set after it, not
  // before.
  matrixParameters.weightPercentile = 75;
  matrixParameters.minFallCount = 2;
  matrixParameters.fallRatio = 56;
  matrixParameters.minContrast = 20;
  matrixParameters.defaultLensPosition = 42;
  matrixParameters.minTensorQuality = 1000.0f;
  matrixParameters.bestPosSelectMode = kAFTensorWeightPercentile;
  matrixParameters.scanStartLimit = 5;

  // Step 4: this frame's window results and the histories.
  std::fill(std::begin(windowScore), std::end(windowScore), 0);
  std::memset(filterWindowScore, 0, sizeof filterWindowScore);
  std::memset(windowChannelMean, 0, sizeof windowChannelMean);
  ClearOptionalHistories(true);

  // Step 5.
  historyCount = 0;
  // Outside the byte range too, so it stands apart from any scan position.
  pdafResultPosition = 0xFFFF;
  pdafInProcess = 0;
  slaveWindowId = -1;
  lastSlaveWindowId = -1;
  manualState = 0;
  manualPosition = 0;
  followState = 0;
  followPosition = 0;
  std::fill(std::begin(followWords), std::end(followWords), 0);
  singleFocusRequest = 0;
  std::memset(gravityHistory, 0, sizeof gravityHistory);
  // Not tied to the request flag; before the first allocation Clear skips the null buffers.
  for (auto* buffer : tileScoreHistory) Clear(buffer, kTileHistoryEntries);
  for (auto* buffer : jitterTileScoreHistory) Clear(buffer, 3 * kAFTileValuesPerStep);
  std::fill(std::begin(weightedScoreHistory), std::end(weightedScoreHistory), 0);
}

void CAFAFE::AllocateAFHistoryBuffers(uint32_t size) {
  // Stored even when 0. That frees nothing, but the clearing guarded by this flag stops until a
  // later call asks for the buffers again.
  historyBuffersRequested = size;
  if (size == 0) return;
  // The size only switches the buffers on; each has its fixed size. A later call zero-fills the
  // buffers of an earlier one instead of allocating them again, which would lose them.
  const auto allocate = [](auto*& buffer, size_t count) {
    using T = std::remove_reference_t<decltype(*buffer)>;
    // The parameter is a reference to the member pointer, so the new buffer ends up in the class.
    // A failed allocation leaves it null, and the next call tries again.
    if (buffer == nullptr) {
      buffer = Zeroed<T>(count);
    } else {
      Clear(buffer, count);
    }
  };
  for (auto*& buffer : filterWindowScoreHistory) allocate(buffer, kWindowHistoryEntries);
  for (auto*& buffer : windowAuxHistory) allocate(buffer, kWindowHistoryEntries);
  for (auto*& buffer : scanScoreBuffers) allocate(buffer, 1024);
  for (auto*& buffer : scanScoreBuffers4096) allocate(buffer, 4096);
  for (auto*& buffer : jitterBlurScoreBuffers) allocate(buffer, 256);
  for (auto*& buffer : blurScoreBuffers) allocate(buffer, 1024);
  for (auto*& buffer : blurMTileHistory) allocate(buffer, kTileHistoryEntries);
  // Three samples, the same size as the jitter tile records below.
  for (auto*& buffer : jitterBlurMTileHistory) allocate(buffer, 3 * kAFTileValuesPerStep);
  // The byte size is turned back into entries here. Initialize clears kTileHistoryEntries of them,
  // so the two must agree.
  for (auto*& buffer : tileScoreHistory) allocate(buffer, kTileHistoryBytes / sizeof(uint64_t));
  for (auto*& buffer : jitterTileScoreHistory) {
    allocate(buffer, kJitterTileHistoryBytes / sizeof(uint64_t));
  }
}

// Initialize sets bestScanPos back to 0, so a start position has to be given after it.
void CAFAFE::SetInitialPosition(uint16_t position) { bestScanPos = position; }

// Host parameters.

void CAFAFE::SetWindowWeight(const uint8_t* weights) {
  // Reads exactly kAFWindows entries; there is no count, so the caller's array must hold that
  // many.
  std::copy(weights, weights + kAFWindows, windowWeight);
}

void CAFAFE::GetWindowWeight(uint8_t* weights) const {
  std::copy(std::begin(windowWeight), std::end(windowWeight), weights);
}

void CAFAFE::SetOneShotJitterWinWeights(const float* first, const float* second, uint16_t count) {
  // A larger count is cut to the number of windows. With a smaller one the remaining windows keep
  // their earlier weights.
  const uint16_t n = std::min<uint16_t>(count, kAFWindows);
  for (uint16_t i = 0; i < n; ++i) {
    jitterWindowWeight[i] = first[i];
    jitterSecondWindowWeight[i] = second[i];
  }
}

void CAFAFE::SetSearchPosition(const uint8_t* positions, uint16_t count) {
  // Surplus positions are dropped. Old entries behind the new count stay in the array but are not
  // read through it, and a count of 0 leaves no positions at all.
  numScanPositions = std::min<uint16_t>(count, kAFScanSteps);
  for (uint16_t i = 0; i < numScanPositions; ++i) scanPos[i] = positions[i];
}

void CAFAFE::GetSearchPosition(uint8_t* positions, uint16_t* count) const {
  // The count is a byte: 256 stored positions report 0.
  *count = numScanPositions & 0xFF;
  // The caller passes no size, so its buffer must have room for kAFScanSteps bytes.
  for (uint16_t i = 0; i < numScanPositions; ++i) positions[i] = static_cast<uint8_t>(scanPos[i]);
}

// In any other state a scan may still refer to scanPos by index, and new positions would change
// what that index means.
bool CAFAFE::CanSetOneShotSearchPositions() const { return oneShotState == 0 || oneShotState == 4; }

void CAFAFE::SetEarlyOutParam(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // Stored as given, without a range check; Reset sets all four back to 0.
  earlyOutParam[0] = a;
  earlyOutParam[1] = b;
  earlyOutParam[2] = c;
  earlyOutParam[3] = d;
}

void CAFAFE::GetEarlyOutParam(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) const {
  *a = earlyOutParam[0];
  *b = earlyOutParam[1];
  *c = earlyOutParam[2];
  *d = earlyOutParam[3];
}

// Initialize switches the prediction off again, so it must be enabled anew after each one.
void CAFAFE::PeakPredictionEnable(bool enable) { peakPredictionEnable = enable; }
// Takes any value. 256 is also what Initialize writes here.
void CAFAFE::FocusPosOverride(uint16_t position) { focusPosOverride = position; }
// Neither Reset nor Initialize touches the mode, so it carries over from one focus run to the
// next.
void CAFAFE::FocusModeSet(uint16_t mode) { focusMode = mode; }
void CAFAFE::FocusModeGet(uint16_t* mode) const { *mode = focusMode; }
void CAFAFE::MatrixModeOverrideDefaultPosition(int16_t position) {
  // Survives Initialize, but Reset puts it back to -1.
  matrixDefaultPosition = position;
}
bool CAFAFE::MatrixModeUsedOverrideDefaultPosition() const {
  return matrixDefaultPositionUsed != 0;
}
void CAFAFE::SetPeakTrackingSpeedTable(const q6isp::wire::sFocusPeakTrackingSpeedTable* table) {
  // Only the pointer is kept, so the table must outlive its use here, and later changes to it show
  // through.
  peakTrackingSpeedTable = table;
}

// State queries and control.

bool CAFAFE::IsOneShotFocusInProcess() const { return oneShotState != 0; }
// Relies on kPTIdle, the state after Initialize and AbortFocus, having the value 0.
bool CAFAFE::IsPeakTrackingFocusInProcess() const { return peakTrackingState != 0; }
bool CAFAFE::IsPDAFInProcess() const {
  // Both parts are needed: setting state 2 or 3 through ResetPdafState does not count as running
  // until pdafInProcess is set as well.
  return (pdafState == 2 || pdafState == 3) && pdafInProcess != 0;
}
bool CAFAFE::IsManualPositionInProcess() const { return manualState != 0; }
// Only states 1 and 2 count as running; any other nonzero state is not reported.
bool CAFAFE::IsFollowPositionInProcess() const { return followState == 1 || followState == 2; }

bool CAFAFE::ResetPdafState(uint32_t status) {
  pdafState = status;
  // States 0 and 1 also end a running PDAF focus; from 2 on the flag is left as it is. The result
  // is true in every case.
  if (status < 2) pdafInProcess = 0;
  return true;
}

// Stops one-shot, PDAF, peak tracking and follow focus by returning their states to idle. Scores,
// histories and the best position remain, and so does a manual position request.
bool CAFAFE::AbortFocus() {
  oneShotState = 0;
  pdafState = 0;
  pdafInProcess = 0;
  peakTrackingState = kPTIdle;
  singleFocusRequest = 0;
  followState = 0;
  // Records when the scan was cut off; the start time and the stored duration are not changed.
  scanEndTime = IspTimeCodeGet();
  return true;
}
