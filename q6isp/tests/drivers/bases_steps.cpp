// Steps over the I2C masters and the driver bases.
#include <cstdint>

#include "q6isp/bases/crc8.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/drv_steps.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

/// a: bus. Reset's result.
uint64_t ResetStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->Reset(); }

/// a: bus. SmbHwOK.
uint64_t HwOkStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->SmbHwOK() ? 1 : 0; }

/// a: bus, b: device, c: register << 8 | value. The 8-bit write's result.
uint64_t WriteStep(uint64_t bus, uint64_t device, uint64_t c) {
  return Bus(bus)->Write(static_cast<unsigned short>(device), static_cast<unsigned short>(c >> 8),
                         static_cast<unsigned char>(c), 0u);
}

/// a: bus, b: device, c: register. The read's result << 8 | the byte.
uint64_t ReadStep(uint64_t bus, uint64_t device, uint64_t reg) {
  const unsigned char subAddr[2] = {static_cast<unsigned char>(reg >> 8),
                                    static_cast<unsigned char>(reg)};
  unsigned char value = 0;
  const uint32_t result = Bus(bus)->Read(static_cast<unsigned short>(device), subAddr, 2, &value, 1,
                                         CSMBusController::kDefaultTimeout);
  return uint64_t{result} << 8 | value;
}

/// a: bus. The error count.
uint64_t ErrorsStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->ErrorCountGet(); }

/// a: Hz. Sets the platform clock, as the host's clock command does.
uint64_t ClockStep(uint64_t hz, uint64_t, uint64_t) {
  CEnvironment::instance->SystemClockSet(hz);
  return 0;
}

/// a: bus, b: device, c: count. Stages `count` quick writes, register 0x0400 + i <- i, and
/// triggers them: the trigger's result, then the free records once the FIFO has gone out.
uint64_t BatchStep(uint64_t bus, uint64_t device, uint64_t count) {
  CSMBusController& controller = *Bus(bus);
  for (uint32_t i = 0; i < count; ++i) {
    controller.EnqueueQuickWrite(static_cast<unsigned short>(device), 0x0400 + i, 2, i & 0xFF, 1,
                                 0);
  }
  const uint32_t result = controller.Trigger(false, kI2CUpdateNoCheck, 0);
  controller.Wait(100, 0);
  KS_delay(SELFTASK, 2);
  return uint64_t{result} | uint64_t{controller.PoolFreeGet()} << 8;
}

/// A read of four bytes from the dummy bus: the result, then the bytes.
uint64_t DummyReadStep(uint64_t, uint64_t, uint64_t) {
  CSMBusController& dummy = *CSystemConfigurator::instance->DummyInstanceGet();
  unsigned char bytes[4] = {1, 2, 3, 4};
  const unsigned char subAddr = 0;
  const uint32_t result = dummy.Read(0x10, &subAddr, 1, bytes, 4, 0);
  return uint64_t{result} << 32 | uint64_t{bytes[0]} << 24 | uint64_t{bytes[1]} << 16 |
         uint64_t{bytes[2]} << 8 | bytes[3];
}

constexpr size_t kCrcBufferSize = 4096;
constinit unsigned char crcBuffer[kCrcBufferSize];

/// a: seed, b: buffers, c: polynomial. The CRCs of `b` buffers of 1-4,096 bytes, each its length
/// and then its bytes from the seeded generator, folded with FoldCrc.
uint64_t Crc8Step(uint64_t seed, uint64_t buffers, uint64_t polynomial) {
  drv_test::SeededBytes bytes(seed);
  uint64_t summary = 0;
  for (uint64_t n = 0; n < buffers; ++n) {
    const size_t length = 1 + bytes.Next() % kCrcBufferSize;
    for (size_t i = 0; i < length; ++i) crcBuffer[i] = static_cast<unsigned char>(bytes.Next());
    summary = drv_test::FoldCrc(
        summary, ComputeCRC8(crcBuffer, length, static_cast<unsigned char>(polynomial)));
  }
  return summary;
}

/// a: polynomial. The CRC of "123456789", and of no bytes in the next byte.
uint64_t Crc8CheckStep(uint64_t polynomial, uint64_t, uint64_t) {
  static constexpr unsigned char kCheck[] = "123456789";
  const auto poly = static_cast<unsigned char>(polynomial);
  return ComputeCRC8(kCheck, 9, poly) | uint64_t{ComputeCRC8(kCheck, 0, poly)} << 8;
}

/// a: format. Its bits per pixel.
uint64_t RawBitsStep(uint64_t format, uint64_t, uint64_t) {
  return RawPixelCountGet(static_cast<eFEPixelFormat>(format));
}

constexpr DrvStep kRows[] = {
    {"crc8", &Crc8Step},   {"crc8chk", &Crc8CheckStep}, {"rawbits", &RawBitsStep},
    {"reset", &ResetStep}, {"hwok", &HwOkStep},         {"write", &WriteStep},
    {"read", &ReadStep},   {"errors", &ErrorsStep},     {"clock", &ClockStep},
    {"batch", &BatchStep}, {"dummyrd", &DummyReadStep},
};

}  // namespace

DRV_STEPS(bases, kRows);
