// OV9762 module memory: the page read, the module information, focus words, serial, defect
// lists, static defect table and shading: see CImageSensorOV9762.h.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/SENSOR/OV9762/CImageSensorOV9762.h"
#include "q6isp/drivers/SENSOR/OV9762/wire/ov9762.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"
#include "rtxc/rtxc.h"
#include "vrn/os/os.h"

namespace {

namespace reg = ov9762::reg;

namespace otp {
constexpr uint32_t kLayout = 0;
constexpr uint32_t kConfiguration = 1;
constexpr uint32_t kVendor = 2;
constexpr uint32_t kLens = 3;
constexpr uint32_t kIrFilter = 4;
constexpr uint32_t kRevision = 6;
constexpr uint32_t kModuleVersion = 16;
constexpr uint32_t kRevisionDigit = 17;
constexpr uint32_t kWeek = 18;
constexpr uint32_t kYearField = 19;
constexpr uint32_t kDay = 20;
constexpr uint32_t kSerialValue = 21;
constexpr uint32_t kFocusFlagsOld = 31;
constexpr uint32_t kFocusFlags = 32;
constexpr uint32_t kShadingFlags = 49;
constexpr uint32_t kShadingExtra = 50;
constexpr uint32_t kShadingGrid = 52;
constexpr uint32_t kShadingCheck = 520;
constexpr uint32_t kDefects1 = 806;
constexpr uint32_t kDefects2 = 958;
}  // namespace otp

constexpr uint32_t kBytesRead = 1023;
constexpr uint8_t kShadingColumns = 13;
constexpr uint8_t kShadingRows = 9;
constexpr uint16_t kShadingBytes = 468;
constexpr float kGridStart = 0.01F;
constexpr float kGridEnd = 0.99F;
constexpr uint32_t kList1Entries = 46;
constexpr uint32_t kList2Entries = 16;
constexpr int32_t kRowOffset = 12;
constexpr int32_t kMinColumn = 13;
constexpr int32_t kMaxColumn = 1388;
constexpr int32_t kRows = 960;
constexpr uint32_t kMaxSerialValue = 1'375'639;
constexpr uint32_t kBoardWithLed = 132;

/// Record bytes that this sensor fills raw.
constexpr size_t kRecordBytesCleared = 54;
constexpr size_t kRecordBytesFromOtp = 58;

bool FocusModelVersion(uint8_t version) {
  return version == 16 || version == 32 || version == 33 || version == 37;
}

}  // namespace

void CImageSensorOV9762::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmDataBuffer == nullptr) return;
  const sensor_kit::SensorBus bus = Bus();
  uint8_t mode = 0;
  (void)bus.Read(reg::kModeSelect, &mode, 1);
  const bool wasStreaming = (mode & 1) != 0;
  if (!wasStreaming) {
    (void)bus.Write8(reg::kModeSelect, 1);
    KS_delay(0, static_cast<TICKS>(os::Milliseconds(4)));
  }
  const uint32_t end = std::min<uint64_t>(uint64_t{offset} + length, nvmDataSize);
  for (uint32_t at = offset; at < end;) {
    const uint32_t page = at / ov9762::kOtpPageBytes;
    (void)bus.Write8(reg::kOtpPage, static_cast<uint8_t>(page | ov9762::kOtpPageSelect));
    (void)bus.Write8(reg::kOtpLoad, 1);
    const uint32_t pageEnd = std::min((page + 1) * ov9762::kOtpPageBytes, end);
    for (; at < pageEnd; ++at) {
      (void)bus.Read(static_cast<uint16_t>(reg::kOtpBuffer + at % ov9762::kOtpPageBytes),
                     nvmDataBuffer + at, 1);
    }
  }
  if (!wasStreaming) (void)bus.Write8(reg::kModeSelect, 0);
}

uint32_t CImageSensorOV9762::ModuleInfoGet() {
  NVMDataLoadFromSensor(0, kBytesRead);
  const uint8_t* m = nvmDataBuffer;
  sCImageSensorModuleInfo& info = *moduleRecord;
  auto* raw = reinterpret_cast<uint8_t*>(&info);
  std::memset(raw + kRecordBytesCleared, 0, kRecordBytesFromOtp - kRecordBytesCleared);
  const uint8_t reversed[4] = {m[24], m[23], m[22], m[21]};
  std::memcpy(raw + kRecordBytesFromOtp, reversed, sizeof reversed);
  info.year = m[otp::kWeek] & 0x0F;
  info.month = m[otp::kYearField] & 0x3F;
  info.day = m[otp::kDay] & 0x07;
  info.config1 = m[otp::kVendor];
  info.lens = {.present = 1, .id = m[otp::kLens]};
  info.irFilter.id = m[otp::kIrFilter];
  info.led.present = sensor_kit::BoardId() == kBoardWithLed ? 1 : 0;
  info.word88 = m[otp::kModuleVersion];
  info.driverBytes101[0] = m[otp::kRevision];
  FillFocusCalibration();
  (void)getSensorSerialNumString();
  LoadDefectTable(m + otp::kDefects1, m + otp::kDefects2);
  return 0;
}

void CImageSensorOV9762::FillFocusCalibration() {
  const uint8_t* m = nvmDataBuffer;
  sCImageSensorModuleInfo& info = *moduleRecord;
  const auto fill = [&](bool second, const uint16_t(&v)[4]) {
    info.color[second ? 1 : 0] = {.rgA = v[0], .bgA = v[1], .rgD50 = v[2], .bgD50 = v[3]};
    info.colorMode = second ? 1 : 0;
  };
  const auto clear = [&] {
    info.color[1] = {};
    info.colorMode = 1;
  };
  const uint8_t layout = m[otp::kLayout];
  if (layout <= 1) {
    const uint8_t flags = m[otp::kFocusFlagsOld];
    const uint8_t* b = m + (flags < 16 ? 32 : 40);
    uint16_t v[4];
    for (size_t i = 0; i < 4; ++i) {
      const auto value = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
      v[i] = static_cast<uint16_t>(m[otp::kRevisionDigit] == 31 ? value / 2 : value * 8);
    }
    if ((flags & 0x0F) == 1) {
      fill(true, v);
    } else if ((flags & 0x0F) == 0) {
      fill(false, v);
    } else {
      clear();
    }
    return;
  }
  const uint8_t flags = m[otp::kFocusFlags];
  if (flags >= 16 && (flags >> 4) < 15) {
    clear();
    return;
  }
  const uint8_t* a = m + (flags >= 16 ? 40 : 33);
  const uint8_t check = m[flags >= 16 ? 47 : 39];
  uint32_t sum = 0;
  for (size_t i = 0; i < 6; ++i) sum += a[i];
  const uint16_t v[4] = {static_cast<uint16_t>((a[4] >> 4 | a[0] << 4) * 8),
                         static_cast<uint16_t>(((a[4] & 15) | a[1] << 4) * 8),
                         static_cast<uint16_t>((a[5] >> 4 | a[2] << 4) * 8),
                         static_cast<uint16_t>(((a[5] & 15) | a[3] << 4) * 8)};
  if (layout == 2) {
    const bool valid = check == ((0U - sum) & 0xFF);
    if ((flags & 0x0F) == 1 && valid) {
      fill(true, v);
    } else if ((flags & 0x0F) == 0 && valid) {
      fill(false, v);
    } else {
      clear();
    }
    return;
  }
  // Layout 3 and later: each pair checked by its own nibble.
  const auto nibbles = [](uint8_t x) { return uint32_t{x & 15U} + (x >> 4); };
  const uint32_t first = (0U - (nibbles(a[0]) + nibbles(a[1]) + nibbles(a[4]))) & 15;
  const uint32_t second = (0U - (nibbles(a[2]) + nibbles(a[3]) + nibbles(a[5]))) & 15;
  info.colorMode = 1;
  info.color[1].rgA = first == (check >> 4) ? v[0] : uint16_t{0};
  info.color[1].bgA = first == (check >> 4) ? v[1] : uint16_t{0};
  info.color[1].rgD50 = second == (check & 15) ? v[2] : uint16_t{0};
  info.color[1].bgD50 = second == (check & 15) ? v[3] : uint16_t{0};
}

uint32_t CImageSensorOV9762::getSensorSerialNumString() {
  const uint8_t* m = nvmDataBuffer;
  char* text = moduleRecord->serialNumber;
  std::memset(text, 0, sensor_kit::kSerialTextBytes);
  const auto put = [&](size_t at, const char* symbols) { std::memcpy(text + at, symbols, 3); };
  const uint8_t vendor = m[otp::kVendor];
  const uint8_t configuration = m[otp::kConfiguration];
  const uint8_t version = m[otp::kModuleVersion];
  const uint8_t filterCode = m[otp::kIrFilter] & 0x0F;
  const uint8_t digit = m[otp::kRevisionDigit];
  if (vendor == 0x41 || vendor == 0x51 || vendor == 0x61) {
    put(0, vendor == 0x61 ? "DNM" : vendor == 0x51 ? "F0W" : "DN3");
    text[11] = 'F';
  }
  if (vendor == 0x41) {
    put(12, "7YP");
    text[15] = static_cast<char>('0' | ((configuration == 0x21 ? digit : digit + 2) & 0x0F));
  } else if (vendor == 0x61) {
    if (configuration == 0x21) {
      if (filterCode == 0) put(12, "CQN");
      if (filterCode == 8) put(12, "LKF");
    } else if (configuration == 0x22) {
      put(12, FocusModelVersion(version) ? "9V8" : "NQW");
    } else {
      put(12, "52P");
    }
    text[15] = static_cast<char>('0' + digit % 10);
  } else if (vendor == 0x51) {
    if (configuration == 0x22) {
      put(12, FocusModelVersion(version) ? "9V9" : "NQY");
    } else if (filterCode == 0) {
      put(12, "CQP");
    } else if (filterCode == 8) {
      put(12, "LKG");
    } else {
      return 1;
    }
    text[15] = static_cast<char>('0' + digit % 10);
  }
  text[3] = sensor_kit::kSerialAlphabet[m[otp::kWeek] & 15];
  const uint32_t year = m[otp::kYearField] & 63;
  text[4] = static_cast<char>('0' + year / 10 % 10);
  text[5] = static_cast<char>('0' + year % 10);
  text[6] = sensor_kit::kSerialAlphabet[m[otp::kDay] & 15];
  const uint32_t n =
      m[otp::kSerialValue] | m[otp::kSerialValue + 1] << 8 | m[otp::kSerialValue + 2] << 16;
  if (n > kMaxSerialValue) return 1;
  // A leading digit of 34 (n from 1,336,336 on) has no symbol: "?", and the serial fails.
  if (!sensor_kit::WriteBase34(n, 4, text + 7)) return 1;
  size_t length = 0;
  while (length < sensor_kit::kSerialSymbols && text[length] != '\0') ++length;
  char check = 0;
  if (!sensor_kit::SerialCheckSymbol(text, length, &check)) return 1;
  text[length] = check;
  std::memset(text + length + 1, 0, sensor_kit::kSerialTextBytes - length - 1);
  return 0;
}

void CImageSensorOV9762::LoadDefectTable(const uint8_t* first, const uint8_t* second) {
  if (!defects_.Allocate(kMaxDefects)) return;
  const auto keep = [this](int32_t x, int32_t y) {
    if (x < kMinColumn || x > kMaxColumn || y < 0 || y >= kRows) return;
    (void)defects_.Add(static_cast<uint16_t>(y), static_cast<uint16_t>(kMaxColumn - x));
  };
  for (uint32_t i = 0; i < kList1Entries; ++i) {
    const uint8_t* b = first + 3 * i;
    keep(b[1] << 4 | (b[2] & 15), (b[0] << 4 | b[2] >> 4) - kRowOffset);
  }
  for (uint32_t i = 0; i < kList2Entries; ++i) {
    const uint8_t* b = second + 3 * i;
    keep((b[0] & 31) << 6 | b[1] >> 2, ((b[1] & 3) << 8 | b[2]) - kRowOffset);
  }
  defects_.Sort();
  (void)packed_.Allocate(defects_.Count());
}

void CImageSensorOV9762::StaticDefectTableGet(unsigned int config,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  if (info != nullptr) *info = {.entries = packed_.Words(), .bytes = 0, .count = 0};
  if (count != nullptr) *count = 0;
  const sCImageSensorConfig* mode = ConfigGet(config);
  if (mode == nullptr || Binned(config)) return;
  const sensor_kit::DefectWindow window{.originX = mode->readoutX,
                                        .originY = mode->readoutY,
                                        .width = mode->width,
                                        .height = mode->height};
  sensor_kit::StaticDefectsOfMode(defects_, window, packed_, info, count, data);
}

void CImageSensorOV9762::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* version) {
  if (columns != nullptr) *columns = kShadingColumns;
  if (rows != nullptr) *rows = kShadingRows;
  if (version != nullptr) *version = kShadingBytes;
}

void CImageSensorOV9762::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  const uint8_t* m = nvmDataBuffer;
  if (grid != nullptr) std::memcpy(grid, m + otp::kShadingGrid, kShadingBytes);
  PerModuleComputeUniformLSCGridPos(kShadingColumns, kShadingRows, kGridStart, kGridEnd, kGridStart,
                                    kGridEnd, x, y);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kShadingBytes; ++i) sum += m[otp::kShadingGrid + i];
  if (m[otp::kLayout] < 2) sum += uint32_t{m[otp::kShadingExtra]} + m[otp::kShadingExtra + 1];
  if (valid != nullptr) {
    *valid = (m[otp::kShadingFlags] & 3) == 3 && m[otp::kShadingCheck] == ((0U - sum) & 0xFF);
  }
}
