// IMX372: module data (4,096 bytes of NVM; the dual-camera parser its only parser, and only for
// the block layout), the defect list with its derived neighbours, temperature, lens shading and
// the chip's answers to the capture line's queries.
//
// Defects: groups 0-10 from the NVM's defect block as the IMX343 packs them (counts at 0xB00,
// the stream from bit 7 of 0xB0B), groups 11 and 12 from the parser's D50 and dark hermit lists,
// each read from bit 5 of the first byte of the 25-byte buffer. A count that claims more than
// the NVM or the buffer holds reads what fits and stops.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/IMX372/CImageSensorIMX372.h"
#include "q6isp/drivers/SENSOR/msb_bit_reader.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX372/imx372_module";
constexpr uint8_t kBlockLayoutMark = 0xFE;
constexpr unsigned kSysCfgBootArg = 0x12;
constexpr uint16_t kDefectXOffset = 8, kDefectYOffset = 0x0C;
constexpr uint16_t kFirstStream = 0x0B0B;
constexpr unsigned kHermitStartBit = 5;
constexpr uint16_t kTemperatureEnable = 0x0128, kTemperature = 0x0129;
constexpr uint32_t kSifrRdHeightOffsetMode7 = 241, kSifrRdHeightOffset = 57;
constexpr size_t kBuildStringBytesAt[8] = {0xFCC, 0xFCD, 0xFCF, 0xFD0, 0xFD1, 0xFD2, 0xFD3, 0xFD4};

struct Group {
  uint16_t countAt;  ///< From the block's base.
  bool wideCount;
  uint8_t bits;
  uint8_t typeMask;
};
constexpr Group kGroups[] = {
    {0xB00, false, 25, 0}, {0xB01, false, 27, 3}, {0xB02, false, 27, 3}, {0xB03, false, 26, 1},
    {0xB04, false, 25, 0}, {0xB05, true, 25, 0},  {0xB07, false, 25, 0}, {0xB08, false, 25, 0},
    {0xB09, false, 25, 0}, {0xB0A, false, 25, 0},
};
/// Group numbers of the rows above (group 6 has none).
constexpr unsigned kGroupNumbers[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10};

/// Pixels a record of a group gives: eight for group 0, two for groups 1-3, else one.
unsigned PixelsOf(unsigned group) { return group == 0 ? 8 : group <= 3 ? 2 : 1; }

}  // namespace

// Module data.

uint32_t CImageSensorIMX372::ModuleInfoGet() {
  CLogger::Print("IMX372: %s: \n", NameGet());
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  rawGeneration = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | rawGeneration;
  generation = std::max<uint8_t>(rawGeneration, 2);
  uint8_t fab = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &fab, 1);
  CLogger::Print("IMX372: %s: reg:0002 sensorFabID:0x%x,  %d\n", NameGet(), unsigned{fab},
                 __LINE__);
  subVersion = static_cast<uint8_t>(fab >> 6);
  CLogger::Print("IMX372: %s: FABID: 0x%x, ver: 0x%x\n", NameGet(), unsigned{fab},
                 unsigned{subVersion});
  NVMDataLoadFromSensor(0, nvmSize);
  mipi.count = imx372::kLinkFrequencies;
  pixelFrequency.count = 2;
  if (nvm[0] < kBlockLayoutMark || nvm[1] != 0) {
    newLayout = 0;
  } else {
    if (dualCameraParser == nullptr) {
      dualCameraParser =
          CNVMParserDualCamera::IsSupported(NameAppend("NVMV2").text, this, nvm, IDGet());
      if (dualCameraParser != nullptr && sysCfgData == nullptr &&
          ParserSysCfgFromBootArg(kSysCfgBootArg) != 0) {
        VRN_ERROR("%s: %s: SysCfg parse from bootArg failed", NameGet(), "ModuleInfoGet");
      }
    }
    newLayout = 1;
    ModuleInfoGet_New();
  }
  if (CSystemConfigurator::instance != nullptr) {
    if (const sChannelConnectivity* board = CSystemConfigurator::instance->ConnectivitiesGet(4)) {
      sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
    }
  }
  if (dualCameraParser != nullptr) {
    uint8_t lsc = 0;
    (void)dualCameraParser->GetLSCRevision(&lsc);
    moduleRecord->lscVersion = lsc & 0x1F;
  }
  LoadDefectTable(0, 0, kDefectXOffset, kDefectYOffset);
  return 0;
}

void CImageSensorIMX372::ModuleInfoGet_New() {
  using namespace imx343::module_info;
  sCImageSensorModuleInfo& info = *moduleRecord;
  if (dualCameraParser != nullptr) (void)dualCameraParser->UpdateModuleBuildInfo(&info);
  info.actuator.present = 0;
  info.focus.present = 0;
  info.lens.present = 1;
  info.irFilter.present = 1;
  info.led = {1, kLedId};
  if (pApsCalData != nullptr && dualCameraParser != nullptr) {
    (void)dualCameraParser->GetAPSCalData(pApsCalData, static_cast<eLensApsCalibrationSource>(0));
  }
  uint8_t build[kBuildStringBytes];
  for (size_t i = 0; i < kBuildStringBytes; ++i) build[i] = nvm[kBuildStringBytesAt[i]];
  SetBuildString(info, build);
  info.colorMode = 1;  // The colour calibration is read.
  uint16_t abs[4] = {};
  if (dualCameraParser != nullptr)
    (void)dualCameraParser->GetABSColorCal(&abs[0], &abs[1], &abs[2], &abs[3]);
  SetAbsColor(info, abs);
  if (dualCameraParser != nullptr &&
      dualCameraParser->GetDualColorReCalData(moduleColorRecord) == 0) {
    SetDualColorRecal(info, moduleColorRecord);
  }
  (void)getSensorSerialNumString();
  if (dualCameraParser != nullptr) {
    // The record's build word, where the parser filed the camera build alone.
    info.config6 = static_cast<uint16_t>(dualCameraParser->GetBuildInfoCameraBuild() << 8 |
                                         (dualCameraParser->GetBuildInfoConfigNumber() & 0xFF));
  }
  SetDates(info);
}

// Defects.

void CImageSensorIMX372::GetDerivedDefect(unsigned int group, unsigned int pixel, uint32_t type,
                                          int x, int y, int* outX, int* outY) {
  static constexpr int kBlock[8][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1},
                                       {0, 2}, {1, 2}, {0, 3}, {1, 3}};
  static constexpr int kStep[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  int dx = 0;
  int dy = 0;
  if (group == 0 && pixel < 8) {
    dx = kBlock[pixel][0];
    dy = kBlock[pixel][1];
  } else if ((group == 1 || group == 2) && pixel == 1) {
    const int distance = group == 1 ? 2 : 4;
    dx = distance * kStep[type & 3][0];
    dy = distance * kStep[type & 3][1];
  } else if (group == 3 && pixel == 1) {
    dx = type == 1 ? 6 : 0;
    dy = type == 1 ? 0 : 6;
  }
  *outX = x + dx;
  *outY = y + dy;
}

void CImageSensorIMX372::LoadDefectTable(uint16_t base, uint16_t, uint16_t xOffset,
                                         uint16_t yOffset) {
  (void)defects.Allocate(kMaxDefects);
  (void)packedDefects.Allocate(0);
  const auto add = [this, xOffset, yOffset](unsigned group, uint32_t value, uint32_t mask) {
    const int x = static_cast<int>((value >> 12) & 0x1FFF) - xOffset;
    const int y = static_cast<int>(value & 0xFFF) - yOffset;
    for (unsigned pixel = 0; pixel < PixelsOf(group); ++pixel) {
      int px = 0;
      int py = 0;
      GetDerivedDefect(group, pixel, value & mask, x, y, &px, &py);
      if (px >= 0 && py >= 0)
        (void)defects.Add(static_cast<uint16_t>(py), static_cast<uint16_t>(px));
    }
  };
  bitStreamEnded = false;
  bool opened = false;
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    const Group& group = kGroups[g];
    const uint32_t at = uint32_t{base} + group.countAt;
    if (at + (group.wideCount ? 1 : 0) >= nvmSize) continue;
    const uint32_t count = group.wideCount ? uint32_t{nvm[at]} << 8 | nvm[at + 1] : nvm[at];
    for (uint32_t entry = 0; entry < count && !bitStreamEnded; ++entry) {
      const uint32_t value =
          GetNBitsFromNVM(group.bits, !opened, uint32_t{base} + kFirstStream, 7, base);
      opened = true;
      if (!bitStreamEnded) add(kGroupNumbers[g], value, group.typeMask);
    }
  }
  nvmBitOffset = static_cast<uint16_t>(bitPosition / 8);
  if (dualCameraParser != nullptr) {
    for (unsigned group = 11; group <= 12; ++group) {
      const uint32_t count = group == 11 ? dualCameraParser->GetD50HermitDefectCount()
                                         : dualCameraParser->GetDarkHermitDefectCount();
      std::memset(hermitDefects, 0, sizeof hermitDefects);
      (void)(group == 11 ? dualCameraParser->GetD50HermitDefecList(hermitDefects)
                         : dualCameraParser->GetDarkHermitDefecList(hermitDefects));
      sensor_kit::CMsbBitReader reader(hermitDefects, kHermitBytes, 0, kHermitStartBit);
      uint32_t value = 0;
      for (uint32_t entry = 0; entry < count && reader.Read(25, &value); ++entry) {
        add(group, value, 0);
      }
    }
  }
  if (defects.Count() != 0) {
    defects.Sort();
    (void)packedDefects.Allocate(defects.Count());
  }
}

void CImageSensorIMX372::StaticDefectTableGet(unsigned int mode,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  CImageSensorIMX343::StaticDefectTableGet(mode, info, count, data);
}

// Temperature.

float CImageSensorIMX372::SensorTemperatureReadGet() {
  uint8_t raw = 0;
  if (streaming == 0 || idleTemperatureAllowed != 0) {
    (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x01);
    (void)RegOneByteUpdate(kTemperatureEnable, 0x01);
    KS_delay(0, 2);
    (void)imx343::bus::Read(busController, address, kTemperature, &raw, 1);
    (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x00);
  } else {
    (void)imx343::bus::Read(busController, address, kTemperature, &raw, 1);
  }
  (void)RegOneByteUpdate(kTemperatureEnable, 0x01);
  floatTemperature = static_cast<float>(raw) * 105.0F / 254.0F - 10.0F;
  return floatTemperature;
}

// Lens shading.

void CImageSensorIMX372::PerModulePosGet(float* x, float* y) const {
  if (x == nullptr || y == nullptr) return;
  if (moduleRecord->lscVersion > 1) {
    std::copy(std::begin(imx372::kLargeGridX), std::end(imx372::kLargeGridX), x);
    std::copy(std::begin(imx372::kLargeGridY), std::end(imx372::kLargeGridY), y);
  } else {
    std::copy(std::begin(imx372::kSmallGridX), std::end(imx372::kSmallGridX), x);
    std::copy(std::begin(imx372::kSmallGridY), std::end(imx372::kSmallGridY), y);
  }
}

void CImageSensorIMX372::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  CLogger::Print("372:%s: \n", NameGet());
  const bool large = moduleRecord->lscVersion > 1;
  if (columns != nullptr) *columns = large ? imx372::kLargeColumns : imx372::kSmallColumns;
  if (rows != nullptr) *rows = large ? imx372::kLargeRows : imx372::kSmallRows;
  if (size != nullptr) *size = large ? imx372::kLargeBytes : imx372::kSmallBytes;
}

void CImageSensorIMX372::PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x,
                                         float* y) {
  PerModulePosGet(x, y);
  uint8_t ok = 0;
  if (newLayout != 0 && dualCameraParser != nullptr) {
    ok = static_cast<uint8_t>(dualCameraParser->GetLSC(
        table, moduleRecord->lscVersion > 1 ? imx372::kLargeBytes : imx372::kSmallBytes));
  }
  if (valid != nullptr) *valid = ok;
}

// Queries.

uint32_t CImageSensorIMX372::InfoGet(sCImageSensorInfo* info) const {
  if (CImageSensorIMX343::InfoGet(info) != 0) return 1;
  const sCImageSensorConfig& mode = Mode();
  info->i2cAddress = imx372::kAddress;
  info->i2cSpeed = 1'000'000;
  info->driverWords[0] = testPatternCount;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  info->maxFrameDuration = base::DivideOrZero(256'000'000U, uint32_t{mode.minFrameRate});
  info->driverPair[0] = 376;
  info->driverPair[1] = 256;
  info->sensorKind = 0;
  return 0;
}

uint32_t CImageSensorIMX372::BlackLevelClampEnable(bool) { return 0; }

uint32_t CImageSensorIMX372::IsPhotoConfiguration(unsigned int mode) const {
  return mode == 0 || mode == 1 ? 1 : 0;
}

const sCImageSensorConfig* CImageSensorIMX372::BinningRecord(unsigned int mode) const {
  if (mode >= imx372::kModes) return nullptr;
  return &ConfigTable(rawGeneration < 2 ? 1 : pixelFrequency.selected)[mode];
}

void CImageSensorIMX372::BinningModeSupportGet(unsigned int mode, unsigned int* out) {
  if (out == nullptr) return;
  const sCImageSensorConfig* record = BinningRecord(mode);
  *out = record != nullptr && (record->hBinning != 0 || record->vBinning != 0) ? 3 : 0;
}

void CImageSensorIMX372::ThumbnailSet(unsigned long hDiv, unsigned long vDiv) {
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
  const auto divisors = static_cast<uint16_t>(thumbnailHDiv << 8 | thumbnailVDiv);
  (void)OneWordUpdateQueue(imx343::reg::kThumbnailDivisors, divisors);
  (void)OneWordUpdateQueue(imx343::reg::kSecondStreamDivisors, divisors);
  (void)TriggerKind(0);
}

void CImageSensorIMX372::ThumbnailGet(unsigned int mode, unsigned int* hDiv, unsigned int* vDiv,
                                      unsigned long* width, unsigned long* height) {
  if (hDiv != nullptr) *hDiv = thumbnailHDiv;
  if (vDiv != nullptr) *vDiv = thumbnailVDiv;
  if (width == nullptr || height == nullptr) return;
  ThumbnailSizeOf(ModeRecord(mode), width, height);
}

uint32_t CImageSensorIMX372::FocusPixelMaxCountGet(bool) const { return 0; }

void CImageSensorIMX372::PDAFInfoGet(unsigned int, PDAF::Sensor* sensor) const {
  if (sensor != nullptr) *sensor = PDAF::Sensor{};
}

uint32_t CImageSensorIMX372::IsSifrOnGet(unsigned long mode) const {
  return mode == 6 || mode == 7 || mode == 10 ? 1 : 0;
}

void CImageSensorIMX372::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* c) {
  if (a != nullptr) *a = false;
  if (b != nullptr) *b = true;
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (c != nullptr) *c = false;
}

void CImageSensorIMX372::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  CImageSensorIMX343::SensorDigitalCropGet(x, y);
}

uint32_t CImageSensorIMX372::FrameSizeQuery(unsigned int lines, bool up) const {
  if (currentConfig == 7) return up ? (lines + 3) & ~3U : lines & 0x7FFFCU;
  return up ? (lines + 1) & ~1U : lines & 0x7FFFEU;
}

uint32_t CImageSensorIMX372::OffsetForSifrRDHeightGet() const {
  return currentConfig == 7 ? kSifrRdHeightOffsetMode7 : kSifrRdHeightOffset;
}

uint32_t CImageSensorIMX372::GetMinVSizeForBracketing() {
  return CImageSensorIMX343::GetMinVSizeForBracketing();
}

uint32_t CImageSensorIMX372::SifrReadoutOffsetQuery(unsigned int lines) {
  return (lines + 15) & ~15U;
}

float CImageSensorIMX372::GetFixedPinHoleFocalLength(bool& valid) {
  if (pApsCalData == nullptr) return 0.0F;
  valid = true;
  return static_cast<float>(static_cast<int32_t>(pApsCalData->tableFocalLength));
}
