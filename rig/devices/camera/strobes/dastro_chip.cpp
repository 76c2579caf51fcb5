/*
 * Answers register reads from layers laid over plain storage: identity, the OTP or test page,
 * temperature codes, status, counters and held values come first, the base class's registers last.
 * Writes go to the selected page or to storage, and each storage write or trigger change checks
 * again whether the chip emits, so that a change is logged with its time and codes. Frames come
 * from a board event that reschedules itself, from a direct call or from a rising trigger edge,
 * and count only while the chip emits.
 */
#include "rig/devices/camera/strobes/dastro_chip.h"

#include <algorithm>

#include "q6isp/drivers/STROBE/wire/dastro.h"
#include "rig/board/failure.h"

namespace rig::camera {

namespace {

constexpr uint8_t kOtpFirst = 0xB0;
constexpr uint8_t kTestFirst = 0xCA;
/// Register 0x07: ready while armed with context A enabled (a pulse's active state is too short
/// for a register read to see), else standby.
constexpr uint8_t kStateReady = 0x38, kStateStandby = 0x04;
constexpr uint8_t kFloodOffCode = 10;

bool Unreadable(uint32_t address) {
  return std::find(std::begin(dastro::kUnreadable), std::end(dastro::kUnreadable), address) !=
         std::end(dastro::kUnreadable);
}

// Packs the three 10-bit codes end to end from bit 0, low byte first: 1, 2 and 3 make the word
// 0x300801, stored as 01 08 30 00. Higher input bits are dropped so that they can't spill into the
// next code.
std::array<uint8_t, 4> Codes(uint16_t a, uint16_t b, uint16_t c) {
  const uint32_t word = (a & 0x3FFu) | (b & 0x3FFu) << 10 | (c & 0x3FFu) << 20;
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
}

}  // namespace

DastroChip::DastroChip(Board& board, uint16_t dev_id, uint8_t version)
    : LoggedRegisterChip(board, 1),
      clock_board_(board),
      test_value_(dastro::kTestModeValue),
      arming_value_(dastro::kArmingValue) {
  SetIdentity(dev_id, version);
}

// A pending clock event holds a pointer to this chip, so it has to be cancelled before the chip
// goes.
DastroChip::~DastroChip() { StopFrameClock(); }

void DastroChip::SetIdentity(uint16_t dev_id, uint8_t version) {
  identity_ = {static_cast<uint8_t>(dev_id >> 8), static_cast<uint8_t>(dev_id), version};
}

void DastroChip::SetOtp(std::span<const uint8_t, 80> image) {
  std::copy(image.begin(), image.end(), otp_.begin());
}

void DastroChip::SetTemperatureCodes(bool ntc, uint16_t a, uint16_t b, uint16_t c) {
  (ntc ? ntc_ : die_) = Codes(a, b, c);
}

uint8_t DastroChip::ReadRegister(uint32_t address) {
  if (Unreadable(address)) Fail("the projector chip's register %#x was read", address);
  if (address <= 2) return identity_[address];
  // The OTP page is tested before the test page and so wins from 0xCA up when both are selected.
  if (address >= kOtpFirst && OtpPage()) return otp_[address - kOtpFirst];
  if (address >= kTestFirst && TestPageSelected()) return test_page_[static_cast<uint8_t>(address)];
  if (address >= dastro::reg::kDieTemperature && address < dastro::reg::kDieTemperature + 4u) {
    return die_[address - dastro::reg::kDieTemperature];
  }
  if (address >= dastro::reg::kNtcTemperature && address < dastro::reg::kNtcTemperature + 4u) {
    return ntc_[address - dastro::reg::kNtcTemperature];
  }
  // The status registers sit at even addresses only, so 0x80 gives index 2; odd addresses fall
  // through to the checks below.
  if (address >= dastro::reg::kInterruptStatus0 && address <= 0x84 && (address & 1) == 0) {
    return status_[(address - dastro::reg::kInterruptStatus0) / 2];
  }
  if (address == dastro::reg::kChannelSelectC) return dastro::kChannelSelectCReads;
  if (address == dastro::reg::kState) {
    // The base class's read takes the stored value directly, past the layers above.
    if (armed_ && I2cRegisterChip::ReadRegister(dastro::reg::kContextEnable) == 1) {
      return kStateReady;
    }
    return kStateStandby;
  }
  // The six-bit count sits in the upper bits of the register: 5 pulses read as 20.
  if (address == dastro::reg::kPulseCount) return static_cast<uint8_t>(pulses_ << 2);
  if (address >= dastro::reg::kPulseCounters && address < dastro::reg::kPulseCounters + 3u) {
    return counters_[address - dastro::reg::kPulseCounters];
  }
  // A held value hides whatever the driver writes to that register, since writes still go to
  // storage beneath it.
  if (const auto held = held_.find(static_cast<uint8_t>(address)); held != held_.end()) {
    return held->second;
  }
  return I2cRegisterChip::ReadRegister(address);
}

void DastroChip::WriteRegister(uint32_t address, uint8_t value) {
  // While this page is selected, writes to 0xBC and 0xBF land in the OTP image too, so the test
  // page's selection can't change until 0x24 does.
  if (address >= kOtpFirst && OtpPage()) {
    otp_[address - kOtpFirst] = value;
    return;
  }
  if (address >= kTestFirst && TestPageSelected()) {
    test_page_[static_cast<uint8_t>(address)] = value;
    return;
  }
  I2cRegisterChip::WriteRegister(address, value);
  // Any value but the arming one disarms. This has to come before NoteEmission, which reads
  // armed_.
  if (address == dastro::reg::kArm) armed_ = value == arming_value_;
  NoteEmission();
}

bool DastroChip::emitting() {
  if (trigger_wired_ && !trigger_high_) return false;
  if (!armed_ || I2cRegisterChip::ReadRegister(dastro::reg::kContextEnable) != 1) return false;
  return I2cRegisterChip::ReadRegister(dastro::reg::kIout0) > 0 ||
         I2cRegisterChip::ReadRegister(dastro::reg::kIout1) > 0 ||
         I2cRegisterChip::ReadRegister(dastro::reg::kIout2) > kFloodOffCode;
}

void DastroChip::NoteEmission() {
  const bool now = emitting();
  // Only a change between dark and emitting is logged; new current codes during an emission add no
  // entry.
  if (now == was_emitting_) return;
  was_emitting_ = now;
  emissions_.push_back({board_.now(), now, I2cRegisterChip::ReadRegister(dastro::reg::kIout0),
                        I2cRegisterChip::ReadRegister(dastro::reg::kIout1),
                        I2cRegisterChip::ReadRegister(dastro::reg::kIout2)});
}

void DastroChip::Frame() {
  if (!emitting()) return;
  const uint8_t iout0 = I2cRegisterChip::ReadRegister(dastro::reg::kIout0);
  const uint8_t iout1 = I2cRegisterChip::ReadRegister(dastro::reg::kIout1);
  const uint8_t iout2 = I2cRegisterChip::ReadRegister(dastro::reg::kIout2);
  // Six-bit counters wrap from 63 to 0.
  pulses_ = static_cast<uint8_t>((pulses_ + 1) & 0x3F);
  const bool lit[3] = {iout0 > 0, iout1 > 0, iout2 > kFloodOffCode};
  for (size_t n = 0; n < counters_.size(); ++n) {
    if (lit[n]) counters_[n] = static_cast<uint8_t>((counters_[n] + 1) & 0x3F);
  }
  fired_.push_back({board_.now(), iout0, iout1, iout2});
}

void DastroChip::Trigger(bool high) {
  trigger_wired_ = true;
  // The edge is worked out before the old level is overwritten, and Frame runs after, because
  // emitting() needs the new level. Repeated high calls count no further frame.
  const bool rising = high && !trigger_high_;
  trigger_high_ = high;
  if (rising) Frame();
  NoteEmission();
}

void DastroChip::StartFrameClock(Duration period) {
  // Cancels the earlier event first, or a restart would leave two clocks ticking.
  StopFrameClock();
  period_ = period;
  clock_running_ = true;
  clock_event_ = clock_board_.After(period_, [this] { Tick(); });
}

void DastroChip::StopFrameClock() {
  if (clock_running_) clock_board_.Cancel(clock_event_);
  clock_running_ = false;
}

void DastroChip::Tick() {
  Frame();
  // Storing the new event keeps StopFrameClock able to cancel the one that is pending.
  clock_event_ = clock_board_.After(period_, [this] { Tick(); });
}

}  // namespace rig::camera
