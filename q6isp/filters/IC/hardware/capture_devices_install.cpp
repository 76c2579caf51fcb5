// The channel's front-end devices: its bus controller, the classic line's MIPI receiver driver,
// the sensor interface with its raw output DMA, the SIF DMA input and the LPDP receiver. Each is
// made or looked up once and attached to the filter by its device type.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/filters/IC/hardware/capture_registers.h"
#include "vrn/core/CObject.h"

namespace {

using capture_registers::At;
using capture_registers::kFrontEndBlock;

// Fills the filter's device slots for one channel, making a driver only where a slot is still
// empty, so a second run keeps the drivers already attached. The channel and SIF index are read
// first because the register windows are computed from them, and the sensor interface must exist
// before the raw output DMA, which is taken from it. Values 0 and 3 here put the block 0 window
// first in a driver's constructor; any other value swaps the two windows.
bool OnBankZero(uint32_t channel) { return channel == 0 || channel == 3; }

}  // namespace

CLPDPQ8* CCaptureHardware::InstallDevices() {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  CObject* self = filter_.FilterObjectGet();
  channel_ = filter_.CameraChannelGet();
  sifIndex_ = filter_.SifIndexGet();
  const sChannelConnectivity* connectivity =
      configurator != nullptr ? configurator->ConnectivitiesGet(channel_) : nullptr;
  char name[vrn::kNameSize];

  // Without a configurator or a connectivity row the slot stays empty, so a later call tries
  // again. A negative bus number selects the dummy controller, which also keeps it out of the
  // unsigned cast.
  if (filter_.DeviceGet(kDeviceI2C) == nullptr && configurator != nullptr &&
      connectivity != nullptr) {
    CDeviceDriver* bus =
        connectivity->sensorBus < 0
            ? configurator->DummyInstanceGet()
            : configurator->SMBInstanceGet(static_cast<uint32_t>(connectivity->sensorBus));
    filter_.AttachDevice(kDeviceI2C, bus);
  }
  if (row_.createsMipi && filter_.DeviceGet(kDeviceMipi) == nullptr && sifIndex_ <= 4) {
    auto* mipi =
        new CMipiCsi2_Q8(self->NameAppend(name, "Mipi"), self,
                         At(capture_registers::kMipiController +
                            (uint64_t{sifIndex_} << capture_registers::kMipiControllerShift)),
                         At(capture_registers::kMipiWrapper +
                            (uint64_t{sifIndex_} << capture_registers::kMipiWrapperShift)),
                         capture_registers::kMipiInterruptLine);
    filter_.AttachDevice(kDeviceMipi, mipi);
  }
  sif_ = static_cast<CSensorInterfaceQ8*>(filter_.DeviceGet(kDeviceSensorController));
  // An index above 4 leaves `sif_` null, and the raw output DMA step below is then skipped too.
  if (sif_ == nullptr && sifIndex_ <= 4) {
    const uint64_t offset =
        capture_registers::kSensorInterface + capture_registers::kSensorInterfaceStride * sifIndex_;
    const hal::Window block0 = At(kFrontEndBlock[0] + offset);
    const hal::Window block1 = At(kFrontEndBlock[1] + offset);
    // The sum decides the order: channel 1 with SIF 2 gives 3, block 0 first; channel 1 with SIF 1
    // gives 2, block 1 first.
    const bool zeroFirst = OnBankZero(channel_ + sifIndex_);
    sif_ = new CSensorInterfaceQ8(self->NameAppend(name, "SensorCtrl"), self,
                                  zeroFirst ? block0 : block1, zeroFirst ? block1 : block0);
    filter_.AttachDevice(kDeviceSensorController, sif_);
  }
  rawOutputDma_ = static_cast<CDMADrv*>(filter_.DeviceGet(kDeviceDmaOut));
  if (sif_ != nullptr && rawOutputDma_ == nullptr) {
    rawOutputDma_ = sif_->OutputDMAGet();
    filter_.AttachDevice(kDeviceDmaOut, rawOutputDma_);
  }
  if (filter_.DeviceGet(kDeviceSifDmaIn) == nullptr) {
    // Replay indices 0 to 2 become k 1 to 3 and use inputs 0 to 2. Index -1 (k 0) and index 3 (k
    // 4) both use input 3; beyond that range no driver is made.
    const int k = filter_.ReplayGetDMAInputIndex() + 1;
    if (k >= 0 && k <= 4) {
      const uint64_t input = (k >= 1 && k <= 3) ? static_cast<uint64_t>(k - 1) : 3;
      const uint64_t offset =
          capture_registers::kSifDmaInput + capture_registers::kSifDmaInputStride * input;
      const hal::Window block0 = At(kFrontEndBlock[0] + offset);
      const hal::Window block1 = At(kFrontEndBlock[1] + offset);
      const bool zeroFirst = OnBankZero(channel_);
      auto* dma = new CDMADrvQ8Src("SIFDMAIn", self, zeroFirst ? block0 : block1,
                                   zeroFirst ? block1 : block0);
      filter_.AttachDevice(kDeviceSifDmaIn, dma);
    }
  }
  // Looked up and attached afresh on each call, with its state reset to 0; the result is null
  // without a configurator.
  lpdp_ = configurator != nullptr ? configurator->LPDPInstanceGet() : nullptr;
  lpdpState_ = 0;
  if (lpdp_ != nullptr) filter_.AttachDevice(kDeviceLpdp, lpdp_);
  return lpdp_;
}
