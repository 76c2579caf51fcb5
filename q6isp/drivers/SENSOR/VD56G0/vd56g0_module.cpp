// The VD56G0's module memory: the NVM read after the boot, the module information, the
// per-module lens shading, and the debug functions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0";

namespace reg = vd56g0::reg;

/// NVM offsets.
namespace at {
constexpr uint16_t kSensorSerial = 0x0D4;
constexpr uint16_t kVersion = 0x19C;
constexpr uint16_t kIntegrator = 0x19F;
constexpr uint16_t kBuild = 0x1A0;
constexpr uint16_t kIrFilter = 0x1A2;
constexpr uint16_t kSensorVersion = 0x1A4;
constexpr uint16_t kLens = 0x1A6;
constexpr uint16_t kModuleSerial = 0x1AF;
// Which of the two revision bytes counts depends on the version byte; both shading methods make
// the same choice.
constexpr uint16_t kShadingRevisionHigh = 0x1C0;
constexpr uint16_t kShadingRevisionLow = 0x1C3;
constexpr uint16_t kBarCode = 0x1C4;
constexpr uint16_t kOpticalCentre = 0x1CE;
constexpr uint16_t kFocalLength = 0x1D1;
// The two grids overlap and end just before the checksum: 0x1D3 + 99 and 0x1E5 + 81 are both
// 0x236. A module therefore holds one or the other, never both.
constexpr uint16_t kGrid9x11 = 0x1D3;
constexpr uint16_t kGrid9x9 = 0x1E5;
constexpr uint16_t kShadingChecksum = 0x236;
constexpr uint16_t kPdpGain = 0x237;   ///< The phase-detection gain block.
constexpr uint16_t kPdpXtalk = 0x3B7;  ///< The crosstalk block; its bytes 64-67 are the gain bases.
// This is byte 64 of the crosstalk block (0x3B7 + 0x40), so the marker test looks at the four gain
// bases themselves.
constexpr uint16_t kPdpMarker = 0x3F7;
}  // namespace at

constexpr uint32_t kNvmLoadedEvent = 0x166;
constexpr uint32_t kPdpPresetMode = 0;
constexpr size_t kPdpScratchValues = 256;  ///< A 512-byte work buffer.
// A full load of 1,024 bytes takes 16 reads.
constexpr unsigned kChunk = 64;
// With 1 ms between polls, the wait lasts about 200 ms at most.
constexpr int kNvmPolls = 200;
/// Debug-interface numbers shared with the host's tools.
constexpr uint64_t kKeyDumpGuard = 0x4B455944;   // key dump
constexpr uint64_t kLoopBackGuard = 0x4C4F4F50;  // loop-back test
constexpr uint64_t kStatusDumpFunction = 0x53544154;
constexpr uint64_t kTestNonce = 0x0123'4567'89AB'CDEFULL;

// Drops the fraction, so callers add 0.5 first to round. The clamp is needed because converting a
// float outside 0 to 255 to uint8_t is undefined in C++.
uint8_t Truncated(float value) {
  return static_cast<uint8_t>(std::clamp(std::trunc(value), 0.0F, 255.0F));
}

}  // namespace

// Fills the NVM buffer from externally loaded data if there is any, else from the sensor, which
// has to be booted first. A complete earlier load is reused. Failures show only in the log and in
// nvmLoaded, since nothing is returned.
void CImageSensorVD56G0::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  // A zero in any of the four bytes is logged as an invalid section, but the load carries on.
  auto markerValid = [&] {
    const uint8_t* m = nvm.get() + at::kPdpMarker;
    if (!std::all_of(m, m + 4, [](uint8_t b) { return b != 0; })) {
      VRN_ERROR("VD56G0 invalid PDP section in NVM.\n");
    }
  };
  if (IsExternalNVMDataLoaded(offset, length) != 0) {
    markerValid();
    return;
  }
  if (!BootSequence(kNoDump)) {
    nvmLoaded = 0;
    return;
  }
  // Checked only after the boot sequence, so a call with the data already loaded still makes sure
  // that the sensor is booted.
  if (nvmLoaded != 0) return;
  bool ready = false;
  for (int poll = 0; poll < kNvmPolls && !ready; ++poll) {
    uint8_t status = 0;
    if (port.Read(reg::kNvmStatus, &status, 1) != 0) break;
    if ((debugFlags & 0x8000) != 0) {
      CLogger::Print("VD56G0 %04x State: %02x @%llu uS\n", reg::kNvmStatus, status,
                     static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    }
    ready = vd56g0::kNvmReady.in(status);
    if (!ready) WaitMs(1);
  }
  if (!ready) VRN_ERROR("VD56G0 NVM read time out.\n");
  // The window holds the NVM's 1,024 bytes: nothing past it is read.
  const uint32_t end = std::min<uint32_t>(
      offset + uint64_t{length} > vd56g0::kNvmBytes ? vd56g0::kNvmBytes : offset + length,
      vd56g0::kNvmBytes);
  // Reads in pieces of at most 64 bytes and keeps each at its own NVM offset in the buffer. Offset
  // 1000 with length 100 stops at 1024 and becomes one read of 24 bytes; an offset of 1024 or more
  // reads nothing.
  for (uint32_t position = offset; position < end; position += kChunk) {
    const uint32_t bytes = std::min<uint32_t>(kChunk, end - position);
    (void)port.Read(static_cast<uint16_t>(reg::kNvmWindow + position), nvm.get() + position, bytes);
  }
  TracePost(kNvmLoadedEvent);
  markerValid();
  // Only a full-length request counts as loaded. After a partial one the next call reads from the
  // sensor again.
  nvmLoaded = length == vd56g0::kNvmBytes ? 1 : 0;
}

// Loads the NVM and decodes it into the shared module record, which InfoGet copies and ModuleDump
// prints. The serial number string must be built first, because the date is taken from its
// characters.
uint32_t CImageSensorVD56G0::ModuleInfoGet() {
  NVMDataLoadFromSensor(0, vd56g0::kNvmBytes);
  sCImageSensorModuleInfo& info = *moduleRecord;
  const uint8_t* n = nvm.get();
  (void)getSensorSerialNumStringQM(info.serialNumber, sizeof(info.serialNumber),
                                   n + at::kModuleSerial);
  info.actuator = {.present = 1, .id = 0};
  info.focus = {};
  info.led = {.present = 1, .id = 1};
  std::memset(info.color, 0, sizeof(info.color));
  info.colorMode = 0;
  std::memset(info.driverBytes45, 0, sizeof(info.driverBytes45));
  // driverBytes101: [0-7] the sensor serial, [8] the module build, [9] the sensor version.
  std::memcpy(info.driverBytes101, n + at::kSensorSerial, 8);
  info.driverBytes101[8] = n[at::kBuild];
  const char* serial = info.serialNumber;
  // The character's code is used directly: '0' is 48, giving 2010, and '9' gives 2019.
  info.year = static_cast<uint16_t>(serial[3] + 1962);
  // Two digits in one step: 528 is 48 × 11, which removes both character offsets, so '2' and '7'
  // give 500 + 55 - 528 = 27. ModuleDump prints this field as the work week and the day as the day
  // of the week.
  info.month = static_cast<uint16_t>(serial[4] * 10 + serial[5] - 528);
  info.day = static_cast<uint16_t>(serial[6] - '0');
  info.config1 = n[at::kIntegrator] >> 2;
  // The ID is the top three bits, so 0x60 gives 3. An ID of 0 is reported as no lens, and the IR
  // filter below follows the same rule.
  const uint16_t lens = n[at::kLens] >> 5;
  info.lens = {.present = static_cast<uint16_t>(lens != 0), .id = lens};
  const uint16_t filter = n[at::kIrFilter] >> 5;
  info.irFilter = {.present = static_cast<uint16_t>(filter != 0), .id = filter};
  // Keeps bits 2 to 4 of the byte: 0x0C gives 3.
  info.driverBytes101[9] = (n[at::kSensorVersion] >> 2) & 7;
  // The preset is filled only if its buffer exists. The sizes passed are what remains of the image
  // after each block's start: 1024 - 567 = 457 bytes and 1024 - 951 = 73 bytes.
  if (pdpPreset != nullptr) {
    // The blocks are module memory: the preset reads no further than the NVM image holds.
    int16_t scratch[kPdpScratchValues] = {};
    PDAF::GetPDPPreset_CV_VD56G0_1x1HV(n + at::kPdpGain, vd56g0::kNvmBytes - at::kPdpGain,
                                       n + at::kPdpXtalk, vd56g0::kNvmBytes - at::kPdpXtalk,
                                       kPdpPresetMode, scratch,
                                       reinterpret_cast<PDAF::ISP::PDP*>(pdpPreset.get()));
  }
  return 0;
}

// Reports the grid that PerModuleLSCGet will deliver; the size is columns × rows × 4 channels, so
// 324 or 396 bytes. The choice must stay the same in both methods, since a caller can size its
// buffer from this one. With a revision below 2 and a build above 79 there is no grid, and the
// outputs are left as they were.
void CImageSensorVD56G0::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  const uint8_t version = nvm[at::kVersion];
  // The mask keeps bits 1 to 3 of the version, so 10, 12 and 14 select the high byte: 0x1A gives
  // 10 and does, 0x18 gives 8 and does not.
  const uint8_t revision =
      nvm[(version & 0x0E) >= 10 ? at::kShadingRevisionHigh : at::kShadingRevisionLow];
  if (revision >= 2) {
    *columns = 9;
    *rows = 9;
    *size = 324;
  } else if (nvm[at::kBuild] <= 79) {
    *columns = 9;
    *rows = 11;
    *size = 396;
  }
}

void CImageSensorVD56G0::LogShadingRevision(uint8_t revision) const {
  CLogger::Print("CImageSensorVD56G0::%s lscRev %x\n", "PerModuleLSCGet", revision);
}

// Copies the module's grid, adjusts its four corners, repeats it for the other three channels and
// checks the checksum. The grid buffer must hold four times the point count, and x and y are
// filled only if both are given: nine columns with nine or eleven rows.
void CImageSensorVD56G0::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  const uint8_t version = nvm[at::kVersion];
  const uint8_t revision =
      nvm[(version & 0x0E) >= 10 ? at::kShadingRevisionHigh : at::kShadingRevisionLow];
  LogShadingRevision(revision);
  unsigned points = 0;
  uint16_t source = 0;
  if (revision >= 2) {
    points = 81;
    source = at::kGrid9x9;
    if (x != nullptr && y != nullptr) {
      // Nine evenly spaced positions from 0.005 to 0.005 + 8 × 0.12375 = 0.995, the same for both
      // axes.
      for (int i = 0; i < 9; ++i) x[i] = y[i] = 0.005F + 0.12375F * static_cast<float>(i);
    }
    std::memcpy(grid, nvm.get() + source, points);
    // Moves a corner outwards along the diagonal by stretching its difference from the inner
    // neighbour by 0.1238 / 0.104, about 1.19. A corner of 100 beside 160 becomes 160 - 71.4 =
    // 88.6, stored as 89. The inner points are never changed, so the order of the four calls
    // doesn't matter.
    auto corner = [&](int r, int c, int nr, int nc) {
      const float v = grid[r * 9 + c];
      const float nb = grid[nr * 9 + nc];
      grid[r * 9 + c] = Truncated(nb + (v - nb) * 0.1238F / 0.104F + 0.5F);
    };
    corner(0, 0, 1, 1);
    corner(0, 8, 1, 7);
    corner(8, 0, 7, 1);
    corner(8, 8, 7, 7);
  } else {
    // Such a module has no grid in either layout; the result is marked invalid, and grid, x and y
    // are not written.
    if (nvm[at::kBuild] > 79) {
      *valid = 0;
      return;
    }
    points = 99;
    source = at::kGrid9x11;
    if (x != nullptr && y != nullptr) {
      constexpr float kColumns[9] = {0.005F,  0.1288F, 0.2525F, 0.3763F, 0.5F,
                                     0.6238F, 0.7475F, 0.8713F, 0.995F};
      std::copy(std::begin(kColumns), std::end(kColumns), x);
      for (int j = 0; j < 11; ++j) y[j] = 0.005F + 0.099F * static_cast<float>(j);
    }
    std::memcpy(grid, nvm.get() + source, points);
    // Here the corner moves away from a point p on the next row, about one fifth of the way from b
    // to a, and the difference from p grows by 0.099 / 0.0792 = 1.25. With v = 100, a = 140 and b
    // = 150, p is 148 and the corner becomes 88.
    auto end = [&](int r, int c, int inner, int nextTo) {
      const float v = grid[r * 9 + c];
      const float a = grid[inner * 9 + c];
      const float b = grid[inner * 9 + nextTo];
      const float p = b + 0.2003F * (a - b);
      grid[r * 9 + c] = Truncated(p + (v - p) * 0.099F / 0.0792F + 0.5F);
    };
    end(0, 0, 1, 1);
    end(0, 8, 1, 7);
    end(10, 0, 9, 1);
    end(10, 8, 9, 7);
  }
  // Done after the corner adjustment, so all four channels carry the adjusted values.
  for (int channel = 1; channel < 4; ++channel) {
    std::memcpy(grid + channel * points, grid, points);
  }
  // Sums the stored bytes and not the grid buffer, whose corners have changed by now. Grid and
  // checksum must add up to a multiple of 256: a grid sum ending in 0x34 needs a checksum of 0xCC.
  uint32_t sum = nvm[at::kShadingChecksum];
  for (unsigned i = 0; i < points; ++i) sum += nvm[source + i];
  *valid = (sum & 0xFF) == 0 ? 1 : 0;
}

void CImageSensorVD56G0::StatusRegistersDump() {
  uint8_t bytes[32] = {};
  int lines = 0;
  auto line = [&](uint16_t address, const uint8_t* b) {
    CLogger::Print("%04x : %02x %02x %02x %02x %02x %02x %02x %02x\n", address, b[0], b[1], b[2],
                   b[3], b[4], b[5], b[6], b[7]);
    // A pause of 5 ticks after every fourth line spreads out the log output.
    if (++lines % 4 == 0) KS_delay(0, 5);
  };
  // The array is filled exactly: 7 addresses here, 18 from the loop, which skips 0x0020 because it
  // is already listed, and 2 added after it. Another address needs a larger array.
  uint16_t singles[27] = {0x0000, 0x0020, 0x00A0, 0x00A8, 0x00B0, 0x00B8, 0x00F0};
  unsigned count = 7;
  for (uint16_t a = 0x0008; a <= 0x0098; a = static_cast<uint16_t>(a + 8)) {
    if (a != 0x0020) singles[count++] = a;
  }
  singles[count++] = 0x00C0;
  singles[count++] = 0x00C8;
  for (unsigned i = 0; i < count; ++i) {
    (void)port.Read(singles[i], bytes, 8);
    line(singles[i], bytes);
  }
  // Each read fetches 32 bytes and prints them as four lines of eight, so the calls below cover
  // 0x0000 to 0x00FF and 0x0790 to 0x07EF.
  auto block = [&](uint16_t first, int reads) {
    for (int r = 0; r < reads; ++r) {
      const auto address = static_cast<uint16_t>(first + 32 * r);
      (void)port.Read(address, bytes, 32);
      for (int l = 0; l < 4; ++l) line(static_cast<uint16_t>(address + 8 * l), bytes + 8 * l);
    }
  };
  block(0x0000, 8);
  block(0x0790, 3);
}

// Debug entry that dispatches on the function number: 0 changes settings, 1 answers queries, 2
// handles keys and debug flags, and one guard value dumps the status registers. Unknown numbers do
// nothing and return 0.
uint64_t CImageSensorVD56G0::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t) {
  if (function == kStatusDumpFunction) {
    StatusRegistersDump();
    return 0;
  }
  if (function == 0) {
    // The sync and misc cases only store a value. miscA reaches the sensor when streaming starts
    // and miscB through ApplyMiscSettings, so they don't act at once, while 0xF0 and 0xF1 write
    // registers immediately.
    switch (a) {
      case 0:
        syncMode = kSyncSlave;
        break;
      case 1:
        syncMode = kSyncFreeRunning;
        break;
      case 2:
        miscB = 0;
        break;
      case 3:
        miscB = 0x10;
        break;
      case 4:
        miscB = 0x20;
        break;
      case 16:
        miscA = static_cast<uint8_t>(b & 3);
        break;
      case 32:
        (void)ChargePumpFreqConfigSet(0);
        break;
      case 33:
        (void)ChargePumpFreqConfigSet(1);
        break;
      case 0xF0: {
        const unsigned short on[] = {0x0125, 0x0F, 0x0126, 0xFF, 0x0127, 0x8F, 0x0128, 0xFF};
        SensorConfigUpdate(on, 4);
        break;
      }
      case 0xF1: {
        const unsigned short off[] = {0x0125, 0, 0x0126, 0, 0x0127, 0, 0x0128, 0};
        SensorConfigUpdate(off, 4);
        break;
      }
      default:
        break;
    }
    return 0;
  }
  if (function == 1) {
    // The exposure in microseconds, lines times line time, with the fraction dropped.
    if (a == 1) return static_cast<uint64_t>(static_cast<float>(exposureLines) * lineTime);
    if (a == 2) {
      VRN_ERROR("%s %d backdoor fn deprecated!\n", NameGet(), 2);
      return 0;
    }
    if (a != 0) return 0;
    return ModuleDump();
  }
  if (function == 2) {
    // The caller must pass the matching guard value, so a stray argument doesn't start a key
    // operation.
    if (a == kKeyDumpGuard) {
      uint8_t key[vd56g0::kKeyBytes] = {};
      uint8_t status[8] = {};
      (void)PublicKeyGet(key, sizeof(key), status, sizeof(status));
      CLogger::Print("VD56G0: EC Public Keys:\n");
      for (int l = 0; l < 7; ++l) {
        const uint8_t* k = key + 8 * l;
        CLogger::Print("    0x%04x: %02x %02x %02x %02x %02x %02x %02x %02x\n", 8 * l, k[0], k[1],
                       k[2], k[3], k[4], k[5], k[6], k[7]);
      }
      CLogger::Print("VD56G0 KCV Status: %02x %02x %02x %02x\n", status[3], status[5], status[6],
                     status[7]);
    } else if (a == kLoopBackGuard) {
      (void)PublicKeySet(sensorKey, vd56g0::kKeyBytes, kTestNonce, nullptr, 0);
    } else if (a == 0xFF) {
      // Bit 0x8000 turns on the log line for each poll in WaitForState and in the NVM load.
      debugFlags = static_cast<uint16_t>(b);
    }
  }
  return 0;
}

// Prints from both the raw NVM and the module record, so ModuleInfoGet must have run for the
// record's fields to mean anything. Returns the four bar code bytes as one number, or 0 for build
// 0x50, which stops before the bar code.
uint64_t CImageSensorVD56G0::ModuleDump() {
  const uint8_t* n = nvm.get();
  const sCImageSensorModuleInfo& info = *moduleRecord;
  CLogger::Print("nvm version: %x\n", n[at::kVersion]);
  CLogger::Print("moduleSerialNumString: %17s\n", info.serialNumber);
  CLogger::Print("moduleYear: %d\n", info.year);
  CLogger::Print("moduleWorkWeek: %02d\n", info.month);
  CLogger::Print("moduleDayofWeek: %d\n", info.day);
  CLogger::Print("moduleIRFilterID: 0x%04x\n", info.irFilter.id);
  CLogger::Print("moduleIntegrator: 0x%04x\n", info.config1);
  CLogger::Print("moduleLensID: 0x%04x\n", info.lens.id);
  CLogger::Print("moduleBuild: 0x%04x\n", n[at::kBuild]);
  CLogger::Print("sensor ver: 0x%04x\n", info.driverBytes101[9]);
  char text[17] = {};
  // The size of 3 is two hex digits and a terminator, which the next pass overwrites; 8 bytes
  // therefore need 17 characters.
  for (int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02x", n[at::kSensorSerial + i]);
  CLogger::Print("sensor SN: %s\n", text);
  const uint8_t build = n[at::kBuild];
  if (build == 0x50) return 0;
  if (build == 0x40) {
    // Two 12-bit coordinates share three bytes, the middle one split between them: 0x22, 0x81,
    // 0x48 give x = 0x228 = 552 and y = 0x148 = 328.
    const int cx = n[at::kOpticalCentre] * 16 + (n[at::kOpticalCentre + 1] >> 4);
    const int cy = (n[at::kOpticalCentre + 1] & 0x0F) * 256 + n[at::kOpticalCentre + 2];
    CLogger::Print("optical center: %d, %d\n", cx, cy);
    // A 10-bit value: eight bits from the first byte, then the top bit of each of the next two,
    // whose lower seven bits are the temperatures printed below. Bytes 0x64, 0x99, 0x19 give 400 +
    // 2 + 0 = 402.
    const int efl = n[at::kFocalLength] * 4 + (n[at::kFocalLength + 1] >> 7) * 2 +
                    (n[at::kFocalLength + 2] >> 7);
    CLogger::Print("EFL: %d\n", efl);
    CLogger::Print("sensor cal temp: %d\n", n[at::kFocalLength + 1] & 0x7F);
    CLogger::Print("lens cal temp: %d\n", n[at::kFocalLength + 2] & 0x7F);
  }
  char bar[9] = {};
  for (int i = 0; i < 4; ++i) std::snprintf(bar + 2 * i, 3, "%02x", n[at::kBarCode + i]);
  CLogger::Print("bar code: %s\n", bar);
  // The first byte is widened before the shift, because shifting it by 24 as an int could reach
  // the sign bit.
  return uint64_t{n[at::kBarCode]} << 24 | n[at::kBarCode + 1] << 16 | n[at::kBarCode + 2] << 8 |
         n[at::kBarCode + 3];
}
