// IMX343: the module information of the block (new) layout, and the calibration getters that go
// to the parsers.
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"

// The record is filled in two ways: through the parser wrappers, whose status is mostly ignored,
// and straight from fixed bytes of nvm. A module without parsers therefore still gets its build
// string, sensor code and presence flags.
void CImageSensorIMX343::ModuleInfoGet_New() {
  using namespace imx343::module_info;
  sCImageSensorModuleInfo& info = *moduleRecord;
  (void)imx343::parsers::UpdateBuildInfo(nvmParser, dualCameraParser, &info);
  info.actuator.present = 1;
  info.lens.present = 1;
  info.irFilter.present = 1;
  info.focus = {1, kFocusId};
  info.led = {1, kLedId};
  if (oisCalData != nullptr)
    (void)imx343::parsers::OisCalData(nvmParser, dualCameraParser, oisCalData);
  if (pApsCalData != nullptr) {
    (void)imx343::parsers::ApsCalData(nvmParser, dualCameraParser, pApsCalData, 0);
  }
  // Bytes 37 and 38 are left out because SensorCode() reads them in the new layout and they are
  // stored separately below.
  const uint8_t build[kBuildStringBytes] = {nvm[36], nvm[39], nvm[40], nvm[41],
                                            nvm[42], nvm[43], nvm[44], nvm[45]};
  SetBuildString(info, build);
  uint16_t abs[4] = {};
  (void)imx343::parsers::AbsColor(nvmParser, dualCameraParser, abs);
  SetAbsColor(info, abs);
  if (imx343::parsers::DualColor(nvmParser, dualCameraParser, moduleColorRecord) == 0) {
    SetDualColorRecal(info, moduleColorRecord);
  }
  uint16_t infinity = 0, macro = 0;
  (void)imx343::parsers::AFLimits(nvmParser, dualCameraParser, &infinity, &macro);
  // A macro limit of zero counts as missing and becomes 2047. DacFromPFL divides by macro -
  // infinity + 1, so with infinity 0 it works over 2048 steps.
  SetFocusLimits(info, infinity, macro == 0 ? 2047 : macro);
  (void)getSensorSerialNumString();
  SetSensorCode(info, SensorCode());
  SetDates(info);
}

uint32_t CImageSensorIMX343::DistCalDataGet(q6isp::sDistortionCalData* out) {
  return imx343::parsers::Distortion(nvmParser, dualCameraParser, out);
}

uint32_t CImageSensorIMX343::ExtBaseCalDataGet(q6isp::sExtBaseCalData* out) {
  return imx343::parsers::ExtBase(nvmParser, dualCameraParser, out);
}

uint32_t CImageSensorIMX343::UpdateApsCalData(eLensApsCalibrationSource source) {
  // Only the block parser can select a calibration source, so the call passes no whole-layout
  // parser and refuses when the block parser is absent.
  if (pApsCalData == nullptr || dualCameraParser == nullptr) return 1;
  return imx343::parsers::ApsCalData(nullptr, dualCameraParser, pApsCalData,
                                     static_cast<uint32_t>(source));
}

uint32_t CImageSensorIMX343::FPDCGet(sCIspCmdChSensorFPDCGet* out) {
  // FpdcCoefficients dereferences the parser unchecked, so the null test has to stay here.
  if (out == nullptr || nvmParser == nullptr) return 1;
  imx343::parsers::FpdcCoefficients(nvmParser, &out->revision, out->coefficients, &out->valid);
  return 0;
}
