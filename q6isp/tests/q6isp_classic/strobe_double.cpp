// The projector driver's double: answers from the board file, and the record of its calls.
#include "q6isp/tests/q6isp_classic/strobe_double.h"

#include <algorithm>
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/tests/q6isp_classic/classic_board.h"

namespace classic_test {
namespace {

namespace spec_words = board::projector_spec;

/// SYNTHETIC: the module's kind and version word (a version of 0x102 or more may fire).
constexpr uint16_t kModuleKind = 1, kModuleVersion = 0x102;
/// The flood illuminator's channel (0-based), the dot projector's two.
constexpr size_t kFloodChannel = 2;
// Both a pulse's width and its current can hold this value; GetPrimaryPulseWidth and Lights then
// treat the field as they treat 0.
constexpr uint32_t kNotAPulse = 0xFFFF'FFFF;
/// SpecialFn's guarded function and its fixed last argument.
constexpr uint64_t kGuardedFunction = 1, kGuardedArgument = 1000;

// Set by the constructor and not owned here; a second double would replace the first.
StrobeDouble* made = nullptr;

}  // namespace

StrobeDouble* Strobe() { return made; }

StrobeDouble::StrobeDouble(const char* name, CObject* parent)
    : CStrobeDriver(name, parent, hal::Window{}, nullptr, 0) {
  made = this;
}

const StrobeDouble::ModeCall* StrobeDouble::ModeCallGet(uint32_t n) const {
  const uint32_t calls = ModeCalls();
  // The first test also keeps the unsigned subtraction from wrapping. After 300 calls, n = 44 is
  // the oldest still held (300 - 44 = 256), while 43 gives null. The returned entry is overwritten
  // by call n + kKeptCalls.
  if (n >= calls || calls - n > kKeptCalls) return nullptr;
  return &calls_[n % kKeptCalls];
}

uint32_t StrobeDouble::GetProjectorSpec(ProjectorSpec* spec) {
  const auto& words = spec_words::kWordsOfModule;
  ProjectorSpec filled{.kind = kModuleKind, .version = kModuleVersion};
  for (size_t n = 0; n < ProjectorSpec::kChannels; ++n) {
    filled.maxCurrent[n] = words[spec_words::kFirstMaximumCurrent + n];
    filled.calibratedCurrent[n] = words[spec_words::kFirstCalibratedCurrent + n];
  }
  filled.pulseDuration = words[spec_words::kStartDuration];
  filled.floodPulseWidth = words[spec_words::kFloodPulseWidth];
  filled.consecutiveFloodLimit = words[spec_words::kConsecutiveFloodLimit];
  filled.floodGapLimit = words[spec_words::kFloodGapLimit];
  *spec = filled;
  return 0;
}

uint32_t StrobeDouble::GetProjectorDefaultLUT(ProjectorMode* table, int room) {
  // A negative room counts as 0, so it is not turned into a huge size. The return value is the
  // full table's count even when fewer modes were copied.
  const size_t copied = std::min<size_t>(board::kDefaultModes, room > 0 ? room : 0);
  std::copy_n(board::kDefaultTable.begin(), copied, table);
  return board::kDefaultModes;
}

uint32_t StrobeDouble::GetPrimaryPulseWidth(ProjectorMode* mode) {
  for (const ProjectorMode::Pulse& pulse : mode->pulses) {
    const uint32_t width = pulse.width;
    if (width != 0 && width != kNotAPulse) return width;
  }
  return 0;
}

// The type is only recorded: whatever it is, the current mode becomes the unlit one, which carries
// the exposure in lutEntry.
uint32_t StrobeDouble::ProjectorModeControl(eStrobeType type, unsigned int, unsigned int intensity,
                                            unsigned int exposure, ProjectorMode* out) {
  // Without a light of its own the driver keeps the projector dark for the exposure.
  ProjectorMode unlit{.flags = q6isp::projector::control_word::kPulseWidthGiven,
                      .lutEntry = exposure};
  Keep({.form = 1,
        .type = static_cast<uint32_t>(type),
        .exposure = exposure,
        .intensity = intensity,
        .mode = unlit});
  current_ = unlit;
  hasMode_ = true;
  if (out != nullptr) *out = unlit;
  return 0;
}

// The mode is copied into both the record and current_, so the caller may reuse its own
// afterwards; it must not be null.
uint32_t StrobeDouble::ProjectorModeControl(const ProjectorMode* mode) {
  Keep({.form = 2, .mode = *mode});
  current_ = *mode;
  hasMode_ = true;
  return 0;
}

void StrobeDouble::Keep(const ModeCall& call) {
  const uint32_t n = ModeCalls();
  calls_[n % kKeptCalls] = call;
  // Callers leave the tick unset, so it is stamped after the copy. The count goes up last because
  // it chose the slot: call 256 lands in slot 0 again.
  calls_[n % kKeptCalls].counter = hal::Counter().count();
  Add(Count::kModeControls);
}

uint32_t StrobeDouble::EnterProtectionMode(bool enter, unsigned int) {
  // Only a change is counted: entering twice in a row is one entry.
  if (enter != protection_) Add(enter ? Count::kProtectionEntries : Count::kProtectionExits);
  protection_ = enter;
  return 0;
}

bool StrobeDouble::Lights(const ProjectorMode& mode, size_t channel) {
  const uint32_t current = mode.pulses[channel].current;
  return current != 0 && current != kNotAPulse;
}

bool StrobeDouble::Firing() const {
  // The comparison relies on the order of State's values: kReady and kActive both pass, so a
  // driver already active still counts as firing.
  if (!hasMode_ || protection_ || lockState != kAllowed || StateNow() < kReady) return false;
  for (size_t channel = 0; channel < ProjectorMode::kPulses; ++channel) {
    if (Lights(current_, channel)) return true;
  }
  return false;
}

uint32_t StrobeDouble::ProjectorIsFiring(unsigned int, bool* flood, unsigned int* limit) {
  const bool firing = Firing();
  // A lit flood channel is reported only while firing, whereas the limit is given either way.
  if (flood != nullptr) *flood = firing && Lights(current_, kFloodChannel);
  if (limit != nullptr) *limit = pulseLimit_;
  return firing ? 1 : 0;
}

uint32_t StrobeDouble::IsPDECompatible(ProjectorMode* mode, eStrobeType*, unsigned short* first,
                                       unsigned short* second) {
  // A mode that lights nothing starts out false here and so gets kOtherCode, as does one that
  // lights the flood together with another channel.
  bool floodAlone = Lights(*mode, kFloodChannel);
  for (size_t channel = 0; channel < ProjectorMode::kPulses; ++channel) {
    if (channel != kFloodChannel && Lights(*mode, channel)) floodAlone = false;
  }
  const uint32_t code = floodAlone ? kFloodOnlyCode : kOtherCode;
  if (first != nullptr) *first = static_cast<unsigned short>(code);
  if (second != nullptr) *second = 0;
  return code;
}

void StrobeDouble::LEDTorchControl(unsigned int trigger) {
  switch (trigger) {
    case 0:
      Add(Count::kTorchPowerUps);
      // A repeated power-up is counted but keeps the first tick, so the wait does not start again.
      // The tick is at least 1 because 0 means off.
      if (poweredAt_ == 0) poweredAt_ = std::max<uint64_t>(hal::Counter().count(), 1);
      break;
    case 1:
      Add(Count::kTorchFrames);
      // Sampled at this trigger and held: a later mode change shows in StateNow only at the next
      // trigger 1, or after Reset.
      active_ = Firing();
      break;
    case 3:
      Add(Count::kTorchChecks);
      break;
    default:
      break;
  }
}

StrobeDouble::State StrobeDouble::StateNow() const {
  if (poweredAt_ == 0) return kOff;
  // Tested before active_, so the wait takes precedence over it.
  if (hal::Counter().count() < poweredAt_ + kPowerUpTicks) return kPoweringUp;
  return active_ ? kActive : kReady;
}

uint32_t StrobeDouble::ProjectorState(bool, unsigned char* state) {
  const State now = StateNow();
  if (state != nullptr) *state = static_cast<unsigned char>(now);
  return now;
}

int32_t StrobeDouble::GetProjectorStatus(eProjectorComponent, bool) {
  return kCapacitanceMonitorReady;
}

uint32_t StrobeDouble::GetProjectorErrors(ProjectorError* errors) {
  *errors = {};
  return 0;
}

uint32_t StrobeDouble::ProjectorTemperatureReadGet(sProjectorTemperature* record) {
  // Saved first, because the assignment below clears the rest of the record.
  const uint8_t request = record->request;
  *record = {.request = request};
  record->reading[0] = temperature_;
  return 0;
}

uint64_t StrobeDouble::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  // Other functions go to the base class and touch neither count.
  if (function != kGuardedFunction) return CStrobeDriver::SpecialFn(function, a, b, c);
  const bool guarded = a == board::kProjectorGuardWord && b == 0 && c == kGuardedArgument;
  Add(guarded ? Count::kGuardedCalls : Count::kRefusedCalls);
  return guarded ? 0 : 1;
}

// The mode, protection and counts stay, so after the next power-up and its wait the earlier mode
// can fire without being set again.
uint32_t StrobeDouble::Reset() {
  poweredAt_ = 0;
  active_ = false;
  return 0;
}

uint32_t StrobeDouble::Standby(bool enter) {
  // Leaving standby does not restore power; that takes LEDTorchControl(0).
  if (enter) Reset();
  return 0;
}

void StrobeDouble::PowerOff() { Reset(); }

uint32_t StrobeDouble::DurationGet(unsigned int* first, unsigned int* second) {
  // Without a mode yet the width is 0, the same answer as for a mode without a usable pulse.
  const uint32_t width = hasMode_ ? GetPrimaryPulseWidth(&current_) : 0;
  if (first != nullptr) *first = width;
  if (second != nullptr) *second = 0;
  return 0;
}

}  // namespace classic_test
