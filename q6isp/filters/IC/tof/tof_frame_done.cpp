// The per-frame step of playback. Each frame done reports the frame that completed (the previous
// one), fills its time-of-flight metadata, advances the cursor, swaps in a runtime update for the
// new current frame, and writes that frame into its bank; at each transmitter-bank-context cycle
// boundary the next cycle's bank order goes to the sensor. Neither lock is ever waited for here.
#include <bit>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"
#include "q6isp/wire/host_metadata_projector.h"

namespace q6isp::tof {
namespace {

// Keeps three frames apart: previous_, which the metadata describes, current_, which is now
// completing, and the one Advance picks, which gets written. TofFrameSeqOnFrameDone runs these
// steps under sequenceLock_ in a fixed order: metadata is filled from currentImage_ before
// nextImage_ is moved into it, and runtime updates are matched after the cursor has moved. A busy
// sequence lock skips the step, while a busy runtime lock just leaves the update queued.
constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_frame_done";

constexpr uint32_t kSectionValid = 5;
constexpr uint32_t kProjectorSection = 0x1c;
constexpr uint32_t kProjectorSectionTag = 0x1100a;
constexpr float kTemperatureScale = 32.0F;  ///< Five fraction bits.
constexpr uint32_t kTraceProjectorTemperature = 1u << 5;
constexpr uint32_t kErrorProjectorTemperature = 0x10;
// The self-test frame of bank 2 is reported as 0xCC02.
constexpr uint32_t kDnlFrameBase = 0xCC00;
constexpr uint16_t kDnlConfigVersion = 6;
constexpr uint32_t kDnlPhaseFrames = 100;
constexpr uint32_t kTofLaserType = 12;
constexpr uint32_t kStandbyProjectorState = 1;
constexpr uint32_t kBiasStatisticsFrames = 10;

// Assembled byte by byte, low byte first, so the record needs no alignment. Callers check the size
// beforehand.
uint16_t U16At(const std::byte* at) {
  return static_cast<uint16_t>(std::to_integer<uint16_t>(at[0]) | std::to_integer<uint16_t>(at[1])
                                                                      << 8);
}

}  // namespace

void CTofSequencer::LaserForCurrent(const sCIspTofFrameSeqHeader* previous,
                                    const sCIspTofFrameSeqHeader* now, uint16_t* readBack) {
  CStrobeDriver* laser = host_->Laser();
  *readBack = 0;
  if (laser == nullptr) return;
  // Without a previous frame, bank 0's enable state decides.
  const uint32_t previousBank = previous != nullptr ? previous->params.bank : 0;
  const bool previousDark =
      traits_.laserEnableMask && previousBank < kTofBanks && laserEnable_[previousBank] == 0;
  // A dark bank is not read, so its metadata reports intensity 0. The reading comes before
  // SetBankLaser because it belongs to the previous frame.
  if (!previousDark) (void)laser->TofGetLaserIntensity(readBack);
  if (now != nullptr) SetBankLaser(now->params.bank);
}

void CTofSequencer::FillMetadata(const FrameMetadata& meta, const sCIspTofFrameSeqHeader* previous,
                                 uint16_t readBack) {
  // May be null; the sub-frame flags and the sync state are still maintained then.
  auto* section = reinterpret_cast<sTofMetaSection*>(meta.tofSection);
  const uint16_t reported = U16At(meta.record + tof_frame_meta::kFrameNumber);
  if (previous->frameNumber == reported) {
    const uint32_t bank = previous->params.bank % kTofBanks;
    if (section != nullptr) {
      section->valid = kSectionValid;
      section->bank = currentImage_[bank];
      // The image holds the requested intensity; the value read back from the laser replaces it.
      LaserIntensitySet(section->bank.globalConfig, readBack);
      section->layout = static_cast<uint8_t>(hardwareLayout_);
      section->bankIndex = static_cast<uint8_t>(bank);
      section->pllMultiplier = pllMultiplier_;
      // The float's bits are stored as they are, not converted to an integer.
      section->biasVoltage = std::bit_cast<uint32_t>(loop_->VSPAD());
      section->updateCounter = bankUpdates_[bank];
    }
    if (RepOf(currentImage_[bank].globalConfig) != 0 &&
        meta.size > tof_frame_meta::kSubFrameFlagB) {
      meta.record[tof_frame_meta::kSubFrameFlagA] |= std::byte{tof_frame_meta::kSubFrameBit};
      meta.record[tof_frame_meta::kSubFrameFlagB] |= std::byte{tof_frame_meta::kSubFrameBit};
    }
    metadataInSync_ = 1;
    return;
  }
  if (section != nullptr) section->valid = 0;
  TOF_WARNING("Metadata mismatch: Frame: %u Metadata: %u\n", previous->frameNumber, reported);
  // A second mismatch in a row: the bank counting restarts at the next cycle.
  if (metadataInSync_ == 0) ResyncBankContext();
  metadataInSync_ = 0;
}

void CTofSequencer::ResyncBankContext() {
  (void)host_->TofSensor()->TofTbcConfigSet(TbcModeByte(), 0);
  // With tbc_ at 4 the count restarts at 3, and WriteNextFrame may lower it again within the same
  // step.
  tbcCountdown_ = static_cast<uint8_t>(tbc_ - 1);
  (void)TofFrameSeqSetHwTbcConfig(1);
}

void CTofSequencer::OneShotCheck(const sCIspTofFrameSeqHeader* previous) {
  CStrobeDriver* laser = host_->Laser();
  if (laser == nullptr || compliance_.mode == -1 || compliance_.oneShot == 0) return;
  if (host_->TofSensor()->SyncModeGet() != kSyncInternalFrame) return;
  // previous has completed by now, so the projector does not go dark in the middle of the last
  // frame.
  if (previous->frameNumber != compliance_.oneShotLastFrame) return;
  // The sequence keeps cycling and this frame comes round again; the state test avoids a repeated
  // standby request.
  if (laser->ProjectorState(false, nullptr) == kStandbyProjectorState) return;
  CLogger::Print("One shot compliance sequence done, turning off projector\n");
  (void)laser->Standby(true);
}

void CTofSequencer::FeedBiasLoop(const FrameMetadata& meta) {
  const uint16_t raw = U16At(meta.record + tof_frame_meta::kRawBias);
  const auto code = std::to_integer<uint8_t>(meta.record[tof_frame_meta::kTemperature]);
  (void)loop_->ProcessNewFrameTemp(raw, 0, code, host_->BiasDebugWord());
  // Samples reach the sensor's statistics from the eleventh frame start on.
  if (host_->FrameStartCount() > kBiasStatisticsFrames) {
    (void)host_->TofSensor()->SpecialFn(2, 1, raw, 0);
  }
  TofUpdateTempMeasurements(0);
}

void CTofSequencer::SwapRuntimeUpdate() {
  // The cheap tests come first, so the lock is tried only when an update is queued. If it is
  // taken, the update waits until its frame number is current again.
  if (runtimeUpdates_ == nullptr || current_ == nullptr || !runtimeLock_.TryTake()) return;
  // Walking the links instead of the nodes lets the head be unlinked like any other entry. Only
  // the first match is taken.
  sCIspTofFrameSeqHeader** link = &runtimeUpdates_;
  while (*link != nullptr && (*link)->frameNumber != current_->frameNumber) link = &(*link)->next;
  sCIspTofFrameSeqHeader* update = *link;
  if (update != nullptr) {
    *link = update->next;
    sCIspTofFrameSeqHeader* replaced = current_;
    // The update takes over the successor before the chains are relinked, so the walk below
    // continues past it.
    update->next = replaced->next;
    // Every link to the replaced node, in every chain and the remembered pointers, moves.
    for (uint32_t i = 0; i < sequenceCount_; ++i) {
      if (table_[i].head == replaced) table_[i].head = update;
      for (sCIspTofFrameSeqHeader* node = table_[i].head; node != nullptr; node = node->next) {
        if (node->next == replaced) node->next = update;
      }
    }
    if (previous_ == replaced) previous_ = update;
    for (sCIspTofFrameSeqHeader*& first : firstFrameOfBank_) {
      if (first == replaced) first = update;
    }
    // Returned only once the chains and remembered pointers have let go of the node.
    ReturnNode(replaced);
    current_ = update;
  }
  runtimeLock_.Give();
}

uint32_t CTofSequencer::WriteNextFrame(const sCIspTofFrameSeqHeader* completed) {
  cycleBoundary_ = false;
  const uint32_t bank = completed->params.bank % kTofBanks;
  // Frames with a nonzero REP do not count towards the cycle. The image is read before the new
  // frame is written below.
  if (RepOf(nextImage_[bank].globalConfig) == 0) {
    --tbcCountdown_;
    if (tbcCountdown_ == 0) {
      // With tbc_ at 4 the count runs 3, 2, 1, 0 and is reloaded, so each fourth counted frame is
      // a boundary.
      tbcCountdown_ = tbc_;
      cycleBoundary_ = true;
      (void)TofFrameSeqSetHwTbcConfig(1);
    }
  }
  return current_ != nullptr ? TofFrameSeqSetFrame(current_) : 0;
}

uint32_t CTofSequencer::TofFrameSeqOnFrameDone() {
  if (!host_->SequenceActive()) {
    if (traits_.dnlWhenIdle) DnlReport();
    return 0;
  }
  if (!sequenceLock_.TryTake()) {
    TOF_WARNING("%s called while user is setting frame sequence.\n", __func__);
    return 0;
  }
  CTOFSensor* sensor = host_->TofSensor();
  // The first frame done after a start does not advance the cursor. It sends the bank context and,
  // if the sequence opens with an offset frame, applies that frame.
  if (firstFrame_ != 0) {
    firstFrame_ = 0;
    (void)sensor->TofTbcConfigSet(TbcModeByte(), 0);
    if (table_[0].head != nullptr && table_[0].head->kind == kTofOffsetFrame) {
      (void)TofFrameSeqSetFrame(table_[0].head);
    }
    sequenceLock_.Give();
    return 0;
  }
  sCIspTofFrameSeqHeader* previous = previous_;
  sCIspTofFrameSeqHeader* completing = current_;
  uint16_t readBack = 0;
  LaserForCurrent(previous, completing, &readBack);
  const FrameMetadata meta = host_->FrameMetadataGet();
  // Large enough for both bytes of the raw bias, the field FeedBiasLoop reads as a 16-bit value.
  const bool hasMeta = meta.record != nullptr && meta.size > tof_frame_meta::kRawBias + 1;
  if (hasMeta && host_->FrameStartCount() > 1 && previous != nullptr) {
    FillMetadata(meta, previous, readBack);
  }
  if (previous != nullptr) OneShotCheck(previous);
  // Runs after FillMetadata, so the voltage reported is the one from before the loop saw this
  // frame's sample.
  if (hasMeta) FeedBiasLoop(meta);
  const uint32_t bank = completing->params.bank % kTofBanks;
  currentImage_[bank] = nextImage_[bank];
  previous_ = completing;
  // The cursor moves before the swap, because updates are matched against the new current frame.
  Advance();
  SwapRuntimeUpdate();
  const uint32_t result = WriteNextFrame(completing);
  if (traits_.statePllMultiplier) {
    // With this trait an armed update is applied at any frame. Otherwise it waits until the
    // countdown has just been reloaded, that is, for the start of a cycle.
    if (agileUpdateState_ != 0) TofAgileClockingParamsUpdate();
  } else if (agileActive_ != 0 && tbcCountdown_ == tbc_) {
    TofAgileClockingParamsUpdate();
    agileActive_ = 0;
    metadataInSync_ = 0;
  }
  sequenceLock_.Give();
  // Called after the lock is given back. With dnlWhenIdle set, the report comes from the idle
  // branch at the top instead.
  if (!traits_.dnlWhenIdle) DnlReport();
  return result;
}

// ---- The depth self-test report.

void CTofSequencer::DnlReport() {
  CTOFSensor* sensor = host_->TofSensor();
  if (host_->Laser() == nullptr || host_->LaserType() != kTofLaserType || sensor == nullptr) return;
  const FrameMetadata meta = host_->FrameMetadataGet();
  if (meta.record == nullptr || meta.size <= tof_frame_meta::kTemperature) return;
  if (U16At(meta.record + tof_frame_meta::kFrameNumber) != kDnlFrameBase + dnlBank_) return;
  if (auto* section = reinterpret_cast<sTofMetaSection*>(meta.tofSection)) {
    section->valid = kSectionValid;
    const auto address = static_cast<uintptr_t>(sensor->SpecialFn(5, dnlBank_, 0, 0));
    // Both 0 and 1 count as no image, and the section's bank then keeps its contents.
    if (address != 0 && address != 1) {
      std::memcpy(&section->bank, reinterpret_cast<const void*>(address), sizeof section->bank);
    }
    // Set after the copy, which would otherwise overwrite it.
    section->bank.V = kDnlConfigVersion;
    section->layout = static_cast<uint8_t>(hardwareLayout_);
    section->bankIndex = dnlBank_;
    section->pllMultiplier = pllMultiplier_;
    section->biasVoltage = std::bit_cast<uint32_t>(loop_->VSPAD());
    section->updateCounter = 0;
  }
  meta.record[tof_frame_meta::kTemperature] = std::byte{host_->SensorTemperatureByte()};
  CLogger::Print("DNL BIST FrameId=%d\n", U16At(meta.record + tof_frame_meta::kFrameNumber));
  // A zero result marks the test busy and leaves the count alone, so such a frame does not bring
  // the next bank closer.
  if (sensor->SpecialFn(10, 0, 0, 0) == 0) {
    dnlBusy_ = 1;
    return;
  }
  // After 100 counted reports the next bank is expected, with bank 3 followed by bank 0.
  if (++dnlCount_ % kDnlPhaseFrames == 0) {
    dnlBank_ = static_cast<uint8_t>((dnlBank_ + 1) % kTofBanks);
    dnlBusy_ = 0;
    dnlCount_ = 0;
  }
}

// ---- The projector's temperatures.

void CTofSequencer::TofUpdateTempMeasurements(uint8_t) {
  CStrobeDriver* laser = host_->Laser();
  if (laser == nullptr) return;
  sProjectorTemperature temperatures{};
  (void)laser->ProjectorTemperatureReadGet(&temperatures);
  if (auto* section = reinterpret_cast<wire::sCIspMetaDataSharedProjector*>(
          host_->HostMetadataSection(kProjectorSection))) {
    std::memcpy(section, &kProjectorSectionTag, sizeof kProjectorSectionTag);
    // A reading of 36.5 is stored as 1168; values out of range are clamped.
    section->temperature23[1] =
        base::SaturateCast<int32_t>(temperatures.reading[0] * kTemperatureScale);
    section->temperature56[1] =
        base::SaturateCast<int32_t>(temperatures.reading[1] * kTemperatureScale);
    if ((host_->TraceFlags() & kTraceProjectorTemperature) != 0) {
      CLogger::Print("TofProjectorTemp: %d - %0.3f, %0.3f\n", host_->FrameStartCount(),
                     static_cast<double>(temperatures.reading[0]),
                     static_cast<double>(temperatures.reading[1]));
    }
  }
  // Stands outside the section's block, so a failed reading is flagged even when there is no
  // metadata section to fill.
  if (temperatures.status != 0) host_->RaiseErrorBits(kErrorProjectorTemperature);
}

}  // namespace q6isp::tof
