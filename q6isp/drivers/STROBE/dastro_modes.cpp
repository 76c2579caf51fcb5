// The projector's modes and commands: the default table, a mode by strobe type and level, a mode
// applied to the context (through the protection and thermal throttles), turning the projector
// on and off, standby, whether and how much it fires, and the depth engine's classification.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/drivers/STROBE/dastro_driver.h"
#include "vrn/core/CLogger.h"

namespace {

using dastro_driver::kLogSource;
using q6isp::ProjectorMode;

constexpr uint32_t kPulseWidthTag = 0x10000000;
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint32_t kFullLevel = 255;

/// Entries of a mode: 0 drives IOUT1 (the primary dot output), 1 IOUT0, 2 IOUT2 (the flood),
/// 3 and 4 the auxiliary outputs.
enum Entry : size_t { kPrimaryDot, kSecondDot, kFlood, kAux3, kAux4 };

constexpr uint32_t Current(const ProjectorMode& mode, size_t entry) {
  return mode.pulses[entry].current & 0xFFFF;
}

constexpr ProjectorMode Row(uint32_t primary, uint32_t second, uint32_t flood, uint32_t width) {
  ProjectorMode mode{};
  mode.pulses[kPrimaryDot] = {primary, 0, width};
  mode.pulses[kSecondDot] = {second, 0, width};
  mode.pulses[kFlood] = {flood, 0, width};
  return mode;
}

constexpr uint32_t kDotWidthUs = 2940;
constexpr uint32_t kFloodWidthUs = 1000;
/// The default mode table, mA.
enum DefaultRow : size_t { kOff, kDot, kDotReduced, kDotBoth, kDotBothReduced, kFloodRow, kDotLow };
constexpr ProjectorMode kDefaultTable[CStrobeDastro::kDefaultModes] = {
    [] {
      ProjectorMode off = Row(0, 0, 0, kDotWidthUs);
      off.lutEntry = 1;
      return off;
    }(),
    Row(1529, 0, 0, kDotWidthUs),
    Row(1242, 0, 0, kDotWidthUs),
    Row(1529, 1824, 0, kDotWidthUs),
    Row(828, 986, 0, kDotWidthUs),
    Row(0, 0, 222, kFloodWidthUs),
    Row(394, 0, 0, kDotWidthUs),
};

/// Protection and thermal throttling: a request at this count with a current fires reduced.
constexpr uint32_t kThrottlePeriod = 11;
/// The auxiliary outputs' current, mA, and the module build that takes the lower one.
constexpr uint32_t kAuxMa = 58, kAuxMaBuild81 = 45;
constexpr uint16_t kBuild81 = 81;
/// Register 0x49 by channel mask.
constexpr uint8_t kChannelSelectFor[8] = {0x00, 0x04, 0x02, 0x05, 0x01, 0x05, 0x03, 0x05};

/// The pulse count's weights by what fires.
constexpr uint32_t kFloodWeight = 439, kPrimaryWeight = 1760, kBothWeight = 3914,
                   kSecondWeight = 2091, kAuxWeight = 65;
constexpr uint64_t kPulseNumerator = 77205544554455;
constexpr float kDrumelPulseFactor = 1.66f;
/// The depth engine's level boundary, mA.
constexpr uint32_t kHighDotMa = 1301;

bool HasDot(const ProjectorMode& mode) {
  return Current(mode, kPrimaryDot) != 0 || Current(mode, kSecondDot) != 0;
}

uint32_t Microamps(uint32_t milliamps) {
  return milliamps == 0 || milliamps == 0xFFFF ? 0 : milliamps * 1000;
}

}  // namespace

const ProjectorMode& CStrobeDastro::DefaultMode(size_t row) {
  return kDefaultTable[row < kDefaultModes ? row : kOff];
}

uint32_t CStrobeDastro::GetProjectorDefaultLUT(ProjectorMode* table, int) {
  if (table == nullptr) return 0;
  std::copy(std::begin(kDefaultTable), std::end(kDefaultTable), table);
  return kDefaultModes;
}

uint32_t CStrobeDastro::GetPrimaryPulseWidth(ProjectorMode* mode) {
  if (mode == nullptr) return 0;
  for (const ProjectorMode::Pulse& pulse : mode->pulses) {
    if (pulse.width != 0 && pulse.width != kAllOnes) return pulse.width;
  }
  return 0;
}

uint32_t CStrobeDastro::ProjectorModeControl(eStrobeType type, unsigned int auxOutput,
                                             unsigned int level, unsigned int pulseWidth,
                                             ProjectorMode* out) {
  const auto scaled = [level](uint32_t milliamps) { return level * milliamps / kFullLevel; };
  ProjectorMode mode{};
  switch (type) {
    case kStrobeNone:
      mode = kDefaultTable[kFloodRow];
      mode.pulses[kFlood].current = 0;
      break;
    case kStrobeDot:
    case kStrobeDotAlternate:
    case kStrobeDotPrimary:
      mode = kDefaultTable[kDot];
      mode.pulses[kPrimaryDot].current = scaled(1529);
      break;
    case kStrobeProjector:
      mode = kDefaultTable[kFloodRow];
      mode.pulses[kFlood].current = (floodCalCurrentUa_ + 990) / 1000 * level / kFullLevel;
      if (floodCalPulseUs_ != 0) mode.pulses[kFlood].width = floodCalPulseUs_;
      break;
    case kStrobeDotBoth:
      mode = kDefaultTable[kDotBoth];
      mode.pulses[kSecondDot].current = scaled(1824);
      mode.pulses[kPrimaryDot].current = scaled(1529);
      break;
    case kStrobeDotLow:
      mode = kDefaultTable[kDotReduced];
      mode.pulses[kPrimaryDot].current = scaled(1242);
      break;
    case kStrobeDotReduced:
      mode = kDefaultTable[kDotBothReduced];
      mode.pulses[kSecondDot].current = scaled(986);
      mode.pulses[kPrimaryDot].current = scaled(828);
      break;
    case kStrobeOff:
      mode = kDefaultTable[kOff];
      break;
    default:
      mode = kDefaultTable[kOff];
      VRN_ERROR("%s: unsupported projector pattern 0x%x\n", "ProjectorModeControl",
                static_cast<unsigned>(type));
      break;
  }
  const uint32_t aux = dotModuleBuild_ == kBuild81 ? kAuxMaBuild81 : kAuxMa;
  mode.pulses[kAux3].current = auxOutput == 1 ? aux : 0;
  mode.pulses[kAux4].current = auxOutput == 2 ? aux : 0;
  if (pulseWidth != 0) {
    mode.flags = kPulseWidthTag;
    mode.lutEntry = pulseWidth;
  }
  (void)ProjectorModeControl(&mode);
  if (out != nullptr) *out = mode;
  return 1;
}

ProjectorMode CStrobeDastro::ThrottledMode(const ProjectorMode& requested) {
  ProjectorMode mode = requested;
  uint32_t count = protectionCounter_;
  if (count >= kThrottlePeriod) {
    if (HasDot(mode)) {
      mode = kDefaultTable[kDotLow];
      count = 0;
    } else if (Current(mode, kFlood) != 0) {
      mode = kDefaultTable[kFloodRow];
      count = 0;
    }
  }
  if (count != 0) mode = kDefaultTable[kOff];
  protectionCounter_ = count + 1;
  return mode;
}

uint32_t CStrobeDastro::ProjectorModeControl(const ProjectorMode* requested) {
  if (requested == nullptr) return 1;
  const ProjectorMode mode =
      protectionMode_ != 0 || thermalOff_ != 0 ? ThrottledMode(*requested) : *requested;
  const uint32_t iout1 = Current(mode, kPrimaryDot);
  const uint32_t iout0 = Current(mode, kSecondDot);
  const uint32_t iout2 = Current(mode, kFlood);
  context_ = {};
  ProjectorMode copy = mode;
  const uint32_t width =
      mode.flags == kPulseWidthTag ? uint32_t{mode.lutEntry} : GetPrimaryPulseWidth(&copy);
  WarnLimits(iout0, iout1, iout2, width);
  lastCurrentsUa_[0] = Microamps(iout0);
  lastCurrentsUa_[1] = Microamps(iout1);
  lastCurrentsUa_[2] = Microamps(iout2);
  context_.enabled = 1;
  context_.channelMask = (iout0 != 0 ? sDastroContext::kIout0 : 0) |
                         (iout1 != 0 ? sDastroContext::kIout1 : 0) |
                         (iout2 != 0 ? sDastroContext::kIout2 : 0);
  const uint32_t delay = mode.pulses[kPrimaryDot].delay;
  if (delay != kAllOnes) context_.delayUs = delay;
  context_.iout0Ua = Microamps(iout0);
  context_.iout1Ua = Microamps(iout1);
  context_.iout2Ua = Microamps(iout2);
  context_.iout3Ua = std::min(Current(mode, kAux3) * 1000, sDastroContext::kAuxMaxUa);
  context_.iout4Ua = std::min(Current(mode, kAux4) * 1000, sDastroContext::kAuxMaxUa);
  context_.pulseWidthUs = width;
  currentMode_ = mode;
  return 1;
}

void CStrobeDastro::WarnLimits(uint32_t iout0, uint32_t iout1, uint32_t iout2,
                               uint32_t width) const {
  static constexpr char kWho[] = "ProjectorModeControl";
  if (iout0 > maxCurrentMa_[0])
    VRN_ERROR("%s: iout0 %d - max0 %d\n", kWho, iout0, maxCurrentMa_[0]);
  if (iout1 > maxCurrentMa_[1])
    VRN_ERROR("%s: iout1 %d - max1 %d\n", kWho, iout1, maxCurrentMa_[1]);
  if (iout2 > maxCurrentMa_[2])
    VRN_ERROR("%s: iout2 %d - max2 %d\n", kWho, iout2, maxCurrentMa_[2]);
  if (floodCalCurrentUa_ != 0 && iout2 * 1000 > floodCalCurrentUa_ + 1000) {
    VRN_ERROR("%s: IOUT2 %d - calI2 %d\n", kWho, iout2 * 1000, floodCalCurrentUa_ + 1000);
  }
  if (iout2 != 0 && floodCalPulseUs_ != 0 && width > floodCalPulseUs_ + 5) {
    VRN_ERROR("%s: PW %d - calPW %d\n", kWho, width, floodCalPulseUs_ + 5);
  }
}

void CStrobeDastro::LEDTorchControl(unsigned int command) {
  if (IsPowerOn() == 0 || thermalOff_ != 0) VRN_ERROR("%s: PROJECTOR IS OFF.\n", "LEDTorchControl");
  switch (command) {
    case 3:
      DirectWrite(dastro::reg::kConfig46, static_cast<uint8_t>(reg46Value_));
      return;
    case 4:
      DirectWrite(dastro::reg::kConfig55, 0);
      return;
    case 5:
      DirectWrite(dastro::reg::kConfig55, 0x1F);
      return;
    default:
      break;
  }
  if (WDTExpired() != 0 || command == 6 || lockState <= kNotAllowed) {
    TurnOff(command);
  } else {
    TurnOn(command);
  }
}

void CStrobeDastro::Disarm() {
  OneByteUpdateQueue(dastro::reg::kArm, 0);
  OneByteUpdateQueue(dastro::reg::kOutputConfig, dastro::kSafeOutputConfig);
}

void CStrobeDastro::TurnOff(unsigned int command) {
  if (command == 6) (void)ProjectorState(true, nullptr);
  Disarm();
  if (command == 6 || lockState > kNotAllowed) {
    if (WDTExpired() != 0) {
      VRN_ERROR("%s: PROJECTOR WDT EXPIRED.\n", "LEDTorchControl");
    } else {
      CLogger::Log("PROJECTOR Standby. %d @%llu\n", pulseCount_ >> 2,
                   static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    }
  } else {
    VRN_ERROR("%s: PROJECTOR ON DENIED.\n", "LEDTorchControl");
  }
  ZeroStoredCurrents();
}

void CStrobeDastro::TurnOn(unsigned int command) {
  SetContext();
  SequenceBegin();
  WriteList(regList_);
  SequenceEnd();
  if (command == 0 || command == 2 || Flag::kErrorRecovery.in(flags_)) {
    OneByteUpdateQueue(dastro::reg::kArm, dastro::kArmingValue);
  } else {
    channelSelect_ = kChannelSelectFor[context_.channelMask & 7];
    OneByteUpdateQueue(dastro::reg::kChannelSelect, channelSelect_);
  }
  if (armed_ == 0) ZeroStoredCurrents();
}

void CStrobeDastro::ZeroStoredCurrents() {
  currentMode_.lutEntry = 0;
  for (size_t entry = kPrimaryDot; entry <= kFlood; ++entry) currentMode_.pulses[entry].current = 0;
}

uint32_t CStrobeDastro::Standby(bool standby) {
  const ProjectorMode zero{};
  (void)ProjectorModeControl(&zero);
  if (standby) {
    LEDTorchControl(1);
    overheatEvent_ = 0;
  } else {
    std::fill(std::begin(faultLatch_), std::end(faultLatch_), 0);
    LEDTorchControl(6);
  }
  return 0;
}

bool CStrobeDastro::PermittedToFire() {
  return WDTExpired() == 0 && lockState >= kAllowed && armed_ != 0 && context_.enabled != 0 &&
         context_.pulseWidthUs != 0 &&
         (context_.iout0Ua != 0 || context_.iout1Ua != 0 || context_.iout2Ua != 0);
}

uint32_t CStrobeDastro::ProjectorIsFiring(unsigned int n, bool* isFlood, unsigned int* pulses) {
  if (!PermittedToFire()) return 0;
  if (isFlood == nullptr && pulses == nullptr) return 1;
  const bool flood = context_.iout2Ua != 0;
  if (isFlood != nullptr) *isFlood = flood;
  if (pulses != nullptr) *pulses = PulsesFor(n, flood);
  return 1;
}

uint32_t CStrobeDastro::PulsesFor(uint32_t n, bool flood) const {
  if (flood && (floodVariant_ & 1) != 0) {
    return base::SaturateCast<uint32_t>(static_cast<float>(n) * kDrumelPulseFactor / 256.0f);
  }
  uint32_t weight = kFloodWeight;
  if (!flood) {
    if (context_.iout0Ua == 0) {
      weight = kPrimaryWeight;
    } else {
      weight = context_.iout1Ua != 0 ? kBothWeight : kSecondWeight;
    }
    if (context_.iout3Ua != 0 || context_.iout4Ua != 0) weight += kAuxWeight;
  }
  const uint64_t product = uint64_t{context_.pulseWidthUs} * n * weight;
  const uint64_t q = base::DivideOrZero(kPulseNumerator, product);
  const double f = std::pow(static_cast<double>(static_cast<float>(q)) / 1000.0, 4.0 / 3.0);
  // A tiny product gives a huge count: it saturates rather than wraps.
  return base::SaturateCast<uint32_t>((static_cast<double>(n) * f + 128.0) / 256.0);
}

uint32_t CStrobeDastro::IsPDECompatible(ProjectorMode* mode, eStrobeType* type,
                                        unsigned short* level, unsigned short* auxMask) {
  if (mode == nullptr) return 0;
  const uint32_t primary = Current(*mode, kPrimaryDot);
  eStrobeType kind = kStrobeOff;
  uint16_t depthLevel = 0;
  uint16_t aux = static_cast<uint16_t>((Current(*mode, kAux3) != 0 ? 1 : 0) |
                                       (Current(*mode, kAux4) != 0 ? 2 : 0));
  uint32_t result = 0;
  if (Current(*mode, kSecondDot) != 0) {
    kind = kStrobeDotBoth;
    depthLevel = primary < kHighDotMa ? 4 : 2;
    result = 1;
  } else if (primary != 0) {
    kind = kStrobeDotPrimary;
    depthLevel = primary < kHighDotMa ? 3 : 1;
    result = 1;
  } else if (Current(*mode, kFlood) != 0) {
    kind = kStrobeProjector;
    depthLevel = 0x1000;
    aux = 0;
  } else {
    aux = 0;
  }
  if (type != nullptr) *type = kind;
  if (level != nullptr) *level = depthLevel;
  if (auxMask != nullptr) *auxMask = aux;
  return result;
}

uint32_t CStrobeDastro::EnterProtectionMode(bool on, unsigned int) {
  protectionMode_ = on ? 1 : 0;
  protectionCounter_ = 0;
  return on ? 1 : 0;
}
