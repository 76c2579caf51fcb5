// Legacy bracketing: a sequence of up to 12 frames with prescribed EV offsets, codes, or exposure
// times and gains, for one camera or a camera pair. Each frame's target is split into a record of
// the extended result; the common end chains the EV ratios and fills the ordinary result.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracket_sequence.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

namespace {

// 1.0 in the 8.8 fixed-point form used for gains and EV ratios.
constexpr uint32_t kUnity = 256;
// Frame lengths are cut to this 24-bit limit before they go into a record.
constexpr uint32_t kLongestFrame = 0xFFFFFF;
constexpr uint64_t kMicrosPerSecond = 1'000'000;

/// Frame codes of modes 3 and 8.
constexpr int16_t kCodeHold = 0;
// Any code other than this one and the hold takes the last branch of the code modes, which passes
// the current exposure as the split's extra argument.
constexpr int16_t kCodeTargetBrightness = 2;

using q6isp::EITUpdateParams;

/// trunc(2^(ev / 256) x eit) in single precision.
uint64_t Offset(int32_t ev, uint64_t eit) {
  // An `ev` of 256 doubles the EIT and -256 halves it. A float holds 24 significant bits, so an
  // EIT above 2^24 can lose its low bits even at `ev` 0.
  return base::SaturateCast<uint64_t>(std::exp2(static_cast<float>(ev) / 256.0f) *
                                      static_cast<float>(eit));
}

uint64_t Scaled(float k, uint64_t eit) {
  return base::SaturateCast<uint64_t>(k * static_cast<float>(eit));
}

/// The slave's sensitivity relative to the master's; 1 without both descriptions.
float SensitivityRatio(const q6isp::SensorConfigParams* master,
                       const q6isp::SensorConfigParams* slave) {
  // The sensitivity test comes before the division and turns away zero and negative values. A
  // master of 100 and a slave of 200 give 2.
  if (master == nullptr || slave == nullptr || !(master->sensitivity > 0)) return 1.0f;
  return slave->sensitivity / master->sensitivity;
}

// Gives both records the longer of the two lengths, so that the pair runs at one frame rate: 2,000
// and 2,600 lines both become 2,600 if `longest` permits. Must run before the records are
// finished, because finishing stores copies.
void ShareFrameLength(EITUpdateParams& a, EITUpdateParams& b, uint32_t longest) {
  const uint32_t lines = std::min(std::max(a.vFrameSize, b.vFrameSize), longest);
  a.vFrameSize = lines;
  b.vFrameSize = lines;
}

}  // namespace

// Builds a frame from time and gain directly in the current update, without a table split. The
// sifr fields and `bracketingMode` are not set here; the callers fill them before they copy the
// update out.
void CAEAFE::SetUpBktEitUpdateParam(uint32_t exposure, uint32_t frameLength, uint32_t analogGain,
                                    uint32_t index, uint32_t count, uint64_t requestedEIT) {
  EITUpdateParams& update = currentUpdate;
  update.exposure = exposure;
  update.vFrameSize = frameLength;
  update.analogGain = base::SaturateCast<uint16_t>(analogGain);
  update.digitalGain = kUnity;
  update.status = q6isp::ae_status::kIntegration;
  // Uses the saturated gain stored above, not the argument, so the EIT matches what the record
  // holds. Each 8.8 product is shifted back at once: gain 512 and exposure 10,000 give 20,000, an
  // extra gain of 256 keeps that, and an EV-minus ratio of 128 leaves 10,000.
  update.EIT =
      ((uint64_t{update.analogGain} * exposure >> 8) * update.extraGain >> 8) * evMinusRatio >> 8;
  appliedExposure[0] = exposure;
  appliedExposure[1] = update.analogGain;
  appliedExposure[2] = kUnity;
  update.evCode = 0;
  update.frameIndex = static_cast<uint8_t>(index);
  update.firstFrame = index == 0;
  // Adding to the index instead of subtracting from the count avoids wrapping when the count is 0.
  update.lastFrame = index + 1 == count;
  // The ratio is requested over realised, the step realised over requested, so they move in
  // opposite directions: 20,000 requested and 10,000 realised give a ratio of 512 and a step of
  // -256.
  update.evRatio = AEBracketSequence::EvRatio(requestedEIT, update.EIT, true);
  update.evStep = AEBracketSequence::EvStep(update.EIT, requestedEIT);
}

/// The frames of one bracketing call, by mode.
class AELegacyBracket {
 public:
  // Cuts `end` to 12 just as FramesOf does, so the loops below and the count given to the common
  // end agree. Frame length, channel and camera flag are copied here, so the frame's AE data must
  // be set before construction; `params` is held by reference and must outlive the object.
  AELegacyBracket(CAEAFE& engine, uint64_t eit, uint32_t first, uint32_t end,
                  const q6isp::sAEBracketingParams& params, q6isp::sAEMetaDataExt* result,
                  const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave)
      : ae_(engine),
        seq_(engine, result),
        eit_(eit),
        first_(first),
        end_(std::min<uint32_t>(end, AEBracketSequence::kFrames)),
        params_(params),
        a_(result->records.sets.a),
        b_(result->records.sets.b),
        k_(SensitivityRatio(master, slave)),
        frameLength_(engine.frameAE.vFrameSize),
        channel1_(engine.frameAE.cameraChannel == 1),
        masterIsA_(engine.frameAE.cameraFlag != 0) {}

  /// Fills the records of `mode`; answers whether the second set is in use.
  bool Run(uint8_t mode) {
    // Stored before the dispatch because Finish, FinishSlave and Take stamp it into the records.
    mode_ = mode;
    switch (mode) {
      case 2:
        Hold();
        return false;
      case 3:
        Codes();
        return false;
      case 4:
        // Writes no record here, though the caller still runs the common end over the frame range.
        return false;
      case 5:
      case 6:
        PairOffsets();
        return true;
      case 7:
        PairHold();
        return true;
      case 8:
        PairCodes();
        return true;
      case 9:
        PairTimes();
        return true;
      default:
        // Reached by modes 0 and 1; modes from 10 up write no records.
        if (mode < 10) Offsets();
        return false;
    }
  }
  void Times(uint8_t mode);

 private:
  uint32_t Count() const { return params_.count; }
  // Records are packed from 0 while the lists and the frame index keep the frame's own number:
  // with a first frame of 4, frame 6 goes to slot 2.
  uint32_t Slot(uint32_t k) const { return k - first_; }
  int16_t ListA(uint32_t k) const { return params_.lists.ev.listA[k]; }
  int16_t ListB(uint32_t k) const { return params_.lists.ev.listB[k]; }
  // The camera flag only decides which list belongs to the master. In the output the master always
  // goes to set a and the slave to set b.
  int16_t MasterEv(uint32_t k) const { return masterIsA_ ? ListA(k) : ListB(k); }
  int16_t SlaveEv(uint32_t k) const { return masterIsA_ ? ListB(k) : ListA(k); }

  EITUpdateParams Split(uint64_t eit, uint32_t type, uint32_t extra = 0,
                        AEBracketSequence::SplitFlags flags = {}) {
    return seq_.Split(eit, type, frameLength_, ae_.prevSifrSkip, extra, flags);
  }
  EITUpdateParams SplitTargetBrightness(uint64_t eit, uint32_t type, bool anyOf194To196) {
    // The cap travels in an engine field, so it is set just before the split and cleared right
    // after, which keeps it out of the splits of other frames.
    ae_.bracketingMaxGain = seq_.TargetBrightnessGainCap(anyOf194To196);
    EITUpdateParams record = Split(eit, type, 0, AEBracketSequence::kBothFlags);
    ae_.bracketingMaxGain = 0;
    record.sifrOn = 0;
    record.sifrSkip = 0;
    return record;
  }
  void Finish(EITUpdateParams& record, uint32_t k, bool floor, EITUpdateParams* set) {
    record.bracketingMode = mode_;
    seq_.Finish(record, eit_, k, Count(), floor, set, Slot(k));
  }
  /// The current update, as SetUpBktEitUpdateParam left it, into `set`.
  void Take(uint32_t k, EITUpdateParams* set) {
    ae_.currentUpdate.bracketingMode = mode_;
    // Copies the shared update, so it has to run before the next frame or the other camera
    // overwrites it.
    set[Slot(k)] = ae_.currentUpdate;
  }
  /// A slave record: its EV ratio is against its share of the base EIT.
  void FinishSlave(EITUpdateParams& record, uint32_t k) {
    record.bracketingMode = mode_;
    seq_.Finish(record, eit_, k, Count(), true, b_, Slot(k));
    // Finish computed the ratio against the master's base. With a sensitivity ratio of 2 and a
    // base of 10,000 the slave's share is 20,000, and the record is stored again to carry the
    // corrected ratio.
    record.evRatio = AEBracketSequence::EvRatio(Scaled(k_, eit_), record.EIT, true);
    b_[Slot(k)] = record;
  }

  void Offsets();
  void Hold();
  void Codes();
  void PairOffsets();
  void PairHold();
  void PairCodes();
  void PairTimes();
  void SetSifrForTime(uint32_t integration, uint32_t gain);

  CAEAFE& ae_;
  AEBracketSequence seq_;
  uint64_t eit_;
  uint32_t first_;
  uint32_t end_;
  const q6isp::sAEBracketingParams& params_;
  EITUpdateParams* a_;
  EITUpdateParams* b_;
  float k_;
  uint32_t frameLength_;
  bool channel1_;
  bool masterIsA_;
  uint8_t mode_ = 0;
};

void AELegacyBracket::Offsets() {
  for (uint32_t k = first_; k < end_; ++k) {
    const int16_t ev = ListA(k);
    EITUpdateParams record = Split(seq_.SplitInput(Offset(ev, eit_)), 5);
    // Keeps only the low 8 bits, so an offset of 256 is stored as 0; `evStep` holds the full
    // value.
    record.evCode = static_cast<uint8_t>(ev);
    record.evStep = ev;
    Finish(record, k, false, a_);
  }
}

void AELegacyBracket::Hold() {
  // The held exposure may take any integration the table gives.
  const EITUpdateParams held = Split(eit_, channel1_ ? 3 : 1, 0, {.noIntegrationLimit = true});
  // The split is done once and each frame finishes its own copy, since Finish modifies the record
  // it is given.
  for (uint32_t k = first_; k < end_; ++k) {
    EITUpdateParams record = held;
    record.evCode = static_cast<uint8_t>(ListA(k));
    Finish(record, k, true, a_);
    // Written to the stored record, because Finish has already copied the local one. The step
    // comes from the realised EIT, not from the list.
    a_[Slot(k)].evStep = AEBracketSequence::EvStep(record.EIT, eit_);
  }
}

void AELegacyBracket::Codes() {
  for (uint32_t k = first_; k < end_; ++k) {
    const int16_t code = ListA(k);
    EITUpdateParams record;
    if (code == kCodeHold) {
      record = Split(eit_, channel1_ ? 3 : 1);
    } else if (code == kCodeTargetBrightness) {
      record =
          SplitTargetBrightness(seq_.TargetBrightnessEIT(eit_, true), channel1_ ? 2 : 0, false);
    } else {
      record = Split(eit_, channel1_ ? 2 : 0, ae_.frameAE.exposure);
    }
    record.evCode = static_cast<uint8_t>(code);
    Finish(record, k, true, a_);
    // Measured against the base EIT even for a target-brightness frame; PairCodes measures against
    // that frame's own target instead.
    a_[Slot(k)].evStep = AEBracketSequence::EvStep(record.EIT, eit_);
  }
}

void AELegacyBracket::PairOffsets() {
  for (uint32_t k = first_; k < end_; ++k) {
    const int16_t masterEv = MasterEv(k);
    const int16_t slaveEv = SlaveEv(k);
    EITUpdateParams master = Split(seq_.SplitInput(Offset(masterEv, eit_)), 5);
    // Clamps in the master's terms first, then scales to the slave's sensitivity. The division
    // below undoes the EV-minus reduction: a target of 10,000 at a ratio of 128 asks the split for
    // 20,000.
    const uint64_t slaveTarget = Scaled(k_, seq_.Clamp(Offset(slaveEv, eit_)));
    EITUpdateParams slave =
        Split(base::DivideOrZero(slaveTarget * kUnity, uint64_t{ae_.evMinusRatio}), 5);
    ShareFrameLength(master, slave, kLongestFrame);
    master.evCode = static_cast<uint8_t>(masterEv);
    slave.evCode = static_cast<uint8_t>(slaveEv);
    master.evStep = masterEv;
    slave.evStep = slaveEv;
    Finish(master, k, true, a_);
    FinishSlave(slave, k);
  }
}

void AELegacyBracket::PairHold() {
  EITUpdateParams master = Split(eit_, channel1_ ? 3 : 1);
  // The slave uses the table type of the opposite channel: where the master takes 3, the slave
  // takes 1, and the reverse.
  EITUpdateParams slave = Split(Scaled(k_, eit_), channel1_ ? 1 : 3);
  // Limited by the sensor's own maximum height here, not by the 24-bit limit, and done once
  // because every frame copies these two records.
  ShareFrameLength(master, slave, ae_.maxVirtFrmHeight);
  for (uint32_t k = first_; k < end_; ++k) {
    EITUpdateParams m = master;
    EITUpdateParams s = slave;
    Finish(m, k, true, a_);
    a_[Slot(k)].evStep = AEBracketSequence::EvStep(m.EIT, eit_);
    FinishSlave(s, k);
    b_[Slot(k)].evStep = AEBracketSequence::EvStep(s.EIT, Scaled(k_, eit_));
  }
}

void AELegacyBracket::PairCodes() {
  for (uint32_t k = first_; k < end_; ++k) {
    const int16_t masterCode = MasterEv(k);
    const int16_t slaveCode = SlaveEv(k);
    uint64_t masterTarget = eit_;
    EITUpdateParams master;
    if (masterCode == kCodeHold) {
      master = Split(eit_, channel1_ ? 3 : 1);
    } else if (masterCode == kCodeTargetBrightness) {
      masterTarget = seq_.TargetBrightnessEIT(eit_, true);
      master = SplitTargetBrightness(masterTarget, channel1_ ? 2 : 0, true);
    } else {
      master = Split(eit_, channel1_ ? 2 : 0, ae_.frameAE.exposure);
    }
    uint64_t slaveTarget = Scaled(k_, eit_);
    EITUpdateParams slave;
    if (slaveCode == kCodeHold) {
      slave = Split(slaveTarget, channel1_ ? 1 : 3);
    } else if (slaveCode == kCodeTargetBrightness) {
      // Leaves out the relative bias that the master's target includes, then scales to the slave's
      // sensitivity.
      slaveTarget = Scaled(k_, seq_.TargetBrightnessEIT(eit_, false));
      slave = SplitTargetBrightness(slaveTarget, channel1_ ? 0 : 2, true);
    } else {
      slave = Split(slaveTarget, channel1_ ? 0 : 2, ae_.frameAE.exposure);
    }
    ShareFrameLength(master, slave, kLongestFrame);
    master.evCode = static_cast<uint8_t>(masterCode);
    slave.evCode = static_cast<uint8_t>(slaveCode);
    Finish(master, k, true, a_);
    a_[Slot(k)].evStep = AEBracketSequence::EvStep(master.EIT, masterTarget);
    FinishSlave(slave, k);
    b_[Slot(k)].evStep = AEBracketSequence::EvStep(slave.EIT, slaveTarget);
  }
}

/// The short exposure of a frame given by time and gain, into the current update.
void AELegacyBracket::SetSifrForTime(uint32_t integration, uint32_t gain) {
  EITUpdateParams& update = ae_.currentUpdate;
  // The update is shared between frames and cameras, so the values of an earlier frame must be
  // cleared when sifr is off.
  if (update.sifrOn == 0) {
    update.sifrExposure = 0;
    update.sifrAnalogGain = 0;
    update.sifrDigitalGain = 0;
    return;
  }
  // A quarter of the integration, at most the time of the fixed readout offset: 8,000 ticks give
  // 2,000, but an offset of 4 lines of 400 ticks cuts that to 1,600.
  update.sifrExposure =
      std::min<uint32_t>(integration / 4, ae_.fixedSifrRDOffset * ae_.virtFrmWidth);
  update.sifrAnalogGain = base::SaturateCast<uint16_t>(gain);
  update.sifrDigitalGain = kUnity;
}

void AELegacyBracket::PairTimes() {
  const auto& lists = params_.lists;
  for (uint32_t k = first_; k < end_; ++k) {
    const uint32_t timeA = lists.timeListA[k];
    const uint32_t timeB = lists.timeListB[k];
    const uint32_t masterTime = masterIsA_ ? timeA : timeB;
    const uint32_t slaveTime = masterIsA_ ? timeB : timeA;
    const uint32_t masterGain = masterIsA_ ? lists.gainListA[k] : lists.gainListB[k];
    const uint32_t slaveGain = masterIsA_ ? lists.gainListB[k] : lists.gainListA[k];
    // Microseconds to clock ticks, multiplied in 64 bits: 10,000 us at 24 MHz is 240,000 ticks.
    // Never below the minimum EIT.
    const auto ticks = [this](uint32_t us) {
      return static_cast<uint32_t>(
          std::max<uint64_t>(ae_.minimumEIT, uint64_t{ae_.clockRate} * us / kMicrosPerSecond));
    };
    const uint32_t e1 = ticks(masterTime);
    const uint32_t e2 = ticks(slaveTime);
    // The master's exposure alone decides sifr for both cameras; the slave reuses the flag left in
    // the current update.
    ae_.LowlightSifrTurnoff(&ae_.currentUpdate, uint64_t{e1} * masterGain >> 8, ae_.prevSifrSkip);
    const bool sifr = ae_.currentUpdate.sifrOn != 0;
    // The longer exposure of the pair sets one frame length for both, with room for the sifr
    // readout when it is on.
    uint64_t lines = base::DivideOrZero(uint64_t{std::max(e1, e2)}, uint64_t{ae_.virtFrmWidth});
    if (sifr) lines += ae_.fixedSifrRDOffset + 1;
    const uint32_t frame = static_cast<uint32_t>(
        std::min<uint64_t>(std::max<uint64_t>(lines, frameLength_), kLongestFrame));
    // Both cameras pass through the same current update, so sifr, set-up and copy must be complete
    // for the master before the slave starts.
    SetSifrForTime(e1, masterGain);
    ae_.SetUpBktEitUpdateParam(e1, frame, masterGain, k, Count(), eit_);
    Take(k, a_);
    SetSifrForTime(e2, slaveGain);
    ae_.SetUpBktEitUpdateParam(e2, frame, slaveGain, k, Count(), eit_);
    Take(k, b_);
  }
}

// Single-camera form: reads the A lists whatever the camera flag says and fills only the first
// set. It sets the mode itself because it is called instead of Run.
void AELegacyBracket::Times(uint8_t mode) {
  mode_ = mode;
  const auto& lists = params_.lists;
  for (uint32_t k = first_; k < end_; ++k) {
    const uint32_t gain = lists.gainListA[k];
    const uint32_t e = static_cast<uint32_t>(std::max<uint64_t>(
        ae_.minimumEIT, uint64_t{ae_.clockRate} * lists.timeListA[k] / kMicrosPerSecond));
    ae_.LowlightSifrTurnoff(&ae_.currentUpdate, uint64_t{e} * gain >> 8, ae_.prevSifrSkip);
    // Whole lines, rounded down: 240,000 ticks at a width of 4,000 are 60 lines. The current frame
    // length remains the lower bound, so short exposures do not shorten the frame.
    uint64_t lines = base::DivideOrZero(uint64_t{e}, uint64_t{ae_.virtFrmWidth});
    if (ae_.currentUpdate.sifrOn != 0) lines += ae_.fixedSifrRDOffset;
    const uint32_t frame = static_cast<uint32_t>(
        std::min<uint64_t>(std::max<uint64_t>(lines, frameLength_), kLongestFrame));
    SetSifrForTime(e, gain);
    ae_.SetUpBktEitUpdateParam(e, frame, gain, k, Count(), eit_);
    Take(k, a_);
  }
}

void CAEAFE::GetMetaDataBracketing(
    uint64_t eit, uint32_t first, uint32_t end, const q6isp::sAEBracketingParams* params,
    q6isp::sAEMetaDataExt* result, q6isp::wire::sCIspMetaDataSharedAE* host,
    q6isp::wire::sCIspMetaDataSharedCTMStats* colour, const q6isp::sMetaData* meta,
    const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave) {
  const uint8_t mode = static_cast<uint8_t>(params->mode);
  AELegacyBracket bracket(*this, eit, first, end, *params, result, master, slave);
  bool bothSets = false;
  // For time-based commands the mode is only a label in the records and the result; it does not
  // choose the frames' form.
  if (params->timeBased != 0) {
    bracket.Times(mode);
  } else {
    bothSets = bracket.Run(mode);
  }
  // Runs after all records are written, since it chains ratios between them. An empty range gives
  // 0 frames but still reaches this call.
  AEBracketSequence(*this, result)
      .End(AEBracketSequence::FramesOf(first, end), bothSets, mode, params->resultValue, meta, host,
           colour);
}
