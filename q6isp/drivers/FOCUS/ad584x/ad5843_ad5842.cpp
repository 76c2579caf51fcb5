// What the AD5843 and AD5842 do differently on the device side: their identity bytes and
// addresses, control-register bits, reset sequences, start words and thermal status.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad5842_guard.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kDeprecated[] = "ERROR: deprecated hardware.  This device is not supported \n";
namespace reg = ad584x::reg;

// Stands in the AD5842's row where a conversion is expected: it ignores the reading and reports a
// constant 25.
float NoLensTemperature(uint16_t) { return 25.0f; }

/// The AD5843's module ids of the wide and the tele constant sets; the AD5842 has none.
constexpr uint8_t kAD5843Wide[] = {0x17, 0x19, 0x23};
constexpr uint8_t kAD5843Tele[] = {0x18, 0x24};
}  // namespace

using namespace q6isp::focus;

const AD584xChipRow CAutoFocusAD5843::kRow{.name = "AD5843",
                                           .id = 0x5843,
                                           .identityLow = ad584x::kAD5843Id,
                                           .identityHigh = ad584x::kAD5843Id,
                                           .fixedAlternate = false,
                                           .frameLength = ad584x::frame::kAD5843Length,
                                           .oisBiasBits = 0x00A0,
                                           .apsBiasBits = 0x0110,
                                           // Reset's bias step keeps bits 12..0 only:
                                           // AND 0x1F5F (OIS off), 0x1EEF (APS off).
                                           .oisBiasOffMask = 0xE0A0,
                                           .apsBiasOffMask = 0xE110,
                                           .focusMid = 1024,
                                           .innerLoop = false,
                                           .biasFlagsAfterConstruction = true,
                                           .lensTemperature = &ad584x::AD5843LensTemperature,
                                           .ringRegister = 0x0F,
                                           .wideModules = kAD5843Wide,
                                           .teleModules = kAD5843Tele,
                                           .endStops = &closed_loop::kAD5843EndStops,
                                           .loopGainFromRecord = false,
                                           .neutralFromCurrentCubic = false,
                                           .stopDriveZeroClearsFlag = false,
                                           .stopDriveOptionBit = 0};

// IsAttached accepts any identity byte from identityLow to identityHigh, here 2, 3 or 4. The fixed
// alternate address matches the constructor, which passes kAlternateAddress without a choice.
const AD584xChipRow CAutoFocusAD5842::kRow{.name = "AD5842",
                                           .id = 0x5842,
                                           .identityLow = 2,
                                           .identityHigh = 4,
                                           .fixedAlternate = true,
                                           .frameLength = ad584x::frame::kAD5842Length,
                                           .oisBiasBits = 0x00A0,
                                           .apsBiasBits = 0x0110,
                                           .oisBiasOffMask = 0xE0A0,
                                           .apsBiasOffMask = 0xE110,
                                           .focusMid = 512,
                                           .innerLoop = false,
                                           .biasFlagsAfterConstruction = false,
                                           .lensTemperature = &NoLensTemperature,
                                           .ringRegister = 0x0F,
                                           .wideModules = {},
                                           .teleModules = {},
                                           .endStops = &closed_loop::kAD5842EndStops,
                                           .loopGainFromRecord = false,
                                           .neutralFromCurrentCubic = false,
                                           .stopDriveZeroClearsFlag = false,
                                           .stopDriveOptionBit = 4};

// One value shared by all instances. ResetRegisters writes it to 0xA0 before touching the
// registers behind it and writes 0 there afterwards.
uint16_t CAutoFocusAD5842::testModeAccessCode = ad584x::kAD5842TestModeAccessCode;

// --- AD5843 -------------------------------------------------------------------------------------

CAutoFocusDevice* CAutoFocusAD5843::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long powerDeviceId) {
  sPowerRailInfo rails;
  // Power comes before the first identity read. The gpio is needed again only if the probe fails,
  // the rails only if it succeeds.
  const uint16_t gpio = PowerForProbe(powerDeviceId, &rails);
  uint8_t identity[2];
  CAutoFocusAD5844* driver = nullptr;
  // The alternate address is tried only when the read at the main one fails. A device that answers
  // at the main address with another identity ends the probe, and the result is null.
  if (ProbeRead(*bus, ad584x::kAddress, reg::kIdentity, 1, identity, 2)) {
    if (identity[1] == ad584x::kAD5843Id) {
      driver = new CAutoFocusAD5843(name, parent, bus, ad584x::kAddress, false);
    } else {
      CLogger::Print("Failed to instantiate CAutoFocusAD5843 line %d rcv: %02x %02x !!!!\n",
                     __LINE__, unsigned{identity[0]}, unsigned{identity[1]});
    }
  } else if (ProbeRead(*bus, ad584x::kAlternateAddress, reg::kIdentity, 1, identity, 2)) {
    if (identity[1] == ad584x::kAD5843Id) {
      driver = new CAutoFocusAD5843(name, parent, bus, ad584x::kAlternateAddress, true);
    }
  } else {
    CLogger::Print("Failed to instantiate CAutoFocusAD5843 for QF line %d rcv: %02x %02x !!!!\n",
                   __LINE__, unsigned{identity[0]}, unsigned{identity[1]});
  }
  // Both addresses and both kinds of failure meet here, so the probe's power is handed back in one
  // place and a null return leaves no driver behind.
  if (driver == nullptr) {
    PowerAfterFailedProbe(gpio);
    return nullptr;
  }
  driver->PowerDeviceIdSet(powerDeviceId);
  driver->PowerRailUpdate(&rails);
  return driver;
}

CAutoFocusAD5843::CAutoFocusAD5843(const char* name, CObject* parent, CSMBusController* bus,
                                   unsigned long registerAddress, bool alternate)
    : CAutoFocusAD5844(name, parent, bus, registerAddress, alternate, kRow) {
  // Register 0x0E plays the AD5844's 0x11; its default is the chip's own.
  words_.afeGain = 0x0900;
  // Runs last so that it sees the chip's own gain word, and in this constructor's body because
  // virtual calls made from the base constructor would not yet reach this class.
  FinishConstruction();
}

// Sends the focus and stabiliser drives again from the stored state, then writes the control word.
// Each drive is packed as 11-bit two's complement, so a drive of -100 becomes 0x79C, with the PWM
// mode from bit 11 up.
int CAutoFocusAD5843::ControlRegSet() {
  (void)Stage(reg::kFocusDrive,
              static_cast<uint16_t>(afPwmMode << 11 | (focus_.lastDrive & 0x7FF)));
  (void)Stage(reg::kStabiliserDriveX,
              static_cast<uint16_t>((oisRaw_[0] & 0x7FF) | ((oisPwmMode & 3) << 11)));
  (void)Stage(reg::kStabiliserDriveY, static_cast<uint16_t>(oisRaw_[1] & 0x7FF));
  (void)Send();
  // The drives have just gone out, so no forced rewrite is pending any more.
  forceApsDacWrite = forceOisDacWrite = false;
  const bool thermalModule = aps_.cameraModule == 25 && aps_.cameraVer == 17;
  // The two base words differ only in bit 9, which is set when thermal shutdown is enabled on
  // module 25, version 17.
  uint16_t control = thermalShutdownEnable && thermalModule ? 0x07BF : 0x05BF;
  // Clears bits 8 and 4 and keeps bit 9: 0x05BF becomes 0x04AF. With the OIS bias off as well, the
  // next step brings it to 0x040F.
  if (!apsBiasOn) control &= 0x06AF;
  if (!oisBiasOn) control &= static_cast<uint16_t>(~0x00E0);
  (void)WriteNow(reg::kControl, control);
  CLogger::Print("%s: %s Sending control reg\n", NameGet(), "ControlRegSet");
  return 0;
}

uint32_t CAutoFocusAD5843::ResetRegisters() {
  // Revision 0 gets the message instead of the setup, yet the Hall trims and the disabled focus
  // drive below are still written for it.
  if (chipRevision != 0) {
    (void)ControlRegSet();
    (void)Stage(0x09, words_.apsCurrentBias);
    (void)Stage(0x0A, words_.afeOffset);
    (void)Stage(0x0E, words_.afeGain);
    (void)Stage(0x08, words_.oisBias);
    (void)Stage(0x0F, focus_.ringValue);
    (void)Send();
    // Register 0x07 gets 0x8080 here only for the time being; the Hall offset trims replace it at
    // the end of the reset.
    const std::pair<uint8_t, uint16_t> fixed[] = {
        {0x0C, 0x040F}, {0x07, 0x8080}, {0x0D, 0x0018}, {0x10, 0x12D5}, {0x13, 0x11E3}};
    for (const auto& [r, v] : fixed) (void)Stage(r, v);
    (void)Send();
    // The fixed words are sent before this pause and 0x16 and 0x0B after it, so the two groups
    // must not be merged into one send.
    WaitTicks(2);
    (void)Stage(0x16, 0x0111);
    (void)Stage(0x0B, 0x0A02);
    (void)Send();
  } else {
    CLogger::Print(kDeprecated);
  }
  (void)Stage(0x07, static_cast<uint16_t>((ois_.hallOffsetTrim[1] & 0xFF) << 8 |
                                          (ois_.hallOffsetTrim[0] & 0xFF)));
  // The trims share one word, the second in the high byte: trims of -3 and 5 give 0x05FD. The
  // masks keep a negative trim's sign bits out of its neighbour. The returned result is that of
  // this send.
  const uint32_t result = Send();
  WaitTicks(1);
  WriteDisabledFocus();
  return result;
}

int CAutoFocusAD5843::Start() {
  // The byte after the calibration option (two after `Camera Config`) marks the slow start.
  const bool slow = (aps_.cameraModule == 23 || aps_.cameraModule == 24) &&
                    aps_.cameraBuild == 'P' && aps_.optionByte2 == 2;
  (void)Stage(reg::kStart, slow ? 0x0703 : 0x4F03);
  // The two start words differ in bits 14 and 11; the slow one leaves both clear. It needs module
  // 23 or 24, build 'P' and option byte 2 together.
  return static_cast<int>(Send());
}

int CAutoFocusAD5843::GetThermalShutdownStatus(sAFTSDDetectionVar* detection) {
  // Without a detection record the status is read (the record is only a reason to read it).
  if (aps_.cameraModule != 25 || aps_.cameraVer != 17) return 0;
  // Counts calls, not reads. Without any other reason to read, twenty calls pass and the 21st
  // reads the status and restarts the count; a read for another reason before that leaves the
  // count running.
  ++thermalPolls_;
  bool read = detection == nullptr || thermalPolls_ > 20;
  if (detection != nullptr) {
    // A reading identical byte for byte to the previous one is itself a reason to ask the chip.
    const bool same =
        std::memcmp(detection->reading, detection->previousReading, sizeof detection->reading) == 0;
    const float t = detection->lensTemperature;
    const float previous = detection->previousTemperature;
    // Both limits are exclusive and the jump counts in either direction: from 30, a reading of 75
    // triggers a read and 70 does not.
    read = read || same || t > 120.0f || t - previous > 40.0f || previous - t > 40.0f;
  }
  if (!read) return 0;
  if (thermalPolls_ > 20) thermalPolls_ = 0;
  // Starts at zero so that a read which leaves it untouched reports no shutdown.
  uint16_t status = 0;
  (void)ReadNow(0x28, &status);
  return ad584x::kThermalShutdown.in(status & 0xFF) ? 1 : 0;
}

// --- AD5842 -------------------------------------------------------------------------------------

CAutoFocusDevice* CAutoFocusAD5842::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long powerDeviceId) {
  // On chip generation 5 the module on the second bus is reached through the first.
  if (ChipIDGet() == 5) {
    CLogger::Print("CAutoFocusAD5842::IsAttached:0 smb:%p\n", static_cast<void*>(bus));
    CSystemConfigurator* configurator = CSystemConfigurator::instance;
    // The replaced pointer serves both the probe and the driver, which therefore keeps using bus
    // 0. Any other bus, or a missing configurator, leaves the caller's pointer as it is.
    if (configurator != nullptr && bus == configurator->SMBInstanceGet(1)) {
      bus = configurator->SMBInstanceGet(0);
      CLogger::Print("CAutoFocusAD5842::IsAttached:1 smb:%p\n", static_cast<void*>(bus));
    }
  }
  uint8_t identity[2];
  if (!ProbeRead(*bus, ad584x::kAlternateAddress, reg::kIdentity, 1, identity, 2)) return nullptr;
  // Only the second identity byte decides. The first is read along with it but not checked.
  if (identity[1] < kRow.identityLow || identity[1] > kRow.identityHigh) return nullptr;
  auto* driver = new CAutoFocusAD5842(name, parent, bus);
  driver->PowerDeviceIdSet(powerDeviceId);
  return driver;
}

CAutoFocusAD5842::CAutoFocusAD5842(const char* name, CObject* parent, CSMBusController* bus)
    : CAutoFocusAD5844(name, parent, bus, ad584x::kAlternateAddress, true, kRow) {
  // Focus codes are 10-bit, zero current at 512.
  focus_.maxHWPos = focus_.maxHWPosLimited = focus_.gravityMac = focus_.dacUpper = 1023;
  focus_.commandedCode = focus_.requestedCode = focus_.disabledCode = 512;
  FinishConstruction();
}

// The revision chooses the sequence: revision 2 gets an extra test-mode write first, revision 0
// skips the main setup, and revisions from 2 up get a test-mode change at its end. Registers 0x07
// and 0x08 also swap roles: below revision 2 the AFE offset goes to 0x07 and the Hall trims to
// 0x08, from 2 on the other way round.
uint32_t CAutoFocusAD5842::ResetRegisters() {
  if (chipRevision == 2) {
    (void)Stage(0xA0, testModeAccessCode);
    (void)Stage(0xB0, 0x2000);
    (void)Stage(0xA0, 0);
    (void)Send();
  }
  if (chipRevision == 0) {
    CLogger::Print(kDeprecated);
  } else {
    (void)Stage(0x0F, focus_.ringEnabled ? focus_.ringValue : 0);
    (void)Send();
    (void)Stage(0x0E, words_.afeGain);
    (void)Stage(0x09, words_.apsCurrentBias);
    (void)Stage(chipRevision < 2 ? 0x07 : 0x08, words_.afeOffset);
    (void)Send();
    // The 0x0A value is provisional, since the OIS bias word overwrites it near the end of the
    // reset.
    const std::pair<uint8_t, uint16_t> fixed[] = {
        {0x0A, 0x1B1B}, {0x0D, 0x0019}, {0x10, 0x1DDB}, {0x13, 0x1DE7}};
    for (const auto& [r, v] : fixed) (void)Stage(r, v);
    (void)Send();
    WaitTicks(2);
    // These go out only after the pause. The list starts with the control word and sets the drive
    // registers and the start word too, so a later Start has to write its own start value.
    const std::pair<uint8_t, uint16_t> start[] = {{0x02, 0x05BF}, {0x16, 0x0111}, {0x04, 0x1000},
                                                  {0x05, 0},      {0x06, 0x1000}, {0x0B, 0}};
    for (const auto& [r, v] : start) (void)Stage(r, v);
    (void)Send();
    if (chipRevision >= 2) {
      (void)Stage(0xA0, testModeAccessCode);
      (void)Stage(0xE0, 0x00E5);
      (void)Send();
      // Bit 7 is set by read, change and write, so the other bits keep what the chip holds: 0x0012
      // becomes 0x0092. The access code is sent before the read and cleared only after the write.
      uint16_t c5 = 0;
      (void)ReadNow(0xC5, &c5);
      (void)Stage(0xC5, static_cast<uint16_t>(c5 | 0x80));
      (void)Send();
      (void)Stage(0xA0, 0);
      (void)Send();
    }
  }
  (void)Stage(chipRevision < 2 ? 0x08 : 0x07,
              static_cast<uint16_t>((ois_.hallOffsetTrim[1] & 0xFF) << 8 |
                                    (ois_.hallOffsetTrim[0] & 0xFF)));
  (void)Stage(0x0A, words_.oisBias);
  const uint32_t result = Send();
  WaitTicks(1);
  if (!focus_.enabled) {
    // Maps the 10-bit code to a signed drive: 512 gives 0, 1023 gives 1022, and 0 would give
    // -1024, which the clamp raises to -1023. An enabled focus is not touched here.
    const int drive = std::clamp(2 * focus_.disabledCode - 1024, -1023, 1023);
    (void)Stage(reg::kFocusDrive, static_cast<uint16_t>((drive & 0x7FF) | afPwmMode << 11));
    (void)Send();
  }
  return result;
}

int CAutoFocusAD5842::Start() {
  (void)Stage(reg::kStart, 0x0703);
  return static_cast<int>(Send());
}

// Changes one bias in the control register and leaves the other's bits alone. The flag is the
// caller's own member, passed by reference; when it already matches, there is no bus traffic.
// Switching OIS off turns 0x05BF into 0x051F, and switching it on again restores 0x05BF.
void CAutoFocusAD5842::SwitchBias(bool on, bool& flag, uint16_t onBits, uint16_t offMask) {
  if (on == flag) return;
  uint16_t control = 0;
  (void)ReadNow(reg::kControl, &control);
  control = on ? static_cast<uint16_t>(control | onBits) : static_cast<uint16_t>(control & offMask);
  (void)Stage(reg::kControl, control);
  flag = on;
  (void)Send();
}

// Each off mask is 0x1FFF without the on bits, so the two pairs must be changed together: 0x1FFF
// less 0x00A0 is 0x1F5F, and less 0x0110 it is 0x1EEF.
void CAutoFocusAD5842::SetOISBias(bool on) { SwitchBias(on, oisBiasOn, 0x00A0, 0x1F5F); }
void CAutoFocusAD5842::SetAPSBias(bool on) { SwitchBias(on, apsBiasOn, 0x0110, 0x1EEF); }
