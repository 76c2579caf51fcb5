// Colour calibration of the camera modules: the module's absolute values (or the host's
// override) against the ideal give the AWB filter's sensor biases for every channel it serves;
// the ideal values and the dual-camera re-calibration go to it as they are.
#include <span>

#include "base/arithmetic.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace {

// 1.0 with 14 fraction bits, which matches the shift by 14 in AbsColorCalBias.
constexpr uint16_t kUnity = 16384;
// Indexed by the same n as the source and ideal arrays, so the order of the lines must follow the
// order of those values.
constexpr const char* kDefaultedLines[] = {
    "WARNING: lowCCTrgBias defaulted to 1.0\n",
    "WARNING: lowCCTbgBias defaulted to 1.0\n",
    "WARNING: hiCCTrgBias defaulted to 1.0\n",
    "WARNING: hiCCTbgBias defaulted to 1.0\n",
};

// What the calibration reads of the module's hardware information.
namespace module {
uint16_t Absolute(const q6isp::sCICHwInfo& hw, size_t n) { return hw.moduleC[n]; }
bool AbsoluteValid(const q6isp::sCICHwInfo& hw) { return hw.moduleByte[1] != 0; }
uint16_t ReCalibrationKind(const q6isp::sCICHwInfo& hw) { return hw.moduleDataA; }
/// The kind-2 pair, then the re-calibration pair.
uint16_t KindTwoPair(const q6isp::sCICHwInfo& hw, size_t n) {
  return n == 0 ? hw.moduleDataB : hw.moduleDataD;
}
// The pair is packed in one 32-bit word, n = 0 in the low half and n = 1 in the high half:
// 0x40003F00 gives 0x3F00, then 0x4000.
uint16_t ReCalibrationPair(const q6isp::sCICHwInfo& hw, size_t n) {
  return static_cast<uint16_t>(hw.moduleDataC.get() >> (16 * n));
}
}  // namespace module

// The cast leaves a null filter null, so callers test the result before use.
CAWBVelmo* AwbOf(const sDSCChannelInfo* info) { return static_cast<CAWBVelmo*>(info->awbFilter); }

/// Runs `apply` for every set-up channel that `awb` serves and whose module information reads;
/// the last result, or the failed read's.
template <typename Apply>
int ForServedModules(CAWBVelmo* awb, std::span<sDSCChannelInfo> channels, Apply&& apply) {
  // Stays 0 when no channel qualifies.
  int result = 0;
  for (size_t k = 0; k < channels.size(); ++k) {
    sDSCChannelInfo& other = channels[k];
    if (!awb->ChannelInMF(k) || other.captureFilter == nullptr || !other.setUp) continue;
    q6isp::sCICHwInfo hw{};
    // A failed read skips this channel only; the loop goes on, and the next channel that qualifies
    // replaces the error.
    result = other.captureFilter->HwInfoGet(k, &hw, false);
    if (result == 0) result = apply(k, other, hw, result);
  }
  return result;
}

}  // namespace

// Returns false with `bias` untouched when there is neither an override nor a valid module value;
// on true all four entries have been written.
bool CDSControllerBase::AbsColorCalBias(const sDSCChannelInfo* info, const q6isp::sCICHwInfo& hw,
                                        uint16_t bias[4]) const {
  const q6isp::sDSCColorCal& cal = info->colorCal;
  uint16_t source[4];
  // The host's override wins even when the module has valid values.
  if (cal.absOverrideEnable) {
    for (size_t n = 0; n < 4; ++n) source[n] = cal.absOverride[n];
  } else if (module::AbsoluteValid(hw)) {
    for (size_t n = 0; n < 4; ++n) source[n] = module::Absolute(hw, n);
  } else {
    return false;
  }
  for (size_t n = 0; n < 4; ++n) {
    bias[n] = kUnity;
    // With no ideal to compare against, every bias stays at 1.0.
    if (!cal.idealValid) continue;
    // A zero source would give a bias of 0, so the entry keeps 1.0 and the log says so.
    if (source[n] == 0) {
      Print("%s", kDefaultedLines[n]);
      continue;
    }
    // The source is widened before the shift, since 65535 << 14 needs 30 bits. Source 512 against
    // ideal 400 gives 8388608 / 400 = 20971, about 1.28.
    bias[n] = static_cast<uint16_t>(
        base::DivideOrZero(uint32_t{source[n]} << 14, uint32_t{cal.ideal[n]}));
  }
  // The rest is a trace of module, override, ideal and result, printed only when the override was
  // used.
  if (!cal.absOverrideEnable) return true;
  Print("WARNING: Overriding absolute color cal from NVM\n");
  Print("abs nvm:   %04x  %04x  %04x  %04x  %04x\n", module::Absolute(hw, 0),
        module::Absolute(hw, 1), module::Absolute(hw, 2), module::Absolute(hw, 3),
        module::AbsoluteValid(hw) ? 1 : 0);
  Print("abs over:  %04x  %04x  %04x  %04x  %04x\n", cal.absOverride[0], cal.absOverride[1],
        cal.absOverride[2], cal.absOverride[3], cal.absOverrideEnable ? 1 : 0);
  Print("ideal:     %04x  %04x  %04x  %04x  %04x\n", cal.ideal[0], cal.ideal[1], cal.ideal[2],
        cal.ideal[3], cal.idealValid ? 1 : 0);
  Print("biases:    %04x  %04x  %04x  %04x\n", bias[0], bias[1], bias[2], bias[3]);
  return true;
}

// Answers 1 only when new biases were stored in the channel's record. A missing capture filter, a
// failed read or no source values answer 0 and leave the stored biases as they were.
int CDSControllerBase::GetAbsColorCalBias(sDSCChannelInfo* info) {
  if (info->captureFilter == nullptr) return 0;
  q6isp::sCICHwInfo hw{};
  if (info->captureFilter->HwInfoGet(info->channel, &hw, false) != 0) return 0;
  return AbsColorCalBias(info, hw, info->colorCal.bias) ? 1 : 0;
}

int CDSControllerBase::ConfigABSColorCal(sDSCChannelInfo* info) {
  CAWBVelmo* awb = AwbOf(info);
  if (awb == nullptr || channelCount_ == 0) return 0;
  return ForServedModules(
      awb, std::span(channels_, channelCount_),
      [&](size_t k, sDSCChannelInfo& other, const q6isp::sCICHwInfo& hw, int result) {
        uint16_t bias[4];
        // A channel without source values is passed over; `result` is the 0 of its successful
        // read.
        if (!AbsColorCalBias(&other, hw, bias)) return result;
        // The channel the call was made for also sets the filter's general bias, ahead of its
        // per-channel one.
        if (k == info->channel) result = awb->SensorCalBiasSet(k, bias);
        return awb->SensorCalBiasChannelSet(k, bias);
      });
}

// Unlike the two Config methods, this reads no module information, so it also covers served
// channels that are not set up or have no capture filter.
int CDSControllerBase::GetIdealColorCalData(sDSCChannelInfo* info) {
  CAWBVelmo* awb = AwbOf(info);
  if (awb == nullptr || channelCount_ == 0) return 0;
  int ideal = 0;
  for (size_t k = 0; k < channelCount_; ++k) {
    if (!awb->ChannelInMF(k)) continue;
    const q6isp::sDSCColorCal& cal = channels_[k].colorCal;
    const uint16_t zeros[4] = {};
    (void)awb->SensorCalIdealChannelSet(k, cal.idealValid ? cal.ideal : zeros);
    // Overwritten on each pass, so the answer tells only about the last served channel.
    ideal = cal.idealValid ? 1 : 0;
  }
  return ideal;
}

int CDSControllerBase::ConfigDualColorReCalData(sDSCChannelInfo* info) {
  CAWBVelmo* awb = AwbOf(info);
  if (awb == nullptr || channelCount_ == 0) return 0;
  return ForServedModules(awb, std::span(channels_, channelCount_),
                          [&](size_t k, sDSCChannelInfo&, const q6isp::sCICHwInfo& hw, int result) {
                            const uint16_t kind = module::ReCalibrationKind(hw);
                            // Kind 0 sends nothing to the filter for this module.
                            if (kind == 0) return result;
                            // Only the first two gains depend on the kind: kind 2 has its own
                            // pair, any other non-zero kind uses the module's first two absolute
                            // values. The last two come from the packed word in both cases.
                            const uint16_t gains[4] = {
                                kind == 2 ? module::KindTwoPair(hw, 0) : module::Absolute(hw, 0),
                                kind == 2 ? module::KindTwoPair(hw, 1) : module::Absolute(hw, 1),
                                module::ReCalibrationPair(hw, 0),
                                module::ReCalibrationPair(hw, 1),
                            };
                            return awb->MultiSensorColorCalAbsSet(k, gains);
                          });
}
