// The rear group's cameras: for each of its four positions the interface drivers from the
// channel's connectivity record, the core filter with those attached, and its sensor discovery.
#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"
#include "q6isp/filters/IC/Q8/board_exposure_limits.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams";

/// A connectivity word that names nothing.
constexpr uint32_t kNone = 0xFFFFFFFF;

/// The position of a board whose table has fewer records than the group has cameras (the default
/// board's has four): no bus, interface, link or unit, so its core filter finds no sensor.
constexpr sChannelConnectivity UnwiredPosition() {
  // Zero-initialising is not enough, since 0 is a usable bus or link number; -1 equals kNone once
  // cast to uint32_t.
  sChannelConnectivity record{};
  record.sensorBus = record.focusBus = record.strobeABus = record.strobeBBus = -1;
  record.sif = record.mipi = record.linkWord = record.aux = record.hsLevel = -1;
  for (int32_t& unit : record.units) unit = -1;
  for (int32_t& link : record.lpdpLinks) link = -1;
  for (int32_t& word : record.reserved0) word = -1;
  for (int32_t& word : record.training) word = -1;
  constexpr char kName[] = "Unwired";
  // sizeof counts the terminator, so eight bytes are copied and the name ends properly.
  for (size_t i = 0; i < sizeof kName; ++i) record.name[i] = kName[i];
  return record;
}
// Static storage keeps the record and its name valid after InstallDevices returns.
constinit const sChannelConnectivity kUnwiredPosition = UnwiredPosition();

}  // namespace

void CImageCaptureQ8MultiSyncCams::InstallDevices() {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  VRN_ASSERT(configurator != nullptr);
  for (size_t i = 0; i < kRearCameras; ++i) {
    const size_t channel = kRearCameraChannels[i];
    const sChannelConnectivity* connectivity =
        configurator->ConnectivitiesGet(channel + BaseChannelGet());
    if (connectivity == nullptr) {
      VRN_WARNING("%s: no connectivity for channel %d, camera %d left unwired", NameGet(),
                  static_cast<int>(channel), static_cast<int>(i));
      connectivity = &kUnwiredPosition;
    }
    const auto bus = static_cast<uint32_t>(connectivity->sensorBus);
    CLogger::Print("InstallDevices channel %d i %d i2c %d\n", static_cast<int>(channel),
                   static_cast<int>(i), static_cast<int>(bus));
    cameraInterface& interfaces = interfaces_[i];
    if (bus != kNone) interfaces.busController = configurator->SMBInstanceGet(bus);
    // Covers both an unwired bus and a bus for which the configurator has no controller.
    if (interfaces.busController == nullptr) {
      interfaces.busController = configurator->DummyInstanceGet();
    }
    // The first link alone decides between LPDP and MIPI. An unwired position takes the MIPI
    // branch with kNone.
    if (static_cast<uint32_t>(connectivity->lpdpLinks[0]) != kNone) {
      interfaces.lpdp = configurator->LPDPInstanceGet();
    } else {
      SelectMIPIInterface(i, static_cast<uint32_t>(connectivity->mipi));
    }
    const auto sif = static_cast<uint32_t>(connectivity->sif);
    SelectSifInterface(i, sif);
    // Read only after SelectSifInterface; without an interface the output DMA is null.
    auto* const sensorInterface = static_cast<CSensorInterface*>(interfaces.sensorInterface);
    interfaces.outputDma = sensorInterface != nullptr ? sensorInterface->OutputDMAGet() : nullptr;

    auto* const core =
        new CImageCaptureCoreQ8(connectivity->name, this, kCameraPriority, channel, this, false);
    CoreFilterSet(i, core);
    members_[i].Bind(core);
    // Bound to its core first, so the group does not see a member without one.
    group_.MemberSet(i, &members_[i]);
    const board174::sExposureLimits& limits = board174::kRearExposureLimits[i];
    core->ExposureLimitsSet(limits.maxAnalogGain, limits.maxIspGain, limits.projectorMinimum);
    core->SifIndexSet(sif);
    CameraInterfaceSelect(*core, interfaces);
    // Discovery follows the wait for the power hardware; the wait's result does not stop it.
    if (CPowerSupply::instance != nullptr) (void)CPowerSupply::instance->WaitHWReady();
    (void)core->SensorDiscover();
    CLogger::Print("InstallDevices i %d %p\n", static_cast<int>(i), static_cast<void*>(core));
  }
}

}  // namespace q6isp::ic
