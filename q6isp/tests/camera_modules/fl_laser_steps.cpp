// Steps over the time-of-flight laser's driver beyond the strobe steps (fl_steps.cpp, whose
// strobe they drive): permission and watchdog, emission commands, temperatures, the safety
// state, the configuration check, faults, intensity, the compliance record and the debug entry.
#include <bit>
#include <cstdint>
#include <cstring>

#include "q6isp/drivers/STROBE/CStrobeMoltane.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/tests/camera_modules/fl_strobe.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/tof_compliance.h"

namespace {

CStrobeMoltane* Laser() { return static_cast<CStrobeMoltane*>(fl_test::Strobe()); }
uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

/// The record the depth filter hands over, kept for the scenario to read.
constinit sCIspTofProjectorCompliance compliance{};

uint64_t Allow(uint64_t, uint64_t, uint64_t) {
  Laser()->AllowOn();
  return static_cast<uint64_t>(Laser()->LockStateGet());
}
uint64_t Deny(uint64_t, uint64_t, uint64_t) {
  Laser()->DenyOn();
  return 0;
}
uint64_t Lock(uint64_t, uint64_t, uint64_t) {
  Laser()->LockDown();
  return 0;
}
uint64_t Watchdog(uint64_t ms, uint64_t, uint64_t) {
  Laser()->SetWDTInterval(static_cast<unsigned>(ms));
  return 0;
}
uint64_t Feed(uint64_t, uint64_t, uint64_t) {
  Laser()->ResetWDTimer();
  return 0;
}
/// a: component, b: kept. The status, as a 32-bit pattern.
uint64_t Status(uint64_t component, uint64_t kept, uint64_t) {
  return static_cast<uint32_t>(
      Laser()->GetProjectorStatus(static_cast<eProjectorComponent>(component), kept != 0));
}
/// The die reading's bits | overheat mask << 32 | status byte << 48 | result << 56.
uint64_t Temperature(uint64_t, uint64_t, uint64_t) {
  sProjectorTemperature record{};
  const uint32_t result = Laser()->ProjectorTemperatureReadGet(&record);
  return Bits(record.reading[5]) | uint64_t{record.flags} << 32 | uint64_t{record.status} << 48 |
         uint64_t{result & 0xFF} << 56;
}
/// The NTC reading's bits.
uint64_t NtcReading(uint64_t, uint64_t, uint64_t) {
  sProjectorTemperature record{};
  (void)Laser()->ProjectorTemperatureReadGet(&record);
  return Bits(record.reading[2]);
}
uint64_t Validate(uint64_t, uint64_t, uint64_t) { return Laser()->ValidateConfig(0); }
uint64_t Recover(uint64_t, uint64_t, uint64_t) { return Laser()->RecoverESDFault(0); }
uint64_t IntensitySet(uint64_t value, uint64_t, uint64_t) {
  return Laser()->TofSetLaserIntensity(static_cast<unsigned short>(value));
}
uint64_t IntensityGet(uint64_t, uint64_t, uint64_t) {
  unsigned short value = 0;
  (void)Laser()->TofGetLaserIntensity(&value);
  return value;
}
/// a: the scale's float bits.
uint64_t Scale(uint64_t bits, uint64_t, uint64_t) {
  return Laser()->TofSetLaserIntensityScale(std::bit_cast<float>(static_cast<uint32_t>(bits)));
}
uint64_t Bank(uint64_t bank, uint64_t, uint64_t) {
  return Laser()->TofSetBankLaserIntensity(static_cast<unsigned char>(bank));
}
/// a: byte 0 (the sampler channel). The caller's bytes are all 0xA5 before the driver fills its
/// own.
uint64_t Compliance(uint64_t channel, uint64_t, uint64_t) {
  std::memset(&compliance, 0xA5, sizeof compliance);
  compliance.tofValueCount = static_cast<uint8_t>(channel);
  return Laser()->TofGetProjectorCompliance(&compliance);
}
/// a: byte offset. The record's four bytes there.
uint64_t ComplianceAt(uint64_t offset, uint64_t, uint64_t) {
  uint32_t word = 0;
  if (offset + 4 <= sizeof compliance) {
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&compliance) + offset, 4);
  }
  return word;
}
/// The output's bits | result << 32.
uint64_t Misc(uint64_t parameter, uint64_t, uint64_t) {
  float output = -1.0f;
  const uint32_t result =
      Laser()->MiscOutputParamGet(static_cast<eProjectorOutputParam>(parameter), &output);
  return Bits(output) | uint64_t{result} << 32;
}
uint64_t Special(uint64_t fn, uint64_t a, uint64_t) { return Laser()->SpecialFn(fn, a, 0, 0); }
uint64_t State(uint64_t, uint64_t, uint64_t) { return Laser()->ProjectorState(false, nullptr); }
uint64_t Errors(uint64_t, uint64_t, uint64_t) {
  ProjectorError record{};
  (void)Laser()->GetProjectorErrors(&record);
  uint32_t word = 0;
  std::memcpy(&word, record.status, 4);
  return word;
}
uint64_t ModuleByte(uint64_t, uint64_t, uint64_t) { return Laser()->ModuleByteGet(); }
/// Thermal shutdown | tamper << 1 | safety state << 8.
uint64_t Flags(uint64_t, uint64_t, uint64_t) {
  return (Laser()->ThermalShutdownGet() ? 1u : 0u) | (Laser()->TamperGet() ? 2u : 0u) |
         uint64_t{Laser()->SafetyStateGet()} << 8;
}
uint64_t Position(uint64_t, uint64_t, uint64_t) { return Laser()->PositionGet(); }
/// a: times. The temperature read, a frame's worth each.
uint64_t Temperatures(uint64_t times, uint64_t, uint64_t) {
  sProjectorTemperature record{};
  for (uint64_t i = 0; i < times; ++i) (void)Laser()->ProjectorTemperatureReadGet(&record);
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"FLallow", Allow},      {"FLdeny", Deny},         {"FLlock", Lock},
    {"FLwdt", Watchdog},     {"FLfeed", Feed},         {"FLstatus", Status},
    {"FLtemp", Temperature}, {"FLntct", NtcReading},   {"FLvalid", Validate},
    {"FLesd", Recover},      {"FLints", IntensitySet}, {"FLintg", IntensityGet},
    {"FLscale", Scale},      {"FLbank", Bank},         {"FLcompl", Compliance},
    {"FLcat", ComplianceAt}, {"FLmisc", Misc},         {"FLspecfn", Special},
    {"FLstate", State},      {"FLerrs", Errors},       {"FLmodule", ModuleByte},
    {"FLflags", Flags},      {"FLpos", Position},      {"FLtemps", Temperatures},
};

}  // namespace

DRV_STEPS(fl_laser, kSteps);
