/*
 * Simulates a speaker amplifier whose 32-bit registers and shared memory live in one sparse map of
 * words. The bus moves single bytes, which WriteRegister gathers in pending_ until Store commits
 * the whole word. Store also applies side effects: a trigger write makes Trigger copy the clip out
 * of shared memory into a playback record.
 */
#include "rig/devices/aop/speaker_amp.h"

#include "zizov/wire/speaker_amp.h"

namespace rig {
namespace {

namespace chip = spu::speaker_amp;

constexpr uint32_t kWordMask = ~uint32_t{3};
// The high byte comes first on the bus: address offset 0 shifts by 24 and offset 3 by 0.
constexpr unsigned ShiftOf(uint32_t address) { return 8 * (3 - (address & 3)); }
constexpr uint32_t kSoftwareIdValue = 3;

/// Bytes a sample of the chip's width code takes in its memory.
uint32_t BytesPerSample(uint32_t width_code) {
  switch (width_code) {
    case 1:
      return 1;
    case 5:
      return 3;
    default:
      return 2;
  }
}

}  // namespace

SpeakerAmp::SpeakerAmp(uint32_t revision)
    : I2cRegisterChip(4), calibration_status_(chip::kCalibrationComplete.mask()) {
  words_[chip::kDeviceIdRegister] = chip::kDeviceId;
  words_[chip::kRevisionId] = revision;
  words_[chip::kSoftwareId] = kSoftwareIdValue;
}

// While refusals_ lasts, each start uses one up and fails before the base class sees it.
bool SpeakerAmp::Start(bool read) {
  if (refusals_ > 0) {
    --refusals_;
    ++refused_;
    return false;
  }
  return I2cRegisterChip::Start(read);
}

// A word that was never written reads as 0.
uint32_t SpeakerAmp::word(uint32_t address) const {
  const auto found = words_.find(address);
  return found != words_.end() ? found->second : 0;
}

uint32_t SpeakerAmp::memory_word(uint32_t index) const {
  return word(chip::kSharedMemory + 4 * index);
}

unsigned SpeakerAmp::writes(uint32_t address) const {
  const auto found = writes_.find(address);
  return found != writes_.end() ? found->second : 0;
}

uint8_t SpeakerAmp::ReadRegister(uint32_t address) {
  const uint32_t at = address & kWordMask;
  uint32_t value = word(at);
  // The calibration bits show once a PAC enable has been written. Like the stuck bits below they
  // are added on reading, so word() does not include them.
  if (at == chip::kVpbrPacInt6 && pac_has_run_) value |= calibration_status_;
  if (const auto stuck = stuck_ones_.find(at); stuck != stuck_ones_.end()) value |= stuck->second;
  return static_cast<uint8_t>(value >> ShiftOf(address));
}

void SpeakerAmp::WriteRegister(uint32_t address, uint8_t value) {
  const unsigned shift = ShiftOf(address);
  pending_ = (pending_ & ~(0xFFu << shift)) | uint32_t{value} << shift;
  // The byte at offset 3 commits the word: 12 34 56 78 from offset 0 stores 0x12345678. Earlier
  // bytes alone change nothing but pending_.
  if ((address & 3) == 3) Store(address & kWordMask, pending_);
}

void SpeakerAmp::Store(uint32_t address, uint32_t value) {
  // Counted before the identity registers are filtered out, so ignored writes to them count too.
  ++writes_[address];
  if (address == chip::kDeviceIdRegister || address == chip::kRevisionId ||
      address == chip::kSoftwareId)
    return;
  if (address == chip::kPacControl1 && chip::kPacEnable.in(value)) pac_has_run_ = true;
  if (address == chip::kMpbTriggerControl2 && chip::kTrigger.in(value)) {
    Trigger();
    value &= ~static_cast<uint32_t>(chip::kTrigger.mask());  // The trigger clears itself.
  }
  words_[address] = value;
}

void SpeakerAmp::Trigger() {
  const uint32_t data = word(chip::kMpbSampleData);
  // The sample field holds one less than the number: width code 5 with a field of 9 gives 3 * 10 =
  // 30 bytes.
  const uint32_t bytes = BytesPerSample(static_cast<uint32_t>(chip::kMpbWidthCode.in(data))) *
                         static_cast<uint32_t>(chip::kMpbSamplesLessOne.in(data) + 1);
  Playback playback{
      .count = static_cast<uint32_t>(chip::kMpbCountField.in(word(chip::kMpbCount))),
      .rate_code = static_cast<uint32_t>(chip::kMpbRateCode.in(word(chip::kMpbSampleRate)) << 2),
      .amplifier_on = enabled(),
      .clip = {}};
  const uint32_t start = word(chip::kMpbSampleLocation);
  const uint32_t end = chip::kSharedMemory + 4 * chip::kSharedMemoryWords;
  // Reading stops at the end of shared memory, so a clip that runs over it is cut short.
  for (uint32_t i = 0; i < bytes && start + i < end; ++i) {
    // Bytes leave a word lowest first, the reverse of the bus order: 0x11223344 gives 44 33 22 11.
    const uint32_t at = start + i;
    // The chip takes a word's samples from its low half up.
    playback.clip.push_back(static_cast<uint8_t>(word(at & kWordMask) >> 8 * (at & 3)));
  }
  playbacks_.push_back(std::move(playback));
}

}  // namespace rig
