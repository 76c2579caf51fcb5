// The projector's debug functions for the debug agent: continuity-check settings, flood
// calibration, temperatures, interrupts and errors, register dumps, the configuration, a pulse-
// count test, the OTP images, the module's chips, and the guarded operations; the debug entry
// that writes the driver's OTP image back to the chip.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/CAPACITY/CTukko.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/drivers/STROBE/dastro_driver.h"
#include "vrn/core/CLogger.h"

namespace {

using dastro_driver::kLogSource;

constexpr uint32_t kListEnd = 0x100;  ///< A dump list ends at a value above 0xFF.
constexpr uint32_t kDeviceStatus[] = {0x07, 0x1C, 0x1D, 0x76, 0x77,
                                      0x78, 0x79, 0x7A, 0x2E, kListEnd};
constexpr uint32_t kContextSettings[] = {0x2E, 0x49, 0x4B, 0x4C, 0x4D,
                                         0x48, 0xE0, 0xE1, 0x54, kListEnd};
constexpr uint32_t kDeviceConfiguration[] = {0x28, 0x6B, 0x29, 0x2A, 0x31, 0x5F, 0x60, 0x46,
                                             0x47, 0x85, 0x86, 0x87, 0x88, 0x89, 0xBC, kListEnd};

constexpr uint16_t kWait = sDastroRegPair::kWait;
/// The default trim script of debug function 1.0.
constexpr sDastroRegPair kTrimScript[] = {
    {0xBC, dastro::kTestModeValue},
    {0xBF, 0x01},
    {0xE0, 0x00},
    {0xE2, 0x04},
    {0xE3, 0xAA},
    {0xE4, 0x00},
    {0xE5, 0x00},
    {0xE6, 0x40},
    {0xE7, 0x1C},
    {0xE8, 0x13},
    {0xE9, 0x1C},
    {0xEA, 0x2D},
    {kWait, 1},
    {0xEB, 0x02},
    {0xEC, 0xAE},
    {0xED, 0x3C},
    {0xEE, 0x29},
    {0xEF, 0xFF},
    {0xF0, 0x2C},
    {0xF1, 0x1E},
    {0xF2, 0x67},
    {0xF3, 0x20},
    {0xF4, 0x40},
    {0xF5, 0x60},
    {0xF6, 0xA8},
    {kWait, 1},
    {0xF7, 0x61},
    {0xF8, 0x96},
    {0xF9, 0x00},
    {0xFA, 0x00},
    {0xFB, 0x80},
    {0xFC, 0x75},
    {0xFD, 0xED},
    {0xFE, 0x0D},
    {0xFF, 0xF0},
    {0xCA, 0xF0},
    {0xCB, 0x77},
    {0xCC, 0xFA},
    {kWait, 1},
    {0xCD, 0x1B},
    {0xD0, 0x60},
    {0xD1, 0xC2},
    {0xD2, 0x5F},
    {0xD3, 0x89},
    {0xD4, 0xA5},
    {0xD5, 0x1D},
    {0xD6, 0x72},
    {0xD7, 0xC2},
    {kWait, 1},
    {sDastroRegPair::kEnd, 0},
};

constexpr uint8_t kBlockBytes = 32;
constexpr uint8_t kLastDumpLine = 0xF4;
constexpr uint8_t kDebugEntryRun = 4;
constexpr uint32_t kZelkorStateBits = 0x3E9;
constexpr uint8_t kContinuityFaultState = 0x24;
constexpr uint64_t kNoTemperatureRead = 0xFFFFFFFF;

/// What a dump shows of a register: the chip's constants appear only as "set" (1).
uint8_t Shown(uint8_t reg, uint8_t value) {
  if (reg == dastro::reg::kArm && value == dastro::kArmingValue) return 1;
  if (reg == dastro::reg::kTestMode && value == dastro::kTestModeValue) return 1;
  return value;
}

}  // namespace

uint64_t CStrobeDastro::SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) {
  switch (fn) {
    case 0:
      flags_ = static_cast<uint32_t>(Flag::kKeepContinuityCheck.with(flags_, a != 0));
      return 0;
    case 1:
      switch (a) {
        case 0:
          SequenceBegin();
          WriteList(kTrimScript);
          SequenceEnd();
          ChipInit();
          ContinuityCheck(true);
          return 0;
        case 1:
          SetDebugEntry(1);
          return 0;
        case 2:
          SequenceBegin();
          OneByteUpdateQueue(dastro::reg::kTestMode, dastro::kTestModeValue);
          OneByteUpdateQueue(dastro::reg::kTestPage, 1);
          OneByteUpdateQueue(dastro::reg::kCcSetting0, 0);
          OneByteUpdateQueue(dastro::reg::kCcSetting0 + 1, 0x20);
          OneByteUpdateQueue(dastro::reg::kCcSetting0 + 2, 0x40);
          OneByteUpdateQueue(dastro::reg::kTestPage, 0);
          ISP_delay(0, 1);
          SequenceEnd();
          InfoPrint("DASTRO: %s - CC disabled\n", "SpecialFn");
          return 0;
        case 3:
          floodCalCurrentUa_ = static_cast<uint32_t>(b);
          InfoPrint("VOSMERE DL: %d uA.\n", static_cast<int>(floodCalCurrentUa_));
          return 0;
        case 4:
          floodCalPulseUs_ = static_cast<uint32_t>(b);
          InfoPrint("VOSMERE PW: %d uS.\n", static_cast<int>(floodCalPulseUs_));
          return 0;
        case 6:
          PrintSerialNumber();
          return 0;
        default:
          return GuardedFunction(a, b, c);
      }
    case 2:
      if (armed_ == 0) {
        OneByteUpdateQueue(dastro::reg::kOutputConfig, dastro::kSafeOutputConfig);
        ISP_delay(0, b == 0 ? 2 : base::SaturateCast<int32_t>(b));
      }
      if (a != kNoTemperatureRead) (void)GetTemperature(a != 0, nullptr, nullptr, nullptr);
      return 0;
    case 3:
      return InterruptFunction(a, b);
    case 4:
      return DumpFunction(a, b, c);
    case 5:
      NvmFunction(a);
      return 0;
    case 8:
      return TempChipFunction(a);
    case 9:
      return MonitorFunction(a, b);
    default:
      return 0;
  }
}

uint64_t CStrobeDastro::InterruptFunction(uint64_t a, uint64_t b) {
  switch (a) {
    case 0:
      if (b == 4) ContinuityCheck(false);
      flags_ = static_cast<uint32_t>(Flag::kVerboseInterrupts.with(flags_, true));
      (void)InterruptCheck(this);
      flags_ = static_cast<uint32_t>(Flag::kVerboseInterrupts.with(flags_, false));
      return 0;
    case 1:
      (void)InterruptCheck(this);
      if (deviceState_ == kContinuityFaultState) {
        ContinuityCheck(false);
        (void)InterruptCheck(this);
      }
      PrintErrors();
      return 0;
    case 2:
      if (deviceState_ == 0) {
        (void)ReadRegisters(dastro::reg::kState, &deviceState_, 1, dastro_driver::kStatusTimeout);
      }
      PrintErrors();
      return 0;
    case 3: {
      uint8_t counters[3] = {};
      if (ReadRegisters(dastro::reg::kPulseCounters, counters, sizeof counters,
                        dastro_driver::kStatusTimeout) != 0) {
        VRN_ERROR("Dastro Pulse count I2C read failed.\n");
        return 0;
      }
      return uint64_t{counters[0] & 0x3Fu} + (counters[1] & 0x3Fu) + (counters[2] & 0x3Fu);
    }
    default:
      return 0;
  }
}

uint64_t CStrobeDastro::DumpFunction(uint64_t a, uint64_t b, uint64_t c) {
  if (a == 0) {
    RegDump("Reg Map", nullptr);
  } else if (a == 1) {
    RegDump("Device Status:", kDeviceStatus);
  } else if (a == 2) {
    RegDump("Context Settings:", kContextSettings);
  } else if (a == 3) {
    RegDump("Device Configuration:", kDeviceConfiguration);
  } else if (a == 20) {
    PulseCountTest(b, c);
  } else if (a == dastro::guard::kA) {
    (void)busController->SpecialFn(1, dastro::guard::kA, 0, 0);
  } else {
    ShowConfig();
  }
  return 0;
}

void CStrobeDastro::NvmFunction(uint64_t a) {
  if (a == 0) {
    InfoPrint("OTP NVM:\n");
    for (unsigned reg = 0xC0; reg <= 0xFC; reg += 4) {
      const uint8_t* bytes = otpImage_ + (reg - dastro::reg::kOtpImage);
      InfoPrint("     %02x: %02x %02x %02x %02x\n", reg, unsigned{bytes[0]}, unsigned{bytes[1]},
                unsigned{bytes[2]}, unsigned{bytes[3]});
    }
    return;
  }
  if (a != 1) return;
  if (monitor_ != nullptr) {
    InfoPrint("BRINDO NVM:\n");
    uint32_t size = 0;
    const uint8_t* data = monitor_->OTPDataGet(&size);
    for (uint32_t offset = 0; data != nullptr && offset + 4 <= size; offset += 4) {
      InfoPrint("     %02x: %02x %02x %02x %02x\n", offset, unsigned{data[offset]},
                unsigned{data[offset + 1]}, unsigned{data[offset + 2]}, unsigned{data[offset + 3]});
    }
  }
  InfoPrint("\n    Calibrated Vosmere Current : %d, VOSMERE PW: %d uS.\n",
            static_cast<int>(floodCalCurrentUa_), static_cast<int>(floodCalPulseUs_));
}

uint64_t CStrobeDastro::TempChipFunction(uint64_t a) {
  if (tempChip_ == nullptr) {
    InfoPrint("Tukko not available.\n");
    return 0;
  }
  if (a == dastro::guard::kE) {
    delete tempChip_;
    tempChip_ = nullptr;
    return 0;
  }
  if (a == 5) return tempChip_->SpecialFn(1, 5, 1, 0);
  if (a == 4) return tempChip_->SpecialFn(1, 4, 0, 0);
  return 0;
}

uint64_t CStrobeDastro::MonitorFunction(uint64_t a, uint64_t b) {
  if (a == 4) return static_cast<uint64_t>(GetProjectorStatus(kProjectorComponentMonitor, false));
  if (a > 3) return 0;
  if (monitor_ == nullptr) {
    InfoPrint("Zelkor not available.\n");
    return 0;
  }
  switch (a) {
    case 0:
      monitor_->PowerOff();
      return 0;
    case 1:
      monitor_->PowerOn();
      return 0;
    case 2:
      (void)monitor_->Reset();
      return 0;
    default:
      break;
  }
  if (b > eMeasureQPCapCollect) {
    VRN_ERROR("unknown parameter! %llu\n", static_cast<unsigned long long>(b));
    return 0;
  }
  const uint32_t capacitance = monitor_->Capacitance(static_cast<eMeasureQPCap>(b));
  if (b != eMeasureQPCapStart) InfoPrint("Zelkor Capacitance: %d\n", static_cast<int>(capacitance));
  return capacitance;
}

uint64_t CStrobeDastro::GuardedFunction(uint64_t a, uint64_t b, uint64_t c) {
  if (a == dastro::guard::kA && b < kOutputs) {
    maxCurrentMa_[b] = static_cast<uint32_t>(c);
  } else if (a == dastro::guard::kB && b < kLimits) {
    limits_[b] = static_cast<uint32_t>(c);
  } else if (a == 0xFFFF) {
    if (CSystemConfigurator::instance != nullptr) {
      busController = CSystemConfigurator::instance->DummyInstanceGet();
    }
  } else if (a == dastro::guard::kC) {
    return SelfCheck();
  } else if (a == dastro::guard::kD) {
    const ProjectorMode mode = DefaultMode(2);
    (void)ProjectorModeControl(&mode);
    LEDTorchControl(0);
  }
  return 0;
}

uint64_t CStrobeDastro::SelfCheck() {
  constexpr uint64_t kMismatch = ~uint64_t{0};
  const uint64_t time = IspTimeCodeGet();
  uint8_t arm = 0;
  if (ReadRegisters(dastro::reg::kArm, &arm, 1, dastro_driver::kStatusTimeout) != 0) {
    VRN_ERROR("Read magic# failed\n");
  } else {
    const uint8_t chipArmed = arm == dastro::kArmingValue ? 1 : 0;
    if (armed_ != chipArmed) {
      VRN_ERROR("standbyoff not match %x vs %x @ %llu\n", unsigned{armed_},
                unsigned{Shown(dastro::reg::kArm, arm)}, static_cast<unsigned long long>(time));
      return kMismatch;
    }
  }
  uint8_t config[5] = {};
  if (ReadRegisters(dastro::reg::kChannelSelect, config, sizeof config,
                    dastro_driver::kStatusTimeout) != 0) {
    VRN_ERROR("Read config failed\n");
    return 0;
  }
  const struct {
    int index;
    uint32_t expected;
  } compared[] = {{0, channelSelect_},
                  {2, RegListValue(dastro::reg::kIout0)},
                  {3, RegListValue(dastro::reg::kIout1)},
                  {4, RegListValue(dastro::reg::kIout2)}};
  for (const auto& entry : compared) {
    if (entry.expected != config[entry.index]) {
      VRN_ERROR("config not match(%d) %x vs %x @ %llu\n", entry.index, entry.expected,
                unsigned{config[entry.index]}, static_cast<unsigned long long>(time));
      return kMismatch;
    }
  }
  return 0;
}

void CStrobeDastro::PrintErrors() {
  ProjectorError e{};
  (void)GetProjectorErrors(&e);
  InfoPrint("Fault Status: 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x\n", unsigned{e.status[0]},
            unsigned{e.status[1]}, unsigned{e.status[2]}, unsigned{e.status[3]}, unsigned{e.fault});
  InfoPrint("CC State:     0x%02x 0x%02x\n", unsigned{e.detail[0]}, unsigned{e.detail[1]});
  InfoPrint("Dastro State:  0x%02x\n", unsigned{e.detail[2]});
  if (tempChipStatus_ != 0 && tempChipStatus_ != 0xFF) {
    InfoPrint("Tukko State:  0x%02x\n", tempChipStatus_);
  }
  if (monitorStatus_ != 0 && (monitorStatus_ & kZelkorStateBits) != 0) {
    InfoPrint("Zelkor State:  0x%04x\n", monitorStatus_);
  }
  if (throttleA_ != 0 || throttleB_ != 0) {
    InfoPrint("Throttle State:  0x%02x 0x%02x\n", unsigned{throttleA_}, unsigned{throttleB_});
  }
}

void CStrobeDastro::ShowConfig() {
  InfoPrint("DASTRO - %s:\n", "ShowConfig");
  InfoPrint("DASTRO -     Mclk @ %d Hz\n", static_cast<int>(mclkHz_));
  InfoPrint("DASTRO -     Idle Volt @ %d mV\n", static_cast<int>(idleVoltMv_));
  InfoPrint("DASTRO -     Status: %s\n", TorchOnGet() != 0 ? "Idle" : "Standby");
  InfoPrint("DASTRO -     Context A : %s\n", context_.enabled != 0 ? "Enabled" : "Disabled");
  InfoPrint("DASTRO -         delay %duS, iout0 %duA, iout1 %duA, iout2 %duA, repeat %d\n\n",
            static_cast<int>(context_.delayUs), static_cast<int>(context_.iout0Ua),
            static_cast<int>(context_.iout1Ua), static_cast<int>(context_.iout2Ua),
            static_cast<int>(context_.enabled));
}

void CStrobeDastro::PulseCountTest(uint64_t b, uint64_t c) {
  const sDastroContext kept = context_;
  context_.pulseWidthUs = static_cast<uint32_t>(b & 0xFFFF);
  context_.enabled = 1;
  context_.iout0Ua = static_cast<uint32_t>(c & 0xFFFF);
  context_.iout1Ua = static_cast<uint32_t>((c >> 16) & 0xFFFF);
  context_.iout2Ua = static_cast<uint32_t>((c >> 32) & 0xFFFF);
  context_.iout3Ua = static_cast<uint32_t>((c >> 48) & 0xFF);
  context_.iout4Ua = static_cast<uint32_t>(c >> 56);
  bool isFlood = false;
  unsigned int pulses = 0;
  (void)ProjectorIsFiring(static_cast<unsigned int>((b >> 16) & 0xFFFF), &isFlood, &pulses);
  context_.enabled = kept.enabled;
  context_.pulseWidthUs = kept.pulseWidthUs;
  context_.iout0Ua = kept.iout0Ua;
  context_.iout1Ua = kept.iout1Ua;
  context_.iout2Ua = kept.iout2Ua;
  context_.iout3Ua = kept.iout3Ua;
  context_.iout4Ua = kept.iout4Ua;
  InfoPrint(" : %s %d pulses.\n", isFlood ? "Flood" : "Pattern", static_cast<int>(pulses));
}

void CStrobeDastro::RegDump(const char* title, const uint32_t* registers) {
  InfoPrint("B0 %s\n", "RegDump");
  if (title != nullptr) InfoPrint("DASTRO B0 - %s\n", title);
  if (registers == nullptr) {
    DumpWholeMap();
    return;
  }
  for (const uint32_t* reg = registers; *reg <= 0xFF; ++reg) {
    if (Flag::kSequence.in(flags_)) ISP_delay(0, 3);
    uint8_t value = 0;
    (void)ReadRegisters(static_cast<uint8_t>(*reg), &value, 1, dastro_driver::kStatusTimeout);
    InfoPrint("DASTRO -  %02x: %02x\n", *reg, unsigned{Shown(static_cast<uint8_t>(*reg), value)});
  }
}

void CStrobeDastro::DumpWholeMap() {
  const auto single = [this](uint8_t reg, uint8_t* into, uint32_t count) {
    (void)ReadRegisters(reg, into, count, dastro_driver::kStatusTimeout);
  };
  for (unsigned base = 0; base <= 0xE0; base += kBlockBytes) {
    if (Flag::kSequence.in(flags_)) ISP_delay(0, 3);
    uint8_t block[kBlockBytes];
    std::fill(std::begin(block), std::end(block), 0xFF);
    if (base == 0x60) {
      single(0x60, block, 0x7B - 0x60);
      single(0x7C, block + 0x1C, 1);
      single(0x7E, block + 0x1E, 2);
    } else if (base == 0x80) {
      single(0x80, block, 1);
      single(0x82, block + 2, 1);
      single(0x84, block + 4, 0xA0 - 0x84);
    } else {
      (void)ReadRegisters(static_cast<uint8_t>(base), block, kBlockBytes,
                          dastro_driver::kDumpTimeout);
    }
    for (unsigned line = 0; line < kBlockBytes && base + line <= kLastDumpLine; line += 4) {
      uint8_t shown[4];
      for (unsigned n = 0; n < 4; ++n) {
        shown[n] = Shown(static_cast<uint8_t>(base + line + n), block[line + n]);
      }
      InfoPrint("DASTRO -  %02x: %02x %02x %02x %02x\n", base + line, unsigned{shown[0]},
                unsigned{shown[1]}, unsigned{shown[2]}, unsigned{shown[3]});
    }
  }
  GetOTPVersion();
  InfoPrint("\nDASTRO B0 OTP:\n");
  for (unsigned offset = 0; offset < dastro::kOtpImageBytes; offset += 4) {
    const uint8_t* bytes = otpImage_ + offset;
    InfoPrint("DASTRO -  %02x: %02x %02x %02x %02x\n", dastro::reg::kOtpImage + offset,
              unsigned{bytes[0]}, unsigned{bytes[1]}, unsigned{bytes[2]}, unsigned{bytes[3]});
  }
}

void CStrobeDastro::SetDebugEntry(unsigned int entry) {
  InfoPrint("B0 %s\n", "SetDebugEntry");
  if (entry == 0) return;
  OneByteUpdateQueue(dastro::reg::kTestMode, dastro::kTestModeValue);
  OneByteUpdateQueue(dastro::reg::kOtpPage, 1);
  unsigned reg = dastro::reg::kOtpImage;
  while (reg <= 0xFF) {
    if (reg == dastro::reg::kTestPage) {
      ++reg;
      continue;
    }
    const unsigned first = reg;
    uint32_t value = 0;
    unsigned length = 0;
    while (length < kDebugEntryRun && reg <= 0xFF && reg != dastro::reg::kTestPage) {
      value =
          value << 8 | otpImage_[reg - dastro::reg::kOtpImage];  // First register most significant.
      ++length;
      ++reg;
    }
    (void)busController->EnqueueQuickWrite(dastro::kAddress, first, 1, value, length,
                                           dastro_driver::kLongestTimeout);
    (void)busController->Trigger(false, kI2CUpdateNoCheck, 0);
    ISP_delay(0, 1);
  }
  OneByteUpdateQueue(dastro::reg::kOtpPage, 0);
  CStrobeDriver::SetDebugEntry(entry);
}
