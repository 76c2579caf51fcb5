// Arming and disarming a camera channel's sensor interface, and the busy checks of its source
// and destinations.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/filters/IC/hardware/capture_registers.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CTimeProfiler.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/IC/hardware/capture_sif";
/// A SourceGo's second bank that stands for "the first one".
constexpr eRegisterBank kSameBank = 255;
constexpr uint32_t kReplayOverride = 127;

bool OnBankZero(uint32_t channel) { return channel == 0 || channel == 3; }
}  // namespace

CImageSensor* CCaptureHardware::Sensor() const {
  return static_cast<CImageSensor*>(filter_.DeviceGet(kDeviceImageSensor));
}

bool CCaptureHardware::SensorInterfaceGo(int index) {
  CConfigDrv* config = CConfigDrv::Instance();
  if (filter_.ReplayFrameCountGet() != 0) {
    config->SispBWROverride(true, kReplayOverride, true, kReplayOverride);
    config->SispLTROverride(true, kReplayOverride, true, kReplayOverride);
    // The replay's own trigger arms it.
    return filter_.ReplayTriggerNext() == 0;
  }
  if (CSystemConfigurator::instance != nullptr && sif_ != nullptr) {
    uint32_t read = 0;
    uint32_t write = 0;
    CSystemConfigurator::instance->GetRTBWR(channel_, read, write);
    sif_->UpdateBandwidth(read, write);
  }
  config->SispBWROverride(false, 0, false, 0);
  config->SispLTROverride(false, kReplayOverride, false, kReplayOverride);
  CObject* self = filter_.FilterObjectGet();
  if ((line_.sdpConfig & sdp_config::kMode) == 0) {
    if ((line_.debugPrintFlags & 0x1) != 0) {
      CLogger::Print("%s SensorInterfaceGo sdp @ %llu\n", self->NameGet(),
                     static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    }
    return false;
  }
  // The sensor-interface arm hook (index, channel 0 or 3): empty on this generation.
  if (row_.sdpArmHook) config->Placeholder27();
  if (sif_ != nullptr) sif_->Enable(true, filter_.StreamingModeWordGet() != 1);
  uint32_t missed = 0;
  if (index >= 0 && index <= 4) {
    missed =
        config->SourceGo(static_cast<eDataSource>(index), OnBankZero(channel_) ? 0 : 1, kSameBank);
  }
  times_.sifGoTime = IspTimeCodeGet();
  CTimeProfiler::Mark("\tSIFGO");
  if (missed != 0) {
    ++times_.armCounter;
    if (row_.warnMissedArm) {
      VRN_LOG_AT(self->DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                 "%s: missed arm %d\n", self->NameGet(), static_cast<int>(times_.armCounter));
    }
  }
  if (CImageSensor* sensor = Sensor(); sensor != nullptr) {
    sensor->EventLog(kEvtSourceGo, times_.sifGoTime, times_.frameStartCount);
  }
  return missed == 0;
}

bool CCaptureHardware::SensorInterfaceGo2(int index) {
  uint32_t missed = 0;
  if (index >= 0 && index <= 4) {
    const eRegisterBank bank = OnBankZero(channel_) ? 0 : 1;
    missed = CConfigDrv::Instance()->SourceGo(static_cast<eDataSource>(index), bank, bank == 0);
  }
  times_.sifGoTime = IspTimeCodeGet();
  CTimeProfiler::Mark("\tSIFGO");
  if (missed != 0) ++times_.armCounter;
  return missed == 0;
}

void CCaptureHardware::SensorInterfaceUnArm() {
  if (sif_ != nullptr) sif_->Enable(false, true);
  if (sifIndex_ > 4) return;
  CConfigDrv* config = CConfigDrv::Instance();
  if (sif_ != nullptr) sif_->Enable(false, true);
  config->DataDestinationConfig(sifIndex_, static_cast<eDataDestination>(0), 0);
  static_cast<void>(config->SourceGo(sifIndex_, 0, kSameBank));
}

bool CCaptureHardware::CheckDestinations(unsigned tries) {
  const hal::Window busy = capture_registers::At(capture_registers::kDestinationBusy);
  bool stillBusy = false;
  for (unsigned attempt = 0; attempt < tries; ++attempt) {
    stillBusy = busy.read32(0) != 0;
    if (!stillBusy) break;
    KS_delay(0, 1);
  }
  return stillBusy;
}

bool CCaptureHardware::CheckBusySource() {
  if (sifIndex_ > 21) return false;
  const uint32_t busy = capture_registers::At(capture_registers::kSourceBusy).read32(0);
  return (busy & (1u << sifIndex_)) != 0;
}

uint32_t CCaptureHardware::InputSourceGet(int mode) {
  constexpr uint32_t kByMode[8] = {33, 255, 33, 0, 0, 0, 0, 0};
  return mode >= 1 && mode <= 8 ? kByMode[mode - 1] : 255;
}
