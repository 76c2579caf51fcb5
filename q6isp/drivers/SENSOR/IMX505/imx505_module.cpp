// The IMX505's module data through the block-directory parser: module information, shading with
// its corner rebuild, the serial number from the build-information groups, the hermit defect
// categories and the focus summary of debug level 104.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX505/CImageSensorIMX505.h"
#include "q6isp/drivers/SENSOR/IMX505/wire/imx505.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr size_t kLscBytes = 1140;
constexpr int kColumns = 19;
constexpr int kRows = 15;
constexpr size_t kPlaneBytes = kColumns * kRows;
constexpr float kGridX[19] = {0.01F, 0.03F, 0.05F, 0.08F, 0.12F, 0.18F, 0.26F, 0.34F, 0.42F, 0.5F,
                              0.58F, 0.66F, 0.74F, 0.82F, 0.88F, 0.92F, 0.95F, 0.97F, 0.99F};
constexpr float kGridY[15] = {0.01F, 0.03F, 0.06F, 0.1F, 0.14F, 0.26F, 0.38F, 0.5F,
                              0.62F, 0.74F, 0.86F, 0.9F, 0.94F, 0.97F, 0.99F};

/// A planar extrapolation, kept to a byte.
uint8_t Plane(int a, int b, int c) { return static_cast<uint8_t>(std::clamp(a + b - c, 0, 255)); }

}  // namespace

void CImageSensorIMX505::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  NvmLoad(offset, length, false);
}

uint32_t CImageSensorIMX505::ModuleInfoGet() {
  KS_delay(0, 40);
  chipRevision = regs.Read8(imx505::reg::kRevision) & 0x0F;
  secondIdentity = regs.Read8(imx505::reg::kSecondIdentity);
  moduleRecord->recordWord = static_cast<uint16_t>(chipRevision | secondIdentity << 8);
  NVMDataLoadFromSensor(0, kNvmBytes);
  pixelFrequency.count = 2;
  agile.count = kAgileRates;
  if (parser == nullptr) {
    char name[32];
    std::snprintf(name, sizeof name, "%sNVMV2", NameGet());
    parser = CNVMParserDualCamera::IsSupported(name, this, nvm, IDGet());
    if (parser != nullptr && !syscfgLoaded) {
      uint32_t address = 0;
      if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(18, &address);
      const uint8_t* payload = nullptr;
      uint32_t length = 0;
      if (address != 0) SyscfgMap(address, &payload, &length);
      if (payload != nullptr) {
        CLogger::Print("Parse syscfg data\n");
        (void)parser->ParseSyscfgData(payload);
      }
    }
    ModuleInfoGet_New();
  }
  hsLevel = DefaultOutputLevel();
  if (parser != nullptr) {
    uint8_t revision = 0;
    (void)parser->GetLSCRevision(&revision);
    lscVersion = revision & 0x1F;
    moduleRecord->lscVersion = lscVersion;
  }
  return LoadDefectTable();
}

void CImageSensorIMX505::ModuleInfoGet_New() {
  sCImageSensorModuleInfo& m = *moduleRecord;
  if (parser != nullptr) (void)parser->UpdateModuleBuildInfo(&m);
  m.actuator.present = 0;
  m.lens.present = 1;
  m.irFilter.present = 1;
  m.focus.present = 0;
  m.led = {1, 1};
  if (aps != nullptr && parser != nullptr) {
    (void)parser->GetAPSCalData(reinterpret_cast<q6isp::sApsCalData*>(aps),
                                static_cast<eLensApsCalibrationSource>(0));
  }
  m.driverBytes101[0] = nvm[4044];
  std::memcpy(m.driverBytes101 + 1, nvm + 4045, 1);
  std::memcpy(m.driverBytes101 + 2, nvm + 4047, 6);
  uint16_t a = 0, b = 0, c = 0, d = 0;
  if (parser != nullptr) (void)parser->GetABSColorCal(&a, &b, &c, &d);
  m.color[0] = {c, a, d, b};
  if (parser != nullptr) {
    sDualColorReCalData recalibration{};
    if (parser->GetDualColorReCalData(&recalibration) == 0) {
      std::memcpy(&dualColor, &recalibration, sizeof dualColor);
      m.color[1] = {recalibration.d50RG, recalibration.d50BG, recalibration.secondRG,
                    recalibration.secondBG};
      dual_color_place::Store(m, &recalibration);
    }
  }
  (void)getSensorSerialNumString();
  if (parser != nullptr) {
    const auto word = static_cast<uint16_t>(parser->GetBuildInfoCameraBuild() << 8 |
                                            (parser->GetBuildInfoConfigNumber() & 0xFF));
    std::memcpy(m.driverBytes84, &word, sizeof word);
  }
  const auto digit = [this](size_t i) { return static_cast<uint16_t>(serialText[i] & 0x0F); };
  m.year = digit(3);
  m.month = static_cast<uint16_t>(digit(4) * 10 + digit(5));
  m.day = digit(6);
}

uint32_t CImageSensorIMX505::getSensorSerialNumString() {
  const uint32_t groups[3] = {parser != nullptr ? parser->GetBuildInfoPPPYWW() : 0,
                              parser != nullptr ? parser->GetBuildInfoDSSSS() : 0,
                              parser != nullptr ? parser->GetBuildInfoEEEERX() : 0};
  char text[sensor_kit::kSerialTextBytes] = {};
  bool written = sensor_kit::WriteBase34(groups[0], 6, text);
  written = sensor_kit::WriteBase34(groups[1], 5, text + 6) && written;
  written = sensor_kit::WriteBase34(groups[2], 6, text + 11) && written;
  std::memcpy(serialText, text, sizeof serialText);
  char check = 0;
  if (!written || !sensor_kit::SerialCheckSymbol(text, 16, &check)) return 1;
  return text[16] == check ? 0 : 1;
}

// Defects: the module memory's categories 0-10 as on the IMX405, 11 and 12 from the parser.

void CImageSensorIMX505::ReadHermitCategory(unsigned category, uint32_t count, bool d50) {
  if (parser == nullptr || count == 0) return;
  // The parser writes its list into a buffer of the driver's; only its first bytes are read.
  uint8_t list[256] = {};
  (void)(d50 ? parser->GetD50HermitDefecList(list) : parser->GetDarkHermitDefecList(list));
  std::memcpy(hermit, list, sizeof hermit);
  sensor_kit::CMsbBitReader reader(hermit, sizeof hermit, 0, 5);
  ReadDefectCategory(category, count, reader);
}

uint32_t CImageSensorIMX505::LoadDefectTable() {
  if (!defects.Allocate(kDefectCapacity)) return 1;
  const uint8_t* header = nvm + 0xE00;
  size_t byte = 0xE0B;
  for (unsigned category = 0; category <= 10; ++category) {
    if (category == 6) continue;
    uint32_t count = header[category];
    if (category == 5) count = static_cast<uint32_t>(header[5] << 8 | header[6]);
    if (count == 0) continue;
    sensor_kit::CMsbBitReader reader(nvm, kNvmBytes, byte, 7);
    ReadDefectCategory(category, count, reader);
    byte = (reader.Position() + 7) / 8;
  }
  if (parser != nullptr) {
    ReadHermitCategory(11, parser->GetD50HermitDefectCount(), true);
    ReadHermitCategory(12, parser->GetDarkHermitDefectCount(), false);
  }
  if (defects.Count() != 0) {
    defects.Sort();
    if (!packedTable.Allocate(defects.Count())) return 1;
  }
  return 0;
}

// Per-module shading.

void CImageSensorIMX505::PerModuleLSCInfoGet(unsigned char* width, unsigned char* height,
                                             unsigned short* size) {
  if (width != nullptr) *width = kColumns;
  if (height != nullptr) *height = kRows;
  if (size != nullptr) *size = kLscBytes;
}

void CImageSensorIMX505::RebuildCorners(uint8_t* grid) const {
  for (size_t plane = 0; plane < 4; ++plane) {
    uint8_t* base = grid + kPlaneBytes * plane;
    const auto p = [base](int r, int col) -> uint8_t& { return base[r * kColumns + col]; };
    for (const int c : {0, 18}) {
      const int d = c == 0 ? 1 : 17;
      const int e = c == 0 ? 2 : 16;
      p(2, c) = Plane(p(3, c), p(2, d), p(3, d));
      p(1, d) = Plane(p(1, e), p(2, d), p(2, e));
      p(1, c) = Plane(p(2, c), p(1, d), p(2, d));
      p(0, d) = Plane(p(1, d), p(0, e), p(1, e));
      p(0, c) = Plane(p(1, c), p(0, d), p(1, d));
      p(12, c) = Plane(p(11, c), p(12, d), p(11, d));
      p(13, d) = Plane(p(13, e), p(12, d), p(12, e));
      p(13, c) = Plane(p(12, c), p(13, d), p(12, d));
      p(14, d) = Plane(p(13, d), p(14, e), p(13, e));
      p(14, c) = Plane(p(13, c), p(14, d), p(13, d));
    }
  }
}

void CImageSensorIMX505::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  if (x != nullptr && y != nullptr) {
    std::copy(std::begin(kGridX), std::end(kGridX), x);
    std::copy(std::begin(kGridY), std::end(kGridY), y);
  }
  uint8_t isValid = 0;
  if (parser != nullptr && grid != nullptr) {
    isValid = static_cast<uint8_t>(parser->GetLSC(grid, kLscBytes));
    RebuildCorners(grid);
  }
  if (valid != nullptr) *valid = isValid;
}

// Debug levels.

int CImageSensorIMX505::DbgLevelSet(int level) {
  if (level != 104) return CImageSensorIMX405::DbgLevelSet(level);
  uint16_t infinity = 0;
  uint16_t macro = 0;
  const char* label = "?";
  if (parser != nullptr) {
    (void)parser->GetAFLimits(&infinity, &macro);
    const uint32_t project = parser->GetBuildInfoCameraProject();
    if (project == 23 || project == 25) label = "Wide";
    if (project == 24 || project == 26) label = "Tele";
  }
  CLogger::Print("\n");
  CLogger::Print("%s AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC: %8d\n", label,
                 int{infinity});
  CLogger::Print("%s AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:      %8d\n", label,
                 int{macro});
  if (aps != nullptr) {
    const auto& record = *reinterpret_cast<const q6isp::sApsCalData*>(aps);
    CLogger::Print("%s AF Infinity Down peak (pINFD) 11 bit unsigned DAC:        %8d\n", label,
                   int{focusPeaks[0]});
    CLogger::Print("%s AF Macro Up peak (pMCUP) 11 bit unsigned DAC:             %8d\n", label,
                   int{focusPeaks[1]});
    CLogger::Print("%s APS_sensor_infinity_temp:                                 %8.8f\n", label,
                   static_cast<double>(static_cast<float>(record.tableChartTemp[0])));
    CLogger::Print("%s APS_sensor_macro_temp:                                    %8.8f\n", label,
                   static_cast<double>(static_cast<float>(record.tableChartTemp[1])));
    CLogger::Print("%s APS_infinity_ChartDistance:                               %8.8f\n", label,
                   static_cast<double>(static_cast<float>(record.tableChartDistance)));
    CLogger::Print("%s APS_macro_ChartDistance:                                  %8.8f\n", label,
                   static_cast<double>(static_cast<float>(record.tableImageDistance)));
    CLogger::Print("%s vcm sag                                                   %8.8f\n", label,
                   static_cast<double>(static_cast<float>(record.PFL_zEstimate)));
  }
  CLogger::Print("\n");
  return DbgLevelGet();
}
