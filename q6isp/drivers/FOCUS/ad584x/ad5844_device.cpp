// The AD5844 as a device: its two bus faces, the probe, construction, reset, start, the control
// register with its bias and thermal-shutdown bits, PWM modes, power and standby.
//
// Staged writes go out only with the driver's own Send, so one operation's writes leave together.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/ad584x/ad5844_device";
constexpr char kDeprecated[] = "ERROR: deprecated hardware.  This device is not supported \n";

constexpr uint16_t kResetControl = 0x0800;
constexpr uint16_t kStartValue = 0x00E3;
// The two words differ in bit 15 alone, which carries the swapped Hall order.
constexpr uint16_t kLoopOpenSwapped = 0xD7FF, kLoopOpen = 0x57FF;
constexpr uint32_t kSettling = 30000;
constexpr uint32_t kParkDelay = 33333000;

/// The fixed set-up words of `Reset`, in the order they are written.
struct FixedWord {
  uint8_t reg;
  uint16_t value;
};
// None of these registers is among the calibrated ones that `ResetRegisters` stages afterwards
// (0x0B, 0x0C, 0x0D, 0x11 and the ring register 0x12), so neither group overwrites the other.
constexpr FixedWord kFixedWords[] = {
    {0xFF, 0},      {0x04, 0x1000}, {0x05, 0},      {0x06, 0x1000}, {0x0E, 0x0A02},
    {0x0F, 0x040F}, {0x10, 0x0018}, {0x13, 0x75D5}, {0x16, 0x73E5}, {0x19, 0x0111},
};

namespace reg = ad584x::reg;
constexpr uint8_t kOisBiasReg = 0x0B, kBiasCurrentReg = 0x0C, kAfeOffsetReg = 0x0D,
                  kAfeGainReg = 0x11;

/// The module ids of the wide and the tele constant sets.
constexpr uint8_t kWideModules[] = {0x0D, 0x17, 0x19, 0x23, 0x2C, 0x31, 0x39, 0x58};
// No id may stand in both lists, because the wide list is tested first and would win.
constexpr uint8_t kTeleModules[] = {0x0E, 0x18, 0x1A, 0x24, 0x36, 0x3C, 0x3F};

}  // namespace

using namespace q6isp::focus;

// The shared driver code takes its chip differences from this row. For the AD5844 the bits that
// switch a bias on are also the ones cleared to switch it off, and a mid code of 1024 makes one
// DAC code equal one drive count.
const AD584xChipRow CAutoFocusAD5844::kAD5844Row{.name = "AD5844",
                                                 .id = 0x5844,
                                                 .identityLow = ad584x::kAD5844Id,
                                                 .identityHigh = ad584x::kAD5844Id,
                                                 .fixedAlternate = false,
                                                 .frameLength = ad584x::frame::kAD5844Length,
                                                 .oisBiasBits = 0x0090,
                                                 .apsBiasBits = 0x0120,
                                                 .oisBiasOffMask = 0x0090,
                                                 .apsBiasOffMask = 0x0120,
                                                 .focusMid = 1024,
                                                 .innerLoop = true,
                                                 .biasFlagsAfterConstruction = true,
                                                 .lensTemperature = &ad584x::AD5844LensTemperature,
                                                 .ringRegister = 0x12,
                                                 .wideModules = kWideModules,
                                                 .teleModules = kTeleModules,
                                                 .endStops = &closed_loop::kAD5844EndStops,
                                                 .loopGainFromRecord = true,
                                                 .neutralFromCurrentCubic = true,
                                                 .stopDriveZeroClearsFlag = true,
                                                 .stopDriveOptionBit = 0};

// --- The bus ---------------------------------------------------------------------------------

uint32_t CAutoFocusAD5844::Stage(uint8_t reg, uint16_t value) {
  // Queues the write without sending it; nothing reaches the chip until `Send`. Use `WriteNow`
  // where a write must be out before the next step.
  return EnqueueRegister(*busController, registerAddress_, reg, 1, value, 2);
}

uint32_t CAutoFocusAD5844::Send() { return TriggerStaged(*busController); }

uint32_t CAutoFocusAD5844::WriteNow(uint8_t reg, uint16_t value) {
  // Registers travel high byte first, as `ReadNow` also assumes: 0x07BF goes out as 07, BF.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteRegister(*busController, registerAddress_, reg, bytes, 2);
}

uint32_t CAutoFocusAD5844::ReadNow(uint8_t reg, uint16_t* value) {
  // Zeroed so that the value stays defined if a failed read fills nothing in.
  uint8_t bytes[2] = {};
  const uint32_t result = ReadRegister(*busController, registerAddress_, reg, 1, bytes, 2);
  *value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return result;
}

uint32_t CAutoFocusAD5844::ReadFrame() {
  // The frame has a bus address of its own, one above the registers, and is read without a
  // register index. The bytes stay in `frame_` for later decoding.
  return ReadRegister(*busController, frameAddress_, 0, 0, frame_.data(), row_.frameLength);
}

// --- Probe and construction -------------------------------------------------------------------

uint16_t CAutoFocusAD5844::PowerForProbe(unsigned long powerDeviceId, sPowerRailInfo* rails) {
  // All ones marks each rail as unassigned. If there is no supply or no focus rail, `afGpio` stays
  // 0xFFFF and no pin is touched here or by `PowerAfterFailedProbe`.
  std::memset(rails, 0xFF, sizeof *rails);
  void* handle = nullptr;
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply != nullptr && supply->GetPowerRail(powerDeviceId, kPowerRailFocus, &handle) != 0) {
    supply->PowerRailMapping(handle, rails);
  }
  if (rails->afGpio != 0xFFFF) {
    // The chip must have power before the identity read, so the pin is raised and given time to
    // settle first.
    CSystemConfigurator::instance->GpioSet(rails->afGpio, true);
    ISP_delay(0, 1);
  }
  return rails->afGpio;
}

void CAutoFocusAD5844::PowerAfterFailedProbe(uint16_t gpio) {
  if (gpio != 0xFFFF) CSystemConfigurator::instance->GpioSet(gpio, false);
}

// Tries the default address, and the alternate one only if that read fails; a device that answers
// with another identity ends the search. On success the pin stays on and the caller receives a new
// driver, otherwise the pin goes low again and the result is null.
CAutoFocusDevice* CAutoFocusAD5844::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long powerDeviceId) {
  sPowerRailInfo rails;
  const uint16_t gpio = PowerForProbe(powerDeviceId, &rails);
  uint8_t identity[2];
  CAutoFocusAD5844* driver = nullptr;
  // Each failed identity read takes back the error it counted, and only that.
  if (ProbeRead(*bus, ad584x::kAddress, reg::kIdentity, 1, identity, 2)) {
    // The low byte of the identity, since the high byte arrives first.
    if (identity[1] == ad584x::kAD5844Id) {
      driver = new CAutoFocusAD5844(name, parent, bus, ad584x::kAddress, false);
      CLogger::Print("%s: %s AD5844 succeed!\n", name, "IsAttached");
    }
  } else if (ProbeRead(*bus, ad584x::kAlternateAddress, reg::kIdentity, 1, identity, 2) &&
             identity[1] == ad584x::kAD5844Id) {
    driver = new CAutoFocusAD5844(name, parent, bus, ad584x::kAlternateAddress, true);
    CLogger::Print("%s: %s AD5844 succeed\n", name, "IsAttached");
  }
  if (driver == nullptr) {
    PowerAfterFailedProbe(gpio);
    return nullptr;
  }
  // The constructor has already reset the chip by now, relying on the pin raised by
  // `PowerForProbe`. The rails are handed over here for later `PowerOn` and `PowerOff` calls.
  driver->PowerDeviceIdSet(powerDeviceId);
  driver->PowerRailUpdate(&rails);
  return driver;
}

// The delegated constructor sets the row, the addresses and the defaults; `FinishConstruction` may
// run only after it, because `Reset` uses all of them.
CAutoFocusAD5844::CAutoFocusAD5844(const char* name, CObject* parent, CSMBusController* bus,
                                   unsigned long registerAddress, bool alternate)
    : CAutoFocusAD5844(name, parent, bus, registerAddress, alternate, kAD5844Row) {
  FinishConstruction();
}

// The address argument is unnamed and unused: the address follows from `alternate` and the row.
// `frameAddress_` is computed from `registerAddress_`, so that member must stay declared first.
CAutoFocusAD5844::CAutoFocusAD5844(const char* name, CObject* parent, CSMBusController* bus,
                                   unsigned long, bool alternate, const AD584xChipRow& row)
    : COisDevice(name, parent, bus,
                 alternate || row.fixedAlternate ? ad584x::kAlternateAddress : ad584x::kAddress),
      row_(row),
      registerAddress_(alternate || row.fixedAlternate ? ad584x::kAlternateAddress
                                                       : ad584x::kAddress),
      frameAddress_(static_cast<uint16_t>(registerAddress_ + 1)) {
  // Zero stands for no semaphore, and the destructor then returns none.
  asyncSemaphore_ = static_cast<long>(CSemaphorePool::instance->Acquire());
  // Device and stabiliser defaults: a position-sensing focus and stabiliser on one chip.
  apsPresent = 1;
  innerLoopSupported = row_.innerLoop ? 1 : 0;
  oisState = 1;
  ois_.autofocusDampingGel = 1;
  ois_.signHx[0] = 1;
  ois_.signHx[1] = -1;
  ois_.flags = 0x14;
  if (row_.innerLoop) OisCalibrationInnerLoopDataSet();
  RecomputeStabiliserMatrices();
  // The construction reset sees these set already; the biases stay off until the next one.
  thermalShutdownEnable = true;
  words_ = {};
  estimate_.SetModel(ad584x::ApsDeltaModel::From(aps_));
}

// A failed reset is logged and the object stays constructed. The bias flags are set after the
// reset on purpose of order: that reset sees them as they were, and the new values reach the
// control register with the next `ControlRegSet`.
void CAutoFocusAD5844::FinishConstruction() {
  if (Reset() != 0) VRN_ERROR("%s: Init failed\n", NameGet());
  // Stops of -100 and 450 in 1/256 units, valid until `InnerLoopFromCalibration` supplies the
  // calibrated ones.
  clamp_.SetCalibratedStops(-25600, 115200);
  innerLoopEnabled = false;
  innerLoopClosed = false;
  oisBiasOn = row_.biasFlagsAfterConstruction;
  apsBiasOn = row_.biasFlagsAfterConstruction;
}

CAutoFocusAD5844::~CAutoFocusAD5844() {
  (void)Standby(true);
  if (asyncSemaphore_ != 0) CSemaphorePool::instance->Return(asyncSemaphore_);
}

uint32_t CAutoFocusAD5844::IDGet() const { return row_.id; }

// --- Reset and control register ---------------------------------------------------------------

uint32_t CAutoFocusAD5844::Reset() {
  (void)Stage(reg::kControl, kResetControl);
  (void)Send();
  (void)ReadNow(reg::kRevision, &chipRevision);
  // Needs the revision read just before, since a revision of 0 makes it skip the set-up words.
  uint32_t result = ResetRegisters();
  // With both biases on, the earlier result passes through unchanged; otherwise the result of the
  // bias write replaces it.
  result = ApplyBiasFlags(result);
  // `ControlRegSet` wrote the loop-open word, so the flags are brought into line with the chip.
  innerLoopEnabled = innerLoopClosed = false;
  focusLoopEnabled_ = focusLoopClosed_ = false;
  return result;
}

// Writes the control state, the fixed words and then the calibrated words. Revision 0 skips these
// with a log line, but the Hall trim, the inner loop set-up and the disabled focus drive still
// follow.
uint32_t CAutoFocusAD5844::ResetRegisters() {
  if (chipRevision != 0) {
    (void)ControlRegSet();
    // These go out one by one at once, before the calibrated words are staged as a group.
    for (const FixedWord& word : kFixedWords) (void)WriteNow(word.reg, word.value);
    (void)Stage(kBiasCurrentReg, words_.apsCurrentBias);
    (void)Stage(kAfeOffsetReg, words_.afeOffset);
    (void)Stage(kAfeGainReg, words_.afeGain);
    (void)Stage(kOisBiasReg, words_.oisBias);
    (void)Stage(row_.ringRegister, focus_.ringValue);
    (void)Send();
  } else {
    CLogger::Print(kDeprecated);
  }
  (void)Stage(reg::kHallOffsetTrim, static_cast<uint16_t>((ois_.hallOffsetTrim[1] & 0xFF) << 8 |
                                                          (ois_.hallOffsetTrim[0] & 0xFF)));
  // The returned status is that of the Hall trim write alone. The trims share one word, the second
  // in the high byte: 3 and -1 give 0xFF03.
  const uint32_t result = Send();
  (void)InitInnerLoop();
  WaitTicks(1);
  WriteDisabledFocus();
  return result;
}

void CAutoFocusAD5844::WriteDisabledFocus() {
  // An enabled focus keeps the drive that `ControlRegSet` wrote from `lastDrive`.
  if (focus_.enabled) return;
  FocusDrive(DriveForCode(focus_.disabledCode));
}

// Clears just the bits of the biases that are off and keeps the rest of the register. On the
// AD5844 with both off, 0x07BF becomes 0x060F, the same value `ControlRegSet` arrives at.
uint32_t CAutoFocusAD5844::ApplyBiasFlags(uint32_t result) {
  if (apsBiasOn && oisBiasOn) return result;
  uint16_t control = 0;
  (void)ReadNow(reg::kControl, &control);
  if (!apsBiasOn) control &= static_cast<uint16_t>(~row_.apsBiasOffMask);
  if (!oisBiasOn) control &= static_cast<uint16_t>(~row_.oisBiasOffMask);
  (void)Stage(reg::kControl, control);
  return Send();
}

// Opens the loop and sets the drives before the control word turns the biases on, so the coils
// start from known drives. A drive is 11-bit two's complement with the PWM mode above it: drive -1
// in mode 2 is 0x17FF.
int CAutoFocusAD5844::ControlRegSet() {
  (void)Stage(reg::kInnerLoopMode, HallSwapped() ? kLoopOpenSwapped : kLoopOpen);
  (void)Stage(reg::kFocusDrive,
              static_cast<uint16_t>(afPwmMode << 11 | (focus_.lastDrive & 0x7FF)));
  (void)Stage(reg::kStabiliserDriveX,
              static_cast<uint16_t>((oisRaw_[0] & 0x7FF) | ((oisPwmMode & 3) << 11)));
  (void)Stage(reg::kStabiliserDriveY, static_cast<uint16_t>(oisRaw_[1] & 0x7FF));
  (void)Send();
  // Both drives have just been sent in full, so no forced rewrite is pending.
  forceApsDacWrite = forceOisDacWrite = false;
  // Thermal shutdown is bit 0x0200 and survives the stabiliser mask below. With it enabled, both
  // biases on give 0x07BF, no focus bias 0x069F, no stabiliser bias 0x072F and neither 0x060F.
  uint16_t control = apsBiasOn ? (thermalShutdownEnable ? 0x07BF : 0x05BF)
                               : (thermalShutdownEnable ? 0x069F : 0x049F);
  if (!oisBiasOn) control &= 0x072F;
  (void)WriteNow(reg::kControl, control);
  CLogger::Print("%s: %s Sending control reg\n", NameGet(), "ControlRegSet");
  return 0;
}

// --- Start, activity and thermal status -------------------------------------------------------

int CAutoFocusAD5844::Start() {
  // A dummy bus has no chip to answer the activity check, so it counts as started.
  if (busController->IsDummy()) return 0;
  (void)Stage(reg::kStart, kStartValue);
  (void)Send();
  // The start word is sent once and the activity check made at most twice, one tick apart. 0 means
  // running and 1 means still inactive.
  if (IsDeviceActive() != 0) return 0;
  WaitTicks(1);
  if (IsDeviceActive() != 0) return 0;
  WaitTicks(1);
  CLogger::Print("%s: %s AD5844 device inactive after %u tries\n", NameGet(), "Start", 2u);
  return 1;
}

int CAutoFocusAD5844::IsDeviceActive() {
  uint16_t control = 0;
  if (ReadNow(reg::kControl, &control) != 0) {
    CLogger::Print("%s: %s I2C read failed\n", NameGet(), "IsDeviceActive");
    // A failed read counts as inactive, so `Start` waits and tries again.
    return 0;
  }
  return (control & ad584x::kActiveMask) != 0 ? 1 : 0;
}

int CAutoFocusAD5844::GetThermalShutdownStatus(sAFTSDDetectionVar*) {
  uint16_t status = 0;
  (void)ReadNow(reg::kStatus, &status);
  CLogger::Print("%s: %s Status %#04x\n", NameGet(), "GetThermalShutdownStatus", unsigned{status});
  // Only the low byte of the status takes part in the test.
  return ad584x::kThermalShutdown.in(status & 0xFF) ? 1 : 0;
}

// Changes the flag alone; the chip follows at the next `ControlRegSet`.
void CAutoFocusAD5844::ThermalShutdownEnableSet(bool enable) { thermalShutdownEnable = enable; }

float CAutoFocusAD5844::GetLensTemperture() {
  // Decodes the frame held from the last `ReadFrame` and makes no bus access, so the value is as
  // old as that frame.
  return row_.lensTemperature(
      ad584x::DecodeFrame({frame_.data(), row_.frameLength}).temperatureCode);
}

int CAutoFocusAD5844::OisTemperatureGet(unsigned short* out) {
  *out = static_cast<unsigned short>(base::SaturateCast<int32_t>(temperature));
  return 0;
}

// --- Bias, PWM, power ---------------------------------------------------------------------------

void CAutoFocusAD5844::SetOISBias(bool) {
  // Only ever switches the bias on: it goes off with the whole control register.
  if (oisBiasOn) return;
  // Read first so that the other control bits survive: 0x060F becomes 0x069F with the stabiliser
  // bits added.
  uint16_t control = 0;
  (void)ReadNow(reg::kControl, &control);
  (void)Stage(reg::kControl, static_cast<uint16_t>(control | row_.oisBiasBits));
  oisBiasOn = true;
  (void)Send();
}

// Works like `SetOISBias`: the argument is ignored, and a bias already flagged as on causes no bus
// traffic.
void CAutoFocusAD5844::SetAPSBias(bool) {
  if (apsBiasOn) return;
  uint16_t control = 0;
  (void)ReadNow(reg::kControl, &control);
  (void)Stage(reg::kControl, static_cast<uint16_t>(control | row_.apsBiasBits));
  apsBiasOn = true;
  (void)Send();
}

void CAutoFocusAD5844::SetPWM(signed char oisMode, signed char focusMode) {
  oisPwmMode = static_cast<uint16_t>(oisMode & 3);
  afPwmMode = static_cast<uint16_t>(focusMode & 3);
  // The focus PWM mode travels in the drive word. The drive itself is unchanged, so the write has
  // to be forced for the new mode to reach the chip.
  forceApsDacWrite = true;
  ApsSetRawActuatorValue(focus_.lastDrive);
  (void)Stage(reg::kStabiliserDriveX,
              static_cast<uint16_t>((oisRaw_[0] & 0x7FF) | (oisPwmMode << 11)));
  (void)Send();
  // The X word just sent carries the stabiliser's mode; the Y word has no mode bits and needs no
  // rewrite.
  forceOisDacWrite = false;
}

void CAutoFocusAD5844::PowerOn() {
  // Fetched from the rail table on each call, so a `PowerRailUpdate` takes effect here. 0xFFFF
  // means the module has no focus pin.
  powerGpio_ = reinterpret_cast<const sPowerRailInfo*>(powerRails)->afGpio;
  if (powerGpio_ == 0xFFFF) return;
  CSystemConfigurator::instance->GpioSet(powerGpio_, true);
  ISP_delay(0, 1);
}

void CAutoFocusAD5844::PowerOff() {
  powerGpio_ = reinterpret_cast<const sPowerRailInfo*>(powerRails)->afGpio;
  if (powerGpio_ != 0xFFFF) CSystemConfigurator::instance->GpioSet(powerGpio_, false);
}

// --- Standby ------------------------------------------------------------------------------------

void CAutoFocusAD5844::FocusDrive(int16_t drive) { (void)ApsDACWrite(drive, false); }

/// The drive (signed counts) that holds the focus at a DAC code: the code less the mid position,
/// in 11-bit counts (the 10-bit AD5842's codes count twice).
int16_t CAutoFocusAD5844::DriveForCode(int32_t code) const {
  // A mid code of 1024 gives a scale of 1 and 512 gives 2, so code 600 on the 10-bit chip is 2 *
  // 88 = 176. The clamp keeps the drive symmetric: code 0 at mid 1024 would be -1024 and becomes
  // -1023.
  const int32_t scale = 1024 / row_.focusMid;
  return static_cast<int16_t>(std::clamp(scale * (code - row_.focusMid), -1023, 1023));
}

// Leaving standby changes the state and restores no drive; `StandbyToInfinity` is what moves the
// focus again. Entering twice does nothing the second time.
uint32_t CAutoFocusAD5844::Standby(bool enter) {
  if (!enter) {
    powerState = kPowerActive;
    return 0;
  }
  if (powerState == kPowerStandby) return 0;
  // Zero drive is the mid position, so the commanded code is set to match. A disabled focus keeps
  // its own drive.
  if (focus_.enabled && focus_.commandedCode != row_.focusMid) {
    FocusDrive(0);
    focus_.commandedCode = static_cast<uint16_t>(row_.focusMid);
  }
  powerState = kPowerStandby;
  return 0;
}

// An enabled focus away from mid takes two calls: the first drives it to zero and the second,
// finding it at mid, enters standby. A disabled focus gets its drive and enters standby in one
// call. The result is 1 on each path.
int CAutoFocusAD5844::InfinityToStandby(unsigned int* delay) {
  *delay = kParkDelay;
  const auto mid = static_cast<uint16_t>(row_.focusMid);
  if (!focus_.enabled) {
    FocusDrive(DriveForCode(focus_.disabledCode));
    (void)Standby(true);
    return 1;
  }
  if (focus_.commandedCode != mid) {
    // Recording mid here is what lets the next call pass this test and go on to standby.
    focus_.commandedCode = focus_.requestedCode = mid;
    FocusDrive(0);
    return 1;
  }
  (void)Standby(true);
  focus_.commandedCode = focus_.requestedCode = mid;
  return 1;
}

// Returns 0 when it sends a move to the infinity end, and 1 when the focus is disabled or that end
// was already requested. The power state is left alone.
int CAutoFocusAD5844::StandbyToInfinity(unsigned int* delay) {
  *delay = kParkDelay;
  if (!focus_.enabled) {
    FocusDrive(DriveForCode(focus_.disabledCode));
    return 1;
  }
  if (focus_.requestedCode == focus_.minHWPos) return 1;
  focus_.requestedCode = focus_.minHWPos;
  // Keeps the commanded code between the gravity limits while the request stays at `minHWPos`.
  // With `minHWPos` 300, a `gravityInf` of 350 gives 350; a `gravityInf` of 200 and `gravityMac`
  // of 250 give 250.
  focus_.commandedCode = focus_.gravityInf > focus_.minHWPos
                             ? focus_.gravityInf
                             : std::min(focus_.gravityMac, focus_.minHWPos);
  FocusDrive(DriveForCode(focus_.commandedCode));
  return 0;
}

uint32_t CAutoFocusAD5844::SettlingTimeGet() { return kSettling; }
// The same delay that `InfinityToStandby` and `StandbyToInfinity` report through their argument.
uint32_t CAutoFocusAD5844::InfinityToStandbyDelayGet() { return kParkDelay; }
uint32_t CAutoFocusAD5844::StandbyToInfinityDelayGet() { return kParkDelay; }

// --- Versions -----------------------------------------------------------------------------------

int CAutoFocusAD5844::ApsControllerVersionGet() { return static_cast<int>(aps_.controller); }
// The focus controller versions come from the calibration record in `aps_`, not from the chip, and
// so change with `APSCalibrationDataSet`.
int CAutoFocusAD5844::ApsControllerVersionILGet() {
  return static_cast<int>(aps_.controllerSecondary);
}
int CAutoFocusAD5844::ApsControllerVersionIDOLGet() {
  return static_cast<int>(aps_.controllerModel);
}
// The stabiliser versions come from `ois_` in the same way, without a bus access.
int CAutoFocusAD5844::OisControllerVersionGet() { return static_cast<int>(ois_.controllerVersion); }
int CAutoFocusAD5844::OisControllerVersionILGet() {
  return static_cast<int>(ois_.controllerVersionIL);
}
