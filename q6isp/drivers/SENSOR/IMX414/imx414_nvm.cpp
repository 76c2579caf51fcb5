// The IMX414's module memory: reading the NVM after the boot, the module information, serial
// number, lens shading, black level, defect table and the debug functions.
//
// What the module record holds beyond its named fields, in driverBytes101: [0-1] configuration
// number (high byte first) and [2] its non-zero flag, [3-10] the four calibration positions
// (16-bit, native order), [11] the raw module byte, [12-18] the first 7 serial bytes, [19] the
// processing field. The lens-shading version goes into the record's own `lscVersion`.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_defects.h"
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_shading.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace {

namespace nvmreg = imx414::nvm;

constexpr uint16_t kFixedMap[32] = {0x000, 0x201, 0x203, 0x202, 0x204, 0x205, 0x20A, 0x206,
                                    0x207, 0x208, 0x209, 0x20B, 0x20E, 0x20F, 0x211, 0x213,
                                    0x21E, 0x228, 0x239, 0x23A, 0x23C, 0x23E, 0x240, 0x244,
                                    0x246, 0x247, 0x250, 0x251, 0x260, 0x4F7, 0x500, 0x640};
constexpr uint16_t kLayoutByte = 0x200;
constexpr uint16_t kColourFilter = 0x13C9;
constexpr uint8_t kFocusActuator = 0x12;
constexpr int kStatusReads = 20;
constexpr uint8_t kEccArgument = 0x21;
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr uint32_t kBase = 34;
constexpr unsigned kGridColumns = imx4x4::kShadingColumns;
constexpr unsigned kGridRows = imx4x4::kShadingRows;
constexpr unsigned kGridBytes = imx4x4::kShadingGridBytes;

/// 2 × v - reference, kept within a byte.
uint8_t Extrapolate(uint8_t v, uint8_t reference) {
  return static_cast<uint8_t>(std::clamp(2 * int{v} - int{reference}, 0, 255));
}

/// One of the registers that receive the host key (or the template's values).
bool IsHostKeyRegister(unsigned reg) {
  return reg >= imx414::boot::kHostKeyTemplate &&
         reg < imx414::boot::kHostKeyTemplate + imx4x4::SecureBoot::kTemplatePairs;
}

/// Digits of `value`, most significant first, "?" for one the alphabet lacks.
void Base34(uint64_t value, unsigned digits, char* out) {
  for (unsigned i = digits; i-- > 0;) {
    const uint64_t digit = i == 0 ? value : value % kBase;
    out[i] = digit < kBase ? kAlphabet[digit] : '?';
    value /= kBase;
  }
}

}  // namespace

void CImageSensorIMX414::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmLoaded != 0 || streaming != 0) return;
  uint32_t bootArgument = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &bootArgument);
  (void)BootSequence(0);
  const uint16_t setup[] = {imx414::link::kLinkEnable,
                            imx414::link::kMainEnable,
                            imx414::reg::kNvmPrepare,
                            nvmreg::kReadMode,
                            nvmreg::kPage,
                            nvmreg::kStart};
  const uint8_t values[] = {0, 0, 0, 0x29, 0, 1};
  for (size_t i = 0; i < std::size(setup); ++i) (void)port.Write(setup[i], values[i]);
  for (int attempt = 0; attempt < kStatusReads; ++attempt) {
    uint8_t status = 0;
    (void)port.Read(nvmreg::kStatus, &status, 1);
    if (nvmreg::kReady.in(status)) break;
    CLogger::Print("IMX414 Error NVM Read: StatByte: 0x%x, i=%d\n", status, attempt);
  }
  uint8_t header[4] = {};
  (void)port.Read(nvmreg::kWindow, header, sizeof(header));
  CLogger::Print("NVM Header %02x %02x %02x %02x eccReg = 0x%02x\n", header[0], header[1],
                 header[2], header[3], kEccArgument);
  if ((bootArgument & 0x4) != 0) CLogger::Print("ECC_OFF camFWArg2 (414): 0x%x\n", bootArgument);
  NvmRangeRead(offset, length);
}

void CImageSensorIMX414::NvmRangeRead(unsigned int offset, unsigned int length) {
  (void)port.Write(nvmreg::kStart, 1);
  ISP_delay(0, 2);
  if (offset >= nvmreg::kBytes) return;
  const uint32_t n = std::min<uint32_t>(length, nvmreg::kBytes - offset);
  uint32_t result = 0;
  if (offset == 0 && n % nvmreg::kPageBytes == 0) {
    for (uint32_t page = 0; page < n / nvmreg::kPageBytes; ++page) {
      (void)port.Write(nvmreg::kPage, page & 0xFF);
      result = port.Read(nvmreg::kWindow, nvm + page * nvmreg::kPageBytes, nvmreg::kPageBytes);
    }
  } else {
    (void)port.Write(nvmreg::kPage, offset / nvmreg::kPageBytes);
    // Only the range asked for is stored: the unique id lies right after the NVM image.
    for (uint32_t position = offset; position < offset + n; position += 4) {
      if (position % nvmreg::kPageBytes == 0 && position != offset) {
        (void)port.Write(nvmreg::kPage, position / nvmreg::kPageBytes);
      }
      const uint32_t inPage = nvmreg::kPageBytes - position % nvmreg::kPageBytes;
      const uint32_t bytes = std::min({4U, offset + n - position, inPage});
      result = port.Read(static_cast<uint16_t>(nvmreg::kWindow + position % nvmreg::kPageBytes),
                         nvm + position, bytes);
    }
  }
  (void)result;
  if (n == nvmreg::kBytes) nvmLoaded = 1;
}

uint32_t CImageSensorIMX414::getSensorSerialNumString() {
  char* text = moduleRecord->serialNumber;
  std::memset(text, 0, sizeof(moduleRecord->serialNumber));
  const uint8_t* b = nvm + nvmMap[15];
  const uint64_t word1 = uint64_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3];
  const uint64_t word2 = uint64_t{b[4]} << 16 | b[5] << 8 | b[6];
  const uint64_t word3 = uint64_t{b[7]} << 24 | b[8] << 16 | b[9] << 8 | b[10];
  Base34(word1, 6, text);
  Base34(word2, 5, text + 6);
  Base34(word3, 6, text + 11);
  uint32_t sum = 0;
  for (int i = 15; i >= 0; --i) {
    const char* at = std::strchr(kAlphabet, text[i]);
    if (at == nullptr || text[i] == '\0') {
      CLogger::Print("IMX414:%s: invalid digit\n", "getSensorSerialNumString");
      return 1;
    }
    const uint32_t weight = (15 - i) % 2 == 0 ? 3 : 1;
    sum += weight * static_cast<uint32_t>(at - kAlphabet);
  }
  const uint32_t r = sum % kBase;
  const char expected = r != 0 ? kAlphabet[kBase - r] : '0';
  return text[16] == expected ? 0 : 1;
}

uint32_t CImageSensorIMX414::ModuleInfoGet() {
  NVMDataLoadFromSensor(0, kNvmBufferBytes);
  if (nvm[kLayoutByte] == 0xF2 || nvm[kLayoutByte] == 0xF3) {
    std::copy(std::begin(kFixedMap), std::end(kFixedMap), nvmMap);
  } else {
    CLogger::Print("IMX414 NVM: 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x\n", nvm[0x200], nvm[0x201],
                   nvm[0x202], nvm[0x203], nvm[0x204]);
  }
  sCImageSensorModuleInfo& info = *moduleRecord;
  const uint8_t module = nvm[nvmMap[2]];
  info.config1 = module >> 3;
  info.lens = {.present = 1, .id = static_cast<uint16_t>(nvm[nvmMap[6]] >> 5)};
  info.irFilter = {.present = 1, .id = static_cast<uint16_t>(nvm[nvmMap[7]] >> 5)};
  info.led = {.present = 1, .id = 1};
  if (nvm[nvmMap[1]] == kFocusActuator) {
    info.focus = {.present = 1, .id = 0x57AF};
    info.actuator = {.present = 1, .id = static_cast<uint16_t>(nvm[nvmMap[10]] >> 5)};
  } else {
    info.focus = {};
    info.actuator = {};
  }
  const uint16_t configuration = ConfigurationNumber();
  uint8_t* extra = info.driverBytes101;
  extra[0] = static_cast<uint8_t>(configuration >> 8);
  extra[1] = static_cast<uint8_t>(configuration);
  extra[2] = configuration != 0;
  const uint8_t* block = nvm + ((nvm[nvmMap[26]] & 0x0F) == 0 ? nvmMap[25] : nvmMap[27]);
  for (int i = 0; i < 4; ++i) {
    const uint16_t position =
        static_cast<uint16_t>(((block[2 * i] & 0x0F) << 8 | block[2 * i + 1]) * 8);
    std::memcpy(extra + 3 + 2 * i, &position, sizeof(position));
  }
  extra[11] = module;
  std::memcpy(extra + 12, nvm + nvmMap[15], 7);
  (void)getSensorSerialNumString();
  const char* serial = info.serialNumber;
  info.year = static_cast<uint16_t>(serial[3] % 16);
  info.month = static_cast<uint16_t>(10 * (serial[4] % 16) + serial[5] % 16);
  info.day = static_cast<uint16_t>(serial[6] % 16);
  defects.Load({nvm, imx414::nvm::kBytes}, imx4x4::kImx414Defects);
  const sChannelConnectivity* board = CSystemConfigurator::instance != nullptr
                                          ? CSystemConfigurator::instance->ConnectivitiesGet(
                                                static_cast<unsigned long>(powerDeviceId))
                                          : nullptr;
  if (board != nullptr) hsOutputLevel = static_cast<uint16_t>(board->hsLevel);
  const uint8_t colourFilter = (nvm[kColourFilter] >> 3) & 7;
  extra[19] = colourFilter >= 3 ? 5 : 4;
  lensShadingVersion = nvm[nvmMap[28]] >> 2;
  info.lscVersion = lensShadingVersion;
  if (nvm[nvmMap[28]] <= 0x17) modeTable = OlderModuleModes();
  CLogger::Print("IMX414:colorFilterType = %d process = %d lsc %x\n", colourFilter, extra[19],
                 lensShadingVersion);
  return 0;
}

void CImageSensorIMX414::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  const uint8_t* block = nvm + nvmMap[28];
  std::memcpy(grid, block + 3, kGridBytes);
  if (x != nullptr && y != nullptr) {
    std::copy(std::begin(imx4x4::kShadingColumnPositions),
              std::end(imx4x4::kShadingColumnPositions), x);
    std::copy(std::begin(imx4x4::kShadingRowPositions), std::end(imx4x4::kShadingRowPositions), y);
  }
  if ((block[0] & 3) != 3) {
    *valid = 0;
    return;
  }
  uint8_t sum = 0;
  for (unsigned i = 0; i < 3 + kGridBytes; ++i) sum = static_cast<uint8_t>(sum + block[i]);
  if ((block[0] & 0xFC) == 4 && nvm[nvmMap[1]] == kFocusActuator) {
    for (unsigned plane = 0; plane < 4; ++plane) {
      uint8_t* g = grid + plane * kGridColumns * kGridRows;
      auto at = [&](unsigned row, unsigned column) -> uint8_t& {
        return g[row * kGridColumns + column];
      };
      for (unsigned column : {0U, 1U, 13U, 14U}) {
        const unsigned reference = column < 2 ? 1 : 13;
        at(0, column) = Extrapolate(at(0, column), at(1, reference));
        at(10, column) = Extrapolate(at(10, column), at(9, reference));
      }
      for (unsigned row : {1U, 9U}) {
        at(row, 0) = Extrapolate(at(row, 0), at(row, 1));
        at(row, 14) = Extrapolate(at(row, 14), at(row, 13));
      }
    }
  }
  *valid = nvm[nvmMap[29]] == static_cast<uint8_t>(-sum);
}

void CImageSensorIMX414::StaticDefectTableGet(unsigned int config,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count,
                                              sCIspStaticDPCData* records) const {
  if (config >= kModeCount) {
    if (count != nullptr) *count = 0;
    return;
  }
  const sCImageSensorConfig& mode = modeTable[config];
  const ReadoutWindow& readout = ReadoutWindowOf(config);
  const imx4x4::DefectWindow window{.xStart = readout.xStart,
                                    .yStart = readout.yStart,
                                    .cropX = readout.cropX,
                                    .cropY = readout.cropY,
                                    .width = mode.width,
                                    .height = mode.height,
                                    .hBinning = mode.hBinning != 0,
                                    .vBinning = mode.vBinning != 0,
                                    .originX = 80,
                                    .originY = 60};
  DefectTableHandOver(window, info, count, records);
}

void CImageSensorIMX414::DefectTableHandOver(const imx4x4::DefectWindow& window,
                                             sCImageSensorStaticDefecTableInfo* info,
                                             unsigned int* count,
                                             sCIspStaticDPCData* records) const {
  const uint32_t written = defects.TableGet(window, info, records);
  if (info != nullptr && info->entries != nullptr) {
    WriteBackDataCacheRange(hal::AddressOf(info->entries), info->bytes);
  }
  if (count != nullptr) *count = written;
}

void CImageSensorIMX414::ReadBlackLevel(int* a, int* b, bool total, bool channels, bool fine) {
  namespace reg = imx414::reg;
  auto s16 = [](const uint8_t* p) {
    return static_cast<int>(static_cast<int16_t>(p[0] << 8 | p[1]));
  };
  uint8_t bytes[15] = {};
  a[4] = 0;
  if (total && port.Read(reg::kBlackTotal, bytes, 2) == 0) a[4] = s16(bytes);
  std::fill(a, a + 4, 0);
  if (channels && port.Read(reg::kBlackChannels, bytes, 8) == 0) {
    a[1] = s16(bytes);
    a[0] = s16(bytes + 2);
    a[3] = s16(bytes + 4);
    a[2] = s16(bytes + 6);
  }
  std::fill(b, b + 5, 0);
  if (!fine) return;
  if (port.Read(reg::kBlackFineTotal, bytes, 3) == 0) {
    const int value = (bytes[0] & 1) << 16 | bytes[1] << 8 | bytes[2];
    b[4] = value >= 0x10000 ? value - 0x20000 : value;
  }
  if (port.Read(reg::kBlackFineChannels, bytes, 15) == 0) {
    auto s24 = [&](int at) {
      const int value = bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2];
      return value >= 0x800000 ? value - 0x1000000 : value;
    };
    b[1] = s24(0);
    b[0] = s24(4);
    b[3] = s24(8);
    b[2] = s24(12);
  }
}

uint64_t CImageSensorIMX414::SpecialFn(uint64_t function, uint64_t, uint64_t, uint64_t) {
  switch (function) {
    case 0: {
      const char* formats[] = {"\nClk: %d\n", "\nCert: %d\n", "\nPatch: %d\n", "\nvtPatch: %d\n"};
      for (unsigned s = 0; s < secure_boot::kSectionCount; ++s) {
        const sSensorBootSection& section = boot.Sections()[static_cast<secure_boot::Section>(s)];
        CLogger::Print(formats[s], section.count);
        for (unsigned i = 0; i < section.count; ++i) {
          const unsigned reg = secure_boot::PairRegister(section.pairs, i);
          // The host-key template carries authentication values: its registers are listed,
          // their values never.
          if (IsHostKeyRegister(reg)) {
            CLogger::Print("  %04x: **\n", reg);
          } else {
            CLogger::Print("  %04x: %x\n", reg, secure_boot::PairValue(section.pairs, i));
          }
          KS_delay(0, 1);
        }
      }
      CLogger::Print("\ndone.\n");
      break;
    }
    case 1:
      CLogger::Print("%s: FrmCnt: %02x\n", link.Variant().chip, GetFrameCount());
      break;
    case 2: {
      uint8_t keys[128] = {};
      (void)PublicKeyGet(keys, sizeof(keys), nullptr, 0);
      const uint8_t* u = nvm + kUniqueIdOffset;
      CLogger::Print(
          "    UID: %02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n\n", u[0],
          u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14],
          u[15]);
      CLogger::Print("%s: AkG Keys:\n", link.Variant().chip);
      for (int line = 0; line < 8; ++line) {
        const uint8_t* k = keys + 16 * line;
        CLogger::Print(
            "    0x%04x: %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x "
            "%02x %02x\n",
            16 * line, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10], k[11],
            k[12], k[13], k[14], k[15]);
      }
      break;
    }
    case 3:
      StatusRegistersDump();
      break;
    default:
      break;
  }
  return 0;
}
