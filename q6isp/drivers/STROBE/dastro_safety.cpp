// The projector's safety: the interrupt check and the error record, temperatures and the thermal
// switch-off, the continuity check, the chip's state and pulse count, and the check of the chip's
// configuration against what it was told.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/CAPACITY/CTukko.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/drivers/STROBE/dastro_driver.h"
#include "vrn/core/CLogger.h"

namespace {

/// Status 0's bit 6 is masked.
constexpr uint8_t kStatusMasks[dastro::kInterruptStatusRegisters] = {0x40, 0, 0, 0, 0};
// Bit positions are meaningful only with their register: these three belong to status register 1,
// and kThrottleAInterrupt to status register 3.
constexpr base::Bit kMonitorInterrupt{6}, kTempChipInterrupt{7}, kThrottleBInterrupt{2};
constexpr base::Bit kThrottleAInterrupt{4};

constexpr float kAbsent = -273.0f;
constexpr float kOverheat = 70.0f;
// Ten degrees below kOverheat, so the projector does not switch on and off repeatedly around one
// temperature.
constexpr float kCoolDown = 60.0f;
constexpr float kTooCold = -10.0f;
constexpr int kVerboseTemperatureLevel = 250;
/// NTC codes: the monitor's calibration takes code × kNtcOhmsScale >> 8 ohms.
constexpr uint32_t kNtcOhmsScale = 3825;

// Strictly above, so exactly -273 counts as no reading. Tests for "below a limit" need this first,
// because an absent value would otherwise pass as very cold.
bool Present(float celsius) { return celsius > kAbsent; }

/// The three 10-bit codes of a temperature word.
struct Codes {
  uint32_t a, b, c;
};

// Needs four bytes, lowest first. Bytes 01 08 30 00 form 0x00300801 and split into 1, 2 and 3; the
// top two bits are dropped.
Codes CodesOf(const uint8_t* bytes) {
  uint32_t word = 0;
  for (int n = 3; n >= 0; --n) word = word << 8 | bytes[n];
  return {word & 0x3FF, (word >> 10) & 0x3FF, (word >> 20) & 0x3FF};
}

struct Output {
  // Null means the reading is logged instead of stored.
  float* target;
  uint32_t code;
  const char* verboseFormat;
  const char* label;
};

}  // namespace

// --- interrupts and errors ---

int32_t CStrobeDastro::InterruptCheck(CStrobeDriver*) {
  const uint64_t time = IspTimeCodeGet();
  // Cleared for each check, so after it a nonzero monitor or temperature chip status belongs to an
  // interrupt seen in this pass. The throttle values and the capacitance are not cleared and keep
  // their last reading.
  monitorStatus_ = 0;
  tempChipStatus_ = 0;
  std::fill(std::begin(faultThisCheck_), std::end(faultThisCheck_), 0);
  int32_t result = 0;
  const bool logs = DbgLevelGet() >= vrn::kErrorLevel;
  for (uint8_t i = 0; i < dastro::kInterruptStatusRegisters; ++i) {
    // The status registers lie two addresses apart.
    const uint8_t reg = static_cast<uint8_t>(dastro::reg::kInterruptStatus0 + 2 * i);
    uint8_t value = 0;
    // A register that cannot be read adds no fault, and the remaining ones are still checked.
    if (ReadRegisters(reg, &value, 1, dastro_driver::kLongestTimeout) != 0) continue;
    // A status 0 of 0x40 becomes 0 and is ignored, while 0x41 is reported as 0x01.
    const uint8_t bits = static_cast<uint8_t>(value & ~kStatusMasks[i]);
    if (bits == 0) continue;
    if (logs) {
      CLogger::Error("Dastro ", "ERR:", 1, " @ %x = %x, timeStamp %llu\n", unsigned{reg},
                     unsigned{bits}, static_cast<unsigned long long>(time));
    }
    // Only the driver's note changes here; no register is written. The next
    // ProjectorTemperatureReadGet sees it and writes kSafeOutputConfig.
    armed_ = 0;
    faultThisCheck_[i] = bits;
    // The first register with a fault decides the result, with its address in the upper byte:
    // address 0x12 with bits 0x04 would give 0x1204. Later faults are found in faultThisCheck_
    // only.
    if (result == 0) result = reg << 8 | bits;
    if (i == 1) {
      // The monitor is asked only when the chip reports its interrupt, and its status and
      // capacitance are kept for GetProjectorErrors.
      if (kMonitorInterrupt.in(bits) && monitor_ != nullptr) {
        monitorStatus_ = monitor_->Status();
        capacitance_ = monitor_->Capacitance(eMeasureQPCapFull);
        if (logs) CLogger::Error("QP ", "Cap:", 1, " %d\n", static_cast<int>(capacitance_));
      }
      if (kTempChipInterrupt.in(bits) && tempChip_ != nullptr) {
        tempChipStatus_ = static_cast<uint32_t>(tempChip_->Status());
      }
      if (kThrottleBInterrupt.in(bits)) {
        (void)ReadRegisters(dastro::reg::kThrottleB, reinterpret_cast<uint8_t*>(&throttleB_), 2,
                            dastro_driver::kLongestTimeout);
      }
    }
    if (i == 3 && kThrottleAInterrupt.in(bits)) {
      (void)ReadRegisters(dastro::reg::kThrottleA, reinterpret_cast<uint8_t*>(&throttleA_), 2,
                          dastro_driver::kLongestTimeout);
    }
  }
  const bool fault = std::any_of(std::begin(faultThisCheck_), std::end(faultThisCheck_),
                                 [](uint8_t b) { return b != 0; });
  // The latch is replaced as a whole, not merged, so it shows the latest check that found a fault.
  // A check without one leaves it alone, and ValidateConfig therefore still fails on an earlier
  // fault.
  if (fault) std::copy_n(faultThisCheck_, std::size(faultLatch_), faultLatch_);
  (void)ReadRegisters(dastro::reg::kCcState, &ccState_, 1, dastro_driver::kLongestTimeout);
  (void)ReadRegisters(dastro::reg::kCcStatus, &ccStatus_, 1, dastro_driver::kLongestTimeout);
  (void)ReadRegisters(dastro::reg::kState, &deviceState_, 1, dastro_driver::kLongestTimeout);
  // The three state registers above are read in each check, with or without a fault, because
  // GetProjectorErrors and ValidateConfig work from the stored copies.
  if (fault) {
    if (logs) {
      CLogger::Error("Dastro ", "CC ", 1, "state %02x status %02x HSM %02x\n", unsigned{ccState_},
                     unsigned{ccStatus_}, unsigned{deviceState_});
    }
  } else if (Flag::kVerboseInterrupts.in(flags_)) {
    InfoPrint("No interrupt triggerred.\n");
  }
  return result;
}

uint32_t CStrobeDastro::GetProjectorErrors(ProjectorError* record) {
  if (record == nullptr) return 0;
  *record = {};
  // No register is read here: the record is put together from what the last checks stored. The
  // first four latched bytes go to `status` and the fifth to `fault`.
  std::copy_n(faultLatch_, 4, record->status);
  record->fault = faultLatch_[4];
  record->detail[0] = ccState_;
  record->detail[1] = ccStatus_;
  record->detail[2] = deviceState_;
  // Keeps the low 16 bits of the status. InterruptCheck, GetProjectorStatus and ValidateConfig all
  // set this field, so the value is from whichever ran last.
  record->capacitanceError = static_cast<uint16_t>(monitorStatus_);
  record->capacitance = capacitance_;
  record->temperatureChip[0] = static_cast<uint8_t>(tempChipStatus_);
  record->throttle[0] = throttleA_;
  record->throttle[1] = throttleB_;
  return 0;
}

// --- temperatures ---

float CStrobeDastro::NtcCelsius(uint32_t code) const {
  if (monitor_ != nullptr) {
    const float calibrated = monitor_->TemperatureCal(static_cast<int>(code * kNtcOhmsScale >> 8));
    // A calibrated result below -273 is taken as no calibration, and the general formula below is
    // used instead.
    if (calibrated >= kAbsent) return calibrated;
  }
  // The code is a voltage on a 1.8 V scale of 1024 steps, across a thermistor in series with 8500
  // ohms. The beta equation follows, with 10000 ohms at 298 K and a beta of 3400. Code 512 gives
  // 0.9 V, 8500 ohms and about 29.3 °C. Codes come from 10-bit fields, so the divisor stays above
  // zero; code 0 is handled by the caller.
  const float volts = static_cast<float>(code) * 1.8f / 1024.0f;
  const float ohms = 8500.0f * volts / (1.8f - volts);
  const float ratio = ohms / 10000.0f;
  return static_cast<float>(1.0 / (1.0 / 298.0 + std::log(static_cast<double>(ratio)) / 3400.0) -
                            273.0);
}

float CStrobeDastro::DieCelsius(uint32_t code) {
  // A line through 27 °C at code 709, falling by 2.4213 codes per degree: code 600 gives about 72
  // °C.
  return static_cast<float>(27.0 + (static_cast<double>(code) - 709.0) / -2.4213);
}

// Reads one sensor's three codes with a single access and hands each to its output. The result is
// 0 even when the read fails; a failure shows as kNoTemperature in all three outputs, because
// GetADCValue zeroes the bytes.
uint32_t CStrobeDastro::GetTemperature(bool ntc, float* idle, float* active, float* standby) {
  uint8_t bytes[4] = {};
  (void)GetADCValue(ntc, bytes, sizeof bytes);
  const Codes codes = CodesOf(bytes);
  // A null `idle` is taken as a request for a printout, so the raw bytes are logged too.
  if (idle == nullptr) {
    InfoPrint("DASTRO - %s: %02x %02x %02x %02x\n", "GetTemperature", unsigned{bytes[0]},
              unsigned{bytes[1]}, unsigned{bytes[2]}, unsigned{bytes[3]});
  }
  // The two sensors order their codes differently: the NTC word holds standby, idle, active from
  // the low bits up, and the die word active, standby, idle. Swapping an entry would feed the
  // thermal control a reading from the wrong phase.
  const Output outputs[] = {
      ntc ? Output{standby, codes.a, "DASTRO - standbyNTC: %f\n", "DASTRO - NTC Temp(STB):"}
          : Output{standby, codes.b, "DASTRO - standbyDIE: %f\n", "DASTRO - DIE Temp(STB):"},
      ntc ? Output{idle, codes.b, "DASTRO - idleNTC: %f\n", "DASTRO - NTC Temp(IDL):"}
          : Output{idle, codes.c, "DASTRO - idleDIE: %f\n", "DASTRO - DIE Temp(IDL):"},
      ntc ? Output{active, codes.c, "DASTRO - activeNTC: %f\n", "DASTRO - NTC Temp(ACT):"}
          : Output{active, codes.a, "DASTRO - activeDIE: %f\n", "DASTRO - DIE Temp(ACT):"},
  };
  for (const Output& output : outputs) {
    // Code 0 means no measurement and must not reach the conversions, which would turn it into a
    // number.
    const float celsius = output.code == 0 ? kNoTemperature
                          : ntc            ? NtcCelsius(output.code)
                                           : DieCelsius(output.code);
    if (output.target != nullptr) {
      *output.target = celsius;
      if (DbgLevelGet() >= kVerboseTemperatureLevel) {
        InfoPrint(output.verboseFormat, static_cast<double>(celsius));
      }
    } else if (output.code == 0) {
      InfoPrint("%s N/A.\n", output.label);
    } else {
      InfoPrint("%s %f C.\n", output.label, static_cast<double>(celsius));
    }
  }
  return 0;
}

void CStrobeDastro::ReadTemperatures(sProjectorTemperature& record) {
  float* t = temperatures_;
  // The die is read in one call out of four, as the counter runs 0, 1, 2, 3, 0. A counter of 0xF8
  // or more makes each call read it until the counter wraps: from 0xF8 that is eight calls, and
  // the call at 0 makes a ninth.
  if (tempReadCounter_ == 0 || tempReadCounter_ >= 0xF8) {
    (void)GetTemperature(false, &t[kIdleDie], &t[kActiveDie], &t[kStandbyDie]);
  }
  tempReadCounter_ = tempReadCounter_ == 3 || tempReadCounter_ == 0xFF
                         ? 0
                         : static_cast<uint8_t>(tempReadCounter_ + 1);
  float sample = kNoTemperature;
  (void)GetTemperature(true, &t[kIdleNtc], &sample, &t[kStandbyNtc]);
  // When the link is not allowed, the chip's previous reading stays and is still used by
  // ThermalControl.
  if (record.linkAllowed != 0 && tempChip_ != nullptr) {
    t[kTempChip] = static_cast<float>(tempChip_->GetTemperature(true));
  }
  float* history = t + kActiveNtcHistory;
  // Shifted from the oldest end, since the other order would copy the newest value over both.
  history[2] = history[1];
  history[1] = history[0];
  history[0] = sample;
  float sum = 0.0f;
  int present = 0;
  for (int n = 0; n < 3; ++n) {
    if (Present(history[n])) {
      sum += history[n];
      ++present;
    }
  }
  // The mean of those of the last three samples that exist, which smooths a single outlier: 40, 42
  // and an absent one give 41. With none present, the division by zero is avoided and the reading
  // is absent.
  t[kActiveNtc] = present != 0 ? sum / static_cast<float>(present) : kNoTemperature;
}

uint32_t CStrobeDastro::ProjectorTemperatureReadGet(sProjectorTemperature* record) {
  if (record == nullptr) return 0;
  // A nonzero request skips the measurement and reports the stored readings, but the thermal
  // control below still runs on them.
  if (record->request == 0) ReadTemperatures(*record);
  // armed_ is 0 after a disarm write or a fault found by InterruptCheck. The register is not
  // cached, so the write goes out on each such call.
  if (armed_ == 0) OneByteUpdateQueue(dastro::reg::kOutputConfig, dastro::kSafeOutputConfig);
  const float* t = temperatures_;
  // The record's order, which is standby, idle, active for the NTC, then the same for the die,
  // then the temperature chip.
  const float seven[sProjectorTemperature::kReadings] = {t[kStandbyNtc], t[kIdleNtc], t[kActiveNtc],
                                                         t[kStandbyDie], t[kIdleDie], t[kActiveDie],
                                                         t[kTempChip]};
  std::copy(std::begin(seven), std::end(seven), record->reading);
  record->flags = 0;
  record->status = 0;
  if (DbgLevelGet() >= kVerboseTemperatureLevel) {
    InfoPrint("{%f, %f, %f}, {%f, %f, %f}, %f\n", double{seven[0]}, double{seven[1]},
              double{seven[2]}, double{seven[3]}, double{seven[4]}, double{seven[5]},
              double{seven[6]});
  }
  // Last, because it sets bits in the flags and status that were cleared above.
  ThermalControl(*record);
  return 1;
}

void CStrobeDastro::ThermalControl(sProjectorTemperature& record) {
  const float active = temperatures_[kActiveNtc];
  const float idle = temperatures_[kIdleNtc];
  const float chip = temperatures_[kTempChip];
  if (thermalOff_ != 0) {
    // Either NTC reading is enough, but the temperature chip must be present and cool as well.
    // With idle at 58, active at 65 and the chip at 55, the projector is allowed again; without a
    // chip reading it stays off.
    const bool ntcCool =
        (Present(idle) && idle < kCoolDown) || (Present(active) && active < kCoolDown);
    if (ntcCool && Present(chip) && chip < kCoolDown) {
      thermalOff_ = 0;
      InfoPrint("DASTRO thermal (%llu) - NTC cool down  %f, %f. Projector back ON.\n",
                static_cast<unsigned long long>(IspTimeCodeGet()), double{active}, double{chip});
    }
  } else if (active >= kOverheat || chip >= kOverheat) {
    // Switching off is a mode request with all fields at their defaults. Being in the else branch,
    // it happens once per overheating and cannot follow a release in the same call.
    const ProjectorMode zero{};
    (void)ProjectorModeControl(&zero);
    LEDTorchControl(1);
    thermalOff_ = 1;
    // Not cleared when the projector cools down, so ValidateConfig can still report the event
    // afterwards.
    overheatEvent_ = 1;
    if (active >= kOverheat) {
      CLogger::Log("DASTRO thermal (%llu) - NTC overheated %f. Projector is OFF!\n",
                   static_cast<unsigned long long>(IspTimeCodeGet()), double{active});
    } else {
      CLogger::Log("DASTRO thermal (%llu) - QX  overheated %f. Projector is OFF!\n",
                   static_cast<unsigned long long>(IspTimeCodeGet()), double{chip});
    }
  }
  // Cold sets the same status bit as an overheated NTC but no flag, and does not switch the
  // projector off.
  if (active >= kAbsent && active <= kTooCold) {
    record.status = static_cast<uint8_t>(sProjectorTemperature::kStatusA.with(record.status, true));
  }
  // The bits follow the current temperature, not just the switch-off: at 65 °C on the way down
  // thermalOff_ is still 1, but neither flag is set.
  if (thermalOff_ != 0) {
    if (active >= kOverheat) {
      record.flags = static_cast<uint16_t>(sProjectorTemperature::kFlagA.with(record.flags, true));
      record.status =
          static_cast<uint8_t>(sProjectorTemperature::kStatusA.with(record.status, true));
    }
    if (chip >= kOverheat) {
      record.flags = static_cast<uint16_t>(sProjectorTemperature::kFlagB.with(record.flags, true));
      record.status =
          static_cast<uint8_t>(sProjectorTemperature::kStatusB.with(record.status, true));
    }
  }
}

// --- continuity check, state, pulse count ---

void CStrobeDastro::ContinuityCheck(bool report) {
  // Disarmed first so that the registers are changed while the outputs are idle. The writes go
  // straight to the chip and do not touch the register list.
  OneByteUpdateQueue(dastro::reg::kArm, 0);
  OneByteUpdateQueue(dastro::reg::kConfig46, static_cast<uint8_t>(reg46Value_));
  OneByteUpdateQueue(dastro::reg::kIdleVoltage0, idleVoltCode_);
  OneByteUpdateQueue(dastro::reg::kIdleVoltage1, idleVoltCode_);
  OneByteUpdateQueue(dastro::reg::kContextEnable, 1);
  OneByteUpdateQueue(dastro::reg::kChannelSelect, 1);
  // The check runs with code 0 on IOUT0, so arming the chip asks for no dot current.
  OneByteUpdateQueue(dastro::reg::kIout0, 0);
  ISP_delay(0, 1);
  OneByteUpdateQueue(dastro::reg::kArm, dastro::kArmingValue);
  // Gives the chip 50 ms to finish before its result is read.
  ISP_delay(0, 50);
  // The result has to be read before the disarm below. It is only logged, and no field or return
  // value carries it.
  if (report) {
    uint8_t interrupt = 0;
    uint8_t state = 0;
    (void)ReadRegisters(dastro::reg::kInterruptStatus0, &interrupt, 1,
                        dastro_driver::kStatusTimeout);
    (void)ReadRegisters(dastro::reg::kCcResult, &state, 1, dastro_driver::kStatusTimeout);
    InfoPrint("DASTRO - %s: Int %02x, State %02x\n", "ContinuityCheck", unsigned{interrupt},
              unsigned{state});
  } else {
    InfoPrint("DASTRO - %s\n", "ContinuityCheck");
  }
  // Leaves the chip disarmed with no channel selected; the idle voltages and the enabled context
  // stay as written here.
  OneByteUpdateQueue(dastro::reg::kArm, 0);
  OneByteUpdateQueue(dastro::reg::kChannelSelect, 0);
  ISP_delay(0, 1);
}

uint32_t CStrobeDastro::ProjectorState(bool dump, unsigned char* raw) {
  uint8_t s = 0;
  (void)ReadRegisters(dastro::reg::kState, &s, 1, dastro_driver::kStatusTimeout);
  if (raw != nullptr) *raw = s;
  if (dump) {
    uint8_t masks[dastro::kInterruptStatusRegisters] = {};
    uint8_t pulses = 0, r29 = 0, arm = 0;
    (void)ReadRegisters(dastro::reg::kInterruptMask0, masks, sizeof masks,
                        dastro_driver::kStatusTimeout);
    (void)ReadRegisters(dastro::reg::kPulseCount, &pulses, 1, dastro_driver::kStatusTimeout);
    (void)ReadRegisters(dastro::reg::kClear29, &r29, 1, dastro_driver::kStatusTimeout);
    (void)ReadRegisters(dastro::reg::kArm, &arm, 1, dastro_driver::kStatusTimeout);
    // The first value is the state stored by the last InterruptCheck, and the final one was read
    // just now; the latched faults are also from memory.
    CLogger::Log(
        "PROJECTOR State: {st %02x rp %02x pd %02x sd %02x}, lat {%02x %02x %02x %02x %02x}, msk "
        "{%02x %02x %02x %02x %02x} %02x\n",
        unsigned{deviceState_}, unsigned{pulses}, unsigned{r29},
        arm == dastro::kArmingValue ? 1u : unsigned{arm},  // the chip's constant is never shown
        unsigned{faultLatch_[0]}, unsigned{faultLatch_[1]}, unsigned{faultLatch_[2]},
        unsigned{faultLatch_[3]}, unsigned{faultLatch_[4]}, unsigned{masks[0]}, unsigned{masks[1]},
        unsigned{masks[2]}, unsigned{masks[3]}, unsigned{masks[4]}, unsigned{s});
    // A dump returns this whatever the state is; the caller can get the state itself through
    // `raw`.
    return 0xFFFE;
  }
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const bool dummy = configurator != nullptr && busController == configurator->DummyInstanceGet();
  // With the dummy bus controller or a lock state that does not allow the projector, the byte read
  // is not used and 3 is returned.
  if (dummy || lockState <= kNotAllowed) return 3;
  // The low two bits are dropped. Values 1 to 11 and 16 then give 1, 12 and 13 give 2, 14 gives 3,
  // 15 gives 4, and from 17 up the state is unknown. A byte of 0x34 is 13 and gives 2.
  const uint32_t d = s >> 2;
  if (d == 0) return 0;
  if (s < 48 || d == 16) return 1;
  if (d == 12 || d == 13) return 2;
  if (d == 14) return 3;
  if (d == 15) return 4;
  return 0xFFFE;
}

uint32_t CStrobeDastro::StrobePulseCountGet(bool read) {
  if (read) {
    // The earlier count is saved only when a new one is read. ValidateConfig compares the two, so
    // a read is needed on each side of the strobes to be checked.
    prevPulseCount_ = pulseCount_;
    (void)ReadRegisters(dastro::reg::kPulseCount, &pulseCount_, 1, dastro_driver::kStatusTimeout);
  }
  // The count is in the upper six bits: a raw 0x0D is 3 pulses, and after 63 it starts again at 0.
  return pulseCount_ >> 2;
}

// --- the configuration check ---

uint32_t CStrobeDastro::ValidateConfig(int expectedCount) {
  // The registers are read first, before the monitor and the temperature chip are asked, and
  // compared only at the end. The results of the checks in between are separate bits that add up.
  const ConfigRegisters chip = ReadConfigRegisters();
  uint32_t result = 0;
  if (monitor_ != nullptr) monitorStatus_ = monitor_->Status();
  if (tempChip_ != nullptr) {
    const int status = tempChip_->Status();
    if (status != 0) {
      InfoPrint("CStrobeDastro ValidateConfigB0 - Failed QX Status! (0x%02x)\n",
                static_cast<unsigned>(status));
      result = 0x2000;
    }
  }
  // Works on the latch, so a fault from an earlier InterruptCheck counts even if the latest one
  // found none.
  if (std::any_of(std::begin(faultLatch_), std::end(faultLatch_),
                  [](uint8_t b) { return b != 0; })) {
    InfoPrint(
        "CStrobeDastro ValidateConfigB0 - Failed Fault State! (0x%02x 0x%02x 0x%02x 0x%02x "
        "0x%02x)\n",
        unsigned{faultLatch_[0]}, unsigned{faultLatch_[1]}, unsigned{faultLatch_[2]},
        unsigned{faultLatch_[3]}, unsigned{faultLatch_[4]});
    result |= 0x8000;
  }
  if (ccState_ != 0 || ccStatus_ != 0) {
    InfoPrint("CStrobeDastro ValidateConfigB0 - Failed CC State! (0x%02x 0x%02x)\n",
              unsigned{ccState_}, unsigned{ccStatus_});
    result |= 0x4000;
  }
  if (protectionMode_ != 0) {
    InfoPrint("CStrobeDastro ValidateConfigB0 - Projector is in SW protected mode! (%d)\n", 1);
    result |= 0x20000;
  }
  if (overheatEvent_ != 0) {
    InfoPrint("CStrobeDastro ValidateConfigB0 - Projector had an overheat event!\n");
    result |= 0x40000;
  }
  if (expectedCount >= 1) {
    // Only a change is looked for, since the six-bit count can wrap. Raw counts 0x0C and 0x0E are
    // both 3 and fail; 0x0C and 0x10 are 3 and 4 and pass.
    if (pulseCount_ >> 2 == prevPulseCount_ >> 2) {
      InfoPrint("CStrobeDastro ValidateConfigB0 - Failed strobe count validation! (%d %d %d)\n",
                pulseCount_ >> 2, prevPulseCount_ >> 2, expectedCount);
      return result | 0x10000;
    }
  } else {
    InfoPrint("CStrobeDastro ValidateConfigB0 - Skipping strobe count validation! (%d)\n",
              expectedCount);
  }
  // The registers are compared only when nothing above failed, so a register failure code is
  // returned alone.
  if (result != 0) return result;
  return CheckRegisters(chip);
}

CStrobeDastro::ConfigRegisters CStrobeDastro::ReadConfigRegisters() const {
  const auto read = [this](uint8_t reg) {
    uint8_t value = 0;
    (void)ReadRegisters(reg, &value, 1, dastro_driver::kStatusTimeout);
    return uint32_t{value};
  };
  ConfigRegisters chip{};
  chip.iout0 = read(dastro::reg::kIout0);
  chip.iout1 = read(dastro::reg::kIout1);
  chip.iout2 = read(dastro::reg::kIout2);
  chip.iout3 = read(dastro::reg::kIout3);
  chip.iout4 = read(dastro::reg::kIout4);
  chip.select = read(dastro::reg::kChannelSelect);
  chip.selectC = read(dastro::reg::kChannelSelectC);
  chip.aux = read(dastro::reg::kAuxSelect);
  // Only the upper four bits are compared with kActiveState, so the low bits may vary.
  chip.state = read(dastro::reg::kState) & 0xF0;
  return chip;
}

uint32_t CStrobeDastro::CheckRegisters(const ConfigRegisters& chip) {
  const uint32_t iout0 = chip.iout0, iout1 = chip.iout1, iout2 = chip.iout2, iout3 = chip.iout3,
                 iout4 = chip.iout4, select = chip.select, selectC = chip.selectC, aux = chip.aux,
                 state = chip.state;
  // The expected codes are computed again from the last currents, with the same conversion that
  // built the list.
  const uint32_t code0 = GetCurrentCode(lastCurrentsUa_[0], 0);
  const uint32_t code1 = GetCurrentCode(lastCurrentsUa_[1], 1);
  const uint32_t code2 = GetCurrentCode(lastCurrentsUa_[2], 2);
  // The auxiliary codes are taken from the list, where SetContext put them already rounded.
  const uint32_t code3 = RegListValue(dastro::reg::kIout3);
  const uint32_t code4 = RegListValue(dastro::reg::kIout4);
  struct Check {
    bool applies;
    uint32_t expected, actual;
    const char* line;
    uint32_t failure;
  };
  // The order matters: the first mismatch is the one returned, so a chip that is not active is
  // reported as such before its channels or currents. The IOUT3 and IOUT4 rows apply only when the
  // chip has an auxiliary output selected, as their codes have no effect to check otherwise.
  const Check checks[] = {
      {true, dastro::kActiveState, state,
       "CStrobeDastro ValidateConfigB0 - Failed Device state validation (Not Active)! "
       "(Expected:%x Actual:%x)\n",
       0x400},
      {true, channelSelect_, select,
       "CStrobeDastro ValidateConfigB0 - Failed Context A Channel Select A/B validation! "
       "(Expected:%x Actual:%x)\n",
       4},
      {true, dastro::kChannelSelectCReads, selectC,
       "CStrobeDastro ValidateConfigB0 - Failed Context A Channel Select C validation! "
       "(Expected:%x Actual:%x)\n",
       8},
      {true, auxSelect_, aux,
       "CStrobeDastro ValidateConfigB0 - Failed Context A Channel Select A/B 34 validation! "
       "(Expected:%x Actual:%x)\n",
       0x10},
      {true, code0, iout0,
       "CStrobeDastro ValidateConfigB0 - Failed Context A IOUT0 validation! (Expected:%x "
       "Actual:%x)\n",
       0x20},
      {true, code1, iout1,
       "CStrobeDastro ValidateConfigB0 - Failed Context A IOUT1 validation! (Expected:%x "
       "Actual:%x)\n",
       0x40},
      {true, code2, iout2,
       "CStrobeDastro ValidateConfigB0 - Failed Context A IOUT2 validation! (Expected:%x "
       "Actual:%x)\n",
       0x80},
      {aux != 0, code3, iout3,
       "CStrobeDastro ValidateConfigB0 - Failed Context A IOUT3 validation! (Expected:%x "
       "Actual:%x Sel34:%d)\n",
       0x100},
      {aux != 0, code4, iout4,
       "CStrobeDastro ValidateConfigB0 - Failed Context A IOUT4 validation! (Expected:%x "
       "Actual:%x Sel34:%d)\n",
       0x200},
  };
  for (const Check& check : checks) {
    if (!check.applies || check.expected == check.actual) continue;
    // Each line gets the same three arguments; the formats with two conversions ignore the last.
    InfoPrint(check.line, check.expected, check.actual, static_cast<int>(aux));
    return check.failure;
  }
  return 0;
}
