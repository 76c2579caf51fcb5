// The booking of a coded frame.
#include "cendro2/ratecontrol/sCRCContext.h"

namespace cendro {
namespace {

/// A frame's final count is known by the time the second after it is booked.
constexpr uint32_t kCorrectionDelay = 2;

}  // namespace

// The records form a ring, so a frame's counts last until a later index lands on the same slot.
// Each engine writes its own field, and the two may report in either order.
void sCRCContext::RecordBits(uint32_t index, Engine engine, uint32_t bits) {
  sCRCFrameBitsRecord& frame = ledger_.frames[index % ledger_.frames.size()];
  (engine == Engine::kTranscoder ? frame.bitsFromTranscode : frame.bitsFromCAVLC) = bits;
}

void sCRCContext::Book(const FrameResult& frame) {
  const sCRCStatPerFrame& counts = frame.statistics;
  // A provisional count for the limiter to judge. It stands for a dropped frame, while a kept one
  // is booked anew below.
  Booking booking{.bits = stream_.bUseCAVLCBits
                              ? Round(ledger_.cavlcBitsScale * counts.bitsFromCAVLC)
                              : counts.bitsFromTranscode};
  ledger_.frameDropped = stream_.dataRateLimitMode && !PassesDataRateLimits(frame, booking.bits);
  if (!ledger_.frameDropped) booking = BookKeptFrame(frame);

  // The model learns from dropped frames too. It must do so before the window entry is made, which
  // takes the smoothed complexity.
  model_.Learn(stream_, frame, history_.qstep, booking.bits);
  if (role_ == Role::kLookAhead && !stream_.single_pass()) {
    window_.setSliceWindowRCStats(stream_, {.frame = frame,
                                            .complexity = model_.smoothedComplexity(),
                                            .display_index = frame.display_order,
                                            .encode_index = frame.encode_order,
                                            .qp = history_.currentQP,
                                            .early_bits = booking.early_bits,
                                            .bits = booking.bits,
                                            .earlier = booking.earlier,
                                            .scene_change = frameInfo_.sceneChange});
  }
}

float sCRCContext::FrameSeconds(const FrameResult& frame) const {
  // A stamp of 180,000 at 90,000 ticks a second is 2 s. Without a time scale, display order 60 at
  // 30 frames a second gives the same.
  if (frameInfo_.timeScale != 0) return static_cast<float>(frameInfo_.pts) / frameInfo_.timeScale;
  return static_cast<float>(frame.display_order) / stream_.frameRate;
}

bool sCRCContext::PassesDataRateLimits(const FrameResult& frame, uint32_t bits) {
  const bool kept = limiter_.Admit({.index = frame.encode_order,
                                    .intra = frame.slice_type == SliceType::kI,
                                    .may_drop = stream_.bUseFrameDrop,
                                    .bits = static_cast<float>(bits),
                                    .seconds = FrameSeconds(frame),
                                    .frame_rate = FrameRate(),
                                    .bitrate = static_cast<float>(bitrate()),
                                    .at_max_qp = history_.currentQP >= limits_.maxQPLimit(),
                                    .at_floor_qp = history_.currentQP <= history_.qpFloor});
  if (kept) {
    history_.lastKeptFrameQP = history_.lastFrameQP;
  } else {
    // A drop moves both QPs one step back, in this order: current 30, last 28 and last kept 27
    // become 28 and 27. The window entry made later therefore carries the restored QP.
    history_.currentQP = history_.lastFrameQP;
    history_.lastFrameQP = history_.lastKeptFrameQP;
  }
  return kept;
}

sCRCContext::Booking sCRCContext::BookKeptFrame(const FrameResult& frame) {
  Booking booking{.bits = frame.statistics.bitsFromTranscode};
  // A frame booked before its transcode has only the entropy coder's count, so it is charged an
  // estimate. One booked afterwards is charged its transcoded bits, or the look-ahead pass's final
  // count when borrowing.
  if (frame.statistics.passIndicator != sCRCStatPerFrame::kAfterTranscode) {
    booking = BookEarlyCount(frame);
  } else if (borrowing()) {
    booking.bits = BorrowDownTo(window_.BitsOf().finalBits, booking.bits);
  }
  ledger_.cumulativeBits += booking.bits;
  if (stream_.dataRateLimitMode) limiter_.Book(booking.bits, FrameSeconds(frame));

  if (frame.encode_order == 0) {  // Some of the first frame is forgiven, or the next would starve.
    constexpr uint64_t kLowRatePerBlock = 1'400;
    // Below 1,400 bits a second per block, 22% is forgiven, otherwise 33%: a first frame of
    // 100,000 bits leaves about 78,000 or 67,000. The limiter has already booked the full count,
    // and the returned booking keeps it as well.
    ledger_.cumulativeBits -=
        (bitrate() < kLowRatePerBlock * stream_.numBlocks ? 0.22f : 0.33f) * booking.bits;
  }
  return booking;
}

sCRCContext::Booking sCRCContext::BookEarlyCount(const FrameResult& frame) {
  const uint32_t index = frame.encode_order;
  const uint32_t counted = frame.statistics.bitsFromCAVLC;
  Booking booking{.early_bits = borrowing() ? window_.BitsOf().earlyBits : counted};
  // The first two frames have nothing to correct, and the test keeps the unsigned index from
  // wrapping. The correction comes before the estimate below because it also updates the scale
  // used there.
  if (index >= kCorrectionDelay) booking.earlier = CorrectEarlierBooking(index - kCorrectionDelay);

  booking.bits = Round(ledger_.cavlcBitsScale * booking.early_bits);
  // Stored so that the correction two frames on can take out exactly what was charged. When
  // borrowing, the charge is replaced below and the correction reads the window instead.
  ledger_.frames[index % ledger_.frames.size()].bitsUsed = booking.bits;
  if (borrowing())
    booking.bits =
        BorrowDownTo(window_.BitsOf().bookedBits, Round(ledger_.cavlcBitsScale * counted));
  return booking;
}

FrameBits sCRCContext::CorrectEarlierBooking(uint32_t index) {
  const FrameBits bits = borrowing() ? window_.BitsOf(kCorrectionDelay) : BitsOf(index);
  // Only the difference moves the total, so relief given to the first frame survives: booked at
  // 90,000 and finally 100,000, a frame adds 10,000. The scale then goes halfway to the observed
  // ratio: from 0.9, with 80,000 final bits for 100,000 early ones, it becomes 0.85.
  ledger_.cumulativeBits = ledger_.cumulativeBits - bits.bookedBits + bits.finalBits;
  // One frame without an early count must not spoil the scale for good.
  if (bits.earlyBits != 0)
    ledger_.cavlcBitsScale = 0.5f * bits.finalBits / bits.earlyBits + 0.5f * ledger_.cavlcBitsScale;
  return bits;
}

FrameBits sCRCContext::BitsOf(uint32_t index) const {
  const sCRCFrameBitsRecord& frame = ledger_.frames[index % ledger_.frames.size()];
  return {.finalBits = frame.bitsFromTranscode,
          .earlyBits = frame.bitsFromCAVLC,
          .bookedBits = frame.bitsUsed};
}

/// A lowered frame is booked at what it cost the look-ahead pass; the rest is borrowed.
uint32_t sCRCContext::BorrowDownTo(uint32_t booked, uint32_t bits) {
  // With 40,000 booked and 55,000 spent, 15,000 is borrowed. The test keeps the unsigned
  // difference from wrapping; a cheaper frame is still booked at the look-ahead figure and repays
  // nothing here.
  if (bits > booked) ledger_.borrowed += bits - booked;
  return booked;
}

}  // namespace cendro
