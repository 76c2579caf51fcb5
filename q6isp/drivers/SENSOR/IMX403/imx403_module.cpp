// IMX403: module data (the 6,144-byte NVM, its parsers by layout, the old layout's reading, the
// colour-filter type), lens shading, the phase-detection description, temperature, thumbnails and
// the chip's answers to the capture line's queries.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV6.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint8_t kBlockLayoutMark = 0xFE;
constexpr size_t kColorFilterByte = 6114;
constexpr uint16_t kDefectBlockBase = 0x500;
constexpr uint16_t kDefectXOffset = 8, kDefectYOffset = 0x1C;
constexpr uint32_t kPhotoModes = 0x16B;  ///< Modes 0, 1, 3, 5, 6, 8.
constexpr uint32_t kSifrRdHeightOffset = 185;
constexpr uint32_t kBracketingRate = 12800;  ///< 50 frames a second, × 256.
// Positions in the driver bytes of the module information.
constexpr size_t kColorFilterAt = 0, kProcessAt = 1;

uint16_t BigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

uint32_t CImageSensorIMX403::ModuleInfoGet() {
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  generation = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | generation;
  uint8_t subVersion = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &subVersion, 1);
  chipSubVersion = subVersion >> 6;
  agile.count = imx403::kArrays;
  pixelFrequency.count = 1;
  arrayLength = agileArrays.lengths[0];
  mipi.count = static_cast<int16_t>(arrayLength);
  NVMDataLoadFromSensor(0, nvmSize);

  // A second call builds its parsers again rather than leaking the first ones.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  if (imx343::parsers::IsI65Layout(nvm)) {
    imx343::parsers::CreateI65(*this, nvm, nvmParser);
  } else {
    if (nvm[2] < 3) {
      dualCameraParser =
          CNVMParserDualCamera::IsSupported(NameAppend("NVMV2").text, this, nvm, IDGet());
    }
    nvmParser = new CNVMParserV6(NameAppend("NVM").text, this, nvm);
  }
  if (nvm[0] >= kBlockLayoutMark && nvm[1] == 0) {
    newLayout = 1;
    ModuleInfoGet_New();
  } else {
    newLayout = 0;
    ModuleInfoGet_Old();
  }
  LoadDefectTable(kDefectBlockBase, 0, kDefectXOffset, kDefectYOffset);
  if (CSystemConfigurator::instance != nullptr) {
    if (const sChannelConnectivity* board = CSystemConfigurator::instance->ConnectivitiesGet(0)) {
      sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
    }
  }
  imx343::parsers::FocusPixelData(nvmParser, dualCameraParser, &focusPixelGainMap,
                                  &focusPixelXtalk);
  DecodeFocusUnit();

  colorFilterType = (nvm[kColorFilterByte] >> 3) & 0x07;
  process = colorFilterType <= 2 ? 4 : 5;
  moduleRecord->driverBytes135[kColorFilterAt] = colorFilterType;
  moduleRecord->driverBytes135[kProcessAt] = process;
  CLogger::Print("IMX403:colorFilterType = %d process = %d\n", int{colorFilterType}, int{process});

  if (dualCameraParser != nullptr) {
    uint8_t lsc = 0;
    (void)dualCameraParser->GetLSCRevision(&lsc);
    lscVersion = lsc & 0x1F;
  }
  moduleRecord->lscVersion = lscVersion;
  CLogger::Print("IMX403:lscVersion = 0x%x\n", unsigned{lscVersion});
  return 0;
}

void CImageSensorIMX403::ModuleInfoGet_Old() {
  using namespace imx343::module_info;
  ModuleInfoGetKA();
  sCImageSensorModuleInfo& info = *moduleRecord;
  info.moduleId = nvm[3] >> 3;
  info.actuator = {1, static_cast<uint16_t>(nvm[9] >> 5)};
  info.lens = {1, static_cast<uint16_t>(nvm[10] >> 5)};
  info.irFilter = {1, nvm[6]};
  info.focus = {1, kFocusId};
  info.led = {1, kLedId};
  info.config0 = nvm[11];
  const uint8_t build[kBuildStringBytes] = {nvm[3],  nvm[19], nvm[20], nvm[21],
                                            nvm[22], nvm[23], nvm[24], nvm[25]};
  SetBuildString(info, build);
  const uint8_t* color = nvm + ((nvm[80] & 1) != 0 ? 81 : 71);
  uint16_t abs[4];
  for (size_t i = 0; i < 4; ++i) {
    abs[i] = static_cast<uint16_t>(((color[2 * i] & 0x0F) << 8 | color[2 * i + 1]) * 8);
  }
  SetAbsColor(info, abs);
  // The focus codes as the module holds them, without the IMX343's offset.
  const uint8_t* limits = nvm + ((nvm[80] & 2) != 0 ? 89 : 64);
  const uint16_t macro = BigEndian16(limits + 2);
  SetFocusLimits(info, BigEndian16(limits), macro == 0 ? 2047 : macro);
  (void)getSensorSerialNumString();
  SetDates(info);
}

// Lens shading.

void CImageSensorIMX403::LscGrid(bool large, float* x, float* y) {
  if (x == nullptr || y == nullptr) return;
  if (large) {
    std::copy(std::begin(imx403::kLargeGridX), std::end(imx403::kLargeGridX), x);
    std::copy(std::begin(imx403::kLargeGridY), std::end(imx403::kLargeGridY), y);
  } else {
    std::copy(std::begin(imx403::kSmallGridX), std::end(imx403::kSmallGridX), x);
    std::copy(std::begin(imx403::kSmallGridY), std::end(imx403::kSmallGridY), y);
  }
}

namespace {
void GridSize(bool large, unsigned char* columns, unsigned char* rows, unsigned short* size) {
  if (columns != nullptr) *columns = large ? imx403::kLargeColumns : imx403::kSmallColumns;
  if (rows != nullptr) *rows = large ? imx403::kLargeRows : imx403::kSmallRows;
  if (size != nullptr) *size = large ? imx403::kLargeBytes : imx403::kSmallBytes;
}
}  // namespace

void CImageSensorIMX403::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  GridSize(newLayout != 0 && (dualCameraParser == nullptr || lscVersion > 1), columns, rows, size);
}

void CImageSensorIMX403::PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x,
                                         float* y) {
  const bool large = newLayout != 0 && (dualCameraParser == nullptr || lscVersion > 1);
  LscGrid(large, x, y);
  uint8_t ok = 0;
  if (newLayout != 0) {
    ok = imx343::parsers::Lsc(nvmParser, dualCameraParser, table,
                              large ? imx403::kLargeBytes : imx403::kSmallBytes);
  }
  if (valid != nullptr) *valid = ok;
}

// Phase detection.

void CImageSensorIMX403::PdafInfoOf(unsigned int mode, PDAF::Sensor* sensor) const {
  *sensor = PDAF::Sensor{};
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return;
  const imx343::ReadoutWindow& window = ReadoutWindowTable()[mode];
  const int32_t bx = record->hBinning + 1;
  const int32_t by = record->vBinning + 1;
  sensor->descr = pdafDescriptor;
  sensor->unit = pdafUnit;
  sensor->x = window.xStart + bx * window.cropX;
  sensor->y = window.yStart + by * window.cropY;
  sensor->width = bx * record->width;
  sensor->height = by * record->height;
  sensor->binX = bx;
  sensor->binY = by;
  sensor->isPhoto = static_cast<int32_t>(IsPhotoConfiguration(mode));
}

void CImageSensorIMX403::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  if (sensor == nullptr) return;
  PdafInfoOf(mode, sensor);
  // The SIFR modes read two frames' rows: the descriptor's sensor has half of them.
  if (pdafDescriptor != nullptr && sensor->height > pdafDescriptor->sizeY) sensor->height /= 2;
}

// Temperature.

float CImageSensorIMX403::ReadTemperature(bool flagged) {
  uint8_t raw[2] = {};
  const uint8_t sub[2] = {imx403::reg::kTemperature >> 8, imx403::reg::kTemperature & 0xFF};
  if (streaming == 0 || idleTemperatureAllowed != 0) {
    (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x01);
    (void)RegOneByteUpdate(imx403::reg::kTemperatureEnable, 0x01);
    KS_delay(0, 2);
    (void)busController->Read(address, sub, 2, raw, 2, kTimeout);
    (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x00);
  } else if (flagged) {
    (void)busController->ReadWithPriority(address, sub, 2, raw, 2, 1, kTimeout);
  } else {
    (void)busController->Read(address, sub, 2, raw, 2, kTimeout);
  }
  (void)RegOneByteUpdate(imx403::reg::kTemperatureEnable, 0x01);
  floatTemperature = static_cast<float>(BigEndian16(raw)) * 105.0F / 2047.0F - 10.0F;
  return floatTemperature;
}

float CImageSensorIMX403::SensorTemperatureReadGet() { return ReadTemperature(false); }

// Queries.

uint32_t CImageSensorIMX403::InfoGet(sCImageSensorInfo* info) const {
  if (CImageSensorIMX343::InfoGet(info) != 0) return 1;
  info->i2cAddress = 16;
  info->i2cSpeed = 1'000'000;
  info->driverWords[0] = infoConfigWord;
  // A constant, where the IMX343 derives it from the mode's minimum rate.
  info->maxFrameDuration = 1'000'000;
  info->driverPair[0] = 376;
  info->driverPair[1] = 358;
  return 0;
}

uint32_t CImageSensorIMX403::FPDCGet(sCIspCmdChSensorFPDCGet* out) {
  if (out == nullptr || dualCameraParser == nullptr) return 1;
  uCIspFPDCCoeff coefficients{};
  (void)dualCameraParser->GetFPDCCoeffs(&out->revision, &coefficients, &out->valid);
  static_assert(sizeof out->coefficients == sizeof coefficients.words);
  std::memcpy(out->coefficients, coefficients.words, sizeof out->coefficients);
  return 0;
}

uint32_t CImageSensorIMX403::BlackLevelClampEnable(bool) { return 0; }
uint32_t CImageSensorIMX403::ExtBaseCalDataSet(q6isp::sExtBaseCalData*) { return 0; }

uint32_t CImageSensorIMX403::IsPhotoConfiguration(unsigned int mode) const {
  return mode < imx403::kModes && ((kPhotoModes >> mode) & 1) != 0 ? 1 : 0;
}

uint32_t CImageSensorIMX403::IsSifrOnGet(unsigned long mode) const {
  return mode == 1 || mode == 7 ? 1 : 0;
}

uint32_t CImageSensorIMX403::SifrBinningFactorGet(unsigned long) { return 1; }
uint32_t CImageSensorIMX403::OffsetForSifrRDHeightGet() const { return kSifrRdHeightOffset; }

uint32_t CImageSensorIMX403::GetMinVSizeForBracketing() {
  const sCImageSensorConfig& mode = Mode();
  if (currentConfig != 0) return mode.frameLength;
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{mode.pixelClock} * 256,
                                                  uint64_t{mode.lineLength} * kBracketingRate));
}

uint32_t CImageSensorIMX403::FrameSizeQuery(unsigned int lines, bool up) const {
  return up ? (lines + 3) & ~3U : lines & (maxCoarseLines & ~3U);
}

// Thumbnails: streams 1 and 2 of the stream information, sized from the current mode.

void CImageSensorIMX403::ThumbnailSet(unsigned long hDiv, unsigned long vDiv) {
  thumbnailHDiv = static_cast<uint8_t>(hDiv);
  thumbnailVDiv = static_cast<uint8_t>(vDiv);
  const sCImageSensorConfig& mode = Mode();
  const uint32_t w = base::DivideOrZero(uint32_t{mode.width}, uint32_t{thumbnailHDiv});
  const uint32_t g = base::DivideOrZero(uint32_t{mode.height}, uint32_t{thumbnailVDiv});
  const uint32_t bytes = ((w * 2) & 0x1FFFC) * (g & 0xFFFE);
  for (size_t stream = 1; stream <= 2; ++stream) {
    StreamEntry& entry = streamInfo.entries[stream];
    entry.dataSize = bytes;
    entry.driverBytes[0] = static_cast<uint8_t>(w / 2);
    entry.driverBytes[1] = static_cast<uint8_t>((w / 2) >> 8);
    entry.driverBytes[2] = static_cast<uint8_t>(g / 2);
    entry.driverBytes[3] = static_cast<uint8_t>((g / 2) >> 8);
  }
  if (streamInfo.entries[1].enabled == 0) return;
  const auto divisors = static_cast<uint16_t>(thumbnailHDiv << 8 | thumbnailVDiv);
  (void)OneWordUpdateQueue(imx343::reg::kThumbnailDivisors, divisors);
  (void)OneWordUpdateQueue(imx343::reg::kSecondStreamDivisors, divisors);
  (void)TriggerKind(0);
}

void CImageSensorIMX403::ThumbnailGet(unsigned int mode, unsigned int* hDiv, unsigned int* vDiv,
                                      unsigned long* width, unsigned long* height) {
  if (hDiv != nullptr) *hDiv = thumbnailHDiv;
  if (vDiv != nullptr) *vDiv = thumbnailVDiv;
  if (width == nullptr || height == nullptr) return;
  ThumbnailSizeOf(ModeRecord(mode), width, height);
}
