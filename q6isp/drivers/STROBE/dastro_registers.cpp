// The projector chip's registers as the driver writes them: the write-through cache, the register
// list and the context it is built from, current codes, the OTP image with the maximum currents
// and the serial number, the module's description, and the small register operations.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/drivers/STROBE/dastro_driver.h"
#include "vrn/core/CLogger.h"

namespace {

using dastro_driver::kLogSource;

/// The flood output's code: (min(µA, kFloodTopUa) + kFloodOffsetUa) / kFloodStepUa; 0 µA is 10.
constexpr uint32_t kFloodTopUa = 2032760;
// Added before the division, so an output that is off still gets a code: 87118 / 8297 is 10. At
// the top, (2032760 + 87118) / 8297 is 255, so kFloodTopUa is what keeps the flood code within
// eight bits.
constexpr uint32_t kFloodOffsetUa = 87118;
constexpr uint32_t kFloodStepUa = 8297;
/// The dot outputs' code: the nearest step of 9.86 mA, at most kDotTopUa.
constexpr uint32_t kDotTopUa = 2514300;
constexpr uint32_t kDotStepUa = 9860;
// kDotTopUa is exactly 255 steps of 9860 µA, so the clamp on the current and this limit on the
// code meet at the same point.
constexpr uint32_t kMaxCode = 255;
/// The auxiliary outputs' step, µA.
constexpr uint32_t kAuxStepUa = 5254;
constexpr uint8_t kAuxIout3 = 0x20, kAuxIout4 = 0x10;

/// OTP image fields.
constexpr size_t kOtpUnreadBytes = 8;  ///< All zero: the image was not read.
// The word covers image bytes 53 to 56; the three fields below take its bits 4-11, 12-19 and
// 20-27.
constexpr size_t kMaxCodesWord = 53;   ///< Little-endian 32 bits.
constexpr base::Field kMaxCode0{.shift = 4, .width = 8};
constexpr base::Field kMaxCode1{.shift = 12, .width = 8};
constexpr base::Field kMaxCode2{.shift = 20, .width = 8};
constexpr size_t kModuleBuildByte = 63;
constexpr size_t kProjectorNvm = 16;  ///< Registers 0xC0-0xFF: the projector's own NVM.
constexpr uint32_t kProjectorNvmBytes = 64;
constexpr size_t kOtpFirstRead = 64;
constexpr uint8_t kOtpSecondRegister = 0xF0;
/// A dot maximum code below this gives kDotFloorMa.
constexpr uint32_t kDotFloorCode = 41;
// The same value the formula gives for code 40: (40 * 9860 + 990) / 1000 = 395. Lower codes
// therefore report no less than that.
constexpr uint32_t kDotFloorMa = 395;
constexpr uint32_t kFloodMaxOffsetUa = 81980;

/// The flood variant that a flood serial number names, and its calibration.
constexpr char kDrumelMark[] = "JYKY";
constexpr size_t kDrumelMarkAt = 11;
constexpr uint32_t kDrumelPulseUs = 2500;
constexpr uint32_t kDrumelCurrentUa = 1754000;
constexpr uint32_t kCalCurrentScale = 25;

/// The configuration ids by hardware version, module build and flood pulse width.
struct ConfigRow {
  uint16_t hwVersion;
  uint16_t build;
  uint32_t floodPulseUs;
  uint16_t configId;
};
// A row counts only when all three keys match. The flood pulse width given to a marked serial
// number, 2500 µs, is in no row, so such a module gets no configuration id from here.
constexpr ConfigRow kConfigRows[] = {
    {0x104, 0x42, 9000, 6}, {0x103, 0x53, 7500, 4}, {0x103, 0x51, 3600, 3},
    {0x102, 0x51, 3600, 2}, {0x102, 0x50, 3600, 1},
};

// Rounds to the nearest step: 163000 µA gives (163000 + 2627) / 5254 = 31. A current below 2627 µA
// rounds to code 0.
uint8_t RoundedAuxCode(uint32_t microamps) {
  return base::SaturateCast<uint8_t>((microamps + kAuxStepUa / 2) / kAuxStepUa);
}

}  // namespace

// --- the write cache ---

bool CStrobeDastro::WriteCache::Cached(uint8_t reg) {
  // A write to one of these three goes to the bus even when the value repeats.
  // ProjectorTemperatureReadGet relies on this when it writes the output configuration again on
  // each call while disarmed.
  if (reg == dastro::reg::kArm || reg == dastro::reg::kOutputConfig ||
      reg == dastro::reg::kConfig46) {
    return false;
  }
  return (reg >= kLowFirst && reg <= kLowLast) || (reg >= kHighFirst && reg <= kHighLast);
}

// Call this only for a register that Cached accepts, since the index is not checked and another
// register would fall outside the arrays. The valid flag makes the first write count as a change
// even when the value is 0. The new value is recorded here, before the caller sends it.
bool CStrobeDastro::WriteCache::Changed(uint8_t reg, uint8_t value) {
  bool* valid = reg <= kLowLast ? &lowValid_[reg - kLowFirst] : &highValid_[reg - kHighFirst];
  uint8_t* held = reg <= kLowLast ? &low_[reg - kLowFirst] : &high_[reg - kHighFirst];
  if (*valid && *held == value) return false;
  *valid = true;
  *held = value;
  return true;
}

// Forgets what the chip is believed to hold, so the next write of each cached register goes out
// whatever its value. Needed whenever the chip may have lost its registers.
void CStrobeDastro::WriteCache::Clear() { *this = WriteCache{}; }

// --- chip access ---

uint32_t CStrobeDastro::ReadRegisters(uint8_t reg, uint8_t* data, uint32_t length,
                                      unsigned int timeout) const {
  return busController->Read(dastro::kAddress, &reg, 1, data, length, timeout);
}

// Queues the write and triggers the queue at once, so successive calls reach the controller in
// call order. Both results are dropped, and callers get no sign of a failed write.
void CStrobeDastro::DirectWrite(uint8_t reg, uint8_t value) {
  (void)busController->EnqueueQuickWrite(dastro::kAddress, reg, 1, value, 1,
                                         dastro_driver::kLongestTimeout);
  (void)busController->Trigger(false, kI2CUpdateNoCheck, 0);
}

void CStrobeDastro::OneByteUpdateQueue(uint8_t reg, uint8_t value) {
  // Noted ahead of the cache test, so armed_ follows each arm write made through this method. A
  // value other than the arming value counts as disarmed.
  if (reg == dastro::reg::kArm) armed_ = value == dastro::kArmingValue ? 1 : 0;
  if (!WriteCache::Cached(reg)) {
    DirectWrite(reg, value);
    return;
  }
  if (!cache_.Changed(reg, value)) return;
  DirectWrite(reg, value);
  // No upper bound is needed in the test, because registers outside the cached ranges have already
  // returned above.
  if (reg >= dastro::reg::kIout3) DirectWrite(reg, value);  // 0xE0-0xE5 take a changed value twice.
}

void CStrobeDastro::WriteList(const sDastroRegPair* list) {
  // The list must hold a kEnd entry, as nothing else stops this loop. Entries run strictly in
  // order, so a wait delays the writes after it. A register number above 0xFF that is neither
  // kWait nor kEnd is skipped, and only the low eight bits of a value are written.
  for (const sDastroRegPair* entry = list; entry->reg != sDastroRegPair::kEnd; ++entry) {
    if (entry->reg == sDastroRegPair::kWait) {
      ISP_delay(0, entry->value);
    } else if (entry->reg <= 0xFF) {
      OneByteUpdateQueue(static_cast<uint8_t>(entry->reg), static_cast<uint8_t>(entry->value));
    }
  }
}

// Changes the list in memory only. A register that occurs more than once is changed in each place,
// and one that is not in the list is ignored, so a new register needs an entry in the list before
// it can be set here.
void CStrobeDastro::SetRegListValue(uint8_t reg, uint16_t value) {
  for (size_t n = 0; n < kRegListEntries && regList_[n].reg != sDastroRegPair::kEnd; ++n) {
    if (regList_[n].reg == reg) regList_[n].value = value;
  }
}

uint16_t CStrobeDastro::RegListValue(uint8_t reg) const {
  for (size_t n = 0; n < kRegListEntries && regList_[n].reg != sDastroRegPair::kEnd; ++n) {
    if (regList_[n].reg == reg) return regList_[n].value;
  }
  // The same answer as for an entry whose value is 0; callers cannot tell the two apart.
  return 0;
}

// --- the context and current codes ---

void CStrobeDastro::SetContext() {
  // These entries and the enable flag are set even for a disabled context. In that case the delays
  // and currents in the list keep their earlier values, and only the auxiliary selection is
  // cleared.
  SetRegListValue(dastro::reg::kIdleVoltage0, idleVoltCode_);
  SetRegListValue(dastro::reg::kIdleVoltage1, idleVoltCode_);
  SetRegListValue(dastro::reg::kContextEnable, static_cast<uint16_t>(context_.enabled));
  auxSelect_ = 0;
  if (context_.enabled != 0) {
    const uint32_t mask = context_.channelMask;
    // Masks 3, 5 and 7 combine the flood output with one or both dot outputs. The combination is
    // only logged; the list is still built from it.
    if (mask == 3 || mask == 5 || mask == 7) {
      VRN_ERROR("%s: unsupported buck boost configuration on context A! %x\n", "SetContext", mask);
    }
    // Dividing first keeps the product below smaller. With a 19200000 Hz clock and a 100 µs delay:
    // 19200 * 100 / 1000 = 1920 cycles, or 0x780, split into 0x80, 0x07 and 0 over three
    // consecutive registers.
    const uint32_t cyclesPerMs = mclkHz_ / 1000;
    const struct {
      uint8_t first;
      uint32_t us;
    } delays[] = {{dastro::reg::kDelay, context_.delayUs},
                  {dastro::reg::kDelay2, context_.delay2Us}};
    for (const auto& delay : delays) {
      const uint32_t cycles =
          cyclesPerMs * delay.us / 1000;  // 32 bits, as the chip's 20-bit field.
      SetRegListValue(delay.first, cycles & 0xFF);
      SetRegListValue(static_cast<uint8_t>(delay.first + 1), (cycles >> 8) & 0xFF);
      const uint8_t top = static_cast<uint8_t>(delay.first + 2);
      // The upper four bits of the third register are not part of the delay and must survive. With
      // 0xA3 in the list and 0x12345 cycles, the entry becomes 0xA1.
      SetRegListValue(top,
                      static_cast<uint16_t>((RegListValue(top) & 0xF0) | ((cycles >> 16) & 0x0F)));
    }
    SetRegListValue(dastro::reg::kIout0, GetCurrentCode(context_.iout0Ua, 0));
    SetRegListValue(dastro::reg::kIout1, GetCurrentCode(context_.iout1Ua, 1));
    SetRegListValue(dastro::reg::kIout2, GetCurrentCode(context_.iout2Ua, 2));
    // True when a dot output is in the mask. With the flood output alone, the IOUT3 and IOUT4
    // entries keep their old values, but auxSelect_ stays 0.
    if (mask >= 2) {
      SetRegListValue(dastro::reg::kIout3,
                      context_.iout3Ua != 0 ? RoundedAuxCode(context_.iout3Ua) : 0);
      SetRegListValue(dastro::reg::kIout4,
                      context_.iout4Ua != 0 ? RoundedAuxCode(context_.iout4Ua) : 0);
      if (context_.iout3Ua != 0) auxSelect_ |= kAuxIout3;
      if (context_.iout4Ua != 0) auxSelect_ |= kAuxIout4;
    }
  }
  // Outside the enabled branch, so disabling the context also deselects the auxiliary outputs.
  // auxSelect_ is kept because CheckRegisters later compares it with the chip's register.
  SetRegListValue(dastro::reg::kAuxSelect, auxSelect_);
}

// Also used by CheckRegisters to work out the codes it expects, so a change here changes the
// writing and the check together.
uint8_t CStrobeDastro::GetCurrentCode(uint32_t microamps, uint8_t output) {
  if (output == 2) {
    // Rounds down, unlike the dot outputs: 1754000 µA gives 1841118 / 8297 = 221.
    return static_cast<uint8_t>((std::min(microamps, kFloodTopUa) + kFloodOffsetUa) / kFloodStepUa);
  }
  if (microamps > kDotTopUa) {
    VRN_ERROR("current (%d uA) too high!\n", static_cast<int>(microamps));
    microamps = kDotTopUa;
  }
  // Half a step is added to round to the nearest: 1000000 µA gives 1004930 / 9860 = 101, which
  // stands for 995.86 mA.
  return static_cast<uint8_t>(std::min((microamps + kDotStepUa / 2) / kDotStepUa, kMaxCode));
}

// --- the OTP image ---

void CStrobeDastro::GetOTPVersion() {
  // The image is read once and kept; later calls only decode it again. If the first eight bytes
  // are still zero after a read, the next call tries again.
  if (std::all_of(otpImage_, otpImage_ + kOtpUnreadBytes, [](uint8_t b) { return b == 0; })) {
    // The image is read with page 1 selected, in two pieces from two start registers, and page 0
    // is put back afterwards for the other register users.
    OneByteUpdateQueue(dastro::reg::kOtpPage, 1);
    (void)ReadRegisters(dastro::reg::kOtpImage, otpImage_, kOtpFirstRead,
                        dastro_driver::kOtpTimeout);
    (void)ReadRegisters(kOtpSecondRegister, otpImage_ + kOtpFirstRead,
                        dastro::kOtpImageBytes - kOtpFirstRead, dastro_driver::kOtpTimeout);
    OneByteUpdateQueue(dastro::reg::kOtpPage, 0);
  }
  uint32_t word = 0;
  // Copied rather than read through a pointer, because byte 53 is not aligned for a 32-bit access.
  std::memcpy(&word, otpImage_ + kMaxCodesWord, sizeof word);  // Little-endian on both ports.
  const auto dotMax = [](uint32_t code) {
    // Adding 990 before the division rounds nearly all fractions up: code 101 is 995860 µA and
    // gives 996 mA.
    return code < kDotFloorCode ? kDotFloorMa : (code * kDotStepUa + 990) / 1000;
  };
  maxCurrentMa_[0] = dotMax(static_cast<uint32_t>(kMaxCode0.in(word)));
  maxCurrentMa_[1] = dotMax(static_cast<uint32_t>(kMaxCode1.in(word)));
  // Unsigned as the chip's limit is: a code below 10 gives a limit beyond any current.
  maxCurrentMa_[2] =
      (static_cast<uint32_t>(kMaxCode2.in(word)) * kFloodStepUa - kFloodMaxOffsetUa) / 1000;
  const uint8_t* image = otpImage_;
  // The ten bytes are gathered from scattered places: byte 11, then the top two bits of byte 10
  // joined with the low six of byte 24, then bytes 23 down to 16.
  serialNumber_[0] = image[11];
  serialNumber_[1] = static_cast<uint8_t>((image[10] & 0xC0) | (image[24] & 0x3F));
  for (size_t n = 0; n < 8; ++n) serialNumber_[2 + n] = image[23 - n];
  PrintSerialNumber();
}

void CStrobeDastro::PrintSerialNumber() const {
  char hex[2 * sizeof serialNumber_ + 1] = {};
  for (size_t n = 0; n < sizeof serialNumber_; ++n) {
    // The size of 3 covers two digits and a terminator; each pair overwrites the terminator of the
    // one before, and the last one ends the string.
    std::snprintf(hex + 2 * n, 3, "%02x", unsigned{serialNumber_[n]});
  }
  InfoPrint("DASTRO - SN: %s\n", hex);
}

uint32_t CStrobeDastro::NVMDataGet(eProjectorComponent component, unsigned int offset,
                                   unsigned char* buffer, unsigned int length) {
  if (buffer == nullptr) return 0;
  // Summed in 64 bits so that a large length cannot wrap and pass the checks below.
  const uint64_t end = uint64_t{offset} + length;
  // An offset past the data copies nothing: the difference would wrap and the copy run past it.
  if (component == kProjectorComponentProjector) {
    // The buffer must hold everything from the offset to the end, or nothing is copied. Offset 16
    // with length 48 copies 48 bytes; with length 32 it returns 0. A longer buffer gets only the
    // bytes that exist.
    if (offset >= kProjectorNvmBytes || end < kProjectorNvmBytes) return 0;
    const uint32_t count = kProjectorNvmBytes - offset;
    std::memcpy(buffer, otpImage_ + kProjectorNvm + offset, count);
    return count;
  }
  if (component == kProjectorComponentMonitor && monitor_ != nullptr) {
    uint32_t size = 0;
    const uint8_t* data = monitor_->OTPDataGet(&size);
    if (data == nullptr || offset >= size || end < size) return 0;
    std::memcpy(buffer, data + offset, size - offset);
    return size - offset;
  }
  return 0;
}

uint32_t CStrobeDastro::ProjectorHWVersionGet() {
  if (monitor_ == nullptr) return 0;
  // Takes the low six bits from the stored image, so GetOTPVersion must have run. A build byte of
  // 0x44 with the first device id gives 0x104.
  const uint32_t build = otpImage_[kModuleBuildByte] & 0x3F;
  return build | (IDGet() == dastro::kDevIdA ? 0x100 : 0x200);
}

uint32_t CStrobeDastro::GetProjectorSpec(ProjectorSpec* spec) {
  // The result is 0 for a null record too, so it says nothing about success. The maximum currents
  // are those GetOTPVersion decoded.
  if (spec == nullptr) return 0;
  *spec = {};
  spec->version = static_cast<uint16_t>(ProjectorHWVersionGet());
  for (size_t n = 0; n < 3; ++n) spec->maxCurrent[n] = maxCurrentMa_[n];
  spec->calibratedCurrent[2] = (floodCalCurrentUa_ + 990) / 1000;
  spec->pulseDuration = limits_[0];
  spec->floodPulseWidth = floodCalPulseUs_;
  spec->consecutiveFloodLimit = limits_[3];
  spec->word15 = limits_[1];
  spec->floodGapLimit = limits_[2];
  spec->limit6 = limits_[6];
  spec->limit4 = limits_[4];
  spec->limit5 = limits_[5];
  // Without a monitor the build is 0xFF, which matches no configuration row.
  dotModuleBuild_ = monitor_ != nullptr ? monitor_->GetBrindoBuild() : 0xFF;
  spec->dotModuleBuild = dotModuleBuild_;
  for (const ConfigRow& row : kConfigRows) {
    if (row.hwVersion == spec->version && row.build == dotModuleBuild_ &&
        row.floodPulseUs == spec->floodPulseWidth) {
      spec->kind = row.configId;
      break;
    }
  }
  return 0;
}

// --- calibration and serial-number inputs ---

uint32_t CStrobeDastro::GetSerialNumberString(char* buffer, unsigned int size) {
  if (buffer == nullptr || monitor_ == nullptr) return 1;
  const char* serial = monitor_->GetBrindoSN(nullptr);
  const size_t length = std::strlen(serial);
  // A serial of exactly `size` characters is accepted and copied without a terminator, so the
  // caller has to bound its reads by `size`.
  if (length > size) return 1;
  std::memcpy(buffer, serial, length);
  if (length < size) buffer[length] = '\0';
  return 0;
}

void CStrobeDastro::SetVosmereSN(unsigned char* serial) {
  if (serial == nullptr) return;
  // The serial needs at least 15 readable bytes for this comparison and a terminator for the log
  // line below. The variant bit is set here and not cleared for a serial without the mark.
  if (std::memcmp(serial + kDrumelMarkAt, kDrumelMark, 4) == 0) {
    floodVariant_ |= 1;
    floodCalPulseUs_ = kDrumelPulseUs;
    floodCalCurrentUa_ = kDrumelCurrentUa;
  }
  InfoPrint("%s SN: %s, cal current %d uA pw %d uS\n",
            (floodVariant_ & 1) != 0 ? "DRUMEL" : "VOSMERE", reinterpret_cast<const char*>(serial),
            static_cast<int>(floodCalCurrentUa_), static_cast<int>(floodCalPulseUs_));
}

void CStrobeDastro::SetCalCurrents(unsigned int* currents) {
  if (currents == nullptr) return;
  const bool drumel = (floodVariant_ & 1) != 0;
  // A marked flood module keeps its fixed current whichever of SetVosmereSN and SetCalCurrents
  // runs first. Otherwise an input of 70000 becomes 1750000 µA, and 0 leaves the earlier value.
  // The array must hold at least three entries.
  if (currents[2] != 0 && !drumel) floodCalCurrentUa_ = currents[2] * kCalCurrentScale;
  InfoPrint("update %s: cur %d pw %d\n", drumel ? "DRUMEL" : "VOSMERE",
            static_cast<int>(floodCalCurrentUa_), static_cast<int>(floodCalPulseUs_));
}

void CStrobeDastro::SetBrindoParams(unsigned char* params, unsigned int length) {
  if (monitor_ != nullptr) monitor_->SetBrindoParams(params, length);
}

void CStrobeDastro::ReloadStrobeSN() {
  if (monitor_ != nullptr) monitor_->GetOTPMap(true);
}

// --- small register operations ---

uint32_t CStrobeDastro::ChangeOTPPage(unsigned int page) {
  if (page > 1) {
    VRN_ERROR("OTP page %u is out of range [0:1].\n", page);
    return 1;
  }
  OneByteUpdateQueue(dastro::reg::kOtpPage, static_cast<uint8_t>(page));
  return 0;
}

uint32_t CStrobeDastro::EnableTestMode(bool on) {
  OneByteUpdateQueue(dastro::reg::kTestMode, on ? dastro::kTestModeValue : 0);
  return 0;
}

uint32_t CStrobeDastro::GetADCValue(bool ntc, uint8_t* buffer, uint8_t length) {
  const uint8_t reg = ntc ? dastro::reg::kNtcTemperature : dastro::reg::kDieTemperature;
  SequenceBegin();
  const uint32_t result = ReadRegisters(reg, buffer, length, dastro_driver::kStatusTimeout);
  // Ends the sequence before the result is looked at, so a failed read closes it as well.
  SequenceEnd();
  if (result != 0) {
    VRN_ERROR("Read temperature failed 0x%02x\n", unsigned{reg});
    // Zeroed so that a caller that ignores the result, as GetTemperature does, decodes code 0 and
    // reports no temperature instead of stale bytes.
    std::memset(buffer, 0, length);
  }
  return result;
}

int32_t CStrobeDastro::GetProjectorStatus(eProjectorComponent component, bool) {
  // The projector itself is not asked. Another component value leads to the monitor, whose status
  // is also kept for GetProjectorErrors; -1 means there is no monitor.
  if (component == kProjectorComponentProjector) return 0;
  if (monitor_ == nullptr) return -1;
  monitorStatus_ = monitor_->Status();
  return static_cast<int32_t>(monitorStatus_);
}
