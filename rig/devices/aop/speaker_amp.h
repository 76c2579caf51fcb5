// A speaker amplifier on "i2cm1": 32-bit registers at 32-bit addresses, both sent most significant
// byte first, the address stepping by one a byte. It has its identity and revision, a 4 KB shared
// memory (the PAC's program, then the playback clip), a calibration status that reads complete
// once the PAC has run, and a playback trigger that shows the clip it would play. A scenario can
// make it refuse its address for a number of transactions, or hold bits of a register at 1.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rig/devices/buses/slave.h"

namespace rig {

class SpeakerAmp : public I2cRegisterChip {
 public:
  /// What one trigger of the memory playback would play.
  struct Playback {
    uint32_t count;  ///< The count field: plays after the first.
    uint32_t rate_code;
    bool amplifier_on;
    std::vector<uint8_t> clip;  ///< The samples' bytes, each word's from its low byte up.
  };

  explicit SpeakerAmp(uint32_t revision = 0xB0);

  uint32_t word(uint32_t address) const;
  void set_word(uint32_t address, uint32_t value) { words_[address] = value; }
  /// Word `index` of the shared memory.
  uint32_t memory_word(uint32_t index) const;
  /// What the calibration status reads once the PAC has been enabled.
  void set_calibration_status(uint32_t status) { calibration_status_ = status; }
  /// Reads of `address` show these bits set whatever was written.
  void set_stuck_ones(uint32_t address, uint32_t bits) { stuck_ones_[address] = bits; }
  /// The chip does not acknowledge its address for the next `count` transactions.
  void RefuseNext(unsigned count) { refusals_ = count; }
  unsigned refused() const { return refused_; }
  unsigned writes(uint32_t address) const;
  bool enabled() const { return (word(kGlobalEnable) & 1) != 0; }
  /// The reference clock's loop has been closed: the last step of the chip's set-up.
  bool configured() const { return writes(kRefClockPllConfig) >= 2; }
  const std::vector<Playback>& playbacks() const { return playbacks_; }

  bool Start(bool read) override;

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  static constexpr uint32_t kGlobalEnable = 0x2000, kRefClockPllConfig = 0x3000;

  void Store(uint32_t address, uint32_t value);
  void Trigger();

  std::map<uint32_t, uint32_t> words_;
  std::map<uint32_t, uint32_t> stuck_ones_;
  std::map<uint32_t, unsigned> writes_;
  std::vector<Playback> playbacks_;
  uint32_t pending_ = 0;
  uint32_t calibration_status_;
  bool pac_has_run_ = false;
  unsigned refusals_ = 0;
  unsigned refused_ = 0;
};

}  // namespace rig
