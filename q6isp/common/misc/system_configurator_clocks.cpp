// The configurator's clocks and limits: the sensor input clocks and the ISP's clock queries, which
// the configuration-block driver answers, the default clock and the generation-independent half of
// the PMP requests, and the fixed size limits of the ISP.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/CSystemConfigurator";

/// The sensor input clocks that IspClockInit starts, and their frequency word.
constexpr uint32_t kInputClockSources = 2;
constexpr uint32_t kDefaultInputClock = 18;

}  // namespace

CConfigDrv& CSystemConfigurator::ConfigDrv() {
  // A stand-in took none at construction: the driver's own singleton.
  return configDrv != nullptr ? *configDrv : *CConfigDrv::Instance();
}

uint32_t CSystemConfigurator::SpmiControllerInit() { return 1; }

void CSystemConfigurator::IspClockInit() {
  for (uint32_t source = 0; source < kInputClockSources; ++source)
    (void)IspSensorInputClockInit(source, kDefaultInputClock, false);
}

int CSystemConfigurator::IspSensorInputClockInit(uint32_t source, uint32_t frequency, bool) {
  ConfigDrv().SensorClockEnable(source, true, frequency);
  return 0;
}

void CSystemConfigurator::IspSensorInputClockOff(uint32_t) {}

uint32_t CSystemConfigurator::SensorInputClockGet(uint32_t) { return 0; }

uint32_t CSystemConfigurator::IspTimestampFrequency() {
  return ConfigDrv().IspTimestampFrequency();
}

uint32_t CSystemConfigurator::IspTimerFrequency() { return ConfigDrv().IspTimerFrequency(); }

uint32_t CSystemConfigurator::IspSMBFrequency() { return ConfigDrv().IspSMBFrequency(); }

void CSystemConfigurator::IspClockOff() { ConfigDrv().IspClockOff(); }

uint32_t CSystemConfigurator::ClockToMicroSecondConvert(uint32_t ticks) {
  return ConfigDrv().ClockToMicroSecondConvert(ticks);
}

void CSystemConfigurator::DefaultISPClkControlSet(uint8_t clock, int mhz) {
  sysConfig.defaultClock = static_cast<eISPClock>(clock);
  sysConfig.defaultClockMHz = static_cast<uint32_t>(mhz);
  PMPFrequencyRequestDefault();
}

void CSystemConfigurator::PMPControlSetup(const sPMPDescriptor& frequency,
                                          const sPMPDescriptor& bandwidth) {
  pmpFrequency = frequency;
  pmpBandwidth = bandwidth;
  pmpControlEnable = true;
  PMPFrequencyRequest(kISPClock300MHz);
}

void CSystemConfigurator::PMPBandWidthRequest(uint32_t, uint32_t) {
  VRN_ERROR("%s: %s not implemented!", NameGet(), "PMPBandWidthRequest");
}

uint32_t CSystemConfigurator::PMPBandWidthGet() { return sysConfig.totalBandwidth; }

void CSystemConfigurator::PMPFrequencyRequest(eISPClock) {
  VRN_ERROR("%s: %s not implemented!", NameGet(), "PMPFrequencyRequest");
}

void CSystemConfigurator::PMPFrequencyRequestDefault() {
  if (sysConfig.defaultClockMHz == 0) {
    PMPFrequencyRequest(sysConfig.defaultClock);
  } else {
    PMPFrequencyRequest(sysConfig.defaultClockMHz);
  }
}

void CSystemConfigurator::PMPFrequencyRequest(uint32_t) {}

void CSystemConfigurator::CreateISPEngine(uint32_t) {
  KTraceMarker(KTRACE_EVENT_ISPENGINE_CREATED);
}

void CSystemConfigurator::DeleteISPEngine() {
  VRN_ERROR("%s: %s not implemented!", NameGet(), "DeleteISPEngine");
}

void CSystemConfigurator::IrRgbModeSet(uint32_t value) { irRgbMode = value; }

void CSystemConfigurator::DsIdClrRegClear(uint32_t, uint32_t) {}

uint32_t CSystemConfigurator::DsIdClrRegCheck(uint32_t) { return 0; }

bool CSystemConfigurator::IsHWBlockSupported(eISPHWBlock) { return true; }

CDebugUtility* CSystemConfigurator::GetDebugUtility() { return nullptr; }

uint32_t CSystemConfigurator::HalvexInterruptCtrl(bool, SEMA) { return 0; }

uint32_t CSystemConfigurator::HalvexIntEventClear() { return 0; }

uint64_t CSystemConfigurator::HalvexIntTimeStamp() { return 0; }

uint32_t CSystemConfigurator::MaxInputWidthGet() { return 4'224; }

uint32_t CSystemConfigurator::MaxInputLinesGet() { return 3'176; }

uint32_t CSystemConfigurator::MaxFESOutputWidthGet(uint32_t) { return 4'224; }

uint32_t CSystemConfigurator::MaxFESOutputHeightGet() { return 3'024; }

uint32_t CSystemConfigurator::ReservedSlot4() { return 2'304; }

bool CSystemConfigurator::IsMsBEInitRequried() { return false; }

void CSystemConfigurator::MsBEInit(const sMsBEInitParam*) {}

void CSystemConfigurator::SaveHWRegConfigs() {}

void CSystemConfigurator::LoadHWRegConfigs() {}
