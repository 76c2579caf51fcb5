// The classic filter's companion devices: the slot of each device type.
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_face.h"

int CImageCaptureQ3::AttachDevice(eDeviceType type, CDeviceDriver* driver) {
  switch (type) {
    case kDeviceI2C:
      bus_ = static_cast<CSMBusController*>(driver);
      break;
    case kDeviceMipi:
      mipi_ = static_cast<CMipiCsi2*>(driver);
      break;
    case kDeviceSensorController:
      sensorInterface_ = static_cast<CSensorInterface*>(driver);
      break;
    case kDeviceSifDmaIn:
      sifInputDma_ = static_cast<CDMADrv*>(driver);
      break;
    case kDeviceDmaOut:
      sifOutputDma_ = static_cast<CDMADrv*>(driver);
      break;
    case kDeviceImageSensor:
      sensor_ = static_cast<CImageSensor*>(driver);
      break;
    case kDeviceFocus:
      focus_ = static_cast<CAutoFocusDevice*>(driver);
      break;
    case kDeviceStrobe:
      strobe_ = static_cast<CStrobeDriver*>(driver);
      break;
    case kDeviceLpdp:
      lpdp_ = static_cast<CLPDPQ8*>(driver);
      break;
    case kDeviceFurther:
      frontEndDevice_ = driver;
      break;
    default:
      break;
  }
  return 0;
}
