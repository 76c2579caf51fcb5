// The ranging supervisor "zerith-supervisor" as its host, the ranging chip and the Bluetooth
// controller see it: its commands and properties, the service request and trigger records, the
// 146-byte event reports, the chip's message records and the Bluetooth controller's SPMI messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::wire::zerith_supervisor {

namespace command {
inline constexpr uint32_t kEcho = 0, kPassthrough = 32, kNewServiceRequest = 33, kTriggerStart = 34,
                          kTriggerStop = 35, kCancelServiceRequest = 36, kHello = 37,
                          kPowerStats = 38, kResetJobs = 39, kCheckIn = 40, kGoodbye = 41,
                          kEmulatedChipPacket = 42, kEmulatedBluetoothPacket = 43;
}

namespace property {
inline constexpr uint32_t kSpmiSettings = 208, kRoute = 209, kAllowList = 210, kMacAddress = 211,
                          kAllowChipSleep = 212, kCalibrationPushed = 213, kQueueClearAllowed = 214;
}

/// Bits of property 208.
namespace spmi_settings {
inline constexpr uint16_t kProcess = 1u << 0, kHexDump = 1u << 1, kCopyToHost = 1u << 2;
}

/// Job types of the request's byte 6, and the trigger events of byte 7.
namespace job_type {
inline constexpr uint8_t kP2P = 0, kPointToShare = 1, kBeacon = 2, kMultiSession = 3;
}
namespace trigger_event {
inline constexpr uint8_t kP2SInitiator = 0, kP2SResponder = 1, kBeaconInitiator = 2,
                         kBeaconResponder = 3;
}

inline constexpr size_t kSessionParameterBytes = 64;

/// A chained session of a multi-session request.
struct ChildSession {
  base::Le<uint32_t> kind;  ///< 1: start on a result from the peer.
  base::Le<uint64_t> peer;
  base::Le<uint64_t> start_offset;  ///< Chip ticks.
  base::Le<uint32_t> uncertainty;
  uint8_t parameters[kSessionParameterBytes];
};
static_assert(sizeof(ChildSession) == 88);
inline constexpr uint32_t kChildOnPeerResult = 1;
inline constexpr uint8_t kMostChildren = 2;

/// Command 33.
struct ServiceRequest {
  base::Le<uint16_t> ticket;
  base::Le<uint32_t> mac_mode;  ///< 17, 19 or 20: the session start the chip gets.
  uint8_t job_type;
  uint8_t trigger_event;
  uint8_t scheduler_byte;  ///< Kept with the scheduler's task.
  uint8_t reserved[13];
  uint8_t child_count;
  ChildSession children[kMostChildren];
  uint8_t parameters[kSessionParameterBytes];  ///< Bytes 16-63 become the session start.
};
static_assert(sizeof(ServiceRequest) == 263 && offsetof(ServiceRequest, child_count) == 22 &&
              offsetof(ServiceRequest, parameters) == 199);

/// Command 34.
struct Trigger {
  base::Le<uint16_t> ticket;
  base::Le<uint64_t> delay_us;
  base::Le<uint32_t> uncertainty;
  uint8_t time_base;  ///< Only 1, chip time, is taken.
  uint8_t reserved;
  base::Le<uint64_t> base_mac;
  uint8_t wait_for_bluetooth;
  base::Le<uint32_t> event_counter_period;
};
static_assert(sizeof(Trigger) == 29 && offsetof(Trigger, base_mac) == 16);
inline constexpr uint8_t kTimeBaseChip = 1;

/// What went wrong, in a command's output or as event kind 225.
struct Notification {
  base::Le<uint16_t> code;
  base::Le<uint16_t> detail;
  base::Le<uint64_t> value1;
  base::Le<uint64_t> value2;
};
static_assert(sizeof(Notification) == 20);

/// Property 210: `count` six-byte advertising addresses follow the header.
struct AllowListHeader {
  base::Le<uint32_t> identifier;  ///< 0: advertising addresses.
  base::Le<uint64_t> count;
};
static_assert(sizeof(AllowListHeader) == 12);
inline constexpr size_t kMostAllowListBytes = 162, kMostAllowed = 24, kAddressBytes = 6;

// Event reports: service event reports with this fixed payload, whose first u32 is the kind.
inline constexpr size_t kEventBytes = 146;
namespace event_kind {
inline constexpr uint32_t kRangeResult = 224, kNotification = 225, kJobStatus = 226,
                          kResultDebug = 227, kChipEventA = 228, kHelloResponse = 229,
                          kChipEventB = 230, kFrameComplete = 231, kSpmiCopy = 232,
                          kPowerStats = 233, kAngleData = 234, kArrivalData = 235, kJobsReset = 236,
                          kBluetoothStart = 237;
}

/// Event kind 226.
struct JobStatus {
  base::Le<uint32_t> kind;
  base::Le<uint16_t> ticket;
  uint8_t status;
  base::Le<uint32_t> reason;
  base::Le<uint64_t> value;  ///< All ones when none.
};
static_assert(sizeof(JobStatus) == 19);
namespace job_status {
inline constexpr uint8_t kCreated = 1, kStopped = 2, kRanging = 3, kEndedWithError = 4,
                         kDestroyed = 5;
}

// The chip's messages, as the ranging chip sends them on packet index 0.

/// The chip command header: class in bits 14-15, opcode in the low 10 bits.
inline constexpr uint16_t kClassCommand = 1, kClassResponse = 2, kClassEvent = 3;
inline constexpr uint16_t ChipHeader(uint16_t message_class, uint16_t opcode) {
  return static_cast<uint16_t>(message_class << 14 | (opcode & 0x3FF));
}
inline constexpr size_t kMostChipEventBytes = 112, kMessageRecordBytes = 128,
                        kMessageRecordHead = 16;

/// The head of every response and event.
struct ChipMessageHead {
  base::Le<uint16_t> header;
  base::Le<uint16_t> reserved;
  base::Le<uint16_t> status;  ///< Error code of a response or event.
  base::Le<uint16_t> session;
};
static_assert(sizeof(ChipMessageHead) == 8);

/// Chip event 0x201 (range result) and its record's layout; 0x20C keeps its time at 12.
struct RangeResultEvent {
  ChipMessageHead head;
  uint8_t session_type;
  base::Le<uint64_t> chip_time;
  uint8_t reserved[5];
  base::Le<uint32_t> time_of_flight_ps;
  base::Le<int16_t> azimuth;
  base::Le<int16_t> elevation;
  uint8_t measurement[29];
  base::Le<uint64_t> peer;
  uint8_t tail[45];
};
static_assert(sizeof(RangeResultEvent) == kMostChipEventBytes &&
              offsetof(RangeResultEvent, time_of_flight_ps) == 22 &&
              offsetof(RangeResultEvent, peer) == 59);

/// Chip event 0x203: `head.status` non-zero when the chip could not complete.
struct SessionEndedEvent {
  ChipMessageHead head;
  base::Le<uint16_t> end_code;  ///< 17 completed, 13 sync time-out, others chip error codes.
};
inline constexpr uint16_t kSessionCompleted = 17, kSessionSyncTimeout = 13, kMissedCycle = 14;

namespace chip_event {
inline constexpr uint16_t kRangeResult = 0x201, kRangeComplete = 0x203, kResultDebug = 0x204,
                          kEventA = 0x205, kMultiSessionFrame = 0x206, kSingleSessionFrame = 0x207,
                          kInitiatorEvent = 0x208, kEventB = 0x209, kBluetoothPairing = 0x20A,
                          kP2PTimestamp = 0x20C, kAngleData = 0x20E, kArrivalData = 0x20F;
}
namespace chip_opcode {
inline constexpr uint16_t kHello = 0, kRangeDisable = 3, kSleep = 6, kPowerStats = 9,
                          kMacAddress = 18, kSlotScheduled = 20, kScheduleSlot = 20;
}

/// The record that range results reach jobs in, and the first 142 bytes of event kind 224.
struct RangeResultRecord {
  base::Le<uint32_t> variant;  ///< 0 from a range result, 1 from a P2P time stamp.
  base::Le<uint16_t> ticket;
  base::Le<uint64_t> time;  ///< Always-on µs.
  uint8_t record_head[kMessageRecordHead];
  RangeResultEvent message;
};
static_assert(sizeof(RangeResultRecord) == 142);

// The Bluetooth controller's SPMI messages (a message id, the link's length byte and one more).

namespace spmi_message {
inline constexpr uint8_t kClock = 1, kInitiatorAdvertisement = 2, kTiming = 3,
                         kResponderAdvertisement = 4;
}

/// The Bluetooth time of a message: a 28-bit clock of 312.5 µs ticks and µs past it.
struct BluetoothTime {
  base::Le<uint16_t> offset_us;
  base::Le<uint32_t> clock;
};
static_assert(sizeof(BluetoothTime) == 6);

struct SpmiHead {
  uint8_t id;
  uint8_t length;
  uint8_t reserved;
};

/// Message 1.
struct BluetoothClock {
  SpmiHead head;
  BluetoothTime time;
};
static_assert(sizeof(BluetoothClock) == 9);

/// Messages 2 (channel one byte, 47 bytes) and 4 (channel u16, 48 bytes).
struct Advertisement {
  SpmiHead head;
  BluetoothTime time;
  uint8_t address[kAddressBytes];
  uint8_t data[31];
  base::Le<uint16_t> channel;
};
static_assert(sizeof(Advertisement) == 48 && offsetof(Advertisement, channel) == 46);
inline constexpr size_t kInitiatorAdvertisementBytes = 47;

/// Message 3: the timing of a Bluetooth-timed P2P start.
struct Timing {
  SpmiHead head;
  BluetoothTime time;
  uint8_t reserved;
  base::Le<uint16_t> event_counter;
};
static_assert(sizeof(Timing) == 12);

/// The record that advertisement-driven jobs get: the advertisement's time and address, and the
/// matching element of its manufacturer data (type byte first, then its length and content).
struct AdvertisementRecord {
  base::Le<uint32_t> clock;
  base::Le<uint16_t> offset_us;
  uint8_t address[kAddressBytes];
  uint8_t reserved[8];
  uint8_t element[27];
  uint8_t channel;
};
static_assert(sizeof(AdvertisementRecord) == 48 && offsetof(AdvertisementRecord, element) == 20);

}  // namespace spu::wire::zerith_supervisor

namespace spu::board::zerith_supervisor {
/// The company identifier of the manufacturer data that ranging advertisements carry.
inline constexpr uint16_t kCompanyIdentifier = 0xFFFF;
}  // namespace spu::board::zerith_supervisor
