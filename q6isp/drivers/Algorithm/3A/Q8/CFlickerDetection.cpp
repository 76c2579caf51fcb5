/*
 * Decides between 50 Hz and 60 Hz by looking for bands that move between consecutive row profiles.
 * Process() handles forced changes and unsuitable exposures first, then smooths the rows,
 * differences them against the stored profile and passes the result to DetectFlickering(). There
 * the spacing of zero crossings tells whether the frame shows bands, and the answer moves
 * confidence_, which flips the mode once it has fallen far enough. Config() must have supplied a
 * non-zero clock rate and line length, since without band geometry no frame counts as flickering.
 * The row arrays and firstFrame_ tie the frames together, so a restart costs one frame as a new
 * baseline.
 */
#include "q6isp/drivers/Algorithm/3A/Q8/CFlickerDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"
#include "vrn/os/heap.h"

namespace {
/// How far an exposure may lie from a whole number of flicker periods and still cancel them.
constexpr float kCancelTolerance = 0.004f;
/// At or below this confidence the history decides a change of mode.
constexpr uint32_t kDecisionConfidence = 4178;
// Lies below the decision value, so a confidence held at the floor still decides.
constexpr uint32_t kConfidenceFloor = 4137;
}  // namespace

CFlickerDetection::CFlickerDetection(const char* name, CObject* parent, eCAEAntiFlickeringMode mode,
                                     uint32_t threshold)
    : CObject(name, parent), m_eAntiFlickerMode(mode), m_nConsecutiveFrameThreshold(threshold) {
  Init(kInitialRows);
}

CFlickerDetection::~CFlickerDetection() { ReleaseRows(); }

void CFlickerDetection::Init(uint32_t rows) {
  if (rows > capacity_) {
    ReleaseRows();
    crossings_ = static_cast<uint32_t*>(_vrnCalloc(rows, sizeof(uint32_t)));
    previousRows_ = static_cast<uint32_t*>(_vrnCalloc(rows, sizeof(uint32_t)));
    differences_ = static_cast<int32_t*>(_vrnCalloc(rows, sizeof(int32_t)));
    // A failed allocation keeps the size, so that later frames of it do not try again.
    capacity_ = rows;
    // One failed array releases all three, so testing crossings_ alone tells whether the whole set
    // exists.
    if (crossings_ == nullptr || previousRows_ == nullptr || differences_ == nullptr) ReleaseRows();
  } else if (crossings_ != nullptr) {
    std::memset(crossings_, 0, capacity_ * sizeof(uint32_t));
    std::memset(previousRows_, 0, capacity_ * sizeof(uint32_t));
    std::memset(differences_, 0, capacity_ * sizeof(int32_t));
  }
  // Init() leaves confidence_ as it is; Restart() is what returns it to the start value.
  crossingCount_ = 0;
  m_nNumConsecutiveFrames = 0;
  firstFrame_ = 1;
}

void CFlickerDetection::ReleaseRows() {
  _vrnFree(crossings_);
  _vrnFree(previousRows_);
  _vrnFree(differences_);
  crossings_ = nullptr;
  previousRows_ = nullptr;
  differences_ = nullptr;
}

void CFlickerDetection::Config(uint32_t clockRate, uint32_t lineLength) {
  clockRate_ = clockRate;
  lineLength_ = lineLength;
}

void CFlickerDetection::TuningParamsConfigure(uint32_t threshold, uint32_t toleratedBandCount,
                                              bool strict) {
  m_nConsecutiveFrameThreshold = threshold;
  m_nToleranceValidFlickerBandCnt = toleratedBandCount;
  m_bCheckFlickerDataValidForFrameCount = strict ? 1 : 0;
}

// Keeps the mode and the arrays. The stored profile may be stale afterwards, which firstFrame_
// accounts for.
void CFlickerDetection::Restart() {
  confidence_ = kConfidenceStart;
  m_nNumConsecutiveFrames = 0;
  firstFrame_ = 1;
}

uint32_t CFlickerDetection::Process(const uint32_t* rows, uint32_t rowCount, uint32_t rowsSpanned,
                                    float exposureTimeUs, uint32_t forced) {
  const auto answer = [this] { return m_eAntiFlickerMode == kAntiFlicker50Hz ? 50u : 60u; };
  if (rowCount > capacity_) Init(rowCount);

  // A forced value equal to the current mode does not end the call here: detection goes on as if
  // nothing were forced.
  const bool forcesOther = (forced == 50 && m_eAntiFlickerMode == kAntiFlicker60Hz) ||
                           (forced == 60 && m_eAntiFlickerMode == kAntiFlicker50Hz);
  if (forcesOther) {
    m_eAntiFlickerMode = forced != 50 ? kAntiFlicker60Hz : kAntiFlicker50Hz;
    Restart();
    return answer();
  }

  // Flicker periods (half mains periods) in the exposure.
  const float periodsPerSecond = m_eAntiFlickerMode == kAntiFlicker50Hz ? 100.0f : 120.0f;
  // An exposure of 10000 us is 1.0 period at 50 Hz and passes; under the 60 Hz assumption it is
  // 1.2 periods and restarts the history.
  const float x = exposureTimeUs * 1e-6f * periodsPerSecond;
  const float whole = std::round(x);
  // Very short exposures round to 0 and would pass the tolerance test, although they cancel
  // nothing, so zero is refused separately.
  if (whole == 0.0f || std::fabs(x - whole) > kCancelTolerance) {
    Restart();
    return answer();
  }
  // Without rows (a failed allocation) detection stays off.
  if (crossings_ == nullptr || rows == nullptr || rowCount == 0) return answer();

  crossingCount_ = 0;
  FilterRows(rows, rowCount);
  // FilterRows() has already stored this frame as the baseline; its differences refer to an
  // unrelated or empty profile and are not evaluated.
  if (firstFrame_ != 0) {
    firstFrame_ = 0;
  } else if (DetectFlickering({.rows = rows, .rowCount = rowCount, .rowsSpanned = rowsSpanned})) {
    m_eAntiFlickerMode =
        m_eAntiFlickerMode == kAntiFlicker50Hz ? kAntiFlicker60Hz : kAntiFlicker50Hz;
  }
  return answer();
}

// Smooths the profile with weights 1/4, 1/2, 1/4 and differences it against the last frame's.
void CFlickerDetection::FilterRows(const uint32_t* rows, uint32_t rowCount) {
  constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
  uint64_t before = rows[0];
  for (uint32_t i = 0; i < rowCount; ++i) {
    const uint64_t row = rows[i];
    uint64_t smoothed = row;
    // before holds the raw neighbour, not the smoothed one: rows 4, 8, 20 give (8 + 12) / 2 = 10
    // in the middle. The first and last rows lack a neighbour and stay unsmoothed. The 64-bit sums
    // cannot overflow.
    if (i > 0 && i + 1 < rowCount) smoothed = (row + (before + rows[i + 1]) / 2) / 2;
    before = row;
    // Capping at the int32_t maximum keeps both operands of the difference non-negative, so the
    // subtraction cannot overflow.
    const auto value = static_cast<int32_t>(std::min(smoothed, kLargest));
    differences_[i] = (static_cast<int32_t>(previousRows_[i]) - value) / differenceDivisor_;
    previousRows_[i] = static_cast<uint32_t>(value);
  }
}

// Distances between successive zero crossings of the difference signal.
void CFlickerDetection::CollectCrossings(uint32_t rowCount) {
  crossingCount_ = 0;
  bool seen = false;
  uint32_t last = 0;
  for (uint32_t i = 0; i + 1 < rowCount; ++i) {
    const int32_t d = differences_[i];
    const int32_t next = differences_[i + 1];
    // Differences 3, -1, -2, 4 cross at rows 0 and 2 and record one distance of 2. Leaving zero is
    // no crossing, so a change that rests at zero is not counted twice.
    const bool crossing = (d >= 1 && next < 1) || (d < 0 && next >= 0);
    if (!crossing) continue;
    // The first crossing just sets the reference, so there is one distance fewer than crossings
    // and the array cannot overrun.
    if (seen) crossings_[crossingCount_++] = i - last;
    seen = true;
    last = i;
  }
}

bool CFlickerDetection::DetectFlickering(const stFlickDetectData_t& frame) {
  // This method can be called directly, so the row count is limited to what the arrays hold.
  CollectCrossings(std::min(frame.rowCount, capacity_));
  bool bandsSeen = false;
  const auto c = static_cast<int64_t>(confidence_);
  if (IsFlickering(frame, bandsSeen)) {
    // Halves the excess over 4096. From 40960 the excess 36864 falls to 72 after nine flickering
    // frames in succession, and 4168 is the first value at or below the decision limit.
    confidence_ = static_cast<uint32_t>((((c << 11) - 0x800000) >> 12) + kConfidenceOne);
    ++m_nNumConsecutiveFrames;
  } else if (m_bCheckFlickerDataValidForFrameCount != 0 && !bandsSeen) {
    // In strict mode a frame whose crossing count fits neither frequency is neutral: the
    // confidence and the run of frames stay as they were.
    confidence_ = std::min(confidence_, kConfidenceStart);
    return false;
  } else {
    // Multiplies the excess over 4096 by 1.75, so one quiet frame undoes most of a halving: 4240
    // becomes 4348.
    confidence_ = static_cast<uint32_t>((((c * 7168) - 0x1C00000) >> 12) + kConfidenceOne);
    m_nNumConsecutiveFrames = 0;
  }
  return ConfidenceDecides();
}

bool CFlickerDetection::ConfidenceDecides() {
  if (confidence_ > kConfidenceStart) {
    confidence_ = kConfidenceStart;
    return false;
  }
  confidence_ = std::max(confidence_, kConfidenceFloor);
  if (confidence_ > kDecisionConfidence) return false;
  // Starting over after a decision means that switching back needs a full new run of evidence.
  m_nNumConsecutiveFrames = 0;
  confidence_ = kConfidenceStart;
  return true;
}

// Image lines from one flicker band to the next at `mains` Hz; 0 when the line or clock is unknown
// or the line is longer than a band.
uint32_t CFlickerDetection::RowsPerBand(uint32_t mains) const {
  // A clock of 100 MHz and 5000 ticks per line give 200 lines at 50 Hz and 166 at 60 Hz.
  return base::DivideOrZero(clockRate_ / (2 * mains), lineLength_);
}

bool CFlickerDetection::IsFlickering(const stFlickDetectData_t& frame, bool& bandsSeen) const {
  bandsSeen = false;
  const auto b50 = static_cast<int64_t>(RowsPerBand(mains50_));
  const auto b60 = static_cast<int64_t>(RowsPerBand(mains60_));
  if (b50 == 0 || b60 == 0) return false;  // no band geometry: no bands
  const auto spanned = static_cast<int64_t>(frame.rowsSpanned);
  // Each band brings two crossings. With 1000 lines spanned and bands of 200 and 166 lines, lower
  // is 5 * 2 - 2 = 8 and upper is 1 + 6 * 2 = 13, so counts from 9 to 12 pass.
  const int64_t lower = (spanned / b50) * 2 - lowerCrossingMargin_;
  const int64_t upper = upperCrossingMargin_ + ((spanned + b60 / 2) / b60) * 2;
  const auto n = static_cast<int64_t>(crossingCount_);
  if (!(lower < n && n < upper)) return false;
  bandsSeen = true;

  int64_t sum = 0;
  int64_t smallest = std::numeric_limits<int64_t>::max();
  int64_t largest = 0;
  for (uint32_t i = 0; i < crossingCount_; ++i) {
    sum += crossings_[i];
    smallest = std::min<int64_t>(smallest, crossings_[i]);
    largest = std::max<int64_t>(largest, crossings_[i]);
  }
  // A profile shorter than a 50 Hz band expects from no crossings on: with none recorded there is
  // no spacing to qualify.
  if (n == 0) return false;
  // From three distances on, the smallest and largest are dropped so that one outlier cannot shift
  // the mean: 20, 20, 21, 35 give 41 / 2 = 20.
  const int64_t mean = n >= 3 ? (sum - smallest - largest) / (n - 2) : sum / n;

  int64_t qualifying = 0;
  int64_t covered = 0;
  for (uint32_t i = 0; i < crossingCount_; ++i) {
    const int64_t distance = crossings_[i];
    if (distance >= mean - spacingToleranceBelow_ && distance <= mean + spacingToleranceAbove_) {
      ++qualifying;
      covered += mean;
    }
  }
  // In that example three of four distances lie within 19 to 21, and 4 - 1 = 3 are needed. The
  // tolerance can push needed to zero or below, hence the separate test for none qualifying.
  const int64_t needed =
      n - (n < 6 ? 1 : 2) - static_cast<int64_t>(m_nToleranceValidFlickerBandCnt);
  if (qualifying == 0 || qualifying < needed) return false;
  // The regular spacing must cover at least half the profile: 3 * 20 = 60 rows suffice for up to
  // 120.
  return covered * 2 >= static_cast<int64_t>(frame.rowCount);
}

int CFlickerDetection::Info() const {
  int n = CObject::Info();
  n += InfoPrint("  m_eAntiFlickerMode=%d\n", static_cast<int>(m_eAntiFlickerMode));
  n += InfoPrint("  m_nConsecutiveFrameThreshold=%d, m_nNumConsecutiveFrames=%d\n",
                 static_cast<int>(m_nConsecutiveFrameThreshold),
                 static_cast<int>(m_nNumConsecutiveFrames));
  n += InfoPrint("  m_nToleranceValidFlickerBandCnt=%d\n",
                 static_cast<int>(m_nToleranceValidFlickerBandCnt));
  n += InfoPrint("  m_bCheckFlickerDataValidForFrameCount=%d\n",
                 static_cast<int>(m_bCheckFlickerDataValidForFrameCount));
  return n;
}
