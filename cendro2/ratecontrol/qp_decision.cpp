// The choice of a frame's QP.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/ratecontrol/sCRCContext.h"

namespace cendro {
namespace {

/// How far the QP may move from the reference in one frame.
constexpr int kUsualStep = 3, kStepAfterChange = 5, kStepWhileStarting = 1;
/// How much finer an intra frame is coded than the frames around it, as a QP and as a step.
constexpr int bQpOffset = 3;
constexpr float kIntraStepRatio = 1.5f;

int Whole(float value) { return base::SaturateCast<int>(value); }

/// The QPs between two rates, each worth an eighth; no more than a change may move.
int QpsBetween(uint64_t lower, uint64_t higher) {
  int steps = 0;
  // Each pass multiplies by 9/8, rounded to nearest, and the first one comes before the test, so a
  // change of an eighth or less counts 0. From 500,000 to 1,000,000 five products stay below the
  // target, the fifth being 901,017. Rates below 4 never grow, and only the cap ends the loop.
  for (lower = (9 * lower + 4) / 8; lower < higher && steps < kMaxQp; ++steps)
    lower = (9 * lower + 4) / 8;
  return steps;
}

// Runs after the clamp around the reference and before Remember, so the bump may exceed the usual
// step and also raises the next frame's reference.
int BumpNearDataRateLimit(int qp) {
  constexpr int kFine = 30, kMiddling = 36;
  if (qp < kFine) return qp + 3;
  return qp + (qp < kMiddling ? 2 : 1);
}

}  // namespace

// Both fixed modes return before the schedule and the books are touched. In the controlled path
// currentQP keeps the previous frame's QP until the last line: LowerForHardFrame compares with it,
// and lastFrameQP must copy it first.
int sCRCContext::ChooseQp(const QpRequest& request) {
  if (request.display_order == 0) {
    clock_.BeginStream(frameInfo_.pts);
    hold_.Restart(request.qpHoldHint);
  } else {
    hold_.Count(request.qpHoldHint);
  }
  clock_.KeepFrameValue(request.display_order);
  if (stream_.rcMode == RateMode::kConstantQp) return stream_.cqp;
  if (stream_.rcMode == RateMode::kQpBySliceType) return history_.currentQP = FixedQp(request);

  const int qp = limits_.Apply(ControlledQp(request), request.slice_type);
  history_.qstep = stream_.qp.StepOf(std::min(qp, limits_.maxQPLimit()));
  history_.lastFrameQP = history_.currentQP;
  return history_.currentQP = qp;
}

int sCRCContext::FixedQp(const QpRequest& request) const {
  if (request.forceIntraQP || request.slice_type == SliceType::kI || request.display_order == 0) {
    return stream_.qpInitI;
  }
  return request.slice_type == SliceType::kP ? stream_.qpInitP : stream_.qpInitB;
}

int sCRCContext::ControlledQp(const QpRequest& request) {
  const uint32_t old_bitrate = bitrate();
  const bool changed = TakeBitrateChange(request);
  // A frame rate under 0.5 rounds to 0 and would divide by zero. At 29.97 fps and 1,000,000 bits a
  // second the result is 1,000,000 / 30, or 33,333.
  const uint32_t whole_rate = Round(clock_.fps());
  history_.bitsPerFrame = whole_rate == 0 ? 0 : Round(static_cast<float>(bitrate()) / whole_rate);

  const int reference = ReferenceQp(request);
  int qp;
  if (request.display_order == 0) {
    if (reads_window()) ConsultWindow(request);
    qp = stream_.InitialQp();
  } else {
    qp = changed ? QpAfterChange(request, old_bitrate) : QpFromBuffer(request, reference);
    constexpr uint32_t kLastStartingFrame = 3;
    // In data-rate mode the QP may rise by only 1 up to encode order 3 but still fall by 3, so a
    // reference of 30 allows 27 to 31. A rate change lifts this and allows 25 to 35.
    const bool starting = stream_.dataRateLimitMode && request.encode_order <= kLastStartingFrame;
    const int down = changed ? kStepAfterChange : kUsualStep;
    const int up = starting && !changed ? kStepWhileStarting : down;
    qp = std::clamp(qp, reference - down, reference + up);
  }

  if (stream_.dataRateLimitMode && limiter_.NearALimit(bitrate())) qp = BumpNearDataRateLimit(qp);
  // This also stores qpFloor. IntraQp reads it but ran earlier in this call, so it sees the floor
  // of a preceding frame.
  const int lowest = LowestQp(request);
  qp = std::max(std::min(qp, stream_.qp.max()), lowest);
  // Remembered before the scene restart, the layers and the lowering below, so that none of them
  // shifts the reference or the mean that later frames start from.
  Remember(qp, request.slice_type);
  trace_("- CRateControl::ProcessRateControl\n");

  constexpr int kSceneRestartQp = 22;
  constexpr uint32_t kFirstLoweredFrame = 9;
  if (SceneRestarts(request.encode_order)) qp = stream_.qp(kSceneRestartQp);
  qp = Modulate(qp, request);
  if (borrowing() && request.display_order >= kFirstLoweredFrame)
    qp = LowerForHardFrame(qp, reference, lowest);
  return qp;
}

/// After a change the books start level: the bits spent are the bits allowed from the new origin.
bool sCRCContext::TakeBitrateChange(const QpRequest& request) {
  if (!schedule_.Request(frameInfo_.bitrate, request)) return false;
  ApplyDataRateLimits();
  clock_.NoteRateChange(request.encode_order, /*move_origin=*/!request.changeAtIntraOnly);
  ledger_.cumulativeBits =
      frameInfo_.bitrate * clock_.SecondsAtRate(request.encode_order, frameInfo_.timeScale);
  // Equal sum and weight make the mean exactly 1, while the unchanged weight lets the next sample
  // count as it would have.
  ledger_.ratioSum = ledger_.ratioCount;
  return true;
}

int sCRCContext::ReferenceQp(const QpRequest& request) const {
  const bool between_two = request.slice_type == SliceType::kB && request.notBSlice == 0;
  return between_two ? std::max(history_.lastQP, history_.prevQP) : history_.lastQP;
}

int sCRCContext::QpAfterChange(const QpRequest& request, uint32_t old_bitrate) {
  hold_.Restart(request.holdOnChange);
  // ControlledQp clamps the result to 5 either side of the reference. Halving 1,000,000 gives
  // exactly +5.
  if (frameInfo_.bitrate < old_bitrate)
    return history_.lastQP + QpsBetween(frameInfo_.bitrate, old_bitrate);
  return history_.lastQP - QpsBetween(old_bitrate, frameInfo_.bitrate);
}

int sCRCContext::QpFromBuffer(const QpRequest& request, int reference) {
  const float unlimited = MeasureFullness(request.encode_order);
  // Only the limits see the unclamped value. Fullness is measured before the two calls below alter
  // the books, so a payment or a reset first shows in the next frame's measure.
  limits_.Follow(unlimited);
  const float fullness = std::min(std::max(unlimited, 0.5f), 2.0f);
  RepayBorrowing(request, fullness);
  WatchOverflow(request, fullness);

  const bool intra = request.slice_type == SliceType::kI && !stream_.all_intra();
  const int qp = intra ? IntraQp(request) : InterQp(request, reference, fullness);
  return fullness < 1 && schedule_.has_ramped() ? qp - 1 : qp;
}

/// The virtual buffer grows with the root of the time, so that an old stream reacts more calmly.
float sCRCContext::MeasureFullness(uint32_t index) {
  float size = limiter_.bufferFactor() * bitrate();
  float excess = limiter_.drlOverflow();
  if (!stream_.dataRateLimitMode) {
    const float elapsedTime = clock_.Seconds(index, frameInfo_.timeScale);
    // With a factor of 2 and 1,000,000 bits a second the buffer holds 2,000,000 bits, and
    // 4,000,000 after 4 seconds, where an excess of 2,000,000 gives a sample of 1.5. HEVC with a
    // single-frame buffer never grows it.
    const float age = stream_.singleFrameBuffer && stream_.hevc ? 1 : elapsedTime;
    size *= age > 1 ? FastSqrt(age) : 1;
    excess = ledger_.cumulativeBits - AllowedBits(index);
  }
  // The weight tends to 2, so the newest sample soon makes up half of the mean. A large underspend
  // can make it negative, hence the floor at 0.
  Decay(ledger_.ratioSum, ledger_.ratioCount, 1 + excess / size, /*decay=*/0.5);
  ledger_.ratioSum = std::max(ledger_.ratioSum, 0.0f);
  return ledger_.ratioSum / ledger_.ratioCount;
}

void sCRCContext::RepayBorrowing(const QpRequest& request, float fullness) {
  constexpr float kRoomToRepay = 1.1f;
  const float debt = ledger_.borrowed - ledger_.returned;
  if (role_ != Role::kFinal || borrowing() || !window_.isHigherQpFrm()) return;
  if (!(fullness < kRoomToRepay && debt > 0)) return;

  // A payment is at most a third of the bits allowed so far: a debt of 90,000 with 150,000 allowed
  // pays 50,000. Booking it raises the fullness measured for later frames.
  const float payment = std::max(std::min(debt, AllowedBits(request.encode_order) / 3), 0.0f);
  ledger_.cumulativeBits += payment;
  ledger_.returned = std::min(ledger_.returned + payment, ledger_.borrowed);
  trace_(
      "\t\t\t[%3d], isHigherQpFrm = %d, isLowerQpFrm = %d, overflow = %d.%02d, total = %d, "
      "borrowed = %d, returned = %d, return = %d\n",
      request.display_order, window_.isHigherQpFrm(), 0, Whole(fullness),
      Whole(fullness * 100) % 100, Whole(ledger_.cumulativeBits), Whole(ledger_.borrowed),
      Whole(ledger_.returned), Whole(payment));
}

void sCRCContext::WatchOverflow(const QpRequest& request, float fullness) {
  if (request.encode_order == 0) return limits_.NoteFullness(fullness);
  if (request.slice_type != SliceType::kI || stream_.all_intra()) return;
  if (!limits_.WatchOverflow(fullness, Whole(history_.qpSum / history_.qpCount))) return;

  // Declaring the allowed bits spent writes off the difference. The weight of 1 also forgets the
  // old samples, unlike a rate change, so the next sample counts for two thirds of the mean.
  ledger_.cumulativeBits = AllowedBits(request.encode_order);
  trace_("vbv reset to 0\n");
  model_.Refit(ledger_.cumulativeBits, history_.qstep);
  ledger_.ratioSum = ledger_.ratioCount = 1;
}

int sCRCContext::IntraQp(const QpRequest& request) {
  schedule_.BeginPendingRamp();
  if (reads_window()) ConsultWindow(request);
  // Uses the hints counted since the last restart. Their share must exceed 0.75, so three in four
  // are not enough.
  hold_.Decide();

  int qp = history_.lastQP;
  // A held hierarchical stream reuses the last QP, so the intra frame matches its layers.
  // Otherwise a mean of 33 gives 29 with no offset, as a step 1.5 times smaller lies 3.51 QPs
  // lower.
  if (!hold_.held() || !stream_.hierarchical()) {
    qp = stream_.qp.QpOf(stream_.qp.StepOf(Whole(history_.qpSum / history_.qpCount)) /
                         kIntraStepRatio);
    if (stream_.dataRateLimitMode) qp = std::max(qp + 1, history_.qpFloor);
  }
  return qp - kUsualStep * schedule_.StepRamp();
}

int sCRCContext::InterQp(const QpRequest& request, int reference, float fullness) {
  schedule_.StepRamp();
  const QpScale& scale = stream_.qp;
  const float reference_step = scale.StepOf(reference);
  if (model_.trivial()) {
    constexpr int kFinestForPlainPictures = 20;
    // The root of a fullness from 0.5 to 2 is 0.71 to 1.41, which is 3 QPs either way before the
    // lower bounds.
    const int qp = scale.QpOf(FastSqrt(fullness) * reference_step);
    return std::max({qp, scale(kFinestForPlainPictures), limits_.minQP()});
  }

  float budget = bitrate() / FrameRate();
  if (reads_window()) {
    constexpr uint32_t kLastUnadvisedFrame = 5;
    const uint32_t advised = ConsultWindow(request).bits_per_frame;
    if (advised != 0 && request.encode_order > kLastUnadvisedFrame) budget = advised;
  }
  const float step = model_.StepFor(budget, request.encode_order) * fullness;
  // Bounds only the finer side, by one QP or by three in data-rate mode; the coarser side is left
  // to the clamp in ControlledQp.
  const double most_finer =
      stream_.dataRateLimitMode ? kStepRatio * kStepRatio * kStepRatio : kStepRatio;
  return std::max(scale.QpOf(std::max<float>(step, reference_step / most_finer)), limits_.minQP());
}

LookAheadWindow::Advice sCRCContext::ConsultWindow(const QpRequest& request) {
  constexpr float kSpentPerBorrowed = 15;
  return window_.getSliceWindowRCStats(
      stream_, request.slice_type, request.display_order, bitrate(),
      kSpentPerBorrowed * ledger_.borrowed < ledger_.cumulativeBits);
}

/// At a low rate a plain picture would take a fine QP that the next busy one cannot afford.
int sCRCContext::LowestQp(const QpRequest& request) {
  constexpr int kLowest = 12, kLowestAllIntra = 4, kHighestFloor = 26;
  constexpr uint32_t kLowRatePerBlock = 12'000;
  const int lowest = stream_.all_intra() ? kLowestAllIntra : kLowest;
  const float blocks = stream_.numBlocks;
  if (request.display_order == 0 || Round(bitrate() / blocks) >= kLowRatePerBlock) return lowest;

  // The floor falls from 29.5 at no rate to 0.5 at the low rate, and by 1 for 20 of complexity.
  constexpr float kFloorRange = 29, kFloorAtNoRate = 29.5f * kLowRatePerBlock;
  const float rate =
      ((stream_.hevc ? 2 : 1) * kFloorRange * bitrate() + stream_.numBlocks / 2) / blocks;
  // With 1,200 blocks, 1,000,000 bits a second and no HEVC, by_rate is 27, and a complexity of 30
  // takes off 2 for a floor of 25. HEVC counts the rate twice, so by_rate can be negative, and the
  // cast to int keeps the division signed.
  const int by_rate = Whole(kFloorAtNoRate - rate) / int{kLowRatePerBlock};
  history_.qpFloor =
      std::clamp(Whole(by_rate - (model_.smoothedComplexity() + 10) / 20), 0, kHighestFloor);
  return std::max(lowest, history_.qpFloor);
}

void sCRCContext::Remember(int qp, SliceType slice_type) {
  history_.prevQP = history_.lastQP;
  history_.lastQP = qp;
  // The weight tends to 20, so the mean looks back over roughly 20 frames. An intra frame at 30
  // enters as 33.
  Decay(history_.qpSum, history_.qpCount, qp + (slice_type == SliceType::kI ? bQpOffset : 0),
        /*decay=*/0.95);
}

bool sCRCContext::SceneRestarts(uint32_t index) const {
  constexpr uint32_t kSettlingSeconds = 2;
  if (role_ != Role::kFinal || !frameInfo_.sceneChange) return false;
  if (frameInfo_.timeScale == 0) return index > kSettlingSeconds * stream_.frameRate;
  return clock_.SecondsTo(frameInfo_.pts, frameInfo_.timeScale) > kSettlingSeconds;
}

int sCRCContext::Modulate(int qp, const QpRequest& request) {
  if (stream_.dataRateLimitMode) return qp;
  const LayerModulation::Frame frame{stream_, request, frameInfo_, trace_};
  if (stream_.hierarchical()) return modulation_.ForHierarchy(qp, frame, hold_.held());
  if (stream_.targetFrameRate >= stream_.frameRate || stream_.picTemporalIdConfig != 0) return qp;

  // The gap is the frame interval in nominal frames: 1,600 ticks of 24,000 a second at 30 fps are
  // 2.
  const uint32_t gap = frameInfo_.timeScale == 0
                           ? 1
                           : base::SaturateCast<uint32_t>(clock_.instFrameInterval() *
                                                          stream_.frameRate / frameInfo_.timeScale);
  return modulation_.ForDroppable(qp, frame, gap, model_.smoothedComplexity());
}

int sCRCContext::LowerForHardFrame(int qp, int reference, int lowest) {
  qp = std::max(std::min(qp - window_.qpLowering(), stream_.qp.max()), lowest);
  qp = std::clamp(qp, reference - kUsualStep, reference + kUsualStep);
  // currentQP is still that of the frame before, so an equal QP means the hard frame gained
  // nothing over it.
  if (qp == history_.currentQP) window_.CancelLowering();
  return qp;
}

}  // namespace cendro
