// The SPAD bias loop: calibration, the temperature ring and the two curves. The bias DAC is a
// 12-bit code over a 2.5 V reference with a gain of 3; VSPAD = -17 V - DAC volts - 0.074 V.
#include "q6isp/filters/IC/tof/CTofVbdCtrlLoop.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "q6isp/filters/IC/tof/tof_host.h"
#include "q6isp/wire/tof.h"
#include "vrn/core/CLogger.h"

namespace {

// Turns the die temperature into a bias voltage and sends it to the host's power output. A bias
// reaches VSPAD_ by two routes: through a DAC code (calibration or SetVSPAD()), which also updates
// dacVolts_, or from a temperature curve, which leaves dacVolts_ alone. Both end in Program().
// Initialise() has to run before ProcessNewFrameTemp(), which otherwise answers 1 and changes
// nothing; it also supplies the host that Program() writes to.
constexpr float kDacFullScale = 4095.0F;
constexpr float kDacReference = 2.5F;
constexpr float kDacGain = 3.0F;
constexpr float kBiasBase = -17.0F;
constexpr float kBiasOffset = 0.074F;
constexpr uint32_t kDacMask = 0xFFF;
constexpr uint32_t kVSetMask = 0x3FF;
constexpr float kVSetStep = 0.00273F;
constexpr float kVSetOffset = 1.4F;
constexpr float kMillivolts = 1000.0F;
constexpr uint32_t kSkipUpdate = 1;  ///< Of the debug flags.

/// Temperature codes of -15 °C, -10 °C, ... 90 °C.
constexpr uint8_t kBreakpoints[] = {0,   12,  24,  37,  48,  61,  72,  85,  98,  109, 122,
                                    134, 146, 158, 171, 182, 195, 206, 219, 231, 243, 255};
constexpr float kFirstDegrees = -15.0F;
constexpr float kDegreesAStep = 5.0F;

float BiasOfDac(float dacVolts) { return kBiasBase - dacVolts - kBiasOffset; }

}  // namespace

CTofVbdCtrlLoop::CTofVbdCtrlLoop() = default;

uint32_t CTofVbdCtrlLoop::SetVSet(uint32_t code) {
  // Only the low 10 bits count: code 0 gives -1.4 V and 0x3FF gives 1023 * 0.00273 - 1.4, about
  // 1.39 V.
  VSet_ = static_cast<float>(code & kVSetMask) * kVSetStep - kVSetOffset;
  VSetValid_ = 1;
  return 0;
}

void CTofVbdCtrlLoop::DacCodeSet(uint32_t code) {
  dacVolts_ = static_cast<float>(code) / kDacFullScale * kDacReference * kDacGain;
  dacVoltsCopy_ = dacVolts_;
  VSPAD_ = BiasOfDac(dacVolts_);
}

void CTofVbdCtrlLoop::Program() {
  // Without a host the new bias is only kept in VSPAD_. The output takes millivolts, so -20.074 V
  // goes out as -20074.
  if (filter_ != nullptr) filter_->PowerOutputSet(kPowerOutputSpadBias, VSPAD_ * kMillivolts);
}

uint32_t CTofVbdCtrlLoop::SetVSPAD(float volts) {
  // Inverts BiasOfDac() and divides out the gain: for -20.074 V, x is 1.0 V, the code 1638 and the
  // amplified DAC output 3.0 V. The clamp limits the bias to -17.074 V down to -24.574 V.
  // DacCodeSet() then recomputes VSPAD_ from the rounded code, so it holds the value reached, not
  // the one asked for.
  const float x = std::clamp((volts - kBiasBase + kBiasOffset) / -kDacGain, 0.0F, kDacReference);
  const auto code =
      static_cast<uint32_t>(std::lround(x / kDacReference * kDacFullScale)) & kDacMask;
  DacCodeSet(code);
  Program();
  return 0;
}

void CTofVbdCtrlLoop::Initialise(const sTofCalData& calibration, q6isp::tof::TofHost* filter) {
  filter_ = filter;
  (void)SetVSet(calibration.VSET);
  // The bias code is 12 bits in bits 4-15; 0: the module has no calibrated bias.
  if (calibration.DIE != 0) {
    dacVolts_ =
        static_cast<float>(calibration.DIE >> 4) / kDacFullScale * (kDacReference * kDacGain);
    dacVoltsCopy_ = dacVolts_;
    VSPAD_ = BiasOfDac(dacVolts_);
    Program();
  }
  high_ = {std::bit_cast<float>(calibration.words[0]), std::bit_cast<float>(calibration.words[1]),
           std::bit_cast<float>(calibration.words[2])};
  low_ = {calibration.p0, calibration.p1, calibration.p2};
  threshold_ = calibration.calibrationByte;
  gain_ = 1.0F;
  if (initialised_ == 0) {
    dacVoltsCopy_ = dacVolts_;
    std::fill(std::begin(history_), std::end(history_), 0.0F);
    historySum_ = 0;
    historyIndex_ = 0;
    historyCount_ = 0;
    std::fill(std::begin(reserved_), std::end(reserved_), 0);
    word_ = 0;
    initialised_ = 1;
  }
}

float CTofVbdCtrlLoop::TemperatureOfCode(uint8_t code) {
  if (code == 0) return kFirstDegrees;
  // k ends at the first breakpoint not below the code. Code 18 lies halfway between 12 and 24, so
  // k = 2 and the result is (2 - 6/12) * 5 - 15 = -7.5 °C.
  size_t k = 1;
  while (k + 1 < std::size(kBreakpoints) && code > kBreakpoints[k]) ++k;
  const auto above = static_cast<float>(kBreakpoints[k] - code);
  const auto span = static_cast<float>(kBreakpoints[k] - kBreakpoints[k - 1]);
  return (static_cast<float>(k) - above / span) * kDegreesAStep + kFirstDegrees;
}

float CTofVbdCtrlLoop::MeanTemperature() const {
  return historyCount_ == 0 ? 0.0F : historySum_ / static_cast<float>(historyCount_);
}

uint32_t CTofVbdCtrlLoop::ProcessNewFrameTemp(uint32_t raw, uint32_t, uint8_t code,
                                              uint32_t flags) {
  if (initialised_ == 0) return 1;
  if ((flags & kSkipUpdate) != 0) {
    CLogger::Print("VBD D=%x RAW=%u V=%f\n", flags, raw, static_cast<double>(VSPAD_));
    CLogger::Print("VBD Debug: Skipping VSPAD update!\n");
    return 0;
  }
  const float t = TemperatureOfCode(code);
  // The ring keeps a float running sum: each entry leaves it as it entered.
  historySum_ -= history_[historyIndex_];
  history_[historyIndex_] = t;
  historySum_ += t;
  historyIndex_ = (historyIndex_ + 1) % kHistory;
  // Slots not yet filled hold 0, so subtracting them changes nothing; the count stops at 30 and
  // keeps the mean right while the ring fills.
  historyCount_ = std::min<uint32_t>(historyCount_ + 1, kHistory);
  const float mean = MeanTemperature();
  // A mean equal to the threshold takes the low curve.
  VSPAD_ = (mean > static_cast<float>(threshold_) ? high_ : low_).At(mean);
  CLogger::Print("VBD D=%x RAW=%u TEMP=%f,%f V=%f\n", flags, raw, static_cast<double>(t),
                 static_cast<double>(mean), static_cast<double>(VSPAD_));
  Program();
  return 0;
}
