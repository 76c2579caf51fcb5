// The ultra-wideband ranging chip as the hub and its host see it: the 4-byte access header in front
// of every transfer on its SPI link, its registers and status bits, the 16-byte packet header of
// the packet link, the host's firmware segment records, and the "zerith" service's commands,
// properties and reports. Everything is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace spu::wire::zerith {

/// Byte 0 is 0, bytes 1-2 the register number, byte 3 the access code, then the data.
struct AccessHeader {
  uint8_t zero;
  base::Le<uint16_t> reg;
  uint8_t access;
};
static_assert(sizeof(AccessHeader) == 4);

namespace access {
inline constexpr uint8_t kPacketRead = 0x00, kRegisterRead = 0x40, kPacketWrite = 0x80,
                         kRegisterWrite = 0xC0;
}

namespace reg {
inline constexpr uint16_t kStatus = 0, kBootControl = 1, kInformation = 2, kVersions = 3,
                          kIdentityLow = 4, kIdentityHigh = 5, kIdentityBlock = 6,
                          kCalibration = 14, kTestMode = 16;
}

/// The status register. A status whose low seven bits read kResetSignature says the chip has reset.
namespace status {
inline constexpr base::Field kBootState{.shift = 0, .width = 2};
inline constexpr base::Bit kCodeReady{2}, kDataReady{3}, kReceived{4}, kProgramOk{5},
    kNonceGenerated{6}, kAppCodeReady{7}, kAppDataReady{8}, kAppOk{9};
inline constexpr uint32_t kResetMask = 0x7F, kResetSignature = 5;
/// A fresh boot may be asked for only when this mask of the status reads 1.
inline constexpr uint32_t kBootRequestMask = 0x213;
}  // namespace status

/// Register 1: the segment's boot argument above the boot stage.
namespace boot {
inline constexpr base::Field kStage{.shift = 0, .width = 8};
inline constexpr base::Field kArgument{.shift = 8, .width = 24};
inline constexpr uint32_t kFirstSegment = 2, kSecondSegment = 3, kApplicationStart = 4,
                          kThirdSegment = 5, kFreshBoot = 1;
}  // namespace boot

/// Register 2, as properties 216 to 219 and 221 give it.
namespace information {
inline constexpr base::Field kRevision{.shift = 0, .width = 7}, kPackage{.shift = 7, .width = 2},
    kVariant{.shift = 24, .width = 8};
inline constexpr base::Bit kSecure{9}, kFused{10};
}  // namespace information

/// One of the three firmware segments, as the host lays it out in command 33.
struct ZerithFirmwareSegment {
  base::Le<uint64_t> address;  ///< Physical, in host memory.
  base::Le<uint32_t> element_bytes;
  base::Le<uint32_t> elements;
  base::Le<uint32_t> boot_argument;
  base::Le<uint32_t> reserved;
};
static_assert(sizeof(ZerithFirmwareSegment) == 24);
inline constexpr size_t kSegments = 3;

/// Every packet starts with this; the payload follows, 128 bytes in all at most.
struct ZerithPacketHeader {
  base::Le<uint16_t> magic;
  uint8_t index;
  uint8_t type;
  uint8_t length;  ///< Header included.
  base::Le<uint16_t> sequence;
  base::Le<uint16_t> crc;  ///< Over `length` bytes with this field zero.
  uint8_t response;
  base::Le<uint16_t> answered;
  uint8_t reserved[4];
};
static_assert(sizeof(ZerithPacketHeader) == 16 && offsetof(ZerithPacketHeader, crc) == 7 &&
              offsetof(ZerithPacketHeader, answered) == 10);

inline constexpr uint16_t kMagic = 0xABCD;
inline constexpr size_t kMostPacketBytes = 128, kMostPayloadBytes = 48;
inline constexpr uint8_t kIndexCount = 6;
namespace packet_type {
inline constexpr uint8_t kCommand = 1, kResponse = 2, kEvent = 3;
}

/// What one receive read clocks: the access header, then a packet's room.
inline constexpr size_t kReceiveReadBytes = sizeof(AccessHeader) + kMostPacketBytes;

/// Chip time runs at 38.4 ticks a microsecond.
inline constexpr uint64_t kChipTicksPerTenMicros = 384;

/// The time-sync pair of report 228 and property 213.
struct TimeSyncPair {
  base::Le<uint64_t> hub_time;   ///< Microseconds of the always-on timebase, at the pulse's end.
  base::Le<uint64_t> chip_time;  ///< Chip ticks of the same pulse.
};
static_assert(sizeof(TimeSyncPair) == 16);

/// The bytes of the log ring's set-up, command 39. Size 0 removes the ring.
struct LogRing {
  base::Le<uint64_t> address;
  base::Le<uint64_t> size;
};
static_assert(sizeof(LogRing) == 16);

namespace command {
inline constexpr uint32_t kNothing = 32, kDownload = 33, kGoingToReset = 34, kQueue = 35,
                          kAlreadyRunning = 36, kTimeSync = 37, kBootRequest = 38, kLogRing = 39,
                          kQueueRouted = 40;
}

namespace property {
inline constexpr uint32_t kVersionLow = 208, kVersionHigh = 209, kIdentity = 210,
                          kIdentityBlock = 211, kTimeSync = 213, kTestMode = 214,
                          kCalibration = 215, kSecure = 216, kFused = 217, kPackage = 218,
                          kRevision = 219, kState = 220, kVariant = 221, kRoutes = 222,
                          kLogSwitch = 223, kMonitorMask = 224;
}

namespace report {
inline constexpr uint16_t kBootStage = 224, kTimeSync = 228, kResponse = 229, kEvent = 230,
                          kNonce = 231, kLinkError = 232, kLinkMonitor = 233;
}

/// Report 232: the error, then 130 bytes of the receive frame from the packet on.
struct LinkError {
  uint8_t code;
  uint8_t room;  ///< Always 128.
  base::Le<uint64_t> value;
};
static_assert(sizeof(LinkError) == 10);
inline constexpr size_t kLinkErrorFrameBytes = 130;

/// Route bits of a packet index: to the host, to the internal client of the index.
namespace route {
inline constexpr uint8_t kHost = 1, kInternal = 2;
}

}  // namespace spu::wire::zerith

namespace spu::wire::zerith {

/// A queued command, as the transmit FIFO holds it and as command 40 brings it.
struct ZerithCommandRecord {
  uint8_t index;
  uint8_t route;  ///< For the response; values other than 1 and 2 take the route table's.
  base::Le<uint16_t> timeout_ms;  ///< 0 means 500 ms.
  uint8_t length;
  uint8_t payload[kMostPayloadBytes];
  uint8_t reserved[17];  ///< Room of the FIFO slot.
};
static_assert(sizeof(ZerithCommandRecord) == 70 && offsetof(ZerithCommandRecord, payload) == 5);

}  // namespace spu::wire::zerith

/// Where the board wires the chip: chip select 2 of the motion sensor's SPI module, three of its
/// channels, and two pins of the first GPIO block.
namespace spu::board::zerith {
inline constexpr uint32_t kChipSelect = 2;
inline constexpr uint16_t kDirectChannel = 2, kReceiveChannel = 3, kSegmentChannel = 4;
inline constexpr uint16_t kInterruptPin = 20, kSyncPin = 21;
}  // namespace spu::board::zerith
