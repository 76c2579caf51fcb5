// IMX403: the probe, construction and destruction, and the rail sequences (the IMX343's).
//
// The probe powers the position's rails, reads the identity at 0x10 and checks that the NVM
// answers. Only a failed identity read switches the rails off again; a wrong identity or a silent
// NVM leaves them as they are. The module data handed by the probe goes into the driver's own
// 6,144-byte NVM buffer.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"

CImageSensor* CImageSensorIMX403::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long position) {
  // The module data's expected chip id is not consulted.
  sPowerRailInfo rails;
  imx343::bus::MapRails(position, &rails);
  uint8_t id[2] = {};
  if (imx343::bus::Read(bus, imx403::kAddress, imx343::reg::kIdentity, id, 2) != 0) {
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  if (id[0] != imx403::kIdentityHigh || id[1] != imx403::kIdentityLow ||
      !NVMDataAccessible(imx403::kAddress, bus)) {
    return nullptr;
  }
  auto* driver = new CImageSensorIMX403(name, parent, bus, module);
  driver->CImageSensor::PowerDeviceIdSet(position);
  driver->PowerRailUpdate(&rails);
  return driver;
}

void CImageSensorIMX403::PowerOnSequence(const sPowerRailInfo* info) {
  CImageSensorIMX343::PowerOnSequence(info);
}

void CImageSensorIMX403::PowerOffSequence(const sPowerRailInfo* info) {
  CImageSensorIMX343::PowerOffSequence(info);
}

CImageSensorIMX403::CImageSensorIMX403(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX343(name, parent, bus, module, false),
      syncFrameModeRegister(imx403::reg::kSyncFrameMode),
      syncTriggerRegister(imx403::reg::kSyncTrigger),
      agileArrays{.codes = {imx403::IMX403_ALPDP_Freq, imx403::IMX403_ALPDP_Freq2},
                  .lengths = {imx403::kArray0Codes, imx403::kArray1Codes}} {
  address = imx403::kAddress;
  totalH = 4224;
  totalV = 3176;
  exposureMargin = kMargin;
  maxCoarseLines = kMaxCoarseLines;
  alignmentMask = kMaskUnbinned;
  testPatternCount = imx403::kModes;  // The count word that NumTestPatternsGet answers.
  thumbnailHDiv = 8;
  thumbnailVDiv = 8;
  lpdpTransmitter525 = kTransmitterUnset;
  lpdpTransmitter550 = kTransmitterUnset;
  generation = 2;
  lpdpLinkList = imx403::kLpdpLinkList;
  lpdpLinkCount = imx403::kLpdpLinkPairs;
  pdafDescriptor = PDAF::SensorDescr::Get(PDAF::LI_IMX403_1x1HVD);
  streaming = 0;
  sifrSkipState = 0;
  linkFrequencyOverride = 0;
  // The NVM buffer becomes the chip's size, filled from the module data where the probe had it.
  nvmSize = imx403::kNvmBytes;
  nvm = new uint8_t[nvmSize]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage, std::min<uint32_t>(nvmSize, module->nvmImageBytes));
  }
  NVMDataSet(nvm, nvmSize);
  delete[] registerSnapshot;
  registerSnapshot = new uint16_t[kRegisterValues]{};
}

CImageSensorIMX403::~CImageSensorIMX403() {
  // The base's destructor frees the parsers again only when they are still there.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
}

uint32_t CImageSensorIMX403::IDGet() const { return imx403::kChipId; }

void CImageSensorIMX403::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorIMX403::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}
