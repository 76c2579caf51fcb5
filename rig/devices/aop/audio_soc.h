// The always-on audio hardware: the audio power manager, its clock generators, the two serial-port
// blocks and the audio DMA shims, and a microphone array on MCA 0 that plays 4-channel 16 kHz PCM
// into its DMA shim only while its domain is powered, its frame sync runs and its receiver is on.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"
#include "rig/devices/aop/codec.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/kernel/power_manager.h"
#include "rig/devices/kernel/shim.h"

namespace rig {

/// A generator's register shows busy for the first read after each write.
class AudioClockGenerators : public Storage {
 public:
  AudioClockGenerators() : Storage(0x1000) {}
  /// By the generator's key, an offset in the whole block.
  bool IsRunning(uint32_t key) const;
  uint32_t Select(uint32_t key) const;

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  std::map<uint64_t, bool> busy_;
};

/// One serial-port block: plain words whose reset bits clear themselves.
class McaBlock : public Storage {
 public:
  McaBlock() : Storage(0x1000) {}
  bool ReceiverOn(uint32_t side_offset) const { return (Peek32(side_offset) & 1) != 0; }
  /// Whether the frame-sync generator runs, which clocks the receivers.
  bool ClockedBySync() const { return (Peek32(0x100) & 1) != 0; }
  unsigned resets(uint32_t offset) const;

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  std::map<uint64_t, unsigned> resets_;
};

/// The hardware FIFO in front of the microphones' channel, side 0 layout: a read of the pop word
/// takes one entry. A stuck FIFO never empties.
class DmaFifoRegisters : public Storage {
 public:
  DmaFifoRegisters() : Storage(0x1000) {}
  void Fill(uint32_t entries, bool stuck) {
    level_ = entries;
    stuck_ = stuck;
  }
  uint32_t level() const { return level_; }
  unsigned pops() const { return pops_; }

  uint64_t Read(uint64_t offset, unsigned size) override;

 private:
  uint32_t level_ = 0;
  bool stuck_ = false;
  unsigned pops_ = 0;
};

class AudioSoc {
 public:
  static constexpr uint32_t kFrameBytes = 8;  ///< 4 channels of 16 bits.
  static constexpr uint32_t kRate = 16'000;

  explicit AudioSoc(Board& board);

  PowerManager& power_manager() { return power_manager_; }
  AudioClockGenerators& clocks() { return clocks_; }
  McaBlock& mca(size_t index) { return *mcas_.at(index); }
  Shim& shim() { return shim_; }
  Shim& mic_dma() { return mic_dma_; }
  DmaFifoRegisters& hardware_fifo() { return hardware_fifo_; }
  /// The haptics' AD5860, for "i2cm1" at 7-bit 0x04; register 2 holds its power mode in bits 0-1.
  static constexpr uint8_t kAd5860Address = 0x04;
  I2cRegisterChip& ad5860() { return ad5860_; }
  /// The codec, for "i2cm0".
  Cs42l77& codec() { return codec_; }

  /// Interleaved 4-channel samples, played from the start each time the receiver is switched on,
  /// and again from the start when they run out.
  void Play(std::vector<int16_t> samples);
  /// The same from a file of raw little-endian samples; false when it cannot be read.
  bool PlayFile(const std::string& path);
  /// Whether the microphones are delivering now.
  bool Delivering();
  uint64_t frames_delivered() const { return frames_delivered_; }

 private:
  void Tick();

  PowerManager power_manager_;
  AudioClockGenerators clocks_;
  std::array<std::unique_ptr<McaBlock>, 2> mcas_;
  Shim shim_;
  Shim mic_dma_;
  Shim::FifoPair* mic_fifo_;
  DmaFifoRegisters hardware_fifo_;
  I2cRegisterChip ad5860_;
  Cs42l77 codec_;
  Timer timer_;
  std::vector<int16_t> samples_;
  size_t position_ = 0;  ///< In frames.
  bool was_delivering_ = false;
  uint64_t frames_delivered_ = 0;
};

}  // namespace rig
