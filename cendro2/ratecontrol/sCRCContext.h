// Rate control of one encoding pass: it chooses each frame's QP so that the bits booked follow the
// bits allowed, and books each frame when its size is known.
//
// qp_decision.cpp has the choice and bit_accounting.cpp the booking. Here every order is counted
// from the last reset.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cendro2/ratecontrol/BitrateSchedule.h"
#include "cendro2/ratecontrol/ComplexityModel.h"
#include "cendro2/ratecontrol/DataRateLimiter.h"
#include "cendro2/ratecontrol/FrameClock.h"
#include "cendro2/ratecontrol/LayerModulation.h"
#include "cendro2/ratecontrol/LookAheadWindow.h"
#include "cendro2/ratecontrol/QpLimits.h"
#include "cendro2/ratecontrol/ReferencePlanner.h"

namespace cendro {

/// Whether the client's hints ask that all layers share one QP; decided at each intra frame.
class QpHold {
 public:
  void Restart(bool held) {
    qpHoldFlag_ = held;
    qpHoldSum_ = held;
    qpHoldCount_ = 1;
  }
  void Count(bool hint) {
    qpHoldSum_ += hint;
    ++qpHoldCount_;
  }
  void Decide() { Restart(static_cast<float>(qpHoldSum_) / qpHoldCount_ > 0.75f); }
  bool held() const { return qpHoldFlag_; }

 private:
  bool qpHoldFlag_ = false;
  uint32_t qpHoldSum_ = 0;
  uint32_t qpHoldCount_ = 0;
};

class sCRCContext {
 public:
  enum class Role : uint8_t { kFinal, kLookAhead };

  /// The settings, the window and the trace are the owner's, and serve both passes.
  sCRCContext(Role role, const StreamSettings& stream, LookAheadWindow& window, const Trace& trace)
      : role_(role), stream_(stream), window_(window), trace_(trace) {}

  /// Begins a stream with the owner's settings.
  void Start();

  void SetFrame(const RCFrameInfo& frame, std::span<const DataRateLimit, kDataRateLimits> limits);
  int ChooseQp(const QpRequest& request);
  void RecordBits(uint32_t index, Engine engine, uint32_t bits);
  void Book(const FrameResult& frame);

  FrameClock& clock() { return clock_; }
  const FrameClock& clock() const { return clock_; }
  ReferencePlanner& planner() { return planner_; }
  LayerModulation& modulation() { return modulation_; }
  const LayerModulation& modulation() const { return modulation_; }
  const QpLimits& limits() const { return limits_; }
  const ComplexityModel& model() const { return model_; }
  const DataRateLimiter& limiter() const { return limiter_; }
  uint32_t bitrate() const { return schedule_.bitrate(); }
  uint32_t bitsPerFrame() const { return history_.bitsPerFrame; }
  int currentQP() const { return history_.currentQP; }
  /// The frame booked last broke the data-rate limits, and must be left out of the stream.
  bool frameDropped() const { return ledger_.frameDropped; }

 private:
  struct QpHistory {
    /// As returned: for this frame, the one before, and the one before the last that was kept.
    int currentQP, lastFrameQP, lastKeptFrameQP;
    /// As the model chose them, before layers and limits.
    int lastQP, prevQP;
    /// A decaying mean of the QPs, intra frames counted a little coarser.
    float qpSum, qpCount;
    /// The quantiser step of the last QP.
    float qstep;
    int qpFloor;
    uint32_t bitsPerFrame;
  };

  /// One of the last frames: its bits as each engine counted them, and as they were booked.
  struct sCRCFrameBitsRecord {
    uint32_t bitsFromCAVLC;
    uint32_t bitsFromTranscode;
    uint32_t bitsUsed;
  };

  struct Ledger {
    std::array<sCRCFrameBitsRecord, FrameClock::kRememberedFrames> frames;
    /// Since the clock's origin.
    float cumulativeBits;
    /// A decaying mean of the buffer's fullness: 1 when the bits spent are the bits allowed, 2 when
    /// they are a whole buffer more.
    float ratioSum, ratioCount;
    /// Final bits for each bit of the early count.
    float cavlcBitsScale;
    /// Spent on frames that the look-ahead pass found hard, off the books, and paid back since.
    float borrowed, returned;
    bool frameDropped;
  };

  bool reads_window() const { return role_ == Role::kFinal && !stream_.single_pass(); }
  bool borrowing() const { return role_ == Role::kFinal && window_.qpLowering() != 0; }
  float FrameRate() const { return clock_.RateFor(frameInfo_.timeScale); }
  float AllowedBits(uint32_t index) const;
  void ApplyDataRateLimits();

  // qp_decision.cpp
  int FixedQp(const QpRequest& request) const;
  int ControlledQp(const QpRequest& request);
  bool TakeBitrateChange(const QpRequest& request);
  int ReferenceQp(const QpRequest& request) const;
  int QpAfterChange(const QpRequest& request, uint32_t old_bitrate);
  int QpFromBuffer(const QpRequest& request, int reference);
  float MeasureFullness(uint32_t index);
  void RepayBorrowing(const QpRequest& request, float fullness);
  void WatchOverflow(const QpRequest& request, float fullness);
  int IntraQp(const QpRequest& request);
  int InterQp(const QpRequest& request, int reference, float fullness);
  LookAheadWindow::Advice ConsultWindow(const QpRequest& request);
  int LowestQp(const QpRequest& request);
  void Remember(int qp, SliceType slice_type);
  bool SceneRestarts(uint32_t index) const;
  int Modulate(int qp, const QpRequest& request);
  int LowerForHardFrame(int qp, int reference, int lowest);

  // bit_accounting.cpp
  struct Booking {
    uint32_t bits;
    uint32_t early_bits;
    FrameBits earlier;
  };
  float FrameSeconds(const FrameResult& frame) const;
  bool PassesDataRateLimits(const FrameResult& frame, uint32_t bits);
  Booking BookKeptFrame(const FrameResult& frame);
  Booking BookEarlyCount(const FrameResult& frame);
  FrameBits CorrectEarlierBooking(uint32_t index);
  FrameBits BitsOf(uint32_t index) const;
  uint32_t BorrowDownTo(uint32_t booked, uint32_t bits);

  const Role role_;
  const StreamSettings& stream_;
  LookAheadWindow& window_;
  const Trace& trace_;

  RCFrameInfo frameInfo_{};
  FrameClock clock_;
  BitrateSchedule schedule_;
  ComplexityModel model_;
  QpLimits limits_;
  QpHold hold_;
  LayerModulation modulation_;
  ReferencePlanner planner_;
  DataRateLimiter limiter_;
  QpHistory history_{};
  Ledger ledger_{};
};

}  // namespace cendro
