// The two MIPI CSI-2 receiver ports of the Q8 ISP, as the driver and the board's model see them:
// each port is a CSI-2 controller with its D-PHY (C) and an ISP-side wrapper (W). Offsets are in
// bytes from the block's base.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::csi2_q8 {

inline constexpr unsigned kPorts = 2;
inline constexpr uint64_t kControllerBase = 0x2'2BAF'4000;
inline constexpr uint64_t kControllerStride = 0x400;
inline constexpr uint64_t kControllerSize = 0x400;
inline constexpr uint64_t kWrapperBase = 0x2'2BAF'8000;
inline constexpr uint64_t kWrapperStride = 0x2000;
inline constexpr uint64_t kWrapperSize = 0x2000;
/// Both ports share one line: wrapper status & enable.
inline constexpr int kLine = 22;

constexpr uint64_t ControllerBase(unsigned port) {
  return kControllerBase + kControllerStride * port;
}
constexpr uint64_t WrapperBase(unsigned port) { return kWrapperBase + kWrapperStride * port; }

/// The controller block.
namespace controller {
inline constexpr uint32_t kVersion = 0x00;
inline constexpr uint32_t kLaneCount = 0x04;
inline constexpr base::Field kLaneCountCode{.shift = 0, .width = 2};
inline constexpr uint32_t kOn = 0x08;
inline constexpr base::Bit kOnBit{0};
/// 0 holds the part in reset, 1 releases it.
inline constexpr uint32_t kFirstReset = 0x0C;
inline constexpr uint32_t kSecondReset = 0x10;
/// Read once after the releases.
inline constexpr uint32_t kReleased = 0x14;
inline constexpr uint32_t kErrorStatus1 = 0x20;
inline constexpr uint32_t kErrorStatus2 = 0x24;
inline constexpr uint32_t kInterruptMask1 = 0x28;
inline constexpr uint32_t kInterruptMask2 = 0x2C;
inline constexpr uint32_t kAllInterrupts1 = 0x1FFF'FFFF;
inline constexpr uint32_t kAllInterrupts2 = 0xFFFF;
/// The PHY test interface: T0 carries the clear and the clock, T1 the data and the enable.
inline constexpr uint32_t kTest0 = 0x30;
inline constexpr uint32_t kTest1 = 0x34;
inline constexpr base::Bit kTestClear{0};
inline constexpr base::Bit kTestClock{1};
inline constexpr base::Field kTestData{.shift = 0, .width = 8};
inline constexpr base::Bit kTestEnable{16};
}  // namespace controller

/// The port wrapper.
namespace wrapper {
inline constexpr uint32_t kOn = 0x00;
inline constexpr base::Bit kOnBit{0};
/// Write-one-to-clear.
inline constexpr uint32_t kInterruptStatus = 0x0C;
inline constexpr uint32_t kInterruptEnable = 0x10;
/// Bits 0, 10, 12-15.
inline constexpr uint32_t kEnabledInterrupts = 0xF401;
/// The two error conditions of the status word.
inline constexpr base::Bit kPacketError{0};
inline constexpr base::Bit kQualifiedError{10};
/// Write-one-to-clear; bits 5-6 qualify status bit 10.
inline constexpr uint32_t kErrorStatus = 0x1C;
inline constexpr uint32_t kQualifyingErrors = 0x60;
/// The bits that ErrorCheck counts.
inline constexpr uint32_t kCheckedErrors = 0xF817;
inline constexpr uint32_t kInterruptAux = 0x20;
inline constexpr uint32_t kDataType = 0x28;
inline constexpr base::Field kDataTypeCode{.shift = 0, .width = 8};
inline constexpr base::Bit kResetFlag{16};
inline constexpr uint32_t kPictureSize = 0x30;
inline constexpr base::Field kWidth{.shift = 0, .width = 14};
inline constexpr base::Field kHeight{.shift = 16, .width = 14};
inline constexpr uint32_t kFormat0 = 0x64;
inline constexpr uint32_t kFormat1 = 0x68;
inline constexpr uint32_t kFormat2 = 0x6C;
}  // namespace wrapper

}  // namespace q6isp::wire::csi2_q8
