// The face-depth projector's controller chip on I2C at 0x55. Its identity (0x00-0x02), OTP page 1
// (80 bytes at 0xB0-0xFF while 0x24 is 1), die and NTC temperature codes (0x03, 0x0E: three
// 10-bit codes each) and interrupt status (0x7C-0x84, a scenario's fault injection) are a
// scenario's to set; 0x4A reads 0x80; 0x2E arms on the chip's arming value. While armed with
// context A enabled (0x54 = 1) the state 0x07 reads 0x38 (ready), else 0x04 (standby). It emits
// while armed, enabled and lit (0x4B or 0x4C above 0, or 0x4D above 10: 0x4D = 10 is no flood
// current), and logs each change of emission; each frame of its frame clock that it emits counts a
// pulse (0x08, 0x12). Once its trigger input is wired (Trigger), the chip emits only while the
// trigger is high as well, and each rising edge is a frame of its clock: the emission log then
// holds each pulse's start and end. Test page 0xCA-0xFF (0xBC = the test-mode value, 0xBF = 1) is
// storage of its own. Reading 0x7B, 0x7D, 0x81 or 0x83 fails the run: the chip must never be read
// there.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/camera/strobes/logged_chip.h"

namespace rig::camera {

class DastroChip : public LoggedRegisterChip {
 public:
  static constexpr uint8_t kAddress = 0x55;

  struct Emission {
    Time at;
    bool on;
    uint8_t iout0, iout1, iout2;  ///< The codes at the change.
  };
  /// One emitting frame of the frame clock.
  struct FiredFrame {
    Time at;
    uint8_t iout0, iout1, iout2;
  };

  explicit DastroChip(Board& board, uint16_t dev_id = 0x01B6, uint8_t version = 0x10);
  ~DastroChip() override;

  void SetIdentity(uint16_t dev_id, uint8_t version);
  /// OTP page 1, registers 0xB0 + i.
  void SetOtp(std::span<const uint8_t, 80> image);
  uint8_t OtpByte(unsigned index) const { return otp_.at(index); }
  void SetTemperatureCodes(bool ntc, uint16_t a, uint16_t b, uint16_t c);
  /// Interrupt status register i (0x7C + 2 i).
  void SetInterruptStatus(unsigned i, uint8_t bits) { status_.at(i) = bits; }
  /// Registers the chip holds for itself (throttle states, continuity-check state and status).
  void Set(uint8_t reg, uint8_t value) { held_[reg] = value; }

  /// Starts the frame clock: each period, an emitting chip counts one pulse.
  void StartFrameClock(Duration period);
  void StopFrameClock();
  /// One frame of the clock, for a scenario that drives it itself.
  void Frame();
  /// The trigger input, as the camera's strobe output drives it: from the first call on, the
  /// chip emits only while it is high, and a rising edge counts a frame.
  void Trigger(bool high);
  bool triggered() const { return trigger_high_; }

  bool armed() const { return armed_; }
  bool emitting();
  uint8_t Register(uint8_t reg) { return ReadRegister(reg); }
  const std::vector<Emission>& emissions() const { return emissions_; }
  const std::vector<FiredFrame>& fired_frames() const { return fired_; }
  /// The test page's trim registers as last written.
  uint8_t TestPage(uint8_t reg) { return test_page_[reg]; }

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  bool OtpPage() { return I2cRegisterChip::ReadRegister(0x24) == 1; }
  bool TestPageSelected() {
    return I2cRegisterChip::ReadRegister(0xBC) == test_value_ &&
           I2cRegisterChip::ReadRegister(0xBF) == 1;
  }
  void NoteEmission();
  void Tick();

  Board& clock_board_;
  uint8_t test_value_;
  uint8_t arming_value_;
  std::array<uint8_t, 3> identity_{};
  std::array<uint8_t, 80> otp_{};
  std::array<uint8_t, 4> die_{}, ntc_{};
  std::array<uint8_t, 5> status_{};
  std::map<uint8_t, uint8_t> held_;
  std::map<uint8_t, uint8_t> test_page_;
  bool armed_ = false;
  bool was_emitting_ = false;
  bool trigger_wired_ = false, trigger_high_ = false;
  uint8_t pulses_ = 0;
  std::array<uint8_t, 3> counters_{};
  Duration period_{};
  Board::EventId clock_event_{};
  bool clock_running_ = false;
  std::vector<Emission> emissions_;
  std::vector<FiredFrame> fired_;
};

}  // namespace rig::camera
