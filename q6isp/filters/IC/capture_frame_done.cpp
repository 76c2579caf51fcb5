// The end of each frame on the classic capture filter: the frame's record is completed and
// stamped, the frame is handed to the frame history, the statistics filters, front-end processing
// and the lens controller, and the buffers of the frame are released.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/split_pd_block.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/wire/lens_shading.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"

using namespace q6isp;
using namespace q6isp::capture;
using q6isp::wire::sFrameExtraInfo;

namespace {

// Closes a frame on the capture filter: OneFrameDone stops the output DMA where the streaming mode
// asks for it, stamps and sends the record, completes the host metadata, releases the buffers and
// posts the event for the next step. Sending runs from CaptureDataSend, which serves the lens
// controller and may hold the frame back, to FrameSend, which handles lens shading, tone mapping
// and the frame history. Posts go out without waiting; the statistics and front-end sends then
// wait a few ticks for an answer. The steps share held_, lineState_ and currentMeta_, so whatever
// reads a buffer must come before BuffersRelease.
enum ePort : size_t {
  kPortFrameHistory = 0,
  kPortStatistics = 1,
  kPortStatisticsSecond = 2,
  kPortLensShading = 4,
  kPortToneMapping = 5,
  kPortLensController = 9,
  kPortFrontEndProcessing = 12,
};
enum ePool : size_t {
  kPoolMetadata = 4,
  kPoolHostMetadata = 5,
  kPoolStatisticsSide = 6,
  kPoolStatisticsSideSecond = 7,
};

// This bit alone does not count as a side-band setting: OneFrameDone masks it out, so 0x8000 means
// no flags while 0xA000 leaves 0x2000 and turns the split-readout steps on.
constexpr uint32_t kSideBandValid = 0x8000;
constexpr uint32_t kSideBandSplitPD = 0x2000;
constexpr uint32_t kSideBandSplitPDOn = 0x4000;
constexpr uint32_t kSideBandStream3 = 0x4;
/// The lens-shading filter's output record: its crop, the byte that asks for the crop check and
/// the two words of the frame's AWB block it reads.
constexpr size_t kLensShadingCropOffset = offsetof(q6isp::wire::sLensShadingMeta, window);
constexpr size_t kLensShadingCropCheck = offsetof(q6isp::wire::sLensShadingMeta, changed);
constexpr size_t kLensShadingAwbOffset = offsetof(q6isp::wire::sLensShadingMeta, colourPointX);
constexpr uint32_t kDebugSplitPD = 1u << 1;  ///< Of the stream-debug word: split-readout prints.
constexpr os::Timeout kStatisticsWait = 10;  ///< Kernel ticks.
/// The lens-shading feedback's stage in the pipeline-decimation service.
constexpr uint16_t kLensShadingStage = 20;
// Also kernel ticks. A timeout on this port is not followed by the empty set of buffers that
// PostAndWait sends to the other ports.
constexpr os::Timeout kFrontEndWait = 3;

/// Whether the decimation service lets the lens-shading feedback run on this frame; it always runs
/// without the service.
bool LensShadingDue(const q6isp::sMetaData& record) {
  CPipelineDecimationService* const service = CPipelineDecimationService::instance;
  if (service == nullptr) return true;
  // The mean, slot and row are outputs that the service requires; only its yes or no is used here.
  float mean = 0;
  int32_t slot = -1;
  int32_t row = -1;
  return service->IsSlotReadyToRun(kLensShadingStage, 0, record.head.frameNumber.get(), mean, slot,
                                   record.head.decimationFactor.get(), row);
}

}  // namespace

// Switches off the engine that the stream word selects, compressed or plain, and does nothing
// without a DMA driver.
void CImageCaptureQ3::DisarmOutputDma() {
  CDMADrv* dma = sifOutputDma_;
  if (dma == nullptr) return;
  const bool compressed = stream_word::kCompressedOutput.in(capture_.streamWord);
  auto disable = [&] { compressed ? dma->CmpEnable(false) : dma->Enable(false); };
  disable();
  // With two register banks the engine has to be disabled in each. Bank 0 is selected again at the
  // end because later register accesses go to whichever bank was left selected.
  if (capture_.sifrDualBank != 0) {
    dma->RegisterBankSelect(kRegisterBank1);
    disable();
    dma->RegisterBankSelect(kRegisterBank0);
  }
}

// Called on a record just before it is sent, since it needs the DMA completion time. The record's
// streaming-mode field is set to 1 whatever mode the filter runs in, while pixel format and
// compression are copied from the capture's stream word. It also clears a field of frameInfo_,
// which PostFrame attaches to its messages.
void CImageCaptureQ3::StampRecord(q6isp::sMetaData& record) {
  record.head.timestamp = frameTimes_.sifDmaDoneTime;
  record.head.streamWord = stream_word::kStreamingMode.with(record.head.streamWord.get(), 1);
  record.head.pixelFormat =
      static_cast<uint32_t>(stream_word::kPixelFormat.in(capture_.streamWord));
  const uint64_t compression = stream_word::kCompression.in(capture_.streamWord);
  record.head.streamWord =
      stream_word::kCompression.with(record.head.streamWord.get(), compression);
  record.head.firstFrames = frame_.firstFrames > 0 ? 1 : 0;
  frameInfo_->semaphoreA = 0;
}

int CImageCaptureQ3::OneFrameDone() {
  // Read once at the start, so the choice of the final event and of the split-readout steps stays
  // the same even if sdpConfig is changed by a call in between.
  const uint32_t sideBand = lineState_.sdpConfig;
  const bool sideBandFlags = (sideBand & ~kSideBandValid) != 0;
  if (sideBandFlags) SplitPDReadout();
  CaptureRequestProcess();
  if (lineState_.rawBuffer != nullptr && held_.hostMetadata != nullptr) {
    SifCompressedSizeProcess(held_.hostMetadata);
  }
  // The mode the frame's handler ran in (NewFrameProcessing's): the second-readout DMA mode
  // takes the next record here, the DMA mode sends the previous one.
  const uint32_t mode = streamingMode_;
  if (mode == 7) {
    CBufferPool* pool = BufferPoolGet(kPoolMetadata);
    // The probe tests, without waiting, that the metadata pool can still supply a buffer before
    // the current record is given away. It is never filled, and it is released at the end of the
    // branch whether or not the frame was sent.
    CBuffer* probe = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
    if (probe == nullptr || lineState_.rawBuffer == nullptr || currentMeta_ == nullptr) {
      if (countDroppedFrames_ != 0) ++frame_.droppedFrames;
    } else {
      DisarmOutputDma();
      StampRecord(*currentMeta_);
      CaptureDataSend(held_.metadata);
      // FrameSend's path leaves this flag at 1 for the record just handed over. It is cleared so
      // that the record fetched next starts as not yet sent.
      frame_.frameSent = 0;
      MetaBufferGet();  // The new record takes the filter's flash words.
    }
    if (probe != nullptr) probe->Release();
  } else if (mode == 4) {
    DisarmOutputDma();
  } else if (mode == 1) {
    DisarmOutputDma();
    // This mode pairs the raw buffer held now with the record of the frame before, so the previous
    // record is the one stamped and sent. With either of the two absent nothing is sent, and the
    // drop is counted if counting is on.
    CBuffer* previous = held_.previousMetadata;
    if (lineState_.rawBuffer != nullptr && previous != nullptr) {
      StampRecord(*reinterpret_cast<q6isp::sMetaData*>(previous->DataGet().data()));
      CaptureDataSend(previous);
      // The field is cleared only while it still names the buffer just sent, so a newer entry
      // would survive. The reference is then released through the local pointer.
      if (held_.previousMetadata == previous) held_.previousMetadata = nullptr;
      previous->Release();
      frame_.frameSent = 0;
    } else if (countDroppedFrames_ != 0) {
      ++frame_.droppedFrames;
    }
  }
  // These steps fill currentMeta_, whereas mode 1 has just sent previousMetadata. Moving them
  // before the sends would change which state a record leaves with in mode 7, where the current
  // record is sent.
  ProjectorFrameMeta();
  if (sideBandFlags) SplitPDMetaData();
  if (held_.hostMetadata != nullptr) {
    if (hostMetaLayout_.Enabled(q6isp::wire::kSectionProjector)) {
      projector.ProjectorMetaUpdate(false);
    }
    const auto host = held_.hostMetadata->DataGet();
    const uint32_t frame = hostMetaLayout_.Offset(q6isp::wire::kSectionInput);
    // Offset 0 stands for a section that the host's layout does not contain. Without a strobe the
    // pulse count is written as 0xFF.
    if (frame != 0) {
      const auto pulses =
          static_cast<uint16_t>(strobe_ != nullptr ? strobe_->StrobePulseCountGet(false) : 0xFF);
      namespace input = q6isp::wire::input_section;
      (void)base::Store(host, Le<uint16_t>{pulses}, uint64_t{frame} + input::kStrobePulseCount);
      (void)base::Store(host, Le<uint16_t>{frame_.errorFlags},
                        uint64_t{frame} + input::kFrameErrorFlags);
    }
    // The flags are cut down only after they have been stored for the host. Bits of kKeptMask
    // survive when errorKeep has bit 0 set and kKeptOnFlag is raised; otherwise all are cleared.
    // Without a host buffer this block is not reached and the flags stay for a later frame.
    const bool keep = (frame_.errorKeep & 1) != 0 && (frame_.errorFlags & frame_error::kKeptOnFlag);
    frame_.errorFlags =
        keep ? static_cast<uint16_t>(frame_.errorFlags & frame_error::kKeptMask) : 0;
  }
  // Comes after the last use of the raw, side-band and host buffers, and before the events that
  // let the machine go on to its next step.
  BuffersRelease();
  // When the command machine is in state 4, the frame's end is reported as the point for commands
  // and that machine gets event 0. Otherwise the side-band flags choose between kNextFrame and
  // kFrameDoneContinue.
  if (CFSM::Get(fsmCS_) == 4) {
    CFSM::PostCallback(fsm_, ic_fsm::kFrameDoneCommands);
    CFSM::PostCallback(fsmCS_, 0);
  } else {
    CFSM::PostCallback(fsm_, sideBandFlags ? ic_fsm::kNextFrame : ic_fsm::kFrameDoneContinue);
  }
  return 0;
}

// Carries out a switch that splitPDState has pending: 1 turns split readout off and ends at 0, 3
// tries to turn it on and ends at 2, or at 0 if that fails. Other states are left alone. The
// record's splitPDOn follows the outcome.
void CImageCaptureQ3::SplitPDReadout() {
  if (sensor_ == nullptr) return;
  const uint64_t now = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
  if (frame_.splitPDState == 1) {
    sensor_->SplitPDEnable(false);
    frame_.splitPDState = 0;
    if (currentMeta_ != nullptr) currentMeta_->splitPD.splitPDOn = 0;
    CLogger::Print("Disable SplitPD: %d @%llu %llu (%llu, %llu)\n",
                   static_cast<int>(frame_.frameNumber), static_cast<unsigned long long>(now),
                   static_cast<unsigned long long>(frameTimes_.frameStartTime),
                   static_cast<unsigned long long>(frameTimes_.frameEndTime),
                   static_cast<unsigned long long>(frameTimes_.sifDmaDoneTime));
  } else if (frame_.splitPDState == 3) {
    // The replay test comes first, so a replayed frame never touches the sensor. A return of 0
    // from SplitPDEnable means success, and only then is the side-band word marked as on.
    const bool on = frame_.replay == 0 && sensor_->SplitPDEnable(true) == 0;
    frame_.splitPDState = on ? 2 : 0;
    if (on) lineState_.sdpConfig |= kSideBandSplitPDOn;
    if (currentMeta_ != nullptr) currentMeta_->splitPD.splitPDOn = on ? 1 : 0;
    CLogger::Print("Enable SplitPD: %d @%llu %llu (%llu, %llu)\n",
                   static_cast<int>(frame_.frameNumber), static_cast<unsigned long long>(now),
                   static_cast<unsigned long long>(frameTimes_.frameStartTime),
                   static_cast<unsigned long long>(frameTimes_.frameEndTime),
                   static_cast<unsigned long long>(frameTimes_.sifDmaDoneTime));
  }
}

void CImageCaptureQ3::SplitPDMetaData() {
  if (sensor_ == nullptr || currentMeta_ == nullptr) return;
  SplitPDBlockFill(*currentMeta_);
}

void CImageCaptureQ3::SplitPDBlockFill(q6isp::sMetaData& record) {
  sMetaDataSplitPD& block = record.splitPD;
  const sSensorSplitPDConfig* split = sensor_ != nullptr ? sensor_->GetSplitPDConfig() : nullptr;
  // Without an active configuration only splitPDOn is cleared and the other fields of the block
  // keep their contents, so a reader has to test splitPDOn first. A non-null configuration also
  // proves that sensor_ is not null for the code below.
  if (split == nullptr || split->active == 0) {
    block.splitPDOn = 0;
    return;
  }
  q6isp::capture::SplitPDBlockFromSensor(block, *split,
                                         IspTimeCodeToMicroSeconds(IspTimeCodeGet()));
  // Written after the block has been filled, so the sensor's actual on or off state is what the
  // record reports.
  block.splitPDOn = sensor_->SplitPDOnGet() != 0 ? 1 : 0;
  if ((projector.StreamDebug() & kDebugSplitPD) != 0) {
    CLogger::Print(
        "%s spd meta data[%d]: %s {%d, %d, %d, %d} ofst {%d, %d} delt %llu\n", NameGet(),
        static_cast<int>(record.head.frameNumber.get()), block.splitPDOn != 0 ? "ON" : "OFF",
        static_cast<int>(block.startX.get()), static_cast<int>(block.startY.get()),
        static_cast<int>(block.width.get()), static_cast<int>(block.height.get()),
        static_cast<int>(block.offsetPitch[0].get()), static_cast<int>(block.offsetPitch[1].get()),
        static_cast<unsigned long long>(block.timeUs.get() - frameTimes_.frameStartTimeUs));
  }
}

// Applies to records whose strobeOn is exactly 1 and needs a strobe and a projector table. It
// records whether the projector mode fits, and sets the bit that CaptureDataSend later reads to
// hold a frame back.
void CImageCaptureQ3::ProjectorFrameMeta() {
  if (currentMeta_ == nullptr || strobe_ == nullptr || !projector.HasTable()) return;
  q6isp::sMetaData& record = *currentMeta_;
  if (record.sensor.strobeOn.get() != 1) return;
  const ::IRProjectorControl* request = projector.Current();
  const bool pending = request != nullptr && ::IRProjectorControl::kFired.in(request->flags);
  if (pending && projector.Armed()) {
    // The mode and both parameters are local copies, so anything IsPDECompatible writes through
    // the pointers does not reach the request or the record. Only its result is kept, in
    // strobeFlag.
    q6isp::ProjectorMode mode = request->mode;
    auto first = static_cast<unsigned short>(record.tail.projectorMode.get());
    auto second = static_cast<unsigned short>(record.tail.projectorParameter.get());
    record.sensor.strobeFlag =
        static_cast<uint8_t>(strobe_->IsPDECompatible(&mode, nullptr, &first, &second));
  } else {
    record.sensor.strobeFlag = 0;
    record.tail.projectorMode = 0;
    record.tail.projectorParameter = 0;
  }
  // A non-zero queueChoice overrides the request and makes the frame inactive. Only bit 0 of the
  // flags changes: 6 becomes 7 when active, and 7 becomes 6 when not.
  bool active = request != nullptr && ::IRProjectorControl::kFiller.in(request->flags);
  if (CaptureExposureOf(record).queueChoice != 0) active = false;
  const uint32_t flags = record.tail.appliedProjector.flags.get();
  record.tail.appliedProjector.flags = active ? (flags | 1u) : (flags & ~1u);
}

// Returns -1 for a null buffer and 0 in all other cases, including a frame that is held back, so
// the result does not tell whether the frame went out; frameSent does, as far as FrameSend was
// called.
int CImageCaptureQ3::CaptureDataSend(CBuffer* metadata) {
  if (metadata == nullptr) return -1;
  auto& record = *reinterpret_cast<q6isp::sMetaData*>(metadata->DataGet().data());
  // Step 1: the lens controller.
  if ((focus_ != nullptr || ois_ != nullptr) && capture_.streamingStarted != 0 &&
      frame_.replay == 0 && OutputGet(kPortLensController) != nullptr &&
      held_.hostMetadata != nullptr) {
    CBuffer* slots[7] = {nullptr, metadata, held_.hostMetadata, nullptr, nullptr, nullptr, nullptr};
    if (PostFrame(kPortLensController, slots) != 0 && DbgLevelGet() >= vrn::kWarningLevel) {
      CLogger::Print("%s: LensController falls behind\n", NameGet());
    }
  }
  // Step 3: a projector frame whose strobe is active is not sent.
  if (strobe_ != nullptr && projector.HasTable() && (record.sensor.strobeOn.get() & 1) != 0 &&
      (record.tail.appliedProjector.flags.get() & 1) != 0) {
    return 0;
  }
  FrameSend(metadata);
  frame_.frameSent = 1;
  return 0;
}

// Lens shading and tone mapping come before the skip test, so they also run for a frame whose
// history message is left out. CaptureDataSend sets frameSent after this call in either case.
void CImageCaptureQ3::FrameSend(CBuffer* metadata) {
  auto& record = *reinterpret_cast<q6isp::sMetaData*>(metadata->DataGet().data());
  // Steps 4 to 6: lens shading.
  LensShadingFeedback(metadata, record);
  if (OutputGet(kPortToneMapping) != nullptr && held_.toneMapping != nullptr) {
    CBuffer* table[1] = {held_.toneMapping};
    if (CPipe* pipe = OutputGet(kPortToneMapping)) {
      (void)pipe->Post(vrnMsg::Buffers(frame_.outputSequence++, table), os::kNoWait);
    }
    // The filter's own reference is dropped whether or not the pipe accepted the table, so one
    // table is offered once.
    ReleaseHeld(held_.toneMapping);
  }
  // Step 7: the frame message.
  const bool skip =
      CaptureExposureOf(record).lowLightRequest == 2 && (frame_.newFrameCount & 1) == 0;
  if (skip || OutputGet(kPortFrameHistory) == nullptr) return;
  // The bank is the inverted low bit of the frame-start count: count 4 gives bank 1, count 5 gives
  // bank 0. It is set before PostFrame copies out frameInfo_.
  if (registerBankOpMode_ == 1) frameInfo_->bank = (~frameTimes_.frameStartCount) & 1;
  if (held_.hostMetadata != nullptr) {
    auto host = held_.hostMetadata->DataGet();
    // The offset is clamped to the buffer's size because subspan must not start beyond the end. An
    // offset that is too large then yields an empty span for the view to check.
    const uint32_t offset = hostMetaLayout_.Offset(0);
    if (auto* frame = base::View<q6isp::wire::sCIspMetaDataSharedInput>(
            host.subspan(std::min<size_t>(offset, host.size())))) {
      frame->vblankMarginCheck = record.head.controlB;
    }
  }
  CBuffer* lensShading =
      held_.lensShading != nullptr ? held_.lensShading : held_.previousLensShading;
  // All three conditions are needed: the record says on, and the side-band word has both 0x2000
  // and 0x4. A word of 0x8004 therefore leaves the side-band buffer out.
  const bool splitPD = record.splitPD.splitPDOn != 0 &&
                       (lineState_.sdpConfig & kSideBandSplitPD) != 0 &&
                       (lineState_.sdpConfig & kSideBandStream3) != 0;
  const uint32_t mode = static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
  // Receivers tell the buffers apart by position, so unused places stay null and the order must
  // not change. Place 7 carries the second readout's raw frame instead of the second statistics
  // buffer when the record says so. Place 8 prefers the phase-detect buffer over the side band,
  // and place 9 is filled in mode 7 alone.
  CBuffer* slots[10] = {
      lineState_.rawBuffer,
      metadata,
      held_.hostMetadata,
      nullptr,
      lensShading,
      lineState_.proxyBuffer,
      held_.statisticsSide[0],
      record.head.secondReadoutFrame != 0 ? held_.sifrRaw : held_.statisticsSide[1],
      record.tail.pdBuffer != 0 ? held_.phaseDetect
                                : (splitPD ? lineState_.sideBandBuffer : nullptr),
      mode == 7 ? held_.lensShading : nullptr};
  if ((projector.StreamDebug() & kDebugSplitPD) != 0) {
    const uint64_t rise = frameTimes_.frameStartTime;
    const uint64_t fall = frameTimes_.frameEndTime;
    CLogger::Print(
        "%s spd Frame[%d] sifr %d spd mode %x %d %s ptr %p delt %lld. Rvsync@%lld Fvsync@%lld\n",
        NameGet(), static_cast<int>(frame_.frameNumber),
        static_cast<int>(record.head.secondReadoutFrame), lineState_.sdpConfig,
        static_cast<int>(record.splitPD.splitPDOn), splitPD ? "ON" : "OFF",
        static_cast<void*>(slots[8]), static_cast<long long>(fall - rise),
        static_cast<long long>(rise), static_cast<long long>(fall));
  }
  // A refused message counts as a dropped frame here regardless of countDroppedFrames_, and the
  // frame is not offered again.
  if (PostFrame(kPortFrameHistory, slots) != 0) {
    ++frame_.droppedFrames;
    if (DbgLevelGet() >= vrn::kWarningLevel) {
      CLogger::Print("%s: Processing not able to catch up, dropping frame #%d\n", NameGet(),
                     static_cast<int>(frame_.frameNumber));
    }
  }
}

// Hands the current shading table back to its filter, either as the regular feedback or once
// because the crop changed. Without a table there is nothing to do.
void CImageCaptureQ3::LensShadingFeedback(CBuffer* metadata, q6isp::sMetaData& record) {
  CBuffer* table = held_.lensShading;
  if (table == nullptr) return;
  const auto data = table->DataGet();
  bool changed = false;
  // A change needs the table's check byte to be set and its crop to differ from the record's. A
  // table too short to hold the crop or the byte counts as unchanged. The frame's white point is
  // then written into the table, before either post below.
  if (auto crop = base::Load<q6isp::wire::sBTRect>(data, kLensShadingCropOffset)) {
    changed = data.size() > kLensShadingCropCheck && data[kLensShadingCropCheck] != std::byte{0} &&
              std::memcmp(&*crop, &record.windows.captureCrop, sizeof(*crop)) != 0;
  }
  (void)base::Store(data,
                    base::Load<std::array<Le<int32_t>, 2>>(base::BytesOf(record.awb),
                                                           offsetof(sAWBMetaData, wpPair))
                        .value(),
                    kLensShadingAwbOffset);
  CBuffer* slots[2] = {metadata, table};
  const bool stageDefault =
      FlashStateOf(record).stageWord[2].get() == sFlashStateBlock::kStageDefault;
  // LensShadingDue stands first, so the decimation service is asked for every frame with a table,
  // even if the other two conditions fail. When all hold, the table becomes the previous one even
  // if no port is connected.
  if (LensShadingDue(record) && held_.lensShadingTwice && stageDefault) {
    held_.lensShadingTwice = false;
    ReleaseHeld(held_.previousLensShading);
    held_.previousLensShading = table;
    if (OutputGet(kPortLensShading) != nullptr) {
      (void)PostFrame(kPortLensShading, slots);
      if (changed) held_.lensShadingForwarded = true;
    }
  } else if (changed && !held_.lensShadingForwarded && OutputGet(kPortLensShading) != nullptr) {
    (void)PostFrame(kPortLensShading, slots);
    held_.lensShadingForwarded = true;
  }
}

// Returns 0 if the message was queued and -1 if the port is absent or refuses it. It never blocks,
// and a refused message still uses up a sequence number, so numbers may have gaps.
int CImageCaptureQ3::PostFrame(size_t port, std::span<CBuffer* const> buffers) {
  CPipe* pipe = OutputGet(port);
  if (pipe == nullptr) return -1;
  // The pipe takes its own reference of each buffer it queues.
  const vrnMsg message =
      vrnMsg::Buffers(frame_.outputSequence++, buffers, base::BytesOf(*frameInfo_));
  return pipe->Post(message, os::kNoWait) == 0 ? 0 : -1;
}

// Turns a post into a handshake: it waits up to the given ticks for the answer semaphore, and
// skips the wait if the post itself failed. A timeout is logged with the time elapsed since the
// call.
void CImageCaptureQ3::PostAndWait(size_t port, std::span<CBuffer* const> buffers, os::Timeout ticks,
                                  const char* caller) {
  const uint64_t start = IspTimeCodeGet();
  const os::Semaphore answer = SemaphoreGet(eICSemaphore::kHandshakeA);
  int result = PostFrame(port, buffers);
  if (result == 0 && !os::Wait(answer, ticks)) {
    CLogger::Print(
        "%s %s zirSemaWait timeout! %llu\n", NameGet(), caller,
        static_cast<unsigned long long>(IspTimeCodeToMicroSeconds(IspTimeCodeGet() - start)));
    result = -1;
  }
  // After a failed post or a timeout, these ports get a set of seven null buffers as a follow-up.
  // Its result is not checked, and it is not waited for.
  if (result != 0 && port != kPortFrontEndProcessing) {
    CBuffer* empty[7] = {};
    (void)PostFrame(port, empty);
  }
}

int CImageCaptureQ3::CaptureDataSend2Stat(CBuffer* /*ignored*/, CBuffer* raw) {
  if (OutputGet(kPortStatistics) == nullptr || currentMeta_ == nullptr) return 0;
  const uint32_t decimation = properties_.statsDecimation;
  // With a decimation of 3, frames whose start count is 0, 3, 6 and so on go to statistics.
  // Decimated frames return 0 just like sent ones.
  if (base::Remainder(frameTimes_.frameStartCount, decimation) != 0) return 0;
  if (currentMeta_->windows.statsMode.get() == kNoStatistics) return 0;
  CBuffer* slots[7] = {
      raw,     held_.metadata,         held_.hostMetadata, held_.awbCompanion, held_.lensShading,
      nullptr, held_.statisticsSide[0]};
  PostAndWait(kPortStatistics, slots, kStatisticsWait, "CaptureDataSend2Stat");
  // The second port gets the same buffers except for place 6, which carries its own side buffer.
  // It is posted after the first port has answered or timed out, so the two together can hold the
  // caller for up to 20 ticks. The result is 0 even after a timeout.
  if (OutputGet(kPortStatisticsSecond) != nullptr) {
    slots[6] = held_.statisticsSide[1];
    PostAndWait(kPortStatisticsSecond, slots, kStatisticsWait, "CaptureDataSend2Stat");
  }
  return 0;
}

int CImageCaptureQ3::CaptureDataSend2AFEProc(CBuffer* raw) {
  if (OutputGet(kPortFrontEndProcessing) == nullptr) return 0;
  CBuffer* slots[1] = {raw};
  PostAndWait(kPortFrontEndProcessing, slots, kFrontEndWait, "CaptureDataSend2AFEProc");
  return 0;
}

int CImageCaptureQ3::MiscBufferRequest() {
  frame_.statisticsSideBand = 0;
  ReleaseHeld(held_.hostMetadata);
  if (CBufferPool* pool = BufferPoolGet(kPoolHostMetadata)) {
    // A replayed frame waits for a host buffer for as long as it takes, whereas a live frame must
    // not block and may end up without one. That is why users of hostMetadata test it for null.
    // The old buffer is released first so that the pool can hand it out again.
    held_.hostMetadata = pool->Get(frame_.replay != 0 ? os::kForever : os::kNoWait);
    if (held_.hostMetadata != nullptr) HostMetaBufferPrepare(held_.hostMetadata);
  }
  const size_t pools[2] = {kPoolStatisticsSide, kPoolStatisticsSideSecond};
  for (size_t i = 0; i < 2; ++i) {
    ReleaseHeld(held_.statisticsSide[i]);
    if (CBufferPool* pool = BufferPoolGet(pools[i])) {
      held_.statisticsSide[i] = pool->Get(os::kNoWait);
      if (held_.statisticsSide[i] != nullptr) {
        // The payload is set to the whole plane, so a receiver sees the full buffer size and not a
        // length left from an earlier use.
        held_.statisticsSide[i]->PayloadSet(held_.statisticsSide[i]->PlaneGet().size);
      }
    }
  }
  return 0;
}

// Drops the filter's own references; buffers queued by PostFrame live on through the pipe's
// reference. The metadata record, the shading tables and the tone-mapping table are not released
// here, as they have their own points of release or outlast the frame. The stride is cleared along
// with the raw buffer it describes.
void CImageCaptureQ3::BuffersRelease() {
  ReleaseHeld(lineState_.proxyBuffer);
  ReleaseHeld(lineState_.rawBuffer);
  ReleaseHeld(held_.phaseDetect);
  ReleaseHeld(held_.sifrRaw);
  ReleaseHeld(lineState_.sideBandBuffer);
  ReleaseHeld(held_.statisticsSide[0]);
  ReleaseHeld(held_.statisticsSide[1]);
  ReleaseHeld(held_.hostMetadata);
  lineState_.rawStride = 0;
}
