// The recording power supply; see power_supply_recorder.h.
#include "q6isp/tests/support/power_supply_recorder.h"

#include "hal/cpu.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace {
// Stands in for the board's supply: the handled calls go through Record into a ring of kMostCalls
// entries, and the rest end in Refuse. Answers are kept apart from the record, so only
// ConversionSet changes what ManualConversionRead returns.
constexpr char kLogSource[] = "q6isp/tests/support/power_supply_recorder";
}  // namespace

CPowerSupplyRecorder::CPowerSupplyRecorder(CObject* parent) : CPowerSupply(kName, parent, 0) {
  CPowerSupply::instance = this;
}

CPowerSupplyRecorder::~CPowerSupplyRecorder() {
  // Cleared only while it still names this object, so destroying an older recorder leaves a newer
  // one published.
  if (CPowerSupply::instance == this) CPowerSupply::instance = nullptr;
}

void CPowerSupplyRecorder::Refuse(const char* call) {
  CLogger::Log("POWER SUPPLY DOUBLE: %s is not for the lens control\n", call);
  VRN_ASSERT_TEXT(false, call);
  // The refused overrides that have a return type contain no return statement, so control must not
  // come back even if the assertion does.
  hal::Stop();
}

void CPowerSupplyRecorder::Record(const Call& call) {
  // Only the slot wraps, not count_: the 257th call finds count_ at 256 and overwrites slot 0.
  calls_[count_ % kMostCalls] = call;
  ++count_;
}

void CPowerSupplyRecorder::ConversionSet(uint16_t channel, uint16_t reading) {
  if (channel < kAdcChannels) conversions_[channel] = reading;
}

int CPowerSupplyRecorder::MiscOutputSet(ePowerOutputSrc output, float value, int argument,
                                        unsigned long extra) {
  Record({.kind = Call::kMiscOutput,
          .output = output,
          .value = value,
          .argument = argument,
          .extra = extra,
          .timeCode = IspTimeCodeGet()});
  return 0;
}

uint32_t CPowerSupplyRecorder::TurnOnDevicePower(uint32_t mask) {
  Record({.kind = Call::kDevicePowerOn, .output = mask, .timeCode = IspTimeCodeGet()});
  return 1;
}

uint32_t CPowerSupplyRecorder::TurnOffDevicePower(uint32_t mask) {
  Record({.kind = Call::kDevicePowerOff, .output = mask, .timeCode = IspTimeCodeGet()});
  return 1;
}

uint16_t CPowerSupplyRecorder::ManualConversionRead(uint16_t channel, uint16_t setting) {
  Record({.kind = Call::kConversion,
          .output = channel,
          .argument = setting,
          .timeCode = IspTimeCodeGet()});
  // A channel of 16 or more is still recorded but reads 0; ConversionSet drops it.
  return channel < kAdcChannels ? conversions_[channel] : 0;
}
