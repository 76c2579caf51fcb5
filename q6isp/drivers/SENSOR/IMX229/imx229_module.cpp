// IMX229 module memory: the one-time-programmable read, the module information, the serial, the
// defect lists and the shading grid: see CImageSensorIMX229.h. The sensor reads out mirrored and
// flipped, so each position from the memory is mirrored before use.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX229/CImageSensorIMX229.h"
#include "q6isp/drivers/SENSOR/IMX229/wire/imx229.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"

namespace {

namespace reg = imx229::reg;

/// Offsets in the memory image.
namespace otp {
constexpr uint32_t kIntegrator = 0x02;
constexpr uint32_t kActuator = 0x03;
constexpr uint32_t kLens = 0x04;
constexpr uint32_t kDriver = 0x05;
constexpr uint32_t kIrFilter = 0x06;
constexpr uint32_t kModuleWord = 0x08;
constexpr uint32_t kCameraBuild = 0x10;
constexpr uint32_t kConfiguration = 0x11;
constexpr uint32_t kBuildYear = 0x12;
constexpr uint32_t kBuildWeek = 0x13;
constexpr uint32_t kBuildDay = 0x14;
constexpr uint32_t kBuildBytes = 0x15;
constexpr uint32_t kFocusA = 0x20;
constexpr uint32_t kFocusAAlternate = 0x31;
constexpr uint32_t kFocusB = 0x24;
constexpr uint32_t kFocusBAlternate = 0x35;
constexpr uint32_t kFocusSelect = 0x30;
constexpr uint32_t kSerial = 0x40;
constexpr uint32_t kShadingFlags = 0x60;
constexpr uint32_t kShadingGrid = 0x63;
constexpr uint32_t kShadingChecksum = 0x1EF;
constexpr uint32_t kDefects1 = 0x200;
constexpr uint32_t kDefects2 = 0x220;
}  // namespace otp

constexpr uint8_t kShadingColumns = 11;
constexpr uint8_t kShadingRows = 9;
constexpr uint16_t kShadingBytes = 396;
constexpr float kGridStart = 0.01F;
constexpr float kGridEnd = 0.99F;
constexpr uint32_t kList1Entries = 10;
constexpr uint32_t kList2Entries = 40;
constexpr uint32_t kDefectEntryBytes = 3;
constexpr uint16_t kArrayWidth = 3308;   ///< Columns of the pixel array: x mirrors to 3307 - x.
constexpr uint16_t kArrayHeight = 2508;  ///< Rows: y flips to 2507 - y.
constexpr uint16_t kFocusIdNewDriver = 21;
constexpr uint16_t kFocusIdOther = 23;

/// Where the IMX229 keeps its own words in the module information's driver bytes.
struct ModuleExtras {
  uint8_t focusCounts[2];  ///< 2 and 2 once focus record A is read.
  uint8_t driverId;
  uint8_t buildBytes[7];  ///< 0x02 low nibble, 0x12-0x14 masked, 0x15-0x17.
};
static_assert(sizeof(ModuleExtras) <= sizeof(sCImageSensorModuleInfo::driverBytes45));

}  // namespace

void CImageSensorIMX229::UnlockMemory() const {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kAccessCode, imx229::kAccessFirst);
  ISP_delay(0, 20);
  (void)bus.Write8(reg::kAccessCode, imx229::kAccessSecond);
  ISP_delay(0, 2);
  (void)bus.Write8(reg::kAccessKeyHigh, imx229::kAccessKey);
  (void)bus.Write8(reg::kAccessKeyLow, imx229::kAccessKey);
  (void)bus.Write8(reg::kAccessCode, imx229::kAccessFirst);
  ISP_delay(0, 20);
  (void)bus.Write8(reg::kAccessCode, imx229::kAccessOtp);
  ISP_delay(0, 2);
  (void)bus.Write8(reg::kOtpEnable, 1);
}

void CImageSensorIMX229::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmDataBuffer == nullptr) return;
  UnlockMemory();
  // Only the range asked for, inside the image, and no read across a page end.
  const uint32_t end = std::min<uint64_t>(uint64_t{offset} + length, nvmDataSize);
  const sensor_kit::SensorBus bus = Bus();
  uint32_t page = ~0U;
  for (uint32_t at = offset; at < end;) {
    if (at / imx229::kOtpPageBytes != page) {
      page = at / imx229::kOtpPageBytes;
      (void)bus.Write8(reg::kOtpPage, static_cast<uint8_t>(page));
    }
    const uint32_t within = at % imx229::kOtpPageBytes;
    const uint32_t n = std::min({4U, end - at, imx229::kOtpPageBytes - within});
    (void)bus.Read(static_cast<uint16_t>(reg::kOtpWindow + within), nvmDataBuffer + at, n);
    at += n;
  }
}

uint32_t CImageSensorIMX229::ModuleInfoGet() {
  NVMDataLoadFromSensor(0, imx229::kOtpBytes);
  FillModuleRecord();
  otpConfiguration_ = nvmDataBuffer[otp::kConfiguration];
  FillFocusCalibration();
  (void)getSensorSerialNumString();
  LoadDefectTable(nvmDataBuffer + otp::kDefects1, nvmDataBuffer + otp::kDefects2);
  return 0;
}

void CImageSensorIMX229::FillModuleRecord() {
  const uint8_t* m = nvmDataBuffer;
  sCImageSensorModuleInfo& info = *moduleRecord;
  info.year = m[otp::kBuildYear] & 0x0F;
  info.month = m[otp::kBuildWeek] & 0x3F;
  info.day = m[otp::kBuildDay] & 0x07;
  info.config1 = m[otp::kIntegrator] >> 4;
  info.actuator = {.present = 1, .id = static_cast<uint16_t>(m[otp::kActuator] >> 4)};
  info.lens = {.present = 1, .id = static_cast<uint16_t>(m[otp::kLens] >> 4)};
  info.irFilter = {.present = 1, .id = m[otp::kIrFilter]};
  info.focus = {.present = 1,
                .id = (m[otp::kDriver] >> 4) == 1 ? kFocusIdNewDriver : kFocusIdOther};
  info.led = {.present = 0, .id = 1};
  ModuleExtras extras{};
  extras.driverId = m[otp::kDriver];
  extras.buildBytes[0] = m[otp::kIntegrator] & 0x0F;
  extras.buildBytes[1] = m[otp::kBuildYear] & 0x0F;
  extras.buildBytes[2] = m[otp::kBuildWeek] & 0x3F;
  extras.buildBytes[3] = m[otp::kBuildDay] & 0x07;
  std::memcpy(extras.buildBytes + 4, m + otp::kBuildBytes, 3);
  std::memcpy(info.driverBytes45, &extras, sizeof extras);
  info.recordWord = m[otp::kCameraBuild];
  info.moduleId = m[otp::kModuleWord];
}

void CImageSensorIMX229::FillFocusCalibration() {
  const uint8_t* m = nvmDataBuffer;
  const uint8_t select = m[otp::kFocusSelect];
  const uint8_t* b = m + ((select & 2) != 0 ? otp::kFocusBAlternate : otp::kFocusB);
  const uint16_t values[4] = {
      static_cast<uint16_t>(b[0] << 4 | b[4] >> 4), static_cast<uint16_t>(b[1] << 4 | (b[4] & 15)),
      static_cast<uint16_t>(b[2] << 4 | b[5] >> 4), static_cast<uint16_t>(b[3] << 4 | (b[5] & 15))};
  sCImageSensorModuleInfo& info = *moduleRecord;
  info.color[0] = {.rgA = static_cast<uint16_t>(values[0] * 8),
                   .bgA = static_cast<uint16_t>(values[1] * 8),
                   .rgD50 = static_cast<uint16_t>(values[2] * 8),
                   .bgD50 = static_cast<uint16_t>(values[3] * 8)};
  info.colorMode = 1;  // Record B read.
  const uint8_t* a = m + ((select & 1) != 0 ? otp::kFocusAAlternate : otp::kFocusA);
  info.color[1].rgA = a[0];
  info.color[1].bgA = a[1] != 0 ? a[1] : 255;
  info.driverBytes45[0] = 2;
  info.driverBytes45[1] = 2;
}

uint32_t CImageSensorIMX229::getSensorSerialNumString() { return getSensorSerialNumHex2String(); }

uint32_t CImageSensorIMX229::getSensorSerialNumHex2String() {
  return sensor_kit::SerialFromModuleBytes(nvmDataBuffer + otp::kSerial,
                                           moduleRecord->serialNumber);
}

void CImageSensorIMX229::LoadDefectTable(const uint8_t* first, const uint8_t* second) {
  if (!defects_.Allocate(kMaxDefects)) return;
  const struct {
    const uint8_t* list;
    uint32_t most;
  } lists[] = {{first, kList1Entries}, {second, kList2Entries}};
  for (const auto& [list, most] : lists) {
    const uint32_t count = std::min<uint32_t>(list[0], most);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = list + 1 + i * kDefectEntryBytes;
      const uint16_t x = static_cast<uint16_t>(e[0] << 4 | e[1] >> 4);
      const uint16_t y = static_cast<uint16_t>((e[1] & 0x0F) << 8 | e[2]);
      if (x >= kArrayWidth || y >= kArrayHeight) continue;
      (void)defects_.Add(static_cast<uint16_t>(kArrayHeight - 1 - y),
                         static_cast<uint16_t>(kArrayWidth - 1 - x));
    }
  }
  defects_.Sort();
  (void)packed_.Allocate(defects_.Count());
}

void CImageSensorIMX229::StaticDefectTableGet(unsigned int config,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  const sCImageSensorConfig* mode = ConfigGet(config);
  if (info != nullptr) *info = {.entries = packed_.Words(), .bytes = 0, .count = 0};
  if (count != nullptr) *count = 0;
  // The binned modes report no defects.
  if (mode == nullptr || mode->hBinning != 0 || mode->vBinning != 0) return;
  const sensor_kit::DefectWindow window{.originX = mode->readoutX,
                                        .originY = mode->readoutY,
                                        .width = mode->width,
                                        .height = mode->height};
  sensor_kit::StaticDefectsOfMode(defects_, window, packed_, info, count, data);
}

void CImageSensorIMX229::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* version) {
  if (columns != nullptr) *columns = kShadingColumns;
  if (rows != nullptr) *rows = kShadingRows;
  if (version != nullptr) *version = kShadingBytes;
}

void CImageSensorIMX229::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  const uint8_t* table = nvmDataBuffer + otp::kShadingGrid;
  if (grid != nullptr) std::memcpy(grid, table, kShadingBytes);
  PerModuleComputeUniformLSCGridPos(kShadingColumns, kShadingRows, kGridStart, kGridEnd, kGridStart,
                                    kGridEnd, x, y);
  uint32_t sum = nvmDataBuffer[otp::kShadingChecksum];
  for (uint32_t i = 0; i < kShadingBytes; ++i) sum += table[i];
  if (valid != nullptr) {
    *valid = (nvmDataBuffer[otp::kShadingFlags] & 3) == 3 && (sum & 0xFF) == 0 ? 1 : 0;
  }
}
