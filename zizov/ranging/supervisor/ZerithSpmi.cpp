// The Bluetooth controller's SPMI messages: its clock, advertisements and P2P timing, the pairing
// of chip and Bluetooth times, the allow and block lists.
#include <cstdio>
#include <cstring>

#include "zizov/ranging/supervisor/ZerithLog.h"
#include "zizov/ranging/supervisor/ZerithSupervisor.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {

constexpr size_t kLeastMessageBytes = 3, kCopiedBytes = 64, kDumpLine = 16;
constexpr base::Micros kBluetoothClockSilence{3'000'000};
// Measured between the arrival times of the two halves, not between the clock values they carry.
constexpr uint64_t kPairingWindowUs = 200'000;
/// Advertising-data structure types.
constexpr uint8_t kManufacturerSpecific = 0xFF;
/// Responder start: Bluetooth µs back from a channel's advertisement, then the chip's lead.
constexpr int64_t kResponderBack = 400;
// Both leads are chip ticks at 38,400 per millisecond: 18.5 x 38,400 = 710,400 and 20 x 38,400 =
// 768,000.
constexpr uint64_t kResponderLead = 710'400, kInitiatorLead = 768'000;  // 18.5 ms, 20 ms
constexpr uint32_t kResponderUncertainty = 3'000;

uint64_t BluetoothMicros(const sv::BluetoothTime& time) {
  return BluetoothClockToMicros(time.clock, time.offset_us);
}

}  // namespace

// The dump and the host copy come before the processing check, so they work with processing
// switched off. The size check of each message type is what lets the handlers read their
// structures without checking again.
spu::Status AOPZerithSupervisor::SpmiPacket(Bytes packet, bool emulated) {
  if (packet.size() < kLeastMessageBytes) {
    ZERITH_ERROR("Received SPMI message too small: %zu", packet.size());
    return spu::kBadArgument;
  }
  if ((spmi_settings_ & sv::spmi_settings::kHexDump) != 0) HexDump(packet);
  if ((spmi_settings_ & sv::spmi_settings::kCopyToHost) != 0) {
    std::array<std::byte, sv::kEventBytes> payload{};
    (void)base::Store(std::span(payload), base::Le<uint32_t>(sv::event_kind::kSpmiCopy));
    // A 100-byte packet gives its first 64 bytes and the length 100 at offset 68; a shorter packet
    // is padded with zeros.
    std::memcpy(payload.data() + 4, packet.data(), std::min(packet.size(), kCopiedBytes));
    (void)base::Store(std::span(payload), base::Le<uint64_t>(packet.size()), 4 + kCopiedBytes);
    sendReport(payload, SPU_get_current_timestamp());
  }
  // An emulated packet is taken only while routing is off, so it is processed regardless.
  if (!emulated && (spmi_settings_ & sv::spmi_settings::kProcess) == 0) return spu::kOk;
  const uint8_t id = std::to_integer<uint8_t>(packet[0]);
  switch (id) {
    case sv::spmi_message::kClock:
      if (packet.size() < sizeof(sv::BluetoothClock)) return spu::kBadArgument;
      BluetoothClockMessage(packet);
      return spu::kOk;
    case sv::spmi_message::kInitiatorAdvertisement:
    case sv::spmi_message::kResponderAdvertisement: {
      const bool responder = id == sv::spmi_message::kResponderAdvertisement;
      // An initiator's advertisement is the shorter form, so it is not held to the size of the
      // full structure.
      if (packet.size() <
          (responder ? sizeof(sv::Advertisement) : sv::kInitiatorAdvertisementBytes))
        return spu::kBadArgument;
      AdvertisementMessage(packet);
      return spu::kOk;
    }
    case sv::spmi_message::kTiming:
      if (packet.size() < sizeof(sv::Timing)) return spu::kBadArgument;
      TimingMessage(packet);
      return spu::kOk;
    default:
      ZERITH_ERROR("Unsupported SPMI message msg_id: 0x%x", id);
      return spu::kBadArgument;
  }
}

void AOPZerithSupervisor::HexDump(Bytes packet) {
  ZERITH_INFO("== %s (size=%u) ==", "SPMI", static_cast<unsigned>(packet.size()));
  for (size_t at = 0; at < packet.size(); at += kDumpLine) {
    // Each byte takes three characters, plus one terminator for the line: 16 x 3 + 1 = 49. A
    // 20-byte packet gives two lines, at 00000000 and 00000010.
    std::array<char, kDumpLine * 3 + 1> line{};
    size_t written = 0;
    for (size_t i = at; i < std::min(packet.size(), at + kDumpLine); ++i)
      written += std::snprintf(line.data() + written, line.size() - written, "%02x ",
                               std::to_integer<unsigned>(packet[i]));
    ZERITH_INFO("%08x: %s", static_cast<unsigned>(at), line.data());
  }
}

// The Bluetooth clock and its pairing with the chip's.

void AOPZerithSupervisor::BluetoothClockMessage(Bytes packet) {
  const auto message = *base::Load<sv::BluetoothClock>(packet);
  // Each clock message restarts the silence period, so the timer runs out only after 3 s without
  // one.
  bluetooth_clock_timer_.cancel();
  bluetooth_clock_timer_.arm(kBluetoothClockSilence);
  // A newer clock replaces a half that is still waiting for its partner.
  bluetooth_half_ = {.value = BluetoothMicros(message.time),
                     .received = SPU_get_current_timestamp().count(),
                     .valid = true};
  TryPairing();
}

void AOPZerithSupervisor::PairChip(uint64_t chip_time) {
  chip_half_ = {.value = chip_time, .received = SPU_get_current_timestamp().count(), .valid = true};
  TryPairing();
}

// Either half may come first, so both arrivals end up here. Halves received at 1,000,000 and
// 1,150,000 µs are paired; at 1,000,000 and 1,300,000 the first is dropped and the second waits
// for a new partner.
void AOPZerithSupervisor::TryPairing() {
  if (!chip_half_.valid || !bluetooth_half_.valid) return;
  const uint64_t chip_at = chip_half_.received, bluetooth_at = bluetooth_half_.received;
  // The smaller time is taken from the larger because the values are unsigned and a negative
  // difference would wrap. A gap of exactly 200,000 still pairs.
  if ((chip_at > bluetooth_at ? chip_at - bluetooth_at : bluetooth_at - chip_at) >
      kPairingWindowUs) {
    // The older half has no partner any more.
    (chip_at < bluetooth_at ? chip_half_ : bluetooth_half_).valid = false;
    return;
  }
  // The chip's time is the first clock and Bluetooth's the second, which is why bToA below yields
  // chip time. Each half is used for one pair.
  bluetooth_converter_.addPair(chip_half_.value, bluetooth_half_.value);
  chip_half_.valid = false;
  bluetooth_half_.valid = false;
}

void AOPZerithSupervisor::BluetoothClockSilent() { sendNotification({.code = 22}); }

// Advertisements.

void AOPZerithSupervisor::AdvertisementMessage(Bytes packet) {
  const bool responder =
      std::to_integer<uint8_t>(packet[0]) == sv::spmi_message::kResponderAdvertisement;
  // Zeroed first, since the shorter initiator form does not fill the whole structure.
  sv::Advertisement message{};
  std::memcpy(&message, packet.data(), std::min(packet.size(), sizeof(message)));
  Advertisement record{};
  record.clock = message.time.clock;
  record.offset_us = message.time.offset_us;
  std::memcpy(record.address, message.address, sizeof(record.address));
  // The two forms keep the channel in different places: the responder's in its structure field,
  // the initiator's in byte 46 of the packet.
  record.channel = static_cast<uint8_t>(responder ? message.channel.get()
                                                  : std::to_integer<uint8_t>(packet[46]));
  ZerithAdvertisementJob* jobs[2] = {};
  if (responder) {
    jobs[0] = beacon_responder_ ? &*beacon_responder_ : nullptr;
    jobs[1] = p2s_responder_ ? &*p2s_responder_ : nullptr;
  } else {
    jobs[0] = beacon_initiator_ ? &*beacon_initiator_ : nullptr;
    jobs[1] = p2s_initiator_ ? &*p2s_initiator_ : nullptr;
  }
  // Length-type structures; every length is checked against the 31 bytes that were sent.
  const std::span<const uint8_t> data(message.data);
  // A zero length ends the data. With at = 28 only two bytes follow the length byte, so a length
  // of 3 stops the walk.
  for (size_t at = 0; at < data.size() && data[at] != 0;) {
    const size_t length = data[at];
    if (length > data.size() - at - 1) break;
    const auto structure = data.subspan(at + 1, length);
    at += 1 + length;
    // Type and company identifier take three bytes, so a shorter structure cannot hold both.
    if (structure.size() < 3 || structure[0] != kManufacturerSpecific) continue;
    // The low byte comes first: 0x34, 0x12 reads as 0x1234.
    const uint16_t company = static_cast<uint16_t>(structure[1] | structure[2] << 8);
    if (company != spu::board::zerith_supervisor::kCompanyIdentifier) continue;
    // Inner elements: type, length, content.
    const auto elements = structure.subspan(3);
    for (size_t inner = 0; inner + 2 <= elements.size();) {
      // The length byte counts the content alone, so a value of 5 makes a 7-byte element. One that
      // overruns the structure or the record ends this structure, and the outer loop goes on with
      // the next.
      const size_t element_length = 2 + elements[inner + 1];
      if (element_length > elements.size() - inner || element_length > sizeof(record.element))
        break;
      // Clears the tail that a longer previous element would leave behind.
      std::memset(record.element, 0, sizeof(record.element));
      std::memcpy(record.element, elements.data() + inner, element_length);
      inner += element_length;
      const auto element = std::as_bytes(std::span(record.element).first(element_length));
      // An element may match both jobs, and one packet may match several times.
      for (ZerithAdvertisementJob* job : jobs)
        if (job != nullptr && job->matches(element)) job->advertisementMatched(record);
    }
  }
}

void AOPZerithSupervisor::TimingMessage(Bytes packet) {
  const Bytes from_time = packet.subspan(offsetof(sv::Timing, time));
  // The first job that accepts the message ends the search.
  for (auto& slot : p2p_jobs_)
    if (slot && slot->bluetoothTiming(from_time)) return;
}

// What the advertisement-driven jobs ask of the supervisor.

bool AOPZerithSupervisor::advertisementAllowed(const Advertisement& advertisement) {
  const uint64_t address = AddressOf(advertisement);
  return onAllowList(address) && !blocked(address);
}

std::optional<ZerithAdvertisementSupport::ResponderStart> AOPZerithSupervisor::responderStartTime(
    const Advertisement& advertisement) {
  // Signed, because the channel corrections and kResponderBack are subtracted from it.
  const auto t = static_cast<int64_t>(
      BluetoothMicros({.offset_us = advertisement.offset_us, .clock = advertisement.clock}));
  int64_t corrected = 0;
  switch (advertisement.channel) {
    case 37:
      corrected = t;
      break;
    case 38:
      // For t = 5,000,000 on channel 38, 4,999,300 less 400 gives 4,998,900 µs to convert.
      corrected = t - 700;
      break;
    case 39:
      corrected = t - 200;
      break;
    default:
      return std::nullopt;
  }
  const std::optional<uint64_t> converted =
      bluetooth_converter_.bToA(static_cast<uint64_t>(corrected - kResponderBack));
  if (!converted) {
    ZERITH_ERROR("Responder time conversion failed.");
    return std::nullopt;
  }
  // The lead is added after the conversion because it is in chip ticks, while the corrections
  // above are in Bluetooth µs.
  return ResponderStart{.start = *converted + kResponderLead, .uncertainty = kResponderUncertainty};
}

bool AOPZerithSupervisor::initiatorSlotSchedule(const Advertisement& advertisement,
                                                uint16_t session) {
  const std::optional<uint64_t> converted = bluetooth_converter_.bToA(
      BluetoothMicros({.offset_us = advertisement.offset_us, .clock = advertisement.clock}));
  if (!converted) {
    ZERITH_ERROR("Initiator time conversion failed.");
    return false;
  }
  // No channel correction is applied here. A command that the handle refuses or cannot queue also
  // gives false.
  return handle_.sendScheduleUAPCommand(session, *converted + kInitiatorLead) == spu::kOk;
}

bool AOPZerithSupervisor::blocked(uint64_t address) {
  return block_list_.blocked(address, SPU_get_current_timestamp().count());
}

// Strikes and block checks pass the same clock, so the list can compare their times.
bool AOPZerithSupervisor::strike(uint64_t address) {
  return block_list_.strike(address, SPU_get_current_timestamp().count());
}

void AOPZerithSupervisor::release(uint64_t address) { block_list_.release(address); }

}  // namespace zerith
