// The core filter as the shared operations see it (capture_face.h): its devices by kind, the
// kernel signal of each hardware event and the projector it drives. The frame records, counters
// and line state are members (CImageCaptureCore.h); these are the answers that look things up.
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"

using q6isp::core::eCoreEvent;

namespace {

/// The filter's event of each hardware event (capture_face.h's order).
constexpr eCoreEvent kEventRoles[kCaptureEvents] = {
    eCoreEvent::kFrameStart,          // frame start
    eCoreEvent::kFrameEnd,            // frame end
    eCoreEvent::kCaptureDmaDone,      // capture DMA done
    eCoreEvent::kSourceDone,          // source done
    eCoreEvent::kSifArm,              // SIF arm (0x100)
    eCoreEvent::kSifError,            // SIF errors (0xCE0)
    eCoreEvent::kSifBit9,             // SIF bit 9 (0x200)
    eCoreEvent::kMipiError,           // MIPI error
    eCoreEvent::kMipiNonImage,        // MIPI non-image data
    eCoreEvent::kSideBandData,        // side-band data
    eCoreEvent::kSideBandError,       // side-band output error
    eCoreEvent::kSideBandInError,     // side-band input error
    eCoreEvent::kAxiError,            // AXI error
    eCoreEvent::kProjectorInterrupt,  // projector interrupt
    eCoreEvent::kThumbnailRelease,    // thumbnail release
    eCoreEvent::kTofFakeFrameSync,    // time-of-flight fake frame sync
};

/// The projector strobes' LED type.
constexpr uint32_t kProjectorLedType = 4;

}  // namespace

CDeviceDriver* CImageCaptureCore::DeviceGet(eDeviceType type) const {
  switch (type) {
    case kDeviceI2C:
      return bus_;
    case kDeviceMipi:
      return mipi_;
    case kDeviceSensorController:
      return sensorInterface_;
    case kDeviceSifDmaIn:
      return sifInputDma_;
    case kDeviceDmaOut:
      return sifOutputDma_;
    case kDeviceImageSensor:
      return sensor_;
    case kDeviceFocus:
      return focus_;
    case kDeviceStrobe:
      return strobe_;
    case kDeviceLpdp:
      return lpdp_;
    case kDeviceFurther:
      return further_;
    default:
      return nullptr;
  }
}

int32_t CImageCaptureCore::MipiLinkGet() const {
  const sChannelConnectivity* connectivity =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(channel_)
          : nullptr;
  return connectivity != nullptr ? connectivity->mipi : -1;
}

SEMA CImageCaptureCore::EventSignalGet(eCaptureEvent event) const {
  const auto index = static_cast<size_t>(event);
  return index < kCaptureEvents ? EventGet(kEventRoles[index]) : 0;
}

CStrobeDriver* CImageCaptureCore::ProjectorDriverGet() {
  return strobe_ != nullptr && strobe_->GetLEDType() == kProjectorLedType ? strobe_ : nullptr;
}
