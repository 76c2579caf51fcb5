/*
 * Converts board time to the controller's own drifting microsecond count and puts it, as a
 * six-byte stamp, at the front of each payload handed to the radio. Micros feeds Clock, Clock
 * feeds Stamp, and the senders append their own fields behind the stamp. The drift scales the
 * whole time since zero, so changing it mid-run makes the clock jump rather than bend.
 */
#include "rig/devices/aop/bluetooth_controller.h"

#include <cmath>

#include "zizov/wire/zerith_supervisor.h"

namespace rig {

namespace sv = spu::wire::zerith_supervisor;

namespace {
constexpr uint64_t kClockMask = 0x0FFF'FFFF;
}

uint64_t BluetoothController::Micros(Time time) const {
  const double micros = std::chrono::duration<double, std::micro>(time).count();
  return kOriginUs + static_cast<uint64_t>(std::llround(micros * (1 + drift_ppm_ * 1e-6)));
}

BluetoothController::ClockValue BluetoothController::Clock(Time time) const {
  // Whole ticks of 312.5 µs: 2 ticks in 625 µs.
  const uint64_t micros = Micros(time);
  // At 7,000,313 µs this gives 22,401 ticks, which begin at 7,000,312.5. The division below rounds
  // that down to 7,000,312, leaving an offset of 1. Offsets run from 0 to 312.
  const uint64_t ticks = micros * 2 / 625;
  const uint64_t offset = micros - ticks * 625 / 2;
  // Only the returned clock wraps at 28 bits; the offset came from the unmasked ticks, so it stays
  // right after a wrap.
  return {.clock = static_cast<uint32_t>(ticks & kClockMask),
          .offset_us = static_cast<uint16_t>(offset)};
}

std::vector<uint8_t> BluetoothController::Stamp() const {
  const ClockValue value = Clock(board_.now());
  return {static_cast<uint8_t>(value.offset_us),   static_cast<uint8_t>(value.offset_us >> 8),
          static_cast<uint8_t>(value.clock),       static_cast<uint8_t>(value.clock >> 8),
          static_cast<uint8_t>(value.clock >> 16), static_cast<uint8_t>(value.clock >> 24)};
}

void BluetoothController::SendClock() { radio_.Send(sv::spmi_message::kClock, Stamp()); }

void BluetoothController::SendAdvertisement(bool for_responders, uint64_t address,
                                            std::vector<uint8_t> data, uint16_t channel) {
  std::vector<uint8_t> payload = Stamp();
  for (size_t i = 0; i < sv::kAddressBytes; ++i)
    payload.push_back(static_cast<uint8_t>(address >> (8 * i)));
  // Pads short data with zeros and cuts long data, so the channel always lands at the same place
  // in the payload.
  data.resize(31);
  payload.insert(payload.end(), data.begin(), data.end());
  payload.push_back(static_cast<uint8_t>(channel));
  if (for_responders) payload.push_back(static_cast<uint8_t>(channel >> 8));
  radio_.Send(for_responders ? sv::spmi_message::kResponderAdvertisement
                             : sv::spmi_message::kInitiatorAdvertisement,
              payload);
}

void BluetoothController::SendTiming(uint16_t event_counter) {
  std::vector<uint8_t> payload = Stamp();
  payload.push_back(0);
  payload.push_back(static_cast<uint8_t>(event_counter));
  payload.push_back(static_cast<uint8_t>(event_counter >> 8));
  radio_.Send(sv::spmi_message::kTiming, payload);
}

}  // namespace rig
