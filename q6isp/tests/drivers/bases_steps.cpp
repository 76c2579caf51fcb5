// Steps over the I2C masters and the driver bases.
#include <cstdint>
#include <new>

#include "q6isp/bases/crc8.h"
#include "q6isp/common/misc/CMemoryDump.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/drv_steps.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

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

/// a: bus, b: device, c: count. `count` asynchronous reads of four bytes at sub-address 0x0300 +
/// 4i, without a semaphore, then the free records once the FIFO has gone out.
uint64_t AsyncReadsStep(uint64_t bus, uint64_t device, uint64_t count) {
  static constinit unsigned char buffers[CSMBusController::kPoolSize][4];
  static constinit unsigned char subAddrs[CSMBusController::kPoolSize][2];
  CSMBusController& controller = *Bus(bus);
  uint32_t result = 0;
  for (uint32_t i = 0; i < count && i < CSMBusController::kPoolSize; ++i) {
    subAddrs[i][0] = 0x03;
    subAddrs[i][1] = static_cast<unsigned char>(4 * i);
    result |= controller.ReadAsync(static_cast<unsigned short>(device), subAddrs[i], 2, buffers[i],
                                   4, 0, 0);
  }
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

/// a: bus, b: device. One quick write, sub-address 0x1234 and value 0xAB, triggered.
uint64_t QuickWriteStep(uint64_t bus, uint64_t device, uint64_t) {
  CSMBusController& controller = *Bus(bus);
  controller.EnqueueQuickWrite(static_cast<unsigned short>(device), 0x1234, 2, 0xAB, 1, 0);
  const uint32_t result = controller.Trigger(false, kI2CUpdateNoCheck, 0);
  controller.Wait(100, 0);
  return result;
}

constinit uint32_t marginLimit = 0;
constinit eDeviceI2CUpdateType marginAsked = kI2CUpdateNoCheck;

uint32_t Margin(void* context, eDeviceI2CUpdateType type) {
  marginAsked = type;
  return *static_cast<uint32_t*>(context);
}

/// a: bus, b: device, c: the µs that the margin callback gives. Two quick writes of a 2-byte
/// sub-address and a byte (8 entries), triggered with the margin check for an exposure update:
/// the result, then the update type that the callback was asked for, then the free records.
uint64_t MarginStep(uint64_t bus, uint64_t device, uint64_t limit) {
  CSMBusController& controller = *Bus(bus);
  marginLimit = static_cast<uint32_t>(limit);
  controller.RegisterVBlankMargin(&Margin, &marginLimit);
  for (uint32_t i = 0; i < 2; ++i) {
    controller.EnqueueQuickWrite(static_cast<unsigned short>(device), 0x0600 + i, 2, 0x60 + i, 1,
                                 0);
  }
  const uint32_t result = controller.Trigger(true, kI2CUpdateExposure, 0);
  controller.Wait(100, 0);
  controller.RegisterVBlankMargin(nullptr, nullptr);
  return result | uint64_t{marginAsked} << 8 | uint64_t{controller.PoolFreeGet()} << 16;
}

/// a: bus, b: device, c: bytes. A read of that many bytes at sub-address 0: its result.
uint64_t LongReadStep(uint64_t bus, uint64_t device, uint64_t bytes) {
  static constinit unsigned char buffer[256];
  const unsigned char subAddr = 0;
  return Bus(bus)->Read(static_cast<unsigned short>(device), &subAddr, 1, buffer,
                        static_cast<unsigned long>(bytes), CSMBusController::kDefaultTimeout);
}

/// a: bus, b: SpecialFn's b, c: its d. i2cDumpAddrs afterwards, the debug level in its low byte.
uint64_t DumpAddrsStep(uint64_t bus, uint64_t b, uint64_t d) {
  CSMBusController& controller = *Bus(bus);
  controller.SpecialFn(0, b, 0, d);
  return controller.I2cDumpAddrsGet() | static_cast<uint8_t>(controller.DbgLevelGet());
}

/// a: bus, b: length, c: 1 for a null pointer. SubAddrGet over 01 02 03 04 05.
uint64_t SubAddrStep(uint64_t bus, uint64_t length, uint64_t null) {
  static constexpr unsigned char kBytes[] = {1, 2, 3, 4, 5};
  return Bus(bus)->SubAddrGet(null != 0 ? nullptr : kBytes, static_cast<unsigned long>(length));
}

/// a: bus, b: time-out. Wait's result.
uint64_t WaitStep(uint64_t bus, uint64_t timeout, uint64_t) {
  return Bus(bus)->Wait(static_cast<int>(timeout), 0);
}

/// a: bus, b: device. Stages one quick write more than the pool holds, without a trigger between:
/// the last staging's result, then the trigger's, then the free records.
uint64_t PoolOverflowStep(uint64_t bus, uint64_t device, uint64_t) {
  CSMBusController& controller = *Bus(bus);
  uint32_t staged = 0;
  for (uint32_t i = 0; i <= CSMBusController::kPoolSize; ++i) {
    staged =
        controller.EnqueueQuickWrite(static_cast<unsigned short>(device), 0x0800 + i, 2, i, 1, 0);
  }
  const uint32_t triggered = controller.Trigger(false, kI2CUpdateNoCheck, 0);
  return staged | uint64_t{triggered} << 8 | uint64_t{controller.PoolFreeGet()} << 16;
}

constinit uint32_t dumpArea[8];

/// a: bus, b: device, c: count. Over a memory-dump area from now on: resets the bus, then
/// `count` writes of register 0x0700 + i <- i; word 5 of the area.
uint64_t MemDumpStep(uint64_t bus, uint64_t device, uint64_t count) {
  if (CMemoryDump::instance == nullptr) {
    new CMemoryDump("MemDump", CSystemConfigurator::instance, dumpArea);
  }
  CSMBusController& controller = *Bus(bus);
  (void)controller.Reset();
  for (uint32_t i = 0; i < count; ++i) {
    (void)controller.Write(static_cast<unsigned short>(device),
                           static_cast<unsigned short>(0x0700 + i), static_cast<unsigned char>(i),
                           0u);
  }
  return CMemoryDump::instance->WordGet(5);
}

/// What taking an object cost, in units of each kind.
struct Taken {
  size_t resources, semaphores, signals, heapBytes;
};

Taken Available() {
  return {CResourcePool::instance->Available(), CSemaphorePool::instance->Available(),
          CSignalPool::instance->Available(), heap_space_allocated()};
}

/// A controller on the block of bus `a` (one the board leaves to the dummy), in storage of its
/// own: the kernel objects and heap bytes that its construction took, one 16-bit field each
/// (resources lowest, then semaphores, signals, heap bytes), and in bit 63 whether its destruction
/// gave all of them back.
uint64_t ControllerCostStep(uint64_t bus, uint64_t, uint64_t) {
  namespace smb = q6isp::wire::i2c_master;
  alignas(CSMBusController) static std::byte storage[sizeof(CSMBusController)];
  const Taken before = Available();
  auto* controller = new (storage)
      CSMBusController("SmbCost", CSystemConfigurator::instance,
                       hal::Window(hal::Address(smb::Base(static_cast<unsigned>(bus)))),
                       static_cast<uint32_t>(smb::kFirstLine) + static_cast<uint32_t>(bus),
                       CSMBusController::kTaskPriority);
  KS_delay(SELFTASK, 20);  // Its task's first Reset.
  const Taken during = Available();
  controller->~CSMBusController();
  const Taken after = Available();
  const bool returned = after.resources == before.resources &&
                        after.semaphores == before.semaphores && after.signals == before.signals;
  return uint64_t{before.resources - during.resources} |
         uint64_t{before.semaphores - during.semaphores} << 16 |
         uint64_t{before.signals - during.signals} << 32 |
         uint64_t{during.heapBytes - before.heapBytes} << 48 | uint64_t{returned} << 63;
}

constexpr DrvStep kRows[] = {
    {"quick", &QuickWriteStep},    {"margin", &MarginStep},
    {"longread", &LongReadStep},   {"dumpaddr", &DumpAddrsStep},
    {"subaddr", &SubAddrStep},     {"wait", &WaitStep},
    {"crc8", &Crc8Step},           {"crc8chk", &Crc8CheckStep},
    {"rawbits", &RawBitsStep},     {"reset", &ResetStep},
    {"hwok", &HwOkStep},           {"write", &WriteStep},
    {"read", &ReadStep},           {"errors", &ErrorsStep},
    {"clock", &ClockStep},         {"batch", &BatchStep},
    {"dummyrd", &DummyReadStep},   {"rdasync", &AsyncReadsStep},
    {"memdump", &MemDumpStep},     {"smbcost", &ControllerCostStep},
    {"pool33", &PoolOverflowStep},
};

}  // namespace

DRV_STEPS(bases, kRows);
