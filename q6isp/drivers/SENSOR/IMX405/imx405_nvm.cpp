// The IMX405's module memory: reading it through the sensor's page window, the module
// information it gives, the per-module lens shading and the serial number.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/NVMParser/calibration_numbers.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"
#include "q6isp/drivers/SENSOR/sensor_serial.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

namespace nvm_reg = imx405::nvm;

constexpr uint32_t kPage = imx405::kNvmPageBytes;
constexpr uint32_t kReadUnit = 4;
// Both shading blocks share a layout: an info byte with a two-bit presence mark and a five-bit
// version, a CRC byte, then the bytes the CRC covers, with the grid starting at offset 4.
constexpr uint16_t kSmallGridBase = 192;
constexpr uint16_t kLargeGridBase = 1280;
constexpr uint8_t kCrcPolynomial = 234;

// Grid positions as fractions, unevenly spaced and closer together at the borders. The lengths
// must match the sizes PerModuleLSCInfoGet reports.
constexpr float kSmallX[15] = {0.01F, 0.04F, 0.12F, 0.2F, 0.28F, 0.36F, 0.43F, 0.5F,
                               0.57F, 0.64F, 0.72F, 0.8F, 0.88F, 0.96F, 0.99F};
constexpr float kSmallY[11] = {0.01F, 0.05F, 0.17F, 0.28F, 0.4F, 0.5F,
                               0.6F,  0.72F, 0.83F, 0.95F, 0.99F};
constexpr float kLargeX[17] = {0.01F, 0.03F, 0.05F, 0.1F,  0.18F, 0.26F, 0.34F, 0.42F, 0.5F,
                               0.58F, 0.66F, 0.74F, 0.82F, 0.9F,  0.95F, 0.97F, 0.99F};
constexpr float kLargeY[13] = {0.01F, 0.04F, 0.07F, 0.14F, 0.26F, 0.38F, 0.5F,
                               0.62F, 0.74F, 0.86F, 0.93F, 0.96F, 0.99F};

uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

// Gives 0 when there is no environment, which leaves the ECC choice in NvmLoad alone.
uint32_t BootArgument0() {
  uint32_t value = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &value);
  return value;
}

/// Moves a point away from the inner point q by half their difference, within a byte.
uint8_t Extrapolated(int p, int q) {
  // With p = 100 and q = 120 the result is 90; with p = 250 and q = 200 it would be 275 and is
  // held at 255.
  return static_cast<uint8_t>(std::clamp(p + (p - q) / 2, 0, 255));
}

}  // namespace

// Reading the memory.

bool CImageSensorIMX405::SelectPage(uint32_t page) {
  (void)regs.Write8(nvm_reg::kPage, static_cast<uint8_t>(page));
  (void)regs.Write8(nvm_reg::kStart, 1);
  uint8_t status = 0;
  return regs.Read(nvm_reg::kStatus, &status, 1) == 0;
}

// Chooses the ECC setting from header bytes already in nvm, so page 0 must have been read before
// the call. Without the build information the first two bytes decide; with it, one project and
// build combination turns ECC off.
uint8_t CImageSensorIMX405::EccValue(bool buildInfoChecked) {
  if (!buildInfoChecked) {
    return (nvm[0] == 0xFE && nvm[1] == 0) ? nvm_reg::kEccOff : nvm_reg::kEccOn;
  }
  const bool batch =
      nvm[34] == 0x22 && nvm[35] == 0x01 && nvm[37] == 0x51 && (nvm[38] == 3 || nvm[38] == 19);
  return batch ? nvm_reg::kEccOff : nvm_reg::kEccOn;
}

void CImageSensorIMX405::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  NvmLoad(offset, length, true);
}

// Works in two passes: page 0 is read with ECC off to learn which setting the module needs, then
// that setting is written and the requested range is read. When the range includes page 0, the
// second pass replaces the header bytes from the first.
void CImageSensorIMX405::NvmLoad(unsigned int offset, unsigned int length, bool buildInfoChecked) {
  // Data supplied from outside, or an image already read in full, makes the call a no-op.
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmComplete) return;
  (void)regs.Write8(nvm_reg::kEcc, nvm_reg::kEccOff);
  (void)SelectPage(0);
  (void)regs.Read(nvm_reg::kWindow, nvm, kPage);
  // An unknown revision is logged and the load carries on.
  if (buildInfoChecked && nvm[32] != 3) {
    CLogger::Print("This NVM version is not handled yet!!! buildInfoRev: 0x%02X\n",
                   unsigned{nvm[32]});
  }
  uint8_t ecc = EccValue(buildInfoChecked);
  if (buildInfoChecked) {
    for (size_t line = 0; line < 4; ++line) {
      const uint8_t* b = nvm + 16 * line;
      CLogger::Print(
          "NVM Header Info:   %02x %02x %02x %02x   %02x %02x %02x %02x  %02x %02x %02x %02x   "
          "%02x %02x %02x %02x\n",
          b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
          b[14], b[15]);
    }
    CLogger::Print(
        "NVM Header ID %04x  CAMERA_PROJECT: %02x  PROJECT_VERSION: %02x  CAMERA_BUILD: %02x  "
        "CONFIG_NUMBER: %02x   eccReg = 0x%02x\n",
        IDGet(), unsigned{nvm[34]}, unsigned{nvm[35]}, unsigned{nvm[37]}, unsigned{nvm[38]},
        unsigned{ecc});
  }
  const uint32_t argument = BootArgument0();
  // Bit 0 of the boot argument overrides the header's choice, so it has to be tested after
  // EccValue and before the register write.
  if ((argument & 1) != 0) {
    ecc = nvm_reg::kEccOff;
    CLogger::Print(chip.number == imx405::kChipNumber ? "ECC_OFF camFWArg0 (405): 0x%x\n"
                                                      : "ECC_OFF camFWArg0 (505): 0x%x\n",
                   static_cast<unsigned>(argument));
  }
  (void)regs.Write8(nvm_reg::kEcc, ecc);
  // Only the image's own range is read, whatever the request.
  if (offset >= kNvmBytes) return;
  // The offset test above keeps this subtraction from wrapping.
  length = std::min(length, kNvmBytes - offset);
  // Whole pages from the start can be read a page at a time; other ranges need the small,
  // page-aware reads.
  if (offset == 0 && length % kPage == 0) {
    ReadNvmPages(length);
  } else {
    ReadNvmRange(offset, length);
  }
  // After the clamp, the full length is possible just for offset 0, so a partial load does not
  // mark the image complete.
  if (length == kNvmBytes) nvmComplete = true;
}

void CImageSensorIMX405::ReadNvmPages(uint32_t length) {
  for (uint32_t p = 0; p < length; p += kPage) {
    (void)SelectPage(p / kPage);
    (void)regs.Read(nvm_reg::kWindow, nvm + p, kPage);
  }
}

// Reads up to four bytes at a time and stops each read at the page end, since the window shows one
// page. A range starting three bytes before a boundary reads 3 bytes, selects the next page, then
// goes on in fours.
void CImageSensorIMX405::ReadNvmRange(uint32_t offset, uint32_t length) {
  const uint32_t end = offset + length;
  for (uint32_t position = offset; position < end;) {
    // The first position may lie inside a page, so it needs its own page selection besides the one
    // at each boundary.
    if (position == offset || position % kPage == 0) (void)SelectPage(position / kPage);
    const uint32_t pageEnd = (position / kPage + 1) * kPage;
    const uint32_t count = std::min({kReadUnit, end - position, pageEnd - position});
    (void)regs.Read(static_cast<uint16_t>(nvm_reg::kWindow + position % kPage), nvm + position,
                    count);
    position += count;
  }
}

// Module information.

uint32_t CImageSensorIMX405::ModuleInfoGet() {
  chipRevision = regs.Read8(imx405::reg::kRevision) & 0x0F;
  secondIdentity = regs.Read8(imx405::reg::kSecondIdentity);
  // Revision in the low byte, second identity in the high byte: 1 and 0x0A give 0x0A01.
  moduleRecord->recordWord = static_cast<uint16_t>(chipRevision | secondIdentity << 8);
  // The decoding below works on the nvm image, so the load has to come first.
  NVMDataLoadFromSensor(0, kNvmBytes);
  moduleRecord->config0 = nvm[34];
  moduleRecord->moduleId = static_cast<uint32_t>(nvm[37] << 8 | nvm[38]);
  // Revision 1 is limited to one link rate, so MipiFreqConfigSet then accepts index 0 alone as a
  // table choice.
  agile.count = static_cast<int16_t>(chipRevision == 1 ? 1 : kAgileRates);
  pixelFrequency.count = 1;
  ChooseShadingBase();
  FillModuleInformation();
  (void)getSensorSerialNumString();
  // The low four bits of an ASCII digit are its value: '7' is 0x37 and gives 7. serialText must be
  // filled by the call above before this is used.
  const auto digit = [this](size_t i) { return static_cast<uint16_t>(serialText[i] & 0x0F); };
  moduleRecord->year = digit(3);
  moduleRecord->month = static_cast<uint16_t>(digit(4) * 10 + digit(5));
  moduleRecord->day = digit(6);
  const float resonance = q6isp::Float16At(nvm + 174);
  CLogger::Print("VCMResonantFreqInHz = %f \n", static_cast<double>(resonance));
  // The resonant frequency and its flag follow the word at 152.
  std::memcpy(moduleRecord->driverBytes45 + 11, &resonance, sizeof resonance);
  // The float takes bytes 11 to 14 and this flag byte 15, directly after bytes 0 to 10 written by
  // FillModuleInformation.
  moduleRecord->driverBytes45[15] = 1;
  DecodeFocusUnits();
  (void)LoadDefectTable();
  hsLevel = DefaultOutputLevel();
  ModuleInfoSyscfgGet();
  // These point into nvm rather than copying from it, so they follow any later change to the
  // image.
  apsChartBlock = nvm + 926;
  apsBlock = nvm + 976;
  if (aps != nullptr) (void)GetAPSCalData(reinterpret_cast<q6isp::sApsCalData*>(aps));
  return 0;
}

// Picks the shading block and its version, which PerModuleLSCInfoGet and PerModuleLSCGet rely on.
// One batch is sent to the large base; otherwise the large block is used if its two presence bits
// are set, and the small one if not.
void CImageSensorIMX405::ChooseShadingBase() {
  const bool batch =
      nvm[34] == 0x22 && nvm[35] == 1 && nvm[37] == 0x52 && (nvm[38] == 17 || nvm[38] == 18);
  if (batch) {
    lscBase = kLargeGridBase;
    CLogger::Print("LSC grid 15 x 11 base = 0x%04x\n", unsigned{lscBase});
  } else if ((nvm[kLargeGridBase] & 3) != 3) {
    lscBase = kSmallGridBase;
    CLogger::Print("LSC grid 15 x 11 base = 0x%04x\n", unsigned{lscBase});
  } else {
    lscBase = kLargeGridBase;
    CLogger::Print("LSC grid 17 x 13 base = 0x%04x\n", unsigned{lscBase});
  }
  // Bits 2 to 6 hold the version: an info byte of 0x0F is marked present with version 3, and 0x0B
  // is present with version 2. The version, not the base, later decides the grid size.
  lscVersion = (nvm[lscBase] >> 2) & 0x1F;
  // The switch moves to the other grid if that block is marked present, and otherwise keeps the
  // first choice. The version is read again because it belongs to the block.
  if (lscSwitch != 0) {
    if (lscVersion == 3 && (nvm[kSmallGridBase] & 3) == 3) {
      lscBase = kSmallGridBase;
      lscVersion = (nvm[lscBase] >> 2) & 0x1F;
      CLogger::Print("LSC grid switched to 15 x 11 base = 0x%04x version = %d\n", unsigned{lscBase},
                     int{lscVersion});
    } else if (lscVersion == 2 && (nvm[kLargeGridBase] & 3) == 3) {
      lscBase = kLargeGridBase;
      lscVersion = (nvm[lscBase] >> 2) & 0x1F;
      CLogger::Print("LSC switched to grid 17 x 13 base = 0x%04x version = %d\n", unsigned{lscBase},
                     int{lscVersion});
    }
  }
  CLogger::Print("lscVersion = %d\n", int{lscVersion});
  moduleRecord->lscVersion = lscVersion;
}

void CImageSensorIMX405::FillModuleInformation() {
  sCImageSensorModuleInfo& m = *moduleRecord;
  m.config1 = nvm[36] >> 3;
  // The top three bits carry the value, so 0x60 gives 3.
  m.actuator = {1, static_cast<uint16_t>(nvm[53] >> 5)};
  m.lens = {1, static_cast<uint16_t>(nvm[54] >> 5)};
  m.irFilter = {1, static_cast<uint16_t>(nvm[50] >> 5)};
  m.led = {1, 1};
  m.focus = {1, 87};
  m.config6 = nvm[55];
  m.driverBytes101[0] = nvm[36];
  std::memcpy(m.driverBytes101 + 1, nvm + 39, 7);
  // The absolute colour calibration: a 12-bit value then three 16-bit little-endian ones, x 8.
  const uint8_t* colour = nvm + ((nvm[1216] & 0x0F) != 0 ? 1220 : 114);
  // The low nibble of the second byte supplies bits 8 to 11: bytes 0x34 and 0x12 give 0x234 = 564,
  // stored as 4512.
  m.color[0].rgA = static_cast<uint16_t>((colour[0] | (colour[1] & 0x0F) << 8) * 8);
  m.color[0].bgA = static_cast<uint16_t>(Le16(colour + 2) * 8);
  m.color[0].rgD50 = static_cast<uint16_t>(Le16(colour + 4) * 8);
  m.color[0].bgD50 = static_cast<uint16_t>(Le16(colour + 6) * 8);
  const uint16_t infinityUp = Le16(nvm + 122);
  // A stored zero is replaced by 1023.
  const uint16_t macroDown = Le16(nvm + 124) == 0 ? 1023 : Le16(nvm + 124);
  focusPeaks[0] = Le16(nvm + 126);
  focusPeaks[1] = Le16(nvm + 128);
  CLogger::Print("%s: VCM inf up %u macro down %u\n", "ModuleInfoGet", unsigned{infinityUp},
                 unsigned{macroDown});
  CLogger::Print("%s: VCM inf up peak %u macro down peak %u\n", "ModuleInfoGet",
                 unsigned{focusPeaks[0]}, unsigned{focusPeaks[1]});
  const float up = q6isp::Float24At(nvm + 1014);
  const float down = q6isp::Float24At(nvm + 1068);
  const float sensitivity = (up + down) / 2;
  CLogger::Print("%s: VCM sensitivity posture up %f down %f average %f um/mA\n", "ModuleInfoGet",
                 static_cast<double>(up), static_cast<double>(down),
                 (static_cast<double>(up) + down) / 2);
  const float chart[2] = {static_cast<float>(Le16(nvm + 158)), static_cast<float>(Le16(nvm + 160))};
  CLogger::Print("%s: SFR chart distance INF %f, MACRO %f\n", "ModuleInfoGet",
                 static_cast<double>(chart[0]), static_cast<double>(chart[1]));
  // The driver's module-information bytes: VCM codes, peaks and the word at 152 with its flag,
  // then (135 on) the mean VCM sensitivity and the two chart distances.
  std::memcpy(m.driverBytes45, &infinityUp, 2);
  std::memcpy(m.driverBytes45 + 2, &macroDown, 2);
  std::memcpy(m.driverBytes45 + 4, focusPeaks, 4);
  std::memcpy(m.driverBytes45 + 8, nvm + 152, 2);
  m.driverBytes45[10] = 1;
  std::memcpy(m.driverBytes135, &sensitivity, sizeof sensitivity);
  std::memcpy(m.driverBytes135 + 4, chart, sizeof chart);
}

void CImageSensorIMX405::DecodeFocusUnits() {
  // units is allocated as raw bytes and then used as a SensorUnit, so the two sizes must stay
  // equal.
  static_assert(kUnitBytes == sizeof(PDAF::SensorUnit));
  // Allocated once, zeroed, and reused by later calls; without a descriptor the buffer exists but
  // nothing is decoded into it.
  if (units == nullptr) units = new uint8_t[kUnitBytes]{};
  if (pdafDescriptor == nullptr) return;
  // Each block is read no further than the image holds it.
  constexpr uint32_t kGainBlock = 2816, kXtalkBlock = 3136;
  PDAF::SensorUnit::Decode(pdafDescriptor, nvm + kGainBlock, kNvmBytes - kGainBlock,
                           nvm + kXtalkBlock, kNvmBytes - kXtalkBlock,
                           reinterpret_cast<PDAF::SensorUnit*>(units));
}

uint32_t CImageSensorIMX405::getSensorSerialNumString() {
  char text[sensor_kit::kSerialTextBytes];
  const uint32_t result = sensor_kit::SerialFromModuleBytes(nvm + 39, text);
  // Copies as many bytes as serialText holds, so that member must not be larger than the local
  // buffer.
  std::memcpy(serialText, text, sizeof serialText);
  return result;
}

// Per-module lens shading.

void CImageSensorIMX405::PerModuleLSCInfoGet(unsigned char* width, unsigned char* height,
                                             unsigned short* size) {
  // Versions below 3 use the small grid. The sizes are four planes of one byte per point: 15 x 11
  // x 4 = 660 and 17 x 13 x 4 = 884.
  const bool small = lscVersion < 3;
  if (width != nullptr) *width = small ? 15 : 17;
  if (height != nullptr) *height = small ? 11 : 13;
  if (size != nullptr) *size = small ? 660 : 884;
}

// Copies the grid and its positions, then checks the block's CRC. The grid is filled even when the
// block is absent or the check fails, so the caller has to look at valid. Buffers must hold the
// sizes PerModuleLSCInfoGet gives, and ChooseShadingBase must have run.
void CImageSensorIMX405::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  const bool small = lscVersion < 3;
  const size_t bytes = small ? 660 : 884;
  const uint8_t info = nvm[lscBase];
  if (grid != nullptr) std::memcpy(grid, nvm + lscBase + 4, bytes);
  // The positions are copied just when both pointers are given.
  if (x != nullptr && y != nullptr) {
    if (small) {
      std::copy(std::begin(kSmallX), std::end(kSmallX), x);
      std::copy(std::begin(kSmallY), std::end(kSmallY), y);
    } else {
      std::copy(std::begin(kLargeX), std::end(kLargeX), x);
      std::copy(std::begin(kLargeY), std::end(kLargeY), y);
    }
  }
  uint8_t isValid = 0;
  if ((info & 3) == 3) {
    // The range starts after the info and CRC bytes. It takes in two bytes before the grid, so 886
    // is 2 + 884, while 670 is 2 + 660 and eight bytes more.
    const uint8_t crc = ComputeCRC8(nvm + lscBase + 2, small ? 670 : 886, kCrcPolynomial);
    isValid = crc == nvm[lscBase + 1] ? 1 : 0;
    CLogger::Print("lsNvmBase %08x CRC = %08x, expected %08x\n", unsigned{lscBase}, unsigned{crc},
                   unsigned{nvm[lscBase + 1]});
    CLogger::Print("info = %02x version %d\n", unsigned{info}, int{lscVersion});
    // Version 2 grids get their corner points pushed outwards. This changes the caller's copy and
    // not nvm, so a repeated call starts from the stored values and the CRC still applies.
    if (lscVersion == 2 && small && grid != nullptr) {
      for (size_t plane = 0; plane < 4; ++plane) {
        // One plane is 15 x 11 = 165 bytes.
        uint8_t* p = grid + 165 * plane;
        const auto at = [p](int r, int c) -> uint8_t& { return p[r * 15 + c]; };
        for (const int row : {0, 10}) {
          for (const int column : {0, 14}) {
            const int innerRow = row == 0 ? 1 : 9;
            const int innerColumn = column == 0 ? 1 : 13;
            // The inner point is the shared reference for three points and is itself left
            // unchanged. For the corner at row 0, column 0 it is (1, 1), and the points moved are
            // (0, 0), (0, 1) and (1, 0).
            const int q = at(innerRow, innerColumn);
            at(row, column) = Extrapolated(at(row, column), q);
            at(row, innerColumn) = Extrapolated(at(row, innerColumn), q);
            at(innerRow, column) = Extrapolated(at(innerRow, column), q);
          }
        }
      }
    }
  }
  CLogger::Print("valid = %d\n", int{isValid});
  if (valid != nullptr) *valid = isValid;
}
