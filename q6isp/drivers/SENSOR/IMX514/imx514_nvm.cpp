// The IMX514's module memory: the NVM read after a power cycle and boot, the header that places
// its fields, the module information, serial number and lens shading.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/crc8.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_shading.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514";

namespace nvmreg = imx414::nvm;

constexpr int kStatusReads = 100;
constexpr int kStatusGapMs = 2;
constexpr uint32_t kEccOff = 0x4;  ///< Boot argument 0, bit 2.
/// The camera channel whose connectivity gives the output level and the lane polarity.
constexpr unsigned long kOutputLevelChannel = 2;
constexpr unsigned long kLinkChannel = 2;
constexpr uint16_t kColourFilter = 0x13C9;
constexpr unsigned kGridBytes = imx4x4::kShadingGridBytes;
constexpr unsigned kShadingCrcBytes = kGridBytes + 2;
constexpr uint8_t kShadingPolynomial = 0xEA;
/// Bytes read at a map entry: the serial, a calibration-position block, the shading block.
uint32_t FieldExtent(unsigned entry) {
  using Entry = imx514::NvmMap::Entry;
  switch (entry) {
    case Entry::kSerial:
      return sensor_kit::kSerialModuleBytes;
    case Entry::kFirstPositions:
    case Entry::kSecondPositions:
      return 8;
    case Entry::kShading:
      return 4 + kGridBytes;
    default:
      return 1;
  }
}

}  // namespace

void CImageSensorIMX514::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmLoaded != 0 || streaming != 0) return;
  uint32_t bootArgument = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &bootArgument);
  PowerOff();
  ISP_delay(0, 8);
  PowerOn();
  ISP_delay(0, 60);
  (void)BootSequence(0);
  (void)port.Write(imx414::link::kLinkEnable, 0);
  (void)port.Write(imx414::link::kMainEnable, 0);
  (void)port.Write(imx414::reg::kNvmPrepare, 0);
  ISP_delay(0, 200);
  (void)port.Write(nvmreg::kReadMode, imx514::nvm::kReadMode);
  (void)port.Write(nvmreg::kPage, 0);
  (void)port.Write(nvmreg::kStart, 1);
  for (int attempt = 0; attempt < kStatusReads; ++attempt) {
    uint8_t status = 0;
    (void)port.Read(nvmreg::kStatus, &status, 1);
    if (nvmreg::kReady.in(status)) break;
    CLogger::Print("IMX514 Error NVM Read: StatByte: 0x%x, i=%d\n", status, attempt);
    ISP_delay(0, kStatusGapMs);
  }
  uint8_t header[4] = {};
  (void)port.Read(nvmreg::kWindow, header, sizeof(header));
  if ((bootArgument & kEccOff) != 0) {
    CLogger::Print("ECC_OFF camFWArg2 (514): 0x%x\n", bootArgument);
  }
  NvmRangeRead(offset, length);
}

void CImageSensorIMX514::NVMSetMap() {
  const imx514::NvmMap::Header header = map.Set(nvm);
  if (header.revision != 0) {
    CLogger::Print("IMX514 NVM0: ecc 0x%02x, type 0x%02x, rev 0x%02x, crc 0x%02x, global 0x%02x\n",
                   header.ecc, header.type, header.revision, header.crc, header.global);
  }
  for (unsigned i = 0; i < imx514::NvmMap::kEntries; ++i) nvmMap[i] = map[i];
  // A header can place a field past the image: such a field is absent (offset 0), so that no
  // read leaves the buffer.
  bool outside = false;
  for (unsigned i = 0; i < imx514::NvmMap::kEntries; ++i) {
    if (nvmMap[i] + FieldExtent(i) > nvmreg::kBytes) {
      nvmMap[i] = 0;
      outside = true;
    }
  }
  if (outside) VRN_ERROR("IMX514 NVM: field outside the image\n");
}

uint32_t CImageSensorIMX514::getSensorSerialNumString() {
  const bool valid =
      Base34SNString(nvm + nvmMap[imx514::NvmMap::kSerial], moduleRecord->serialNumber,
                     static_cast<int32_t>(sizeof(moduleRecord->serialNumber)));
  return valid ? 0 : 1;
}

uint32_t CImageSensorIMX514::ModuleInfoGet() {
  using Entry = imx514::NvmMap::Entry;
  NVMDataLoadFromSensor(0, kNvmBufferBytes);
  NVMSetMap();
  sCImageSensorModuleInfo& info = *moduleRecord;
  const uint8_t module = nvm[nvmMap[Entry::kModule]];
  info.config1 = module >> 3;
  info.lens = {.present = 1, .id = static_cast<uint16_t>(nvm[nvmMap[Entry::kLens]] >> 5)};
  info.irFilter = {.present = 1, .id = static_cast<uint16_t>(nvm[nvmMap[Entry::kIrFilter]] >> 5)};
  info.led = {.present = 1, .id = 1};
  info.focus = {};
  info.actuator = {};
  masterSyncFlag = nvm[nvmMap[Entry::kMasterSyncFlag]] != 0;
  const uint16_t configuration = ConfigurationNumber();
  uint8_t* extra = info.driverBytes101;
  extra[0] = static_cast<uint8_t>(configuration >> 8);
  extra[1] = static_cast<uint8_t>(configuration);
  extra[2] = configuration != 0;
  const bool second = (nvm[nvmMap[Entry::kPositionSelector]] & 0x0F) != 0;
  const uint8_t* block = nvm + nvmMap[second ? Entry::kSecondPositions : Entry::kFirstPositions];
  for (int i = 0; i < 4; ++i) {
    const uint16_t position =
        static_cast<uint16_t>(((block[2 * i] & 0x0F) << 8 | block[2 * i + 1]) * 8);
    std::memcpy(extra + 3 + 2 * i, &position, sizeof(position));
  }
  extra[11] = module;
  std::memcpy(extra + 12, nvm + nvmMap[Entry::kSerial], 7);
  (void)getSensorSerialNumString();
  const char* serial = info.serialNumber;
  info.year = static_cast<uint16_t>(serial[3] % 16);
  info.month = static_cast<uint16_t>(10 * (serial[4] % 16) + serial[5] % 16);
  info.day = static_cast<uint16_t>(serial[6] % 16);
  defects.Load({nvm, nvmreg::kBytes}, imx4x4::kImx514Defects);
  const sChannelConnectivity* board =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(kOutputLevelChannel)
          : nullptr;
  if (board != nullptr) hsOutputLevel = static_cast<uint16_t>(board->hsLevel);
  const uint8_t colourFilter = (nvm[kColourFilter] >> 3) & 7;
  extra[19] = colourFilter >= 3 ? 5 : 4;
  lensShadingVersion = nvm[nvmMap[Entry::kShading]] >> 2;
  info.lscVersion = lensShadingVersion;
  CLogger::Print("IMX514:colorFilterType = %d process = %d lsc %x\n", colourFilter, extra[19],
                 lensShadingVersion);
  return 0;
}

void CImageSensorIMX514::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  const uint16_t at = nvmMap[imx514::NvmMap::kShading];
  // The block (4 bytes and the grid) lies inside the NVM image or is not read.
  if (at + 4U + kGridBytes > nvmreg::kBytes) {
    *valid = 0;
    return;
  }
  const uint8_t* block = nvm + at;
  std::memcpy(grid, block + 4, kGridBytes);
  if (x != nullptr && y != nullptr) {
    std::copy(std::begin(imx4x4::kShadingColumnPositions),
              std::end(imx4x4::kShadingColumnPositions), x);
    std::copy(std::begin(imx4x4::kShadingRowPositions), std::end(imx4x4::kShadingRowPositions), y);
  }
  const bool flagged = (block[0] & 3) == 3;
  const uint8_t crc = ComputeCRC8(block + 2, kShadingCrcBytes, kShadingPolynomial);
  *valid = flagged && crc == nvm[nvmMap[imx514::NvmMap::kShadingCrc]] ? 1 : 0;
}

void CImageSensorIMX514::AfterMasterSync() {
  if (masterSyncFlag) (void)port.Write(imx514::reg::kMasterSyncFlag, 2);
}

uint32_t CImageSensorIMX514::FullLinkTraining() {
  const sChannelConnectivity* board =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(kLinkChannel)
          : nullptr;
  const uint32_t polarity = board != nullptr ? board->linkFlag : 0;
  if (polarity != 0) {
    CLogger::Print("IMX514 %s: Lane Polarity swapped %x\n", "FullLinkTraining", polarity);
    (void)port.Write(imx414::link::kLanePolarity, polarity & 0xFF);
  }
  const uint32_t result = CImageSensorIMX414::FullLinkTraining();
  if (masterSyncFlag) (void)port.Write(imx514::reg::kMasterSyncFlag, 2);
  return result;
}

namespace {

/// Window x start, x end, y start, y end and digital crop x, y of each mode.
constexpr CImageSensorIMX414::ReadoutWindow kReadoutWindows[kIMX514ModeCount] = {
    {0, 4031, 0, 3023, 0, 0},   {448, 3583, 336, 2687, 0, 0}, {0, 4031, 376, 2647, 0, 0},
    {0, 4031, 376, 2647, 0, 0}, {0, 4031, 0, 3023, 0, 0},     {448, 3583, 336, 2687, 0, 0},
    {0, 4031, 376, 2647, 0, 0}, {0, 4031, 0, 3023, 0, 0}};

}  // namespace

const CImageSensorIMX414::ReadoutWindow& CImageSensorIMX514::ReadoutWindowOf(
    unsigned long config) const {
  return kReadoutWindows[config];
}

void CImageSensorIMX514::StaticDefectTableGet(unsigned int config,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count,
                                              sCIspStaticDPCData* records) const {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr) {
    if (count != nullptr) *count = 0;
    return;
  }
  const ReadoutWindow& readout = ReadoutWindowOf(config);
  const imx4x4::DefectWindow window{.xStart = readout.xStart,
                                    .yStart = readout.yStart,
                                    .cropX = readout.cropX,
                                    .cropY = readout.cropY,
                                    .width = mode->width,
                                    .height = mode->height,
                                    .hBinning = mode->hBinning != 0,
                                    .vBinning = mode->vBinning != 0,
                                    .originX = 0,
                                    .originY = 0};
  DefectTableHandOver(window, info, count, records);
}
