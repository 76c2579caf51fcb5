// IMX343: the module's calibration memory (the sensor's 4,096-byte NVM) read over I2C a page at a
// time, the layout test, the module information of the old layout, the serial number and the
// per-module lens-shading table.
//
// The NVM is read through the sensor's page window: select a page, trigger, read the status,
// read the page's bytes. A read never runs past the 4,096 bytes, and a unit never crosses a page.
#include <algorithm>
#include <cstring>
#include <new>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr uint32_t kUnitBytes = 4;
constexpr uint8_t kBlockLayoutMark = 254;
constexpr uint32_t kLscColumns = 15, kLscRows = 11, kLscBytes = 660;
constexpr uint32_t kOldLscOffset = 96;
constexpr size_t kOldFocusPixelGainMap = 1984;
constexpr size_t kOldFocusPixelXtalk = 2304;
constexpr size_t kDefectMarginColumns = 8, kDefectMarginRows = 12;

constexpr float kLscGridX[kLscColumns] = {0.01F, 0.04F, 0.12F, 0.2F, 0.28F, 0.36F, 0.43F, 0.5F,
                                          0.57F, 0.64F, 0.72F, 0.8F, 0.88F, 0.96F, 0.99F};
constexpr float kLscGridY[kLscRows] = {0.01F, 0.05F, 0.17F, 0.28F, 0.4F, 0.5F,
                                       0.6F,  0.72F, 0.83F, 0.95F, 0.99F};

uint32_t BigEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

// NVM reads.

void CImageSensorIMX343::SelectNvmPage(uint32_t page) {
  uint8_t status = 0;
  (void)RegOneByteUpdate(imx343::reg::kNvmPage, static_cast<uint8_t>(page));
  (void)RegOneByteUpdate(imx343::reg::kNvmTrigger, 0x01);
  (void)imx343::bus::Read(busController, address, imx343::reg::kNvmStatus, &status, 1);
}

void CImageSensorIMX343::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (fake != 0 || IsExternalNVMDataLoaded(0, 0) != 0 || nvmLoaded != 0) return;
  uint32_t argument = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &argument);
  (void)RegOneByteUpdate(imx343::reg::kNvmEcc, imx343::kNvmEccOff);
  SelectNvmPage(0);
  uint8_t header[4] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kNvmWindow, header, 4);
  uint8_t ecc =
      header[0] == kBlockLayoutMark && header[1] == 0 ? imx343::kNvmEccOff : imx343::kNvmEccOn;
  CLogger::Print("NVM Header %02x %02x %02x %02x eccReg = 0x%02x\n", unsigned{header[0]},
                 unsigned{header[1]}, unsigned{header[2]}, unsigned{header[3]}, unsigned{ecc});
  const bool is343 = IDGet() == imx343::kChipId;
  if ((is343 && (argument & 1) != 0) || (!is343 && (argument & 2) != 0)) {
    CLogger::Print(is343 ? "ECC_OFF camFWArg0 (343): 0x%x\n" : "ECC_OFF camFWArg0 (353): 0x%x\n",
                   argument);
    ecc = imx343::kNvmEccOff;
  }
  (void)RegOneByteUpdate(imx343::reg::kNvmEcc, ecc);
  // Only the part of the range that lies inside the NVM is read and stored.
  if (offset >= nvmSize) return;
  const uint32_t end = std::min<uint32_t>(nvmSize, offset + std::min<uint32_t>(length, nvmSize));
  if (offset == 0 && length % imx343::kNvmPageBytes == 0) {
    for (uint32_t page = 0; page * imx343::kNvmPageBytes < end; ++page) {
      SelectNvmPage(page);
      (void)imx343::bus::Read(busController, address, imx343::reg::kNvmWindow,
                              nvm + page * imx343::kNvmPageBytes, imx343::kNvmPageBytes);
    }
  } else {
    ReadNvmBytes(offset, nvm + offset, end - offset);
  }
  if (length == nvmSize) nvmLoaded = 1;
}

void CImageSensorIMX343::ReadNvmBytes(uint32_t at, uint8_t* out, uint32_t length) {
  uint32_t selected = UINT32_MAX;
  for (uint32_t done = 0; done < length;) {
    const uint32_t nvmAddress = at + done;
    const uint32_t page = nvmAddress / imx343::kNvmPageBytes;
    if (page != selected) {
      SelectNvmPage(page);
      selected = page;
    }
    // A unit stops at the page's end and at the range's end.
    const uint32_t inPage = nvmAddress % imx343::kNvmPageBytes;
    const uint32_t unit = std::min({kUnitBytes, imx343::kNvmPageBytes - inPage, length - done});
    (void)imx343::bus::Read(busController, address,
                            static_cast<uint16_t>(imx343::reg::kNvmWindow + inPage), out + done,
                            unit);
    done += unit;
  }
}

uint32_t CImageSensorIMX343::NVMReadByteFromSensor(uint32_t nvmAddress, uint8_t* out) {
  if (fake != 0) return 1;
  uint8_t unit[kUnitBytes] = {};
  SelectNvmPage(nvmAddress / imx343::kNvmPageBytes);
  const uint32_t inPage = nvmAddress % imx343::kNvmPageBytes;
  (void)imx343::bus::Read(busController, address,
                          static_cast<uint16_t>(imx343::reg::kNvmWindow + inPage), unit,
                          std::min(kUnitBytes, imx343::kNvmPageBytes - inPage));
  if (out != nullptr) *out = unit[0];
  return 0;
}

// Module information.

uint32_t CImageSensorIMX343::ModuleInfoGet() {
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  generation = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | generation;
  NVMDataLoadFromSensor(0, imx343::kNvmBytes);
  GetRegisterValues(registerSnapshot);
  mipi.count = imx343::kLinkFrequencies;
  testPatternCount = imx343::kModes;
  pixelFrequency.count = generation < 2 ? 1 : 2;
  // A second call builds its parsers again rather than leaking the first ones.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  if (nvm[0] >= kBlockLayoutMark && nvm[1] == 0) {
    newLayout = 1;
    imx343::parsers::CreateNew(*this, IDGet(), nvm, nvmParser, dualCameraParser);
    ModuleInfoGet_New();
    imx343::parsers::FocusPixelData(nvmParser, dualCameraParser, &focusPixelGainMap,
                                    &focusPixelXtalk);
  } else {
    // An I65 module has a parser of its own for its distortion data; the rest of its module data
    // is read as the old layout.
    if (imx343::parsers::IsI65Layout(nvm)) imx343::parsers::CreateI65(*this, nvm, nvmParser);
    newLayout = 0;
    ModuleInfoGet_Old();
    focusPixelGainMap = nvm + kOldFocusPixelGainMap;
    focusPixelXtalk = nvm + kOldFocusPixelXtalk;
  }
  DecodeFocusUnit();
  LoadDefectTable(0, 0, kDefectMarginColumns, kDefectMarginRows);
  const sChannelConnectivity* board = CSystemConfigurator::instance != nullptr
                                          ? CSystemConfigurator::instance->ConnectivitiesGet(0)
                                          : nullptr;
  if (board != nullptr) sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
  return 0;
}

void CImageSensorIMX343::DecodeFocusUnit() {
  if (pdafDescriptor == nullptr) return;
  if (pdafUnit == nullptr) pdafUnit = new (std::nothrow) PDAF::SensorUnit{};
  if (pdafUnit == nullptr) return;
  // A block is read no further than the module memory holds it.
  const auto remaining = [this](const uint8_t* block) -> size_t {
    const auto at = reinterpret_cast<uintptr_t>(block), start = reinterpret_cast<uintptr_t>(nvm);
    return at >= start && at < start + nvmSize ? start + nvmSize - at : 0;
  };
  PDAF::SensorUnit::Decode(pdafDescriptor, focusPixelGainMap, remaining(focusPixelGainMap),
                           focusPixelXtalk, remaining(focusPixelXtalk), pdafUnit);
}

void CImageSensorIMX343::ModuleInfoGet_Old() {
  using namespace imx343::module_info;
  sCImageSensorModuleInfo& info = *moduleRecord;
  info.moduleId = nvm[3] >> 3;
  info.actuator = {1, static_cast<uint16_t>(nvm[9] >> 5)};
  info.lens = {1, static_cast<uint16_t>(nvm[10] >> 5)};
  info.irFilter = {1, nvm[6]};
  info.focus = {1, kFocusId};
  info.led = {1, kLedId};
  info.config0 = nvm[11];
  ModuleInfoGetKA();
  uint8_t build[kBuildStringBytes] = {nvm[3],  nvm[19], nvm[20], nvm[21],
                                      nvm[22], nvm[23], nvm[24], nvm[25]};
  SetBuildString(info, build);
  const uint8_t* color = nvm + ((nvm[80] & 1) != 0 ? 81 : 71);
  uint16_t abs[4];
  for (size_t i = 0; i < 4; ++i) {
    abs[i] = static_cast<uint16_t>(((color[2 * i] & 0x0F) << 8 | color[2 * i + 1]) * 8);
  }
  SetAbsColor(info, abs);
  const uint8_t* limits = nvm + ((nvm[80] & 2) != 0 ? 89 : 64);
  const uint16_t infinity = static_cast<uint16_t>(BigEndian(limits, 2) + 1024);
  const uint16_t rawMacro = static_cast<uint16_t>(BigEndian(limits + 2, 2));
  SetFocusLimits(info, infinity, rawMacro == 0 ? 2047 : static_cast<uint16_t>(rawMacro + 1024));
  (void)getSensorSerialNumString();
  SetSensorCode(info, SensorCode());
  SetDates(info);
}

void CImageSensorIMX343::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* c) {
  if (a != nullptr) *a = true;
  if (b != nullptr) *b = true;
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (c != nullptr) *c = true;
}

uint32_t CImageSensorIMX343::GetProjectID() {
  if (newLayout == 0) return static_cast<uint32_t>(static_cast<int8_t>(nvm[1]));
  return static_cast<uint32_t>(static_cast<int8_t>(
      imx343::parsers::BuildInfo(nvmParser, dualCameraParser, imx343::parsers::kProject)));
}

uint32_t CImageSensorIMX343::GetProjectVer() {
  if (newLayout == 0) return static_cast<uint32_t>(static_cast<int8_t>(nvm[2]));
  return static_cast<uint32_t>(static_cast<int8_t>(
      imx343::parsers::BuildInfo(nvmParser, dualCameraParser, imx343::parsers::kVersion)));
}

uint32_t CImageSensorIMX343::getSensorSerialNumString() {
  uint8_t words[sensor_kit::kSerialModuleBytes] = {};
  if (newLayout == 0) {
    std::memcpy(words, nvm + 19, sizeof words);
  } else {
    imx343::parsers::SerialWords(nvmParser, dualCameraParser, words);
  }
  char text[sensor_kit::kSerialTextBytes] = {};
  const uint32_t result = sensor_kit::SerialFromModuleBytes(words, text);
  std::memcpy(moduleRecord->serialNumber, text, sizeof text);
  return result;
}

// Lens shading.

void CImageSensorIMX343::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  if (columns != nullptr) *columns = kLscColumns;
  if (rows != nullptr) *rows = kLscRows;
  if (size != nullptr) *size = kLscBytes;
}

void CImageSensorIMX343::PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x,
                                         float* y) {
  if (x != nullptr && y != nullptr) {
    std::copy(std::begin(kLscGridX), std::end(kLscGridX), x);
    std::copy(std::begin(kLscGridY), std::end(kLscGridY), y);
  }
  uint8_t ok = 0;
  if (newLayout != 0) {
    ok = imx343::parsers::Lsc(nvmParser, dualCameraParser, table, kLscBytes);
  } else {
    const uint8_t* block = nvm + kOldLscOffset;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < kLscBytes; ++i) sum = static_cast<uint8_t>(sum + block[3 + i]);
    if (table != nullptr) std::memcpy(table, block + 3, kLscBytes);
    ok = (block[0] & 3) == 3 && block[663] == static_cast<uint8_t>(-sum) ? 1 : 0;
  }
  if (valid != nullptr) *valid = ok;
}
