// The calibration-parser seam of the IMX343 family while this image carries no calibration
// parsers: every query answers "absent", so a block-layout module reports only what the driver
// itself knows. Replaced by imx343_parsers.cpp once the parsers are part of the image.
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"

namespace imx343::parsers {

void CreateNew(CImageSensorIMX343&, uint8_t*, CNVMParserV1*& parser, CNVMParserDualCamera*& dual) {
  parser = nullptr;
  dual = nullptr;
}
void CreateI65(CImageSensorIMX343&, uint8_t*, CNVMParserV1*& parser) { parser = nullptr; }
void Delete(CNVMParserV1*& parser, CNVMParserDualCamera*& dual) {
  parser = nullptr;
  dual = nullptr;
}
uint32_t BuildInfo(CNVMParserV1*, CNVMParserDualCamera*, BuildField) { return 0; }
void SerialBytes(CNVMParserV1*, CNVMParserDualCamera*, uint8_t* bytes) {
  std::memset(bytes, 0, 11);
}
uint8_t Lsc(CNVMParserV1*, CNVMParserDualCamera*, uint8_t*, size_t) { return 0; }
void FocusPixelData(CNVMParserV1*, CNVMParserDualCamera*, const uint8_t** gainMap,
                    const uint8_t** xtalk) {
  *gainMap = nullptr;
  *xtalk = nullptr;
}
uint32_t ParseSyscfg(CNVMParserDualCamera*, const void*, uint32_t) { return 1; }

}  // namespace imx343::parsers

void CImageSensorIMX343::ModuleInfoGet_New() {
  using namespace imx343::module_info;
  sCImageSensorModuleInfo& info = *moduleRecord;
  info.actuator.present = 1;
  info.lens.present = 1;
  info.irFilter.present = 1;
  info.focus = {1, kFocusId};
  info.led = {1, kLedId};
  const uint8_t build[kBuildStringBytes] = {nvm[36], nvm[39], nvm[40], nvm[41],
                                            nvm[42], nvm[43], nvm[44], nvm[45]};
  SetBuildString(info, build);
  (void)getSensorSerialNumString();
  SetSensorCode(info, SensorCode());
  SetDates(info);
}

uint32_t CImageSensorIMX343::DistCalDataGet(q6isp::sDistortionCalData*) { return 1; }
uint32_t CImageSensorIMX343::ExtBaseCalDataGet(q6isp::sExtBaseCalData*) { return 1; }
uint32_t CImageSensorIMX343::UpdateApsCalData(eLensApsCalibrationSource) { return 1; }
uint32_t CImageSensorIMX343::FPDCGet(sCIspCmdChSensorFPDCGet*) { return 1; }
