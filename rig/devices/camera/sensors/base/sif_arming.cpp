/*
 * Joins the gos of one data source to the frame feed's calls through a latch one deep. A go fills
 * the latch, FrameStarts empties it into the values kept for that frame, and FrameWritten gives
 * one done at once and leaves the other to a timer. Several gos between two frame starts arm a
 * single frame, with the last go's bank and destinations.
 */
#include "rig/devices/camera/sensors/base/sif_arming.h"

#include <utility>

#include "rig/board/failure.h"

namespace rig::camera::sensors {
namespace {

/// The sensor interface's status source, and the output DMA's done source.
constexpr unsigned kFirstStatusSource = 2;
constexpr unsigned kFirstDmaDoneSource = 72;

}  // namespace

SifArming::SifArming(Board& board, ConfigurationBlock& configuration, unsigned sif)
    : configuration_(configuration),
      sif_(sif),
      second_done_(board, [this] { order_ == DoneOrder::kDmaFirst ? SourceDone() : DmaDone(); }) {
  configuration_.OnGo(sif_, [this](const ConfigurationBlock::LatchedGo& go) {
    latched_destinations_ = go.primary;
    Go(go.bank);
  });
}

void SifArming::Go(unsigned bank) {
  ++gos_;
  latched_ = true;
  latched_bank_ = bank;
  // A late go stays latched, so it also arms the next frame, which raises the bit again.
  if (in_frame_ && !frame_armed_) {
    ++late_gos_;
    configuration_.Raise(kFirstStatusSource + sif_, kArmedBit);
  }
}

bool SifArming::FrameStarts() {
  in_frame_ = true;
  frame_armed_ = std::exchange(latched_, false);
  frame_bank_ = latched_bank_;
  frame_destinations_ = frame_armed_ ? latched_destinations_ : 0;
  if (!frame_armed_) {
    ++unarmed_frames_;
    return false;
  }
  ++armed_frames_;
  SetBusy(true);
  configuration_.Raise(kFirstStatusSource + sif_, kArmedBit);
  return true;
}

void SifArming::FrameEnds() {
  in_frame_ = false;
  if (frame_armed_) SetBusy(false);
}

void SifArming::FrameWritten() {
  order_ == DoneOrder::kDmaFirst ? DmaDone() : SourceDone();
  second_done_.Start(gap_);
}

// For interface 1 this is source 73 with bits 0x2 << 2 = 0x8.
void SifArming::DmaDone() { configuration_.Raise(kFirstDmaDoneSource + sif_, 0x2u << (2 * sif_)); }

void SifArming::SourceDone() { configuration_.SourceDone(sif_); }

void SifArming::InjectError(uint32_t bits) {
  if ((bits & ~kErrorBits) != 0 || bits == 0) {
    Fail("SIF %u: %#x is not among the error bits %#x", sif_, bits, kErrorBits);
  }
  configuration_.Raise(kFirstStatusSource + sif_, bits);
}

void SifArming::SetBusy(bool busy) {
  // The word holds a bit for each source, so the others' bits are kept.
  const uint32_t word = configuration_.Peek32(kSourceBusyWord);
  const uint32_t bit = 1u << sif_;
  configuration_.SetBusy(kSourceBusyWord, busy ? word | bit : word & ~bit);
}

}  // namespace rig::camera::sensors
