// What both dual wrappers do alike: their cameras' installation and interface drivers, and the
// watchdog period.
#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

// Builds a synchronised camera from its channel's connectivity record and makes the small state
// changes that both wrappers share. InstallSyncCamera fills the interface record with bus,
// receiver, sensor interface and output DMA, makes the filter, attaches the drivers and then
// discovers the sensor. The output DMA comes from the sensor interface, so the two are replaced
// together, here and in SensorInterfaceReattach. The remaining functions work on one camera's sync
// record and its filter.
constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/dual_install";

constexpr uint64_t kSifPrimaryBlock = 0x2'2B80'C000;
constexpr uint64_t kSifSecondaryBlock = 0x2'2B90'C000;
constexpr uint64_t kSifStride = 0x88;
constexpr uint32_t kSifInterfaces = 5;
constexpr uint64_t kMipiController = 0x2'2BAF'4000;
constexpr uint64_t kMipiWrapper = 0x2'2BAF'8000;
constexpr int kMipiLine = 22;
constexpr uint32_t kNone = 0xFFFF'FFFF;

}  // namespace

CDeviceDriver* NewSyncSensorInterface(CObject& wrapper, size_t channel, uint32_t index) {
  // The index is unsigned, so a connectivity value of -1 arrives as 0xFFFF'FFFF and also ends here
  // with no interface.
  if (index >= kSifInterfaces) return nullptr;
  // Interface 2 lies 2 × 0x88 = 0x110 past the start of each block, so its first window is at
  // 0x2'2B80'C110.
  const uint64_t first = kSifPrimaryBlock + kSifStride * index;
  const uint64_t second = kSifSecondaryBlock + kSifStride * index;
  // Channels 0 and 3 have the first bank as their primary; the others the second.
  const bool firstIsPrimary = channel == 0 || channel == 3;
  return new CSensorInterfaceQ8(wrapper.NameAppend("SensorCtrl"), &wrapper,
                                hal::Window(hal::Address(firstIsPrimary ? first : second)),
                                hal::Window(hal::Address(firstIsPrimary ? second : first)));
}

CDeviceDriver* NewSyncMipiReceiver(CObject& wrapper, uint32_t index) {
  if (index != 0) return nullptr;
  return new CMipiCsi2_Q8(wrapper.NameAppend("Mipi"), &wrapper,
                          hal::Window(hal::Address(kMipiController)),
                          hal::Window(hal::Address(kMipiWrapper)), kMipiLine);
}

CSyncCamera* InstallSyncCamera(CObject& wrapper, CWrapperLink& link, size_t channel,
                               cameraInterface& interfaces, SyncCameraMaker maker, int priority) {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  VRN_ASSERT(configurator != nullptr);
  const sChannelConnectivity* const connectivity = configurator->ConnectivitiesGet(channel);
  VRN_ASSERT(connectivity != nullptr);
  const auto sif = static_cast<uint32_t>(connectivity->sif);
  CDeviceDriver* bus = nullptr;
  // A bus number of -1 means that no bus is connected; the dummy controller then stands in, as it
  // does when the lookup gives none.
  if (static_cast<uint32_t>(connectivity->sensorBus) != kNone) {
    bus = configurator->SMBInstanceGet(static_cast<uint32_t>(connectivity->sensorBus));
  }
  interfaces.busController = bus != nullptr ? bus : configurator->DummyInstanceGet();
  // Compared unsigned, any first link but -1 selects LPDP; -1 selects the MIPI receiver.
  if (static_cast<uint32_t>(connectivity->lpdpLinks[0]) < kNone) {
    interfaces.lpdp = configurator->LPDPInstanceGet();
  } else {
    delete interfaces.mipiReceiver;
    interfaces.mipiReceiver =
        NewSyncMipiReceiver(wrapper, static_cast<uint32_t>(connectivity->mipi));
  }
  // The record owns its sensor interface: an earlier one is deleted before its place is refilled,
  // and null is stored when the index has no interface.
  delete interfaces.sensorInterface;
  interfaces.sensorInterface = NewSyncSensorInterface(wrapper, channel, sif);
  auto* const sensorInterface = static_cast<CSensorInterface*>(interfaces.sensorInterface);
  interfaces.outputDma = sensorInterface != nullptr ? sensorInterface->OutputDMAGet() : nullptr;

  CSyncCamera* const filter = maker(connectivity->name, &link, priority, channel, sif);
  VRN_ASSERT(filter != nullptr);
  filter->SifIndexSet(sif);
  CameraInterfaceSelect(*filter, interfaces);
  // Discovery talks to the sensor, so the wait for the power supply has to come first. Neither
  // result stops the installation.
  if (CPowerSupply::instance != nullptr) (void)CPowerSupply::instance->WaitHWReady();
  (void)filter->SensorDiscover();
  return filter;
}

void SensorInterfaceReattach(CSyncCamera& filter, cameraInterface& interfaces, uint32_t index) {
  filter.SifIndexSet(index);
  auto* const sensorInterface = static_cast<CSensorInterface*>(interfaces.sensorInterface);
  // The old output DMA pointer belonged to the previous interface, so it is fetched again before
  // the filter is given either driver.
  interfaces.outputDma = sensorInterface != nullptr ? sensorInterface->OutputDMAGet() : nullptr;
  (void)filter.AttachDevice(static_cast<eDeviceType>(kAttachSensorInterface),
                            interfaces.sensorInterface);
  (void)filter.AttachDevice(static_cast<eDeviceType>(kAttachOutputDma), interfaces.outputDma);
}

void SyncModeSet(CSyncCamera* filter, eImageSensorMultiSync mode) {
  if (filter != nullptr && filter->SensorGet() != nullptr) filter->SensorGet()->SetSyncMode(mode);
}

// Without a filter just the capture flag is cleared, and the rest of the record stays as it is.
void SyncRecordExit(sSyncCameraRecord& record, CSyncCamera* filter, bool clearTag) {
  record.syncCapture = 0;
  if (filter == nullptr) return;
  if (record.heldAE != nullptr) {
    CBuffer* held = record.heldAE;
    // The record lets go of the buffer before the filter gets it, so the same result cannot be
    // delivered a second time.
    record.heldAE = nullptr;
    filter->CameraBufferProcessor(0, std::span(&held, 1), {});
  }
  SyncModeSet(filter, kSyncFreeRunning);
  sGroupSyncFields& sync = filter->SyncFieldsGet();
  sync.aeMaster = 1;
  sync.statsMaster = 1;
  if (clearTag) sync.syncTag = 0;
}

// The counter is tested before it is lowered: from 2, two calls return false with syncCapture at
// 1, and the third returns true and clears it.
bool SlaveCaptureStep(sSyncCameraRecord& record) {
  if (record.captureCounter != 0) {
    record.syncCapture = 1;
    --record.captureCounter;
    return false;
  }
  record.syncCapture = 0;
  return true;
}

}  // namespace q6isp::ic
