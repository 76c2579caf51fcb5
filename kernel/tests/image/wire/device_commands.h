// What the device scenarios can ask of the kernel's test image, and where its devices lie on the
// board. Data goes both ways through the image's buffer `ktest_device_buffer`, which a scenario
// reads and writes on the bus. The answer is a status unless a command says otherwise.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "kernel/tests/image/wire/commands.h"

namespace ktest::wire {

enum class DeviceCommand : uint8_t {
  kI2cBlockWrite,  ///< From the buffer (kI2cAddress, kI2cCommand, kLength).
  kI2cBlockRead,   ///< Into the buffer (kI2cAddress, kI2cCommand); the length in bits 32-39.
  kI2cRead,        ///< A read with a command into the buffer (kI2cAddress, kI2cCommand, kLength).
  kSpmiWrite,      ///< Extended writes from the buffer (kSpmiSlave, kSpmiAddress, kLength).
  kSpmiRead,       ///< Extended reads into the buffer (kSpmiSlave, kSpmiAddress, kLength).
  kSpmiWriteLong,  ///< The long forms of the two, with the same arguments.
  kSpmiReadLong,
  kUartLoopBack,  ///< Sends the buffer round the loop and reads it back (length); answers bytes.
  kUartSend,      ///< The buffer to the peer (length).
  kUartReceive,   ///< Waits for so many bytes from the peer (length); answers the bytes taken.
  kUartReceiveTrigger,  ///< Sets the receive FIFO's trigger level (bytes); answers the status.
  kShimWrite,           ///< The buffer into the transmit FIFO (length); answers the bytes moved.
  kShimRead,  ///< Waits for the receive FIFO's interrupt, then reads (length); answers bytes.
  kScmStart,  ///< Samples the sensor chip every so many microseconds (period).
  kScmRead,   ///< Reads the samples waiting into the buffer; answers how many.
  kScmStop,
  kScmEvents,    ///< Answers the channel's data callbacks (kScmData) and error callbacks
                 ///< (kScmErrors).
  kGpioWatch,    ///< Reports both edges of the pin (kPin, kDebounce in microseconds).
  kGpioEvents,   ///< Answers how many events were reported.
  kRandom,       ///< Random bytes into the buffer (length).
  kOrphanLine,   ///< Leaves an external line enabled with its handler removed (line).
  kReportWrite,  ///< The buffer into the report FIFO (length); answers the status and bytes.
  kReportRead,   ///< Into the buffer (length), waiting for the bytes with kWait.
};

template <>
struct GroupOf<DeviceCommand> {
  static constexpr Group kValue = Group::kDevices;
};

inline constexpr uint32_t kDeviceBufferSize = 256;

// Fields of the arguments.
inline constexpr base::Field kLength{.shift = 0, .width = 8};
inline constexpr base::Field kI2cAddress{.shift = 8, .width = 7};
inline constexpr base::Field kI2cCommand{.shift = 16, .width = 8};
inline constexpr base::Field kSpmiSlave{.shift = 8, .width = 4};
inline constexpr base::Field kSpmiAddress{.shift = 16, .width = 16};
inline constexpr base::Field kPin{.shift = 0, .width = 8};
inline constexpr base::Field kDebounce{.shift = 8, .width = 24};
inline constexpr base::Field kReplyStatus{.shift = 0, .width = 32};
inline constexpr base::Field kReplyLength{.shift = 32, .width = 8};
inline constexpr base::Bit kWait{8};
inline constexpr base::Field kScmData{.shift = 0, .width = 32};
inline constexpr base::Field kScmErrors{.shift = 32, .width = 32};

// The board of the always-on domain, as the sensor hub has it.
inline constexpr uint64_t kI2cBase = 0x2'4A85'4000;
inline constexpr uint32_t kI2cLine = 6;
inline constexpr uint64_t kSpmiBase = 0x2'3D18'4000;
inline constexpr uint32_t kSpmiLine = 68;
inline constexpr uint64_t kUartBase = 0x2'4AA0'0000;
inline constexpr uint32_t kUartLine = 15;
inline constexpr uint64_t kGpioBase = 0x2'4A82'0000;
inline constexpr uint32_t kGpioFirstLine = 8;  ///< Of seven, a group each.
inline constexpr uint64_t kShimBase = 0x2'4A90'0000;
inline constexpr uint64_t kShimSize = 0x3000;
inline constexpr uint64_t kShimFifoBase = 0x2'4A91'0000;
inline constexpr uint32_t kShimFifoIndex = 2;
inline constexpr uint32_t kShimDataLine = 25, kShimEventLine = 26, kShimErrorLine = 27;
inline constexpr uint64_t kScmBase = 0x2'4A86'0000;
inline constexpr uint32_t kScmType1Line = 32, kScmDataLine = 34, kScmErrorLine = 36;
inline constexpr uint64_t kPowerManagerBase = 0x2'3D20'0000;
inline constexpr uint64_t kPowerManagerSize = 0x20'0000;
/// The power domain of the I2C master and its sensor control module.
inline constexpr uint32_t kI2cPowerKey = 11;
inline constexpr uint64_t kI2cPowerState = 0x1000;

// The report FIFO of the power-management processor, and the wrapper unit behind it.
inline constexpr uint64_t kFifoUnitBase = 0x2'3D10'0000;
inline constexpr uint32_t kFifoUnitLine = 50;
inline constexpr uint64_t kReportFifoBase = 0x2'3D12'8000;
inline constexpr uint32_t kReportFifoSource = 1;

/// The chip that the sensor control module samples, and the register it reads.
inline constexpr uint8_t kSensorAddress = 0x68;
inline constexpr uint8_t kSensorRegister = 0x0C;
inline constexpr uint32_t kSensorSampleBytes = 6;
inline constexpr uint32_t kScmChannel = 0;

}  // namespace ktest::wire
