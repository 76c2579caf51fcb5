// IMX314 and IMX354 module memory: revision and variant, the page read, the field map, the
// module information, the serial, the seven defect categories, the static defect table and the
// shading grid: see CImageSensorIMX314.h.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX314/CImageSensorIMX314.h"
#include "q6isp/drivers/SENSOR/IMX314/wire/imx314.h"
#include "q6isp/drivers/SENSOR/msb_bit_reader.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = imx314::reg;

constexpr uint8_t kVariantFirst = 0x10;
constexpr uint8_t kVariantSecond = 0x16;
// Layout versions come from byte 0 of module memory. Version 3 has a field map of its own, and 240
// and above share another.
constexpr uint8_t kLayoutVersion3 = 3;
constexpr uint8_t kLayoutVersionNew = 240;
// Position of the byte whose low three bits choose the defect layout: 1 selects the first offset
// column, any other value the second.
constexpr uint32_t kDefectLayout = 0x866;

/// One defect category: where its count byte lies in each layout, how many entries it may hold,
/// how an entry's bits split and how many pixels an entry stands for.
struct DefectCategory {
  uint16_t offset[2];  ///< First layout (0: none), second layout.
  // Upper limit for the stored count, so a count byte of 255 cannot run into the next category.
  uint8_t most;
  // Entries are packed without padding after the count byte. With 26 bits, 12 hold x, 12 hold y
  // and the low 2 the type, which matches shifts 14 and 2 and mask 3.
  uint8_t bits;
  uint8_t xShift;
  uint8_t yShift;
  uint8_t typeMask;
  uint8_t pixels;
};
// GetDerivedDefect tests these indices, so the order matters. Completely full categories stand for
// 40 + 40 + 40 + 59 + 32 + 30 + 10 = 251 pixels, which matters when changing kMaxDefects.
constexpr DefectCategory kCategories[] = {
    {{0x3C0, 0x600}, 20, 26, 14, 2, 3, 2}, {{0x402, 0x642}, 5, 24, 12, 0, 0, 8},
    {{0x412, 0x652}, 40, 24, 12, 0, 0, 1}, {{0x48B, 0x6CB}, 59, 24, 12, 0, 0, 1},
    {{0x53D, 0x77D}, 16, 26, 14, 2, 3, 2}, {{0x572, 0x7B2}, 15, 25, 13, 1, 1, 2},
    {{0, 0x5E0}, 10, 24, 12, 0, 0, 1},
};
// Stored coordinates include this margin; LoadDefectTable subtracts it to get sensor coordinates.
constexpr int32_t kStoredOffsetX = 8;
constexpr int32_t kStoredOffsetY = 56;

constexpr uint8_t kShadingColumns = 13;
constexpr uint8_t kShadingRows = 9;
// Four planes of 13 x 9 = 117 bytes. These sizes depend on each other, and the checksum position
// 471 is the 3 header bytes plus the 468 grid bytes.
constexpr uint16_t kShadingBytes = 468;
constexpr uint32_t kPlaneBytes = 117;
constexpr uint32_t kShadingChecksum = 471;
constexpr float kGridStart = 0.01F;
constexpr float kGridEnd = 0.99F;

/// Where these drivers keep their own bytes in the module information's driver bytes.
struct ModuleExtras {
  uint8_t calibrationValid;
  uint8_t vendor;
  uint8_t buildBytes[7];
};
// FillModuleRecord copies this structure over the driver bytes with memcpy, so it must not outgrow
// them.
static_assert(sizeof(ModuleExtras) <= sizeof(sCImageSensorModuleInfo::driverBytes45));

uint8_t SaturatedByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

// Returns 0 without a map, without a buffer or for an offset beyond the image, so a caller cannot
// tell these from a stored zero. The field number itself is not checked and must be below
// kMapFields.
uint16_t CImageSensorIMX314::OtpField(size_t field) const {
  if (!mapSet_ || nvmDataBuffer == nullptr || mapOffsets_[field] >= nvmDataSize) return 0;
  return nvmDataBuffer[mapOffsets_[field]];
}

// Chooses the field offsets for a layout version. For an unknown version mapSet_ becomes false,
// after which OtpField gives 0, the serial is refused and the shading data is reported invalid.
// The buffer must exist, as its first bytes are logged.
bool CImageSensorIMX314::NVMSetMap(uint8_t version) {
  const uint16_t* map = version == kLayoutVersion3     ? imx314::kMapVersion3
                        : version >= kLayoutVersionNew ? imx314::kMapVersion240
                                                       : nullptr;
  if (map == nullptr) {
    const uint8_t* m = nvmDataBuffer;
    CLogger::Print("IMX314 NVM: 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x\n", m[0], m[1], m[2], m[3],
                   m[4]);
    mapSet_ = false;
    return false;
  }
  std::copy_n(map, imx314::kMapFields, mapOffsets_);
  mapSet_ = true;
  return true;
}

// Copies a range of module memory into nvmDataBuffer at the same offset. Nothing is read when
// external data covers the range, when the whole image is already loaded or when there is no
// buffer.
void CImageSensorIMX314::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmLoaded != 0 || nvmDataBuffer == nullptr) {
    return;
  }
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kOtpEnable, 1);
  ISP_delay(0, 2);
  // Only the range asked for, inside the image, and no read across a page end.
  const uint32_t end = std::min<uint64_t>(uint64_t{offset} + length, nvmDataSize);
  const bool wholePages = offset == 0 && length % imx314::kOtpPageBytes == 0;
  // Matches no real page, so the first pass has to select one.
  uint32_t page = ~0U;
  for (uint32_t at = offset; at < end;) {
    if (at / imx314::kOtpPageBytes != page) {
      page = at / imx314::kOtpPageBytes;
      (void)bus.Write8(reg::kOtpPage, static_cast<uint8_t>(page));
    }
    const uint32_t within = at % imx314::kOtpPageBytes;
    const uint32_t step = wholePages ? imx314::kOtpPageBytes : 4U;
    // The smallest of step, remaining bytes and rest of the page. If a page were 64 bytes, offset
    // 62 with length 10 would read 2 bytes, then 4 and 4 from the next page.
    const uint32_t n = std::min({step, end - at, imx314::kOtpPageBytes - within});
    (void)bus.Read(static_cast<uint16_t>(reg::kOtpWindow + within), nvmDataBuffer + at, n);
    at += n;
  }
  // Only a request for the full image counts as loaded, so a partial read does not block later
  // ones.
  if (length == nvmDataSize) nvmLoaded = 1;
}

// Runs first in both ModuleInfoGet methods, because they may replace the revision_ it reads with a
// fixed value.
uint32_t CImageSensorIMX314::ReadRevisionRegisters() {
  const sensor_kit::SensorBus bus = Bus();
  uint8_t value = 0;
  (void)bus.Read(reg::kRevisionByte, &value, 1);
  revisionNibble_ = value & 0x0F;
  (void)bus.Read(reg::kRevision, &revision_, 1);
  return 0;
}

uint32_t CImageSensorIMX314::ModuleInfoGet() {
  const sensor_kit::SensorBus bus = Bus();
  ReadRevisionRegisters();
  uint8_t variant = 0;
  (void)bus.Read(reg::kVariant, &variant, 1);
  if (variant == kVariantFirst) CLogger::Print("IMX314 Brollin Identified. ES1 version\n");
  // This variant value alone is not enough: revision_ becomes 3 only if the two identity bytes,
  // read after the access code, match as well. Otherwise the revision read from the sensor stays.
  if (variant == kVariantSecond) {
    WriteAccessCode();
    uint8_t id[2] = {};
    if (bus.Read(reg::kImx354Identity, id, sizeof id) == 0 &&
        std::memcmp(id, imx314::kIdentity, sizeof id) == 0) {
      CLogger::Print("IMX314 Brollin+ Identified. ES2 selected\n");
      revision_ = 3;
    }
  }
  (void)bus.Read(reg::kRevisionByte, &revisionByte_, 1);
  FillModuleRecord();
  return 0;
}

// Sets revision 2 without probing the variant, then fills the record in the same way as the
// IMX314.
uint32_t CImageSensorIMX354::ModuleInfoGet() {
  ReadRevisionRegisters();
  revision_ = 2;
  (void)Bus().Read(imx314::reg::kRevisionByte, &revisionByte_, 1);
  FillModuleRecord();
  return 0;
}

// Order matters here: the image is loaded before the map is chosen from its first byte, and the
// map must be set before OtpField returns stored values.
void CImageSensorIMX314::FillModuleRecord() {
  sCImageSensorModuleInfo& info = *moduleRecord;
  // Revision in the low byte, revision byte above it: 3 and 0x1A give 0x1A03. The caller must have
  // settled revision_ by now.
  info.word88 = uint32_t{revision_} | uint32_t{revisionByte_} << 8;
  NVMDataLoadFromSensor(0, kNvmBytes);
  if (NVMSetMap(nvmDataBuffer[0])) {
    info.actuator = {.present = 0, .id = 0};
    // The lens number is the top three bits of the byte, so 0x60 gives 3.
    info.lens = {.present = 1, .id = static_cast<uint16_t>(OtpField(6) >> 5)};
    info.config1 = static_cast<uint16_t>(OtpField(2) >> 3);
    info.irFilter = {.present = 1, .id = OtpField(7)};
    info.focus = {.present = 0, .id = 0};
    info.led = {.present = 1, .id = 1};
    const uint16_t build = ConfigurationNumber();
    info.recordWord = build;
    ModuleExtras extras{.calibrationValid = build != 0 ? uint8_t{1} : uint8_t{0},
                        .vendor = static_cast<uint8_t>(OtpField(2))};
    // These bytes start at map entry 12, where the serial is read from too.
    std::memcpy(extras.buildBytes, nvmDataBuffer + mapOffsets_[12], sizeof extras.buildBytes);
    std::memcpy(info.driverBytes45, &extras, sizeof extras);
    FillFocusCalibration();
    (void)getSensorSerialNumString();
    // Has to follow the serial, since the date is parsed from its text.
    FillBuildDate();
  }
  // Runs even for an unknown layout version, because the defect offsets are fixed and do not come
  // from the map.
  LoadDefectTable();
}

// Picks one of two stored copies: map entry 14 when the low four bits of field 15 are zero, else
// entry 16.
void CImageSensorIMX314::FillFocusCalibration() {
  const uint16_t copy = (OtpField(15) & 0x0F) == 0 ? mapOffsets_[14] : mapOffsets_[16];
  const uint8_t* bytes = nvmDataBuffer + copy;
  const bool littleEndian =
      nvmDataBuffer[0] == kLayoutVersion3 || (OtpField(2) == 'I' && OtpField(4) == 'P');
  uint16_t words[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t first = bytes[2 * i];
    const uint8_t second = bytes[2 * i + 1];
    const uint16_t value = littleEndian ? static_cast<uint16_t>(second << 8 | first)
                                        : static_cast<uint16_t>(first << 8 | second);
    // Keeps 12 bits and scales by 8. Bytes 12 34, high byte first, give 0x234 = 564 and then 4512.
    // The largest result, 32760, fits 16 bits.
    words[i] = static_cast<uint16_t>((value & 0x0FFF) * 8);
  }
  moduleRecord->color[0] = {.rgA = words[0], .bgA = words[1], .rgD50 = words[2], .bgD50 = words[3]};
}

uint32_t CImageSensorIMX314::getSensorSerialNumString() {
  if (!mapSet_) return 1;
  return sensor_kit::SerialFromModuleBytes(nvmDataBuffer + mapOffsets_[12],
                                           moduleRecord->serialNumber);
}

// The low four bits of an ASCII digit are its value. Characters 3 to 6 reading 4117 give year 4,
// month 11 and day 7.
void CImageSensorIMX314::FillBuildDate() {
  const char* text = moduleRecord->serialNumber;
  moduleRecord->year = text[3] & 0x0F;
  moduleRecord->month = static_cast<uint16_t>((text[4] & 0x0F) * 10 + (text[5] & 0x0F));
  moduleRecord->day = text[6] & 0x0F;
}

// Pixel 0 is the stored position; later ones are derived from it according to the category.
void CImageSensorIMX314::GetDerivedDefect(uint32_t category, uint32_t k, uint32_t type, int32_t x,
                                          int32_t y, int32_t* derivedX, int32_t* derivedY) {
  *derivedX = x;
  *derivedY = y;
  if (k == 0) return;
  if (category == 0 || category == 4) {
    const int32_t d = category == 0 ? 2 : 4;
    // Direction of the partner pixel by type: right, down-right, down, down-left. In category 4
    // the distance is 4, so type 3 at (100, 50) leads to (96, 54).
    static constexpr int32_t kSteps[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    *derivedX = x + kSteps[type & 3][0] * d;
    *derivedY = y + kSteps[type & 3][1] * d;
  } else if (category == 5) {
    if (type == 1) *derivedX = x + 6;
    if (type == 0) *derivedY = y + 6;
  } else if (category == 1) {
    // A 2 x 4 block, row by row.
    *derivedX = x + static_cast<int32_t>(k & 1);
    *derivedY = y + static_cast<int32_t>(k >> 1);
  }
}

// Collects the defects of all categories in sensor coordinates. StaticDefectTableGet later maps
// them to a mode.
void CImageSensorIMX314::LoadDefectTable() {
  if (!defects_.Allocate(kMaxDefects)) return;
  const size_t layout = (nvmDataBuffer[kDefectLayout] & 7) == 1 ? 0 : 1;
  for (uint32_t c = 0; c < std::size(kCategories); ++c) {
    const DefectCategory& category = kCategories[c];
    const uint16_t offset = category.offset[layout];
    // Offset 0 means the category does not exist in this layout.
    if (offset == 0) continue;
    const uint32_t count = std::min<uint32_t>(nvmDataBuffer[offset], category.most);
    sensor_kit::CMsbBitReader reader(nvmDataBuffer, nvmDataSize, offset + 1u);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t entry = 0;
      // The reader ends at the image size; an entry that does not fit ends the category.
      if (!reader.Read(category.bits, &entry)) break;
      // A 24 bit entry 0x06C0A8 holds x 0x06C = 108 and y 0x0A8 = 168, which become 100 and 112.
      const int32_t x = static_cast<int32_t>((entry >> category.xShift) & 0xFFF) - kStoredOffsetX;
      const int32_t y = static_cast<int32_t>((entry >> category.yShift) & 0xFFF) - kStoredOffsetY;
      const uint32_t type = entry & category.typeMask;
      for (uint32_t k = 0; k < category.pixels; ++k) {
        int32_t px = 0;
        int32_t py = 0;
        GetDerivedDefect(c, k, type, x, y, &px, &py);
        // Positions in the margin come out negative and would turn into large unsigned numbers
        // when stored. Add takes the row before the column.
        if (static_cast<int16_t>(px) < 0 || static_cast<int16_t>(py) < 0) continue;
        (void)defects_.Add(static_cast<uint16_t>(py), static_cast<uint16_t>(px));
      }
    }
  }
  // Sorted once all categories are in, as they follow one another without regard to position;
  // packed_ is then sized by the final count.
  defects_.Sort();
  (void)packed_.Allocate(defects_.Count());
}

void CImageSensorIMX314::StaticDefectTableGet(unsigned int config,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  // Empty answers come first, so an unknown mode or one without a readout window yields an empty
  // table. The entries pointer refers to packed_, which this object owns.
  if (info != nullptr) *info = {.entries = packed_.Words(), .bytes = 0, .count = 0};
  if (count != nullptr) *count = 0;
  size_t windowCount = 0;
  const imx314::sReadoutWindow* windows = Windows(&windowCount);
  const sCImageSensorConfig* mode = ConfigGet(config);
  if (mode == nullptr || config >= windowCount) return;
  const imx314::sReadoutWindow& first = windows[0];
  const imx314::sReadoutWindow& window = windows[config];
  // The origin is measured from the cropped start of window 0. A mode starting at 24, with window
  // 0 at 8 and cropped by 8, has origin 24 - 8 - 8 = 8.
  const sensor_kit::DefectWindow map{
      .originX = window.xStart - first.xStart - first.cropX,
      .originY = window.yStart - first.yStart - first.cropY,
      .foldX = mode->hBinning != 0,
      .foldY = mode->vBinning != 0,
      .cropX = window.cropX,
      .cropY = window.cropY,
      .width = mode->width,
      .height = mode->height,
  };
  sensor_kit::StaticDefectsOfMode(defects_, map, packed_, info, count, data);
}

void CImageSensorIMX314::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* version) {
  if (columns != nullptr) *columns = kShadingColumns;
  if (rows != nullptr) *rows = kShadingRows;
  if (version != nullptr) *version = kShadingBytes;
}

// Grid positions are filled in even without module data. The grid itself may be copied although
// valid ends up 0, so callers must look at valid before using it.
void CImageSensorIMX314::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  PerModuleComputeUniformLSCGridPos(kShadingColumns, kShadingRows, kGridStart, kGridEnd, kGridStart,
                                    kGridEnd, x, y);
  if (valid != nullptr) *valid = 0;
  if (!mapSet_) return;
  // The block is 3 header bytes, the first holding the flags, then 468 grid bytes and the
  // checksum.
  const uint8_t* block = nvmDataBuffer + mapOffsets_[17];
  const uint8_t* table = block + 3;
  if (grid != nullptr) std::memcpy(grid, table, kShadingBytes);
  const uint16_t configuration = ConfigurationNumber();
  // One combination of module fields and configuration number has its shading data refused.
  const bool vetoed = OtpField(1) == 21 && (OtpField(2) & 0xF8) == 0x48 && OtpField(3) == 12 &&
                      (configuration == 0x4060 || configuration == 0x4080);
  const uint8_t flags = block[0];
  // Both low flag bits must be set for the data to count.
  if (vetoed || (flags & 3) != 3) return;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kShadingBytes; ++i) sum += table[i];
  if (nvmDataBuffer[0] >= kLayoutVersionNew) sum += uint32_t{flags} + block[1] + block[2];
  // The stored byte is the two's complement of the sum: a sum of 1000 ends in 0xE8 and needs 0x18.
  // It is checked on the module bytes, so the corner changes made in grid do not affect it.
  const bool checksumHolds = block[kShadingChecksum] == ((0U - sum) & 0xFF);
  // The upper six flag bits: 0x13 gives kind 4 and 0x0F gives kind 3.
  const uint32_t kind = flags >> 2;
  if (grid != nullptr && (kind == 4 || kind == 3)) {
    // Moves each corner outward along its row by linear extrapolation, 62 parts of 274 or 164 of
    // 172. On the right, 336 is d plus that distance, counted from the inner neighbour. For kind
    // 4, g[0] = 100 and g[1] = 154 give 100 - 12 = 88.
    const int32_t m = kind == 4 ? -62 : -164;
    const int32_t d = kind == 4 ? 274 : 172;
    // Corners beyond the grid's byte range saturate rather than wrap.
    for (uint32_t plane = 0; plane < 4; ++plane) {
      uint8_t* g = grid + plane * kPlaneBytes;
      g[0] = SaturatedByte(g[0] + (g[1] - g[0]) * m / d);
      g[12] = SaturatedByte(g[11] + (g[12] - g[11]) * 336 / d);
      g[104] = SaturatedByte(g[104] + (g[105] - g[104]) * m / d);
      g[116] = SaturatedByte(g[115] + (g[116] - g[115]) * 336 / d);
    }
  }
  if (valid != nullptr) *valid = checksumHolds ? 1 : 0;
}
