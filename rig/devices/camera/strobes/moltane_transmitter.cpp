/*
 * Models a transmitter whose identity, fault and similar registers only the scenario can change,
 * with an ADC that converts on command and a log of emission changes. A write to the ADC register
 * picks a channel and marks it busy, and later reads report busy once and then the result. Writes
 * to the emission or intensity register check whether the output has changed and log it with its
 * time.
 */
#include "rig/devices/camera/strobes/moltane_transmitter.h"

#include "q6isp/drivers/STROBE/wire/moltane.h"
#include "rig/board/board.h"

namespace rig::camera {
namespace {

namespace reg = q6isp::wire::moltane;

}  // namespace

MoltaneTransmitter::MoltaneTransmitter(const Board& board) : LoggedRegisterChip(board, 1) {
  SetIdentity(reg::kIdentityHigh, reg::kIdentityLow);
}

void MoltaneTransmitter::SetIdentity(uint8_t high, uint8_t low) {
  (*this)[reg::kIdentity] = high;
  (*this)[reg::kIdentity + 1] = low;
}

void MoltaneTransmitter::Set(uint8_t reg, uint8_t value) { (*this)[reg] = value; }

// Codes are cut to ten bits; a channel out of range throws.
void MoltaneTransmitter::SetAdcCode(unsigned channel, uint16_t code) {
  adc_codes_.at(channel) = code & 0x3FF;
}

void MoltaneTransmitter::SetSamplerCode(uint16_t code) { sampler_code_ = code & 0x3FF; }

// Registers the driver can't change: its writes to them are dropped, while Set still reaches them
// through storage.
bool MoltaneTransmitter::Held(uint32_t address) const {
  switch (address) {
    case reg::kIdentity:
    case reg::kIdentity + 1:
    case reg::kVoltageSetting:
    case reg::kBankCodes:
    case reg::kBankCodes + 1:
    case reg::kTypeCode:
    case reg::kArming:
    case reg::kFaults:
    case reg::kFaults + 1:
    case reg::kFaults + 2:
    case reg::kFaults + 3:
    case reg::kStateMachine:
      return true;
    default:
      return false;
  }
}

uint8_t MoltaneTransmitter::ReadRegister(uint32_t address) {
  if (address == reg::kAdc) {
    // The first read after a start returns only the busy flag and clears it, so a driver has to
    // poll again for the result.
    if (busy_) {
      busy_ = false;
      return 1u << reg::kAdcBusy.shift;
    }
    return channel_ < 0 ? 0 : static_cast<uint8_t>(adc_codes_[channel_] >> 8);
  }
  if (address == reg::kAdc + 1) {
    // The high byte carries the top two bits, so code 0x2A5 reads as 0x02 and then 0xA5. Reading
    // this byte while busy gives 0 and doesn't end the busy state.
    return channel_ < 0 || busy_ ? 0 : static_cast<uint8_t>(adc_codes_[channel_] & 0xFF);
  }
  // The sampler splits its code the other way, low two bits first: 0x2A5 reads as 0x01 and then
  // 0xA9.
  if (address == reg::kSampler) return static_cast<uint8_t>(sampler_code_ & 3);
  if (address == reg::kSampler + 1) return static_cast<uint8_t>(sampler_code_ >> 2);
  return I2cRegisterChip::ReadRegister(address);
}

void MoltaneTransmitter::WriteRegister(uint32_t address, uint8_t value) {
  if (Held(address)) return;
  if (address == reg::kAdc) {
    if (value >= reg::kAdcStart) {
      // Start values are four apart for each channel, so kAdcStart + 8 selects channel 2.
      channel_ = (value - reg::kAdcStart) / 4;
      // A channel beyond the stored codes still reports busy, but then reads 0 and isn't logged as
      // a conversion.
      if (channel_ >= static_cast<int>(adc_codes_.size())) channel_ = -1;
      busy_ = true;
      if (channel_ >= 0) conversions_.push_back(static_cast<unsigned>(channel_));
    }
    return;
  }
  I2cRegisterChip::WriteRegister(address, value);
  if (address == reg::kEmission || address == reg::kIntensity) NoteEmission();
}

bool MoltaneTransmitter::emitting() {
  return (*this)[reg::kEmission] == 1 && (*this)[reg::kIntensity] != 0;
}

void MoltaneTransmitter::NoteEmission() {
  const bool now = emitting();
  // Rewriting the same state, or changing one nonzero intensity to another, logs nothing.
  if (now == was_emitting_) return;
  was_emitting_ = now;
  emissions_.push_back({board_.now(), now});
}

MoltaneMonitor::MoltaneMonitor(const Board& board, uint8_t state, uint8_t faults)
    : LoggedRegisterChip(board, 1) {
  (*this)[reg::kMonitorState] = state;
  (*this)[reg::kMonitorFaults] = faults;
}

}  // namespace rig::camera
