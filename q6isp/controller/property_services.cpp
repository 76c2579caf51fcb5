// The controller's properties that act on the platform's services rather than on a filter: the
// clocks and frequency dithering, the strobe, the event loggers, the I2C controllers, the lens
// objects, the tunable manager, the processing blocks' buffers, the power service, the device and
// the runtime resource manager.
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/chronel_snapshot.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"

namespace {

namespace log_source = q6isp::controller::log_source;

/// The I2C controllers that the properties reach are numbered 0 to 15.
constexpr unsigned long kLastI2C = 15;
/// The fourth argument of the I2C controller's special function that the property runs.
constexpr uint64_t kI2CSpecialCode = 0xCA1B;
/// The default ISP clock range (MHz) in which frequency dithering applies.
constexpr uint32_t kDitherLowestMHz = 301;
constexpr uint32_t kDitherHighestMHz = 532;
/// The exposure compensation window that property 2656 sets after the tone curve's write.
constexpr uint16_t kEVMinusMinimum = 10'000;
constexpr uint16_t kEVMinusMaximum = 20'000;
/// The auxiliary pyramid's levels when property 5145 turns it on.
constexpr unsigned kAuxPyramidLevels = 4;
/// Reads of the MMU registry: the short log (entries not wired quietly) and the whole one.
constexpr uint32_t kMmuShortLog = 24576;
constexpr uint32_t kMmuWholeLog = 24577;

/// The I2C controller of number `channel`, or null when there is none.
CSMBusController* I2CController(unsigned long channel) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->SMBInstanceGet(static_cast<uint32_t>(channel))
                                 : nullptr;
}

/// The event logger of number `index`; null past the list.
EventLogger* EventLoggerOf(uint32_t index) {
  if (EventLogger::mEventLoggerList == nullptr) return nullptr;
  if (index >= static_cast<uint32_t>(EventLogger::mEventLoggerCnt)) return nullptr;
  return EventLogger::mEventLoggerList[index];
}

/// The event-logger operations of properties 34 to 38 on logger number `value`.
void EventLoggerControl(uint32_t id, uint32_t value) {
  EventLogger* logger = EventLoggerOf(value);
  if (logger == nullptr) return;
  switch (id) {
    case 34:
      logger->Start();
      break;
    case 35:
      logger->Stop();
      break;
    case 36:
      logger->Resume();
      break;
    case 37:
      logger->Pause();
      break;
    default:
      EventLogger::ReportAll();
      break;
  }
}

/// Property 20481: the engine's retention check of register section `section`. The engine server
/// of this generation is the only one the configurator makes.
void RetentionValidationStart(uint32_t section) {
  auto* server = static_cast<CIspEngineServerQ8*>(CIspEngineServer::pGlobalInstance);
  if (server != nullptr) server->startRetentionValidation(section);
}

/// Property 16: a new dither mode re-applies the default clock, inside the dithering range only.
void FrequencyDitherSet(uint32_t value) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return;
  const uint32_t mhz = configurator->DefaultISPClkInMHzGet();
  if (mhz < kDitherLowestMHz || mhz > kDitherHighestMHz) return;
  if (configurator->FreqDitherModeGet() == value) return;
  configurator->FreqDitherModeSet(static_cast<uint16_t>(value & 0xFFFF));
  configurator->DefaultISPClkControlSet(
      static_cast<uint8_t>(configurator->DefaultISPClkControlGet()), static_cast<int>(mhz));
}

/// The tunable manager's properties 3840-3842 and 4095.
void TunableControl(unsigned long channel, uint32_t id, uint32_t value) {
  TunableManager* tunables = TunableManager::GetInstance();
  if (tunables == nullptr) return;
  switch (id) {
    case 3840:
      tunables->Spawn(static_cast<uint32_t>(channel) | value << 16);
      break;
    case 3841:
      tunables->Abort();
      break;
    case 3842:
      tunables->SelectDma(value);
      break;
    default:
      tunables->DumpDmaInfo(value != 0);
      break;
  }
}

}  // namespace

/// Properties 1285 and 1432: an I2C controller's clock or special function; -1 past controller 15.
static int I2CPropertyWrite(const CDSControllerBase& self, unsigned long channel, uint32_t id,
                            uint32_t value) {
  if (channel > kLastI2C) {
    if (self.DbgLevelGet() >= 10) {
      CLogger::Error(vrn::prefix::kError, log_source::kBaseChannelCmd, __LINE__,
                     "invalid I2C: [0, %d]", static_cast<int>(kLastI2C));
    }
    return -1;
  }
  CSMBusController* bus = I2CController(channel);
  if (bus == nullptr) return 0;
  if (id == 1285) {
    bus->SetOutputClockFrequency(value);
  } else {
    (void)bus->SpecialFn(0, value, 0, kI2CSpecialCode);
  }
  return 0;
}

bool CDSControllerBase::PropertyWriteService(unsigned long channel, uint32_t id, uint32_t value,
                                             int* result) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  CIspRTResourceManager* resources = CIspRTResourceManager::instance;
  CPowerControlService* power = CPowerControlService::instance;
  const uint32_t c = static_cast<uint32_t>(channel);
  *result = 0;
  switch (id) {
    case 1:
      if (info != nullptr) info->requestedRate = value;
      if (resources != nullptr) (void)resources->PropertyWrite(c, 1, value);
      return true;
    case 2:
      if (configurator != nullptr) {
        configurator->property2Switch = (value & 0xF0000) != 0;
        configurator->property2Value = value & 63;
      }
      return true;
    case 12:
      CStrobeDriver::strobe_hi_period_frames = value;
      return true;
    case 13:
      if (configurator != nullptr) {
        configurator->DefaultISPClkControlSet(static_cast<uint8_t>(value & 255),
                                              static_cast<int>(value >> 8));
      }
      return true;
    case 16:
      FrequencyDitherSet(value);
      return true;
    case 32:
      EventLogger::ShowEventLoggerList();
      return true;
    case 33:
      EventLogger::ShowEventLoggerInfo(static_cast<int32_t>(value));
      return true;
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
      EventLoggerControl(id, value);
      return true;
    case 1285:
    case 1432:
      *result = I2CPropertyWrite(*this, channel, id, value);
      return true;
    case 1286:
      if (chronel_ != nullptr) {
        sChronelSnapShot record{};
        record.frameCount = 1;
        record.bracketMode = kNoBracketing;
        record.bracketTag = 0xFFFFFFFF;
        (void)chronel_->SnapShot(channel, &record);
      }
      return true;
    case 1314:
    case 1315:
    case 1840:
      if (CLensCtrlDrv* lens = lensController ? lensController->LensCtrlDrvGet(channel) : nullptr)
        (void)lens->PropertyAccess(id, value, true);
      return true;
    case 2656:
      if (info != nullptr && info->aeFilter != nullptr) {
        (void)static_cast<CAEBase*>(info->aeFilter)
            ->EVMinusMinMaxSet(channel, kEVMinusMinimum, kEVMinusMaximum, true);
      }
      return true;
    case 3840:
    case 3841:
    case 3842:
    case 4095:
      TunableControl(channel, id, value);
      return true;
    case 5120:
    case 5121:
      if (value != 0 && imageFlow_ != nullptr) {
        if (id == 5120) {
          imageFlow_->AllocatePDEBuffers();
        } else {
          imageFlow_->EmptyOperation();
        }
      }
      *result = algoControl_ != nullptr ? algoControl_->PropertyWrite(channel, id, value) : 0;
      return true;
    case 5137:
      if (algoControl_ == nullptr) return true;
      if ((value & 15) == 1 && info != nullptr && imageFlow_ != nullptr &&
          imageFlow_->RequestMBNRBuffers(channel, info->pools.processingRawWidth,
                                         info->pools.processingRawHeight) != 0) {
        return true;
      }
      *result = algoControl_->MBNREnable(channel, static_cast<eCIspMBNRMode>(value & 15),
                                         (value & 16) != 0,
                                         static_cast<eCIspNoiseReductionUseCase>(value >> 8 & 15));
      return true;
    case 5138:
      if (algoControl_ != nullptr) {
        *result = algoControl_->MBNRConfig(
            channel, static_cast<uint8_t>(value & 255), static_cast<uint8_t>(value >> 8 & 255),
            static_cast<uint8_t>(value >> 16 & 15),
            static_cast<eCIspNoiseReductionUseCase>(value >> 20 & 15));
      }
      return true;
    case 5145:
      if (algoControl_ != nullptr) {
        *result = value != 0 ? algoControl_->AuxSclPyrConfig(channel, true, true, kAuxPyramidLevels)
                             : algoControl_->AuxSclPyrConfig(channel, false, false, 0);
      }
      return true;
    case 5154:
      if (algoControl_ != nullptr) {
        *result = algoControl_->TileGDCEnable(channel, (value & 1) != 0, (value & 2) != 0,
                                              value >= 16, value >= 256);
      }
      return true;
    case 5156:
      if (algoControl_ != nullptr) *result = algoControl_->YUVReplayEnable(channel, value != 0);
      return true;
    case 20480:
      if (power != nullptr) power->PowerServiceEnable(static_cast<uint8_t>(value & 255));
      EventLogger::ReportAll();
      return true;
    case 20481:
      if (power != nullptr) power->PowerServiceEnable(1);
      RetentionValidationStart(value);
      return true;
    case 24704:
      if (info != nullptr && info->captureFilter != nullptr)
        (void)info->captureFilter->WaitDeviceReady(channel, value);
      return true;
    case 26112:
    case 26113:
      if (resources != nullptr) (void)resources->PropertyWrite(c, id, value);
      return true;
    default:
      break;
  }
  if (id >= 2304 && id <= 2315) {
    if (motionCapture != nullptr) *result = motionCapture->PropertyWrite(id, value);
    return true;
  }
  return false;
}

bool CDSControllerBase::PropertyReadService(unsigned long channel, uint32_t id, uint32_t* value) {
  switch (id) {
    case 12:
      *value = CStrobeDriver::strobe_hi_period_frames;
      return true;
    case 1314:
    case 1315:
    case 1840:
      if (CLensCtrlDrv* lens = lensController ? lensController->LensCtrlDrvGet(channel) : nullptr)
        *value = static_cast<uint32_t>(lens->PropertyAccess(id, 0, false));
      return true;
    case 26112:
      if (CIspRTResourceManager* resources = CIspRTResourceManager::instance)
        (void)resources->PropertyRead(static_cast<uint32_t>(channel), id, value);
      return true;
    case kMmuShortLog:
    case kMmuWholeLog:
      if (CMMU::instance != nullptr) CMMU::instance->Log(CLogger::Print, id == kMmuWholeLog);
      return true;
    default:
      break;
  }
  if (id >= 2304 && id <= 2307) {
    if (motionCapture != nullptr) (void)motionCapture->PropertyRead(id, value);
    return true;
  }
  return false;
}
