// The infrared flows' frame sequences: flood and projector frames set by the host, flood and
// projector pairs in a fixed or random order, the secret probe, a single projector frame and the
// per-frame form. Each frame carries its kind for the projector control.
//
// Where the sequence comes from in the bracketing parameters, as the channel controller fills them:
// the frames' times (µs) in the time list A, their gains in gain list A and their extra frame time
// (µs) in the frame words; in the face-identification table, a frame's kind (mode 10), a pair's
// pattern value (modes 11 and 100) and projector-first flag, the order mode and the rows of the
// kind tables.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracket_sequence.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8";
constexpr uint32_t kUnity = 256;
constexpr uint64_t kMicrosPerSecond = 1'000'000;
constexpr uint32_t kLongestFrame = 65'535;
constexpr uint32_t kNearFaceMetric = 400;

/// Frame kinds for the projector control.
constexpr uint32_t kKindFloodA = 0;
constexpr uint32_t kKindFlood = 3;
constexpr uint32_t kKindProjectorFar = 4;
constexpr uint32_t kKindProjectorNear = 5;
constexpr uint32_t kKindAll = 6;
constexpr uint32_t kKindTable1[6] = {6, 5, 6, 5, 6, 5};
constexpr uint32_t kKindTable2[6] = {6, 5, 7, 4, 6, 5};
constexpr uint32_t kKindTable3[6] = {6, 5, 7, 4, 7, 4};
constexpr uint32_t kKindTable4[4] = {6, 5, 7, 4};

enum OrderMode : uint32_t { kFloodFirst = 0, kRandomOrder = 1, kPairFlagOrder = 2 };

/// The bracketing word of the pairs and of the leading projector frame of mode 100.
constexpr uint8_t kPairWord = 11;
constexpr uint8_t kLeadingProjectorWord = 13;

}  // namespace

/// The kinds of one call's frames.
struct AEIRKinds {
  uint32_t table1;
  uint32_t table2;
  uint32_t table3;
  uint32_t table4;
};

class AEIRBracket {
 public:
  AEIRBracket(CAEAFEIR& engine, uint64_t eit, const q6isp::sAEBracketingParams& params,
              q6isp::sAEMetaDataExt* result)
      : ae_(engine),
        eit_(eit),
        params_(params),
        result_(result),
        infrared_(reinterpret_cast<q6isp::sAEMetaDataIR*>(result)),
        mode_(static_cast<eAEBracketingMode>(params.mode)),
        count_(std::min<uint32_t>(params.count, q6isp::kAEBracketFrames)),
        kinds_(Kinds()) {}

  /// Builds the sequence; answers the number of frames.
  uint32_t Run();

 private:
  AEIRKinds Kinds() const;
  uint32_t FrameLines(uint64_t ticks) const;
  uint64_t Ticks(uint32_t us) const {
    return (uint64_t{ae_.clockRate} * us + kMicrosPerSecond / 2) / kMicrosPerSecond;
  }
  /// The next frame of the sequence, set up in the current update and stored with its kind.
  void Add(uint64_t integration, uint32_t extraUs, uint32_t gain, uint32_t kind, uint32_t pattern,
           uint8_t word);
  void Flood(uint32_t pattern, uint8_t word);
  void Projector(uint32_t kind, uint32_t pattern, uint8_t word);
  void Pairs();
  bool ProjectorFirst(uint32_t pair);

  CAEAFEIR& ae_;
  uint64_t eit_;
  const q6isp::sAEBracketingParams& params_;
  q6isp::sAEMetaDataExt* result_;
  q6isp::sAEMetaDataIR* infrared_;
  eAEBracketingMode mode_;
  uint32_t count_;
  AEIRKinds kinds_;
  uint32_t frames_ = 0;
  uint32_t random_ = 0;
};

AEIRKinds AEIRBracket::Kinds() const {
  if (ae_.miscKind2 != 0) return {kKindAll, kKindAll, kKindAll, kKindAll};
  const uint32_t row = params_.faceId.kindRow;
  const uint32_t row4 = params_.faceId.kindRow4;
  AEIRKinds kinds;
  if (row >= 1 && row <= 6) {
    kinds = {kKindTable1[row - 1], kKindTable2[row - 1], kKindTable3[row - 1],
             row4 >= 1 && row4 <= 4 ? kKindTable4[row4 - 1] : kKindTable4[0]};
  } else {
    const uint32_t faceValue =
        ae_.faceIdExposure.stored != 0 ? ae_.faceIdExposure.faceValue : ae_.faceMetric;
    const uint32_t projector =
        faceValue <= kNearFaceMetric ? kKindProjectorNear : kKindProjectorFar;
    kinds = {kKindProjectorNear, projector, projector, projector};
  }
  if (ae_.floodOnFaceId != 0) {
    for (uint32_t* kind : {&kinds.table1, &kinds.table2, &kinds.table3, &kinds.table4}) {
      if (*kind == kKindProjectorFar) *kind = kKindProjectorNear;
    }
  }
  return kinds;
}

uint32_t AEIRBracket::FrameLines(uint64_t ticks) const {
  const uint64_t lines = base::DivideRoundingUp<uint64_t>(ticks, uint64_t{ae_.virtFrmWidth});
  return static_cast<uint32_t>(
      std::min<uint64_t>(std::max<uint64_t>(lines, ae_.virtFrmHeight), kLongestFrame));
}

void AEIRBracket::Add(uint64_t integration, uint32_t extraUs, uint32_t gain, uint32_t kind,
                      uint32_t pattern, uint8_t word) {
  if (frames_ >= q6isp::kAEBracketFrames) return;
  const uint32_t lines = FrameLines(integration + Ticks(extraUs));
  // The pairs after a projector frame are set up as pairs: status 1118.
  const eAEBracketingMode setUp =
      mode_ == kAEBracketingPairsAfterProjector ? kAEBracketingFloodProjectorPairs : mode_;
  ae_.SetUpBktProjectorEitUpdateParam(static_cast<uint32_t>(integration), lines, gain, frames_,
                                      count_, eit_, setUp);
  q6isp::EITUpdateParams& update = ae_.currentUpdate;
  update.bracketingMode = word;
  update.infraredFlags[0] = static_cast<uint8_t>(kind);
  update.infraredFlags[1] = static_cast<uint8_t>(pattern);
  update.infraredFlags[2] = static_cast<uint8_t>(ae_.secretProbeCounter);
  result_->records.sets.a[frames_] = update;
  infrared_->infrared.frameKinds[frames_] = kind;
  ++frames_;
}

void AEIRBracket::Flood(uint32_t pattern, uint8_t word) {
  const CAEAFEIR::FaceIdExposure& stored = ae_.faceIdExposure;
  const uint64_t integration = stored.stored != 0 ? stored.integrationTicks : ae_.frameAE.exposure;
  const uint32_t gain = stored.stored != 0 ? stored.gain : ae_.frameAE.analogGain;
  const uint32_t kind = stored.stored != 0 ? stored.strobeKind : kKindFlood;
  Add(integration, 0, gain, kind, pattern, word);
}

void AEIRBracket::Projector(uint32_t kind, uint32_t pattern, uint8_t word) {
  Add(ae_.projectorIntegration, 0, kUnity, kind, pattern, word);
}

bool AEIRBracket::ProjectorFirst(uint32_t pair) {
  switch (params_.faceId.orderMode) {
    case kRandomOrder:
      // A generator seeded with the time code: each draw's low bit decides.
      random_ = random_ * 1'103'515'245u + 12'345u;
      return ((random_ >> 16) & 1) != 0;
    case kPairFlagOrder:
      return params_.faceId.projectorFirst[pair] != 0;
    default:
      return false;
  }
}

void AEIRBracket::Pairs() {
  random_ = static_cast<uint32_t>(IspTimeCodeGet());
  if (mode_ == kAEBracketingPairsAfterProjector) Projector(kinds_.table1, 0, kLeadingProjectorWord);
  for (uint32_t pair = 0; frames_ + 2 <= count_; ++pair) {
    const uint32_t pattern = params_.faceId.patterns[pair];
    const uint32_t kind =
        pattern != 0 ? kinds_.table4 : (pair % 2 == 0 ? kinds_.table3 : kinds_.table2);
    if (ProjectorFirst(pair)) {
      Projector(kind, pattern, kPairWord);
      Flood(pattern, kPairWord);
    } else {
      Flood(pattern, kPairWord);
      Projector(kind, pattern, kPairWord);
    }
    ++ae_.secretProbeCounter;
  }
}

uint32_t AEIRBracket::Run() {
  const auto& lists = params_.lists;
  switch (mode_) {
    case kAEBracketingProjectorManual:
      for (uint32_t k = 0; k < count_; ++k) {
        const uint32_t kind = params_.faceId.kinds[k];
        if (kind == kKindFlood || kind == kKindFloodA) {
          const bool stored = ae_.faceIdExposure.stored != 0;
          uint64_t integration = Ticks(std::min(lists.timeListA[k], ae_.ProjectorLimitUs()));
          if (lists.timeListA[k] == 0 && stored) integration = ae_.faceIdExposure.integrationTicks;
          const uint32_t gain = lists.gainListA[k] != 0
                                    ? lists.gainListA[k]
                                    : (stored ? ae_.faceIdExposure.gain : kUnity);
          Add(integration, lists.frameWords[k], gain, kind, 0, static_cast<uint8_t>(mode_));
        } else {
          Add(ae_.projectorIntegration, lists.frameWords[k], kUnity, kind, 0,
              static_cast<uint8_t>(mode_));
        }
      }
      break;
    case kAEBracketingFloodProjectorPairs:
    case kAEBracketingPairsAfterProjector:
      Pairs();
      break;
    case kAEBracketingSecretProbe:
      if (params_.count != 1 && params_.count != 2) {
        VRN_LOG_AT(ae_.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                   "%s: secret probe capture count incorrect: %u\n", ae_.NameGet(),
                   static_cast<unsigned>(params_.count));
        return 0;
      }
      if (params_.count == 2) {
        Flood(0, static_cast<uint8_t>(mode_));
        ++ae_.secretProbeCounter;
      }
      Projector(kinds_.table3, 0, static_cast<uint8_t>(mode_));
      ++ae_.secretProbeCounter;
      break;
    case kAEBracketingProjectorSingle:
      Projector(kinds_.table1, 0, static_cast<uint8_t>(mode_));
      break;
    case kAEBracketingPerFrame:
      for (uint32_t k = 0; k < count_; ++k) {
        const uint64_t integration = std::max<uint64_t>(Ticks(lists.timeListA[k]), ae_.minimumEIT);
        // The frame's parameter record goes along in the frame block, which the result takes
        // for a status with the frame-block bit (606).
        std::memcpy(ae_.frameBlock, params_.frameParameters[k], sizeof(ae_.frameBlock));
        Add(integration, 0, lists.gainListA[k], kKindFlood, 0, static_cast<uint8_t>(mode_));
      }
      break;
    default:
      break;
  }
  result_->frameCount = static_cast<uint8_t>(frames_);
  result_->bracketingMode = static_cast<uint8_t>(mode_);
  result_->bracketHeld = 1;
  result_->core.held = 1;
  result_->bracketFlag = 0;
  return frames_;
}

void CAEAFEIR::GetMetaDataBracketing(
    uint64_t eit, uint32_t first, uint32_t end, const q6isp::sAEBracketingParams* params,
    q6isp::sAEMetaDataExt* result, q6isp::wire::sCIspMetaDataSharedAE* host,
    q6isp::wire::sCIspMetaDataSharedCTMStats* colour, const q6isp::sMetaData* meta,
    const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave) {
  if (params->mode < kAEBracketingProjectorManual) {
    CAEAFE::GetMetaDataBracketing(eit, first, end, params, result, host, colour, meta, master,
                                  slave);
    return;
  }
  AEIRBracket(*this, eit, *params, result).Run();
  GetMetaData(meta, result, host, nullptr, colour);
}
