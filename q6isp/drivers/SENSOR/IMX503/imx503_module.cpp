// IMX503: module data (8,192 bytes of NVM, the dual-camera parser its only parser), the defect
// list decoded from the NVM's bit-packed block and the parser's hermit lists, temperature, lens
// shading, the phase-detection description and the remaining queries.
//
// The defect block at 0x14C0: a count of 25-bit records of a leading list that is skipped, then
// the counts of categories 0-9 (5 as a 16-bit count, no 6) and their records in one bit stream,
// most significant bit first. Records hold x in bits 24-12 and y in bits 11-0; the two-pixel
// categories take their neighbour's direction from the record's lowest bits. A count that claims
// more than the NVM or the hermit buffer holds reads what fits and stops.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX503/CImageSensorIMX503.h"
#include "q6isp/drivers/SENSOR/msb_bit_reader.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX503/imx503_module";
constexpr uint8_t kBlockLayoutMark = 0xFE;
constexpr uint16_t kDefectBlock = 0x14C0;
constexpr uint16_t kDefectStream = 0x14CB;
constexpr uint16_t kDefectXOffset = 8, kDefectYOffset = 0x24;
constexpr uint32_t kLeadingRecordBits = 25;
constexpr unsigned kHermitStartBit = 5;
constexpr unsigned kSysCfgBootArg = 0x11;
constexpr uint32_t kSifrRdHeightOffset = 189;

/// One category of the defect block: its count (at `countAt` from the block's base, or from the
/// parser), the bits of a record and its kind (0-3 shaped, 4 a single pixel).
struct Category {
  uint16_t countAt;
  bool wideCount;
  uint8_t bits;
  uint8_t kind;
  uint8_t typeMask;
};
constexpr Category kCategories[] = {
    {0x14C1, false, 25, 0, 0}, {0x14C2, false, 27, 1, 3}, {0x14C3, false, 27, 2, 3},
    {0x14C4, false, 26, 3, 1}, {0x14C5, false, 25, 4, 0}, {0x14C6, true, 25, 4, 0},
    {0x14C8, false, 25, 4, 0}, {0x14C9, false, 25, 4, 0}, {0x14CA, false, 25, 4, 0},
};

}  // namespace

uint32_t CImageSensorIMX503::ModuleInfoGet() {
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  generation = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | generation;
  uint8_t subVersion = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &subVersion, 1);
  chipSubVersion = subVersion >> 6;
  agile.count = imx403::kArrays;
  NVMDataLoadFromSensor(0, nvmSize);
  if (dualCameraParser == nullptr) {
    dualCameraParser =
        CNVMParserDualCamera::IsSupported(NameAppend("NVMV2").text, this, nvm, IDGet());
    if (dualCameraParser != nullptr && sysCfgData == nullptr &&
        ParserSysCfgFromBootArg(kSysCfgBootArg) != 0) {
      VRN_ERROR("%s: %s: SysCfg parse from bootArg failed", NameGet(), "ModuleInfoGet");
    }
  }
  pixelFrequency.count = 1;
  arrayLength = imx503::kArrayCodes;
  mipi.count = static_cast<int16_t>(arrayLength);
  if (nvm[0] >= kBlockLayoutMark && nvm[1] == 0) {
    newLayout = 1;
    ModuleInfoGet_New();
    if (dualCameraParser != nullptr) {
      // The record's build word, where the parser filed the camera build alone.
      moduleRecord->config6 =
          static_cast<uint16_t>(dualCameraParser->GetBuildInfoCameraBuild() << 8 |
                                (dualCameraParser->GetBuildInfoConfigNumber() & 0xFF));
    }
  }
  LoadDefectTable(0, 0, kDefectXOffset, kDefectYOffset);
  if (CSystemConfigurator::instance != nullptr) {
    if (const sChannelConnectivity* board = CSystemConfigurator::instance->ConnectivitiesGet(0)) {
      sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
    }
  }
  // Without the dual-camera parser there is no calibration source.
  if (dualCameraParser != nullptr) {
    imx343::parsers::FocusPixelData(nullptr, dualCameraParser, &focusPixelGainMap,
                                    &focusPixelXtalk);
    DecodeFocusUnit();
    uint8_t lsc = 0;
    (void)dualCameraParser->GetLSCRevision(&lsc);
    lscVersion = lsc & 0x1F;
    moduleRecord->lscVersion = lscVersion;
  }
  return 0;
}

// Defects.

uint32_t CImageSensorIMX503::GetNBitsFromNVM(unsigned int bits, bool first, uint32_t offset,
                                             unsigned int startBit, uint32_t) {
  if (first) bitPosition = size_t{offset} * 8 + (7 - (startBit & 7));
  if (bits == 0) return 0;
  const size_t end = size_t{nvmSize} * 8;
  if (bits > 32 || bitPosition > end || end - bitPosition < bits) {
    bitStreamEnded = true;
    return 0;
  }
  uint32_t value = 0;
  for (unsigned i = 0; i < bits; ++i, ++bitPosition) {
    value = value << 1 | ((nvm[bitPosition / 8] >> (7 - bitPosition % 8)) & 1U);
  }
  nvmBitOffset = static_cast<uint16_t>(bitPosition / 8);
  return value;
}

void CImageSensorIMX503::AddRecordPixels(unsigned int kind, uint32_t type, int x, int y) {
  const auto add = [this](int px, int py) {
    if (px < 0 || py < 0) return;
    (void)defects.Add(static_cast<uint16_t>(py), static_cast<uint16_t>(px));
  };
  add(x, y);
  // The neighbour of a two-pixel record, by its type, at the category's distance.
  static constexpr int kStep[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  switch (kind) {
    case 0:
      for (int row = 1; row < 4; ++row) add(x, y + row);
      break;
    case 1:
    case 2: {
      const int distance = kind == 1 ? 2 : 4;
      add(x + distance * kStep[type & 3][0], y + distance * kStep[type & 3][1]);
      break;
    }
    case 3:
      if (type == 1) {
        add(x + 6, y);
      } else {
        add(x, y + 6);
      }
      break;
    default:
      break;
  }
}

void CImageSensorIMX503::LoadDefectTable(uint16_t base, uint16_t, uint16_t xOffset,
                                         uint16_t yOffset) {
  (void)defects.Allocate(kMaxDefects);
  (void)packedDefects.Allocate(0);
  bitStreamEnded = false;
  const auto decode = [&](uint32_t value, const Category& category) {
    const int x = static_cast<int>((value >> 12) & 0x1FFF) - xOffset;
    const int y = static_cast<int>(value & 0xFFF) - yOffset;
    AddRecordPixels(category.kind, value & category.typeMask, x, y);
  };
  if (uint32_t{base} + kDefectStream < nvmSize) {
    const uint32_t leading = nvm[base + kDefectBlock];
    const uint32_t stream =
        base + kDefectStream + (leading * kLeadingRecordBits + 7) / 8;  // Whole bytes.
    bool opened = false;
    for (const Category& category : kCategories) {
      const uint32_t at = base + uint32_t{category.countAt};
      const uint32_t count =
          category.wideCount ? uint32_t{nvm[at]} << 8 | nvm[at + 1] : uint32_t{nvm[at]};
      for (uint32_t entry = 0; entry < count && !bitStreamEnded; ++entry) {
        const uint32_t value = GetNBitsFromNVM(category.bits, !opened, stream, 7, base);
        opened = true;
        if (!bitStreamEnded) decode(value, category);
      }
    }
  }
  // Categories 10 and 11: the parser's D50 and dark hermit lists, each read from bit 5.
  if (dualCameraParser != nullptr) {
    constexpr Category kHermit{0, false, 25, 4, 0};
    for (int list = 0; list < 2; ++list) {
      const uint32_t count = list == 0 ? dualCameraParser->GetD50HermitDefectCount()
                                       : dualCameraParser->GetDarkHermitDefectCount();
      std::memset(hermitDefects, 0, sizeof hermitDefects);
      (void)(list == 0 ? dualCameraParser->GetD50HermitDefecList(hermitDefects)
                       : dualCameraParser->GetDarkHermitDefecList(hermitDefects));
      sensor_kit::CMsbBitReader reader(hermitDefects, kHermitBytes, 0, kHermitStartBit);
      uint32_t value = 0;
      for (uint32_t entry = 0; entry < count && reader.Read(kHermit.bits, &value); ++entry) {
        decode(value, kHermit);
      }
    }
  }
  if (defects.Count() != 0) {
    defects.Sort();
    (void)packedDefects.Allocate(defects.Count());
  }
}

// Temperature, lens shading, phase detection.

float CImageSensorIMX503::SensorTemperatureReadGet() { return ReadTemperature(true); }

void CImageSensorIMX503::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  const bool large = lscVersion > 1;
  if (columns != nullptr) *columns = large ? imx403::kLargeColumns : imx403::kSmallColumns;
  if (rows != nullptr) *rows = large ? imx403::kLargeRows : imx403::kSmallRows;
  if (size != nullptr) *size = large ? imx403::kLargeBytes : imx403::kSmallBytes;
}

void CImageSensorIMX503::PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x,
                                         float* y) {
  const bool large = lscVersion > 1;
  LscGrid(large, x, y);
  uint8_t ok = 0;
  if (dualCameraParser != nullptr) {
    ok = imx343::parsers::Lsc(nullptr, dualCameraParser, table,
                              large ? imx403::kLargeBytes : imx403::kSmallBytes);
  }
  if (valid != nullptr) *valid = ok;
}

void CImageSensorIMX503::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  if (sensor == nullptr) return;
  PdafInfoOf(mode, sensor);
  if (IsSifrOnGet(mode) != 0) sensor->height /= 2;
}

// Queries.

uint32_t CImageSensorIMX503::OffsetForSifrRDHeightGet() const { return kSifrRdHeightOffset; }
void CImageSensorIMX503::UpdateHdrWB(unsigned short, unsigned short) {}
uint32_t CImageSensorIMX503::IsPhotoConfiguration(unsigned int) const { return 1; }

uint32_t CImageSensorIMX503::IsSifrOnGet(unsigned long mode) const {
  switch (mode) {
    case 1:
    case 5:
    case 12:
    case 13:
    case 15:
    case 17:
    case 18:
      return 1;
    default:
      return 0;
  }
}

void CImageSensorIMX503::ThumbnailSet(unsigned long, unsigned long) {
  CLogger::Print("%s: %s Not supported on IMX503\n", NameGet(), "ThumbnailSet");
}

void CImageSensorIMX503::ThumbnailEnable(eImageSensorDataType, bool) {
  CLogger::Print("%s: %s Not supported on IMX503\n", NameGet(), "ThumbnailEnable");
}
