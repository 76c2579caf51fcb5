// The arming of a sensor interface's output, for a frame feed that requires it. A go of the
// interface's data source (0-4) latches the arm bit; the frame that starts next takes it: the
// interface raises 0x100 with the frame start (0x4), sets its bit of the source-busy word until
// the frame ends, and the output DMA writes that frame alone. A frame that starts without the bit
// is not armed: it starts and ends (0x4, 0x8) as any other, nothing is written and no done comes;
// a go that arrives while such a frame is in progress raises 0x100 at once, so that the firmware
// sees a go later than the frame's rising sync. The DMA's done (source 72 + n, bit 1 + 2n) and
// the source's done (source 67, bit n) come in the order the scenario chooses, the second a gap
// after the first. The go's register bank (bit 1 of its go word) is the bank whose output DMA
// channel writes the frame it arms. Error bits of 0xCE0 can be injected on the interface's status.
#pragma once

#include <cstdint>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/camera/configuration_block.h"

namespace rig::camera::sensors {

class SifArming {
 public:
  static constexpr uint32_t kArmedBit = 0x100;
  static constexpr uint32_t kErrorBits = 0xCE0;
  static constexpr uint32_t kSourceBusyWord = 0x514;

  enum class DoneOrder : uint8_t { kDmaFirst, kSourceFirst };

  static constexpr Duration kDefaultDoneGap = std::chrono::microseconds(10);

  /// Takes the gos of data source `sif`.
  SifArming(Board& board, ConfigurationBlock& configuration, unsigned sif);
  SifArming(const SifArming&) = delete;
  SifArming& operator=(const SifArming&) = delete;

  // The frame feed's calls.

  /// A frame starts: whether it is armed (the arm bit taken); raises 0x100 for an armed one.
  bool FrameStarts();
  /// The register bank of the go that armed the frame in progress.
  unsigned frame_bank() const { return frame_bank_; }
  /// The primary destinations (the go word's 25 bits) of the go that armed the frame in progress;
  /// 0 for an unarmed frame.
  uint32_t frame_destinations() const { return frame_destinations_; }
  /// The frame ends; the busy bit goes.
  void FrameEnds();
  /// The armed frame is in memory: both dones, in the chosen order.
  void FrameWritten();

  // The plain face.

  void SetDoneOrder(DoneOrder order, Duration gap = kDefaultDoneGap) {
    order_ = order;
    gap_ = gap;
  }
  /// The interface reports `bits` (within 0xCE0) on its status now.
  void InjectError(uint32_t bits);
  uint64_t gos() const { return gos_; }
  uint64_t armed_frames() const { return armed_frames_; }
  uint64_t unarmed_frames() const { return unarmed_frames_; }
  /// Gos that came while an unarmed frame was in progress.
  uint64_t late_gos() const { return late_gos_; }

 private:
  void Go(unsigned bank);
  void SetBusy(bool busy);
  void DmaDone();
  void SourceDone();

  ConfigurationBlock& configuration_;
  const unsigned sif_;
  DoneOrder order_ = DoneOrder::kDmaFirst;
  Duration gap_ = kDefaultDoneGap;
  Timer second_done_;
  bool latched_ = false;
  bool in_frame_ = false;
  bool frame_armed_ = false;
  unsigned latched_bank_ = 0, frame_bank_ = 0;
  uint32_t latched_destinations_ = 0, frame_destinations_ = 0;
  uint64_t gos_ = 0, armed_frames_ = 0, unarmed_frames_ = 0, late_gos_ = 0;
};

}  // namespace rig::camera::sensors
