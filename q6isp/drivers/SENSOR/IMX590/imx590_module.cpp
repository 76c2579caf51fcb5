// The IMX590's own one-time-programmable memory (64-byte pages through a window), the module
// information from the module EEPROM beside it, the sensor temperature and the test pattern.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_link_settings.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

// Reads identity, calibration and temperature data from the sensor and the EEPROM beside it.
// NVMDataLoadFromSensor fills the driver's buffer through a 64-byte window that shows one page at
// a time, so LoadOtpPage must succeed before each new page is read. ModuleInfoGet fills the module
// record and stores the output swing that manual fast link training uses later. The temperature
// and test-pattern methods stand apart and work on their own registers.
constexpr uint32_t kPage = imx590::kOtpPageBytes;
constexpr uint32_t kUnitBytes = 4;
constexpr uint32_t kEccOffBits = 0x3;  ///< Boot argument 0: either turns the OTP ECC off.
// The revision is stored in the very last byte of the module record, so the position moves with
// the size of the structure.
constexpr size_t kRevisionByte = sizeof(sCImageSensorModuleInfo) - 1;

/// Temperature-code breakpoints: breakpoint k stands for -15 + 5k °C.
constexpr uint8_t kBreakpoints[] = {0,   12,  24,  37,  48,  61,  72,  85,  98,  109, 122,
                                    134, 146, 158, 171, 182, 195, 206, 219, 231, 243, 255};

}  // namespace

/// Selects an OTP page and waits for it: 0, or non-zero when a write or read failed or the
/// page never became ready.
uint32_t CImageSensorIMX590::LoadOtpPage(uint32_t page) {
  uint32_t status = WriteByte(imx590::reg::kOtpPage, static_cast<uint8_t>(page));
  if (status == 0) status = WriteByte(imx590::reg::kOtpControl, 1);
  if (status != 0) return status;
  // The polling is bounded by a number of reads, not by time, and has no delay between them. Bit 0
  // signals that the page is ready; the other bits are ignored.
  for (uint32_t reads = 0; reads < kPollLimit; ++reads) {
    const uint8_t ready = ReadOneByte(imx590::reg::kOtpStatus, &status);
    if (status != 0) return status;
    if ((ready & 1) != 0) return 0;
  }
  return 1;
}

// Does nothing if external data already covers the range, the full memory has been loaded, the
// offset lies outside the buffer or there is no buffer. A failed read leaves nvmLoaded clear, so a
// later call can try again.
void CImageSensorIMX590::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmLoaded != 0) return;
  if (offset >= nvmDataSize || nvmDataBuffer == nullptr) return;
  // Only the range asked for, and only within the buffer.
  length = std::min(length, nvmDataSize - offset);
  // Starts at zero so that ECC stays on when there is no environment to ask. A boot argument of
  // 0x2 turns it off, while 0x4 has neither bit set and leaves it on.
  uint32_t debugBits = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &debugBits);
  uint32_t status =
      WriteByte(imx590::reg::kOtpEcc,
                (debugBits & kEccOffBits) != 0 ? imx590::kOtpEccOff : imx590::kOtpEccOn);
  // Whole pages from the start are read 64 bytes at a time. Other ranges use the unit loop below.
  if (offset == 0 && length % kPage == 0) {
    for (uint32_t page = 0; page < length / kPage; ++page) {
      status = LoadOtpPage(page);
      if (status == 0) status = Read(imx590::reg::kOtpWindow, nvmDataBuffer + kPage * page, kPage);
      if (status != 0) break;
    }
  } else {
    // The page that holds the offset is loaded first: the window may hold any other.
    const uint32_t end = offset + length;
    status = LoadOtpPage(offset / kPage);
    for (uint32_t at = offset; status == 0 && at < end;) {
      // A unit is cut at the end of the range and at the page border, so no read runs past the
      // window. Offset 60 with length 10 reads 4 bytes from page 0, loads page 1, then reads 4 and
      // 2 bytes.
      const uint32_t unit = std::min<uint32_t>({kUnitBytes, end - at, kPage - at % kPage});
      status = Read(static_cast<uint16_t>(imx590::reg::kOtpWindow + at % kPage), nvmDataBuffer + at,
                    unit);
      at += unit;
      // The next page is loaded just when bytes remain, so a range that ends exactly on a page
      // border doesn't select a page it won't read.
      if (status == 0 && at < end && at % kPage == 0) status = LoadOtpPage(at / kPage);
    }
  }
  // Just a complete load sets the flag. A partial one leaves it clear, since setting it would make
  // later calls for other ranges return early.
  if (status == 0 && length == kNvmBytes) nvmLoaded = 1;
}

uint32_t CImageSensorIMX590::ModuleInfoGet() {
  moduleRecord->led.present = 1;
  moduleRecord->led.id = 1;
  reinterpret_cast<uint8_t*>(moduleRecord)[kRevisionByte] = static_cast<uint8_t>(revision);

  uint8_t raw[kQMSerialRawBytes] = {};
  const uint8_t serialAddress[2] = {imx590::kEepromSerial >> 8, imx590::kEepromSerial & 0xFF};
  (void)busController->Read(imx590::kEepromAddress, serialAddress, 2, raw, sizeof raw,
                            kDefaultTimeout);
  // The leading character is replaced before the raw bytes go to the formatter, so the formatter
  // never sees a serial that starts with '#'.
  if (raw[0] == '#') raw[0] = '$';
  const uint32_t formatted = getSensorSerialNumStringQM(moduleRecord->serialNumber,
                                                        sizeof moduleRecord->serialNumber, raw);
  CLogger::Print("KT SN: %s %d\n", moduleRecord->serialNumber, static_cast<int>(formatted));

  uint8_t version[2] = {};
  const uint8_t versionAddress[2] = {imx590::kEepromVersion >> 8, imx590::kEepromVersion & 0xFF};
  (void)busController->Read(imx590::kEepromAddress, versionAddress, 2, version, sizeof version,
                            kDefaultTimeout);
  // The version is stored high byte first: bytes 0x01 and 0x23 give 0x0123.
  moduleRecord->recordWord = static_cast<uint16_t>(version[0] << 8 | version[1]);
  hsOutputVoltage = imx590::HsOutputVoltageOf(Connectivity());
  // The driver's own image is the sensor memory's 2048 bytes: fields past them read as
  // not programmed.
  if (externalNvm != nullptr) SetCalibrationImage(nvmDataBuffer, nvmDataSize);
  return 0;
}

float CImageSensorIMX590::SensorTemperatureReadGet() {
  // A sensor that isn't streaming is first triggered to measure and given time to do so. While
  // streaming, the register is read directly.
  if (streaming == 0) {
    (void)WriteByteFired(imx590::reg::kTemperatureTrigger, 1);
    ISP_delay(0, 1);
  }
  const uint8_t code = ReadOneByte(imx590::reg::kTemperature);
  float celsius = -15.0F;
  if (code != 0) {
    // The search ends without a bounds check because the last breakpoint is 255, the largest
    // possible code. Code 100 stops at k = 9 (109, with 98 below it): (9 - 9/11) * 5 - 15 gives
    // about 25.9 °C.
    size_t k = 1;
    while (code > kBreakpoints[k]) ++k;
    const float span = static_cast<float>(kBreakpoints[k] - kBreakpoints[k - 1]);
    celsius =
        (static_cast<float>(k) - static_cast<float>(kBreakpoints[k] - code) / span) * 5.0F - 15.0F;
  }
  floatTemperature = celsius;
  temperature = base::SaturateCast<int16_t>(celsius);
  return celsius;
}

// Pattern 7 is the one pattern supported. Disabling just logs the request and returns, so the
// registers written for the pattern keep their values.
void CImageSensorIMX590::TestPatternSet(unsigned int pattern, bool enable) {
  CLogger::Print("IMX590: TestPatternSet idx %d - %d\n", static_cast<int>(pattern), int{enable});
  if (!enable) return;
  if (pattern != 7) {
    CLogger::Print("ERR: Unsupported TestPattern\n");
    return;
  }
  constexpr uint8_t kZero = 0;
  (void)WriteBytes(imx590::reg::kLinkRate, &kZero, 1);
  (void)WriteBytes(imx590::reg::kLinkPattern, &kZero, 1);
  // The two link registers are cleared first and given time to settle before the pattern registers
  // are written in table order.
  ISP_delay(0, 1);
  struct PatternWrite {
    uint16_t reg;
    uint8_t value;
  };
  static constexpr PatternWrite kPattern[] = {
      {0xA594, 1}, {0xA509, 1}, {0xA51C, 1}, {0xA543, 6}, {0xA544, 1}};
  for (const PatternWrite& write : kPattern) (void)WriteBytes(write.reg, &write.value, 1);
}
