// One frame of the vision resize: the crop scaled into the main buffer (a fixed mode for the
// projector's 1104-pixel frames, otherwise decimation and resizer ratios from the crop), the IR
// copy, the frame's vision pipe routed, and the filled buffers posted once the DMA is done.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CVisionStatsDrvQ8.h"
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"
#include "q6isp/filters/VisionProc/Q8/vision_scale.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CMsgQueue.h"

namespace {
constexpr char kLogSource[] = "CVisionResizeQ8";

/// Pools and outputs.
constexpr size_t kMainPool = 0, kIRPool = 1, kPreferredPool = 2;
// These index the output pipes, while the constants above index the buffer pools; the two
// numberings are separate.
constexpr size_t kMainOutput = 0, kIROutput = 1;
/// Input selection: 10 + (n - 1) for front-end processing unit n = 1 to 3, else 9.
constexpr uint32_t kUnitSelectionBase = 10, kDefaultSelection = 9;
/// The projector's fixed mode.
constexpr uint32_t kFixedWidth = 1104, kFixedHeights[] = {1315, 1312};
// A quarter of the fixed frame: 1104 / 4 = 276 and 1312 / 4 = 328. The height 1315 also gives 328
// in integer division, so one setup serves both heights.
constexpr uint32_t kFixedSourceWidth = 276, kFixedSourceHeight = 328;
// The step is source over output in height, 328 / 256 = 1.28125, times 65536; the inverse is its
// reciprocal in the same format.
constexpr uint32_t kFixedStep = 83968, kFixedInverse = 51150;  ///< 1.28125 and 0.78049 in 16.16.
constexpr eDMACompandExpandType kNoCompanding = eDMACompandExpandType{0};
constexpr eFEPixelPackType kPackType1 = eFEPixelPackType{1};

/// The five format fields of the vision input, from the record's format word.
sVisionDrvIOConfig InputOf(const q6isp::sMetaData& meta, uint32_t width, uint32_t height) {
  // The format word holds the pixel format index in bits 16 to 23, the arrangement in bits 24 to
  // 31 and the pack type in bits 32 to 35.
  const uint64_t word = meta.head.streamWord;
  return {.width = static_cast<uint16_t>(width),
          .height = static_cast<uint16_t>(height),
          .pixelArrangement = static_cast<uint32_t>(word >> 24 & 0xFF),
          .pixelFormatIndex = static_cast<uint32_t>(word >> 16 & 0xFF),
          .packType = static_cast<uint32_t>(word >> 32 & 0xF)};
}
}  // namespace

// The metadata is a view into input buffer 0, not a copy, so it must not be used after
// ReleaseRecord. Null when the frame has no record or no such buffer.
q6isp::sMetaData* CVisionResizeQ8::MetaOf(const sVisionResizeQ8FrameDescr& frame) {
  CBuffer* buffer = InputBuffer(frame, 0);
  return buffer != nullptr ? base::View<q6isp::sMetaData>(buffer->DataGet(0)) : nullptr;
}

// An index past the record's count gives null, so callers may ask for optional buffers without
// checking the count. No reference is added.
CBuffer* CVisionResizeQ8::InputBuffer(const sVisionResizeQ8FrameDescr& frame, size_t index) {
  const sEntry* record = frame.record;
  return record != nullptr && index < record->buffers.count ? record->buffers.references[index]
                                                            : nullptr;
}

q6isp::wire::sFrameExtraInfo CVisionResizeQ8::InfoOf(const sVisionResizeQ8FrameDescr& frame) {
  q6isp::wire::sFrameExtraInfo info{};
  if (frame.record != nullptr) {
    // Copies no more than the record carries. The rest stays zero, so a record with no extra data
    // reads as bank word 0 and no semaphore.
    std::memcpy(&info, frame.record->buffers.extra,
                std::min(frame.record->buffers.extra_length, sizeof info));
  }
  return info;
}

// Channels 0 and 3 use the bank word as it is, the others swap it: word 1 means bank 1 on channel
// 0 but bank 0 on channel 1. A word above 1 gives bank 0 on either kind.
uint32_t CVisionResizeQ8::BankOf(const sVisionResizeQ8FrameDescr& frame) const {
  const uint32_t word = InfoOf(frame).bank;
  if (channel == 0 || channel == 3) return word == 1 ? 1 : 0;
  return word == 0 ? 1 : 0;
}

void CVisionResizeQ8::SignalProgrammed(const sVisionResizeQ8FrameDescr& frame) const {
  const uint64_t semaphore = InfoOf(frame).semaphoreA;
  // Zero means that the frame brought no semaphore to signal.
  if (semaphore != 0) os::Signal(static_cast<os::Semaphore>(semaphore));
}

// Does nothing when the configuration driver or the frame's metadata is absent.
void CVisionResizeQ8::RouteToVision(const sVisionResizeQ8FrameDescr& frame, uint32_t bank,
                                    uint32_t destination) const {
  const q6isp::sMetaData* meta = MetaOf(frame);
  if (CConfigDrv* config = CConfigDrv::instance; config != nullptr && meta != nullptr) {
    config->DataDestinationConfig(meta->head.dataSource, eDataDestination{destination},
                                  static_cast<eRegisterBank>(bank));
  }
}

uint32_t CVisionResizeQ8::InputSelection() const {
  CIspRTResourceManagerQ8* resources = CIspRTResourceManagerQ8::q8Instance;
  const uint32_t unit =
      resources != nullptr ? resources->GetFEPIndex(static_cast<uint32_t>(channel)) : 0;
  // Units 1, 2 and 3 give 10, 11 and 12. Unit 0, which also stands for a missing resource manager,
  // and units above 3 give 9.
  return unit >= 1 && unit <= 3 ? kUnitSelectionBase + (unit - 1) : kDefaultSelection;
}

void CVisionResizeQ8::ProgramPDP(const q6isp::sMetaData& meta, bool allowed) {
  if (allowed && meta.visionInput.pdpParams != nullptr) {
    stats_->PDPSetParams(*meta.visionInput.pdpParams, meta.head.imageRegion.x,
                         meta.head.imageRegion.y);
    stats_->PDPSetBlackLevel(meta.head.blackLevel);
    stats_->PDPEnable(true);
  } else {
    // Turned off explicitly, so the outcome does not depend on what an earlier frame left in the
    // bank.
    stats_->PDPEnable(false);
  }
}

// Programs one bank for an ordinary frame, in the order input, output DMA, processing, scaling,
// routing. Missing metadata or buffers do not stop it early: the semaphore is still signalled, and
// kFrameDone is posted when the main buffer, or the IR buffer while IR is on, could not be had.
void CVisionResizeQ8::InputProcessCommon(sVisionResizeQ8FrameDescr& frame) {
  q6isp::sMetaData* meta = MetaOf(frame);
  // 1.
  frame.mainOutput = frame.irOutput = nullptr;
  frame.frameNumber = meta != nullptr ? meta->head.frameNumber.get() : 0;
  const uint32_t bank = BankOf(frame);
  // Has to come before the writes to the vision pipe, which go to the selected bank.
  stats_->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
  // 2.
  const bool ir = irStats_ != nullptr && irEnable != 0;
  if (ir) {
    if (CBufferPool* pool = BufferPoolGet(kIRPool)) frame.irOutput = pool->Get(os::kNoWait);
  }
  CBufferPool* preferred = BufferPoolGet(kPreferredPool);
  // The preferred pool is tried first and the main pool is the fallback, both without waiting.
  if (preferred != nullptr) frame.mainOutput = preferred->Get(os::kNoWait);
  if (frame.mainOutput == nullptr) {
    if (CBufferPool* pool = BufferPoolGet(kMainPool)) frame.mainOutput = pool->Get(os::kNoWait);
  }
  if (meta != nullptr) {
    // 3.
    const uint32_t width = meta->visionInput.width;
    const uint32_t height = meta->visionInput.height;
    sVisionDrvIOConfig input = InputOf(*meta, width, height);
    (void)stats_->InputConfig(&input, InputSelection(), uint8_t{0});
    // 4.
    if (frame.mainOutput != nullptr) {
      const vrn::Plane plane = frame.mainOutput->PlaneGet(0);
      const auto bus = hal::Translate(plane.address);
      resizedOut_->Config(outputWidth, outputHeight, static_cast<eDMAPixelFormat>(outputFormat),
                          kPackType1, kNoCompanding);
      resizedOut_->DMAConfig(bus ? bus->value() : 0, plane.stride, 0, 0);
      resizedOut_->Enable(true);
      ProgramPDP(*meta, pdpEnable != 0);
      stats_->GlobalLutConfig(false);
      stats_->VNFEnable(false);
      stats_->MMSEnable(false);
      // The fixed setup needs the exact width, one of the two heights and projector mode 1
      // together. A 1104 x 1312 frame in another projector mode is scaled from the crop instead.
      const bool fixed = width == kFixedWidth && meta->tail.projectorMode == 1 &&
                         (height == kFixedHeights[0] || height == kFixedHeights[1]);
      if (fixed) {
        ProgramFixedMode();
      } else {
        ProgramScaledMode(width, height);
      }
      // Recorded and routed only with a main buffer, so that the frame is not sent to a pipe with
      // nowhere to write.
      frame.bank = bank;
      RouteToVision(frame, bank, kDestinationMain);
    } else {
      VRN_WARNING("%s: output buffer unavailable, Bra [%d, %d] prj %d", NameGet(),
                  meta->visionInput.exposureFlag[0], meta->visionInput.exposureFlag[1],
                  static_cast<int>(meta->tail.projectorMode.get()));
      // With no buffer for this frame the output DMA is switched off, so it is not left enabled
      // with an earlier address.
      resizedOut_->Enable(false);
    }
    // 5.
    if (ir) InputProcessForIR(frame, *meta);
  }
  // Comes after the main and IR programming and is reached on each path through this method, so a
  // waiter is released even when the frame has no output.
  SignalProgrammed(frame);
  // 6.
  if (frame.mainOutput == nullptr || (ir && frame.irOutput == nullptr)) PostEvent(kFrameDone);
}

void CVisionResizeQ8::ProgramFixedMode() {
  stats_->PreProcessingConfig(eVisionDrvPreInputPixType{2}, eVisionDrvPreDownSize{2});
  stats_->PreProcessingLumaCoeffSet(0, 0, 0);
  stats_->PreProcessingSubsampleFactorSet(2, 2, false);
  resizer_->Enable(true);
  resizer_->SetResMode(CVisionResDrvQ8::_eVisionResMode{0}, CVisionResDrvQ8::_eVisionResMode{0});
  resizer_->SetSrcSize(kFixedSourceWidth, kFixedSourceHeight);
  // The unsigned arguments pick the fixed-point form: start 0, step and inverse in 16.16. The
  // output is 216 x 256 here whatever outputWidth and outputHeight say; 256 steps of 1.28125 cover
  // the 328 source lines.
  resizer_->SetupRes(0u, 0u, kFixedStep, kFixedStep, kFixedInverse, kFixedInverse, 216u, 256u);
}

// The crop and output size are the filter's settings, while the frame size comes from the
// metadata. PlanOf splits the reduction between the decimation set here and the resizer, which
// does what is left. A whole 1920 x 1080 frame for 216 x 256 is decimated to 480 x 270 first.
void CVisionResizeQ8::ProgramScaledMode(uint32_t width, uint32_t height) {
  const vision_scale::Plan p =
      vision_scale::PlanOf({.cropX = static_cast<uint32_t>(inputCrop.x.get()),
                            .cropY = static_cast<uint32_t>(inputCrop.y.get()),
                            .cropWidth = inputCrop.width,
                            .cropHeight = inputCrop.height,
                            .outputWidth = outputWidth,
                            .outputHeight = outputHeight,
                            .frameWidth = width,
                            .frameHeight = height,
                            .forcedDecimation = forcedDecimation != 0});
  stats_->PreProcessingConfig(eVisionDrvPreInputPixType{0}, eVisionDrvPreDownSize{p.downSize});
  stats_->PreProcessingLumaCoeffSet(lumaCoefficients[0], lumaCoefficients[1], lumaCoefficients[2]);
  stats_->PreProcessingSubsampleFactorSet(static_cast<uint8_t>(p.subsampleX),
                                          static_cast<uint8_t>(p.subsampleY), p.wide);
  resizer_->Enable(true);
  // The resizer sees the picture after decimation, so source and crop are both in decimated
  // pixels; giving it the input crop would reduce the picture twice.
  resizer_->SetSrcSize(p.sourceWidth, static_cast<uint16_t>(p.sourceHeight));
  resizer_->SetupRes(static_cast<float>(p.cropX), static_cast<float>(p.cropY),
                     static_cast<float>(p.cropWidth), static_cast<float>(p.cropHeight), outputWidth,
                     outputHeight);
  resizer_->SetResMode(CVisionResDrvQ8::_eVisionResMode{p.modeX},
                       CVisionResDrvQ8::_eVisionResMode{p.modeY});
}

// Copies the frame at its full size through the second pipe. Called only when IR is on, which
// implies that irStats_ is set.
void CVisionResizeQ8::InputProcessForIR(sVisionResizeQ8FrameDescr& frame,
                                        const q6isp::sMetaData& meta) {
  // The same bank as the main pipe, as both calls derive it from the same frame.
  const auto bank = static_cast<eRegisterBankSelection>(BankOf(frame));
  irStats_->RegisterBankSelect(bank);
  const uint32_t width = meta.head.width;
  const uint32_t height = meta.head.height;
  sVisionDrvIOConfig input = InputOf(meta, width, height);
  (void)irStats_->InputConfig(&input, InputSelection(), uint8_t{1});
  // The input is already configured by now; without a buffer the DMA is turned off and the frame
  // is not routed to IR.
  if (frame.irOutput == nullptr) {
    irOut_->Enable(false);
    return;
  }
  const vrn::Plane plane = frame.irOutput->PlaneGet(0);
  const auto bus = hal::Translate(plane.address);
  irOut_->Config(width, height, static_cast<eDMAPixelFormat>(outputFormat), kPackType1,
                 kNoCompanding);
  irOut_->DMAConfig(bus ? bus->value() : 0, plane.stride, 0, 0);
  irOut_->Enable(true);
  // ProgramPDP writes to the main pipe, so the same steps are repeated here for the IR one.
  if (pdpEnable != 0 && meta.visionInput.pdpParams != nullptr) {
    irStats_->PDPSetParams(*meta.visionInput.pdpParams, meta.head.imageRegion.x,
                           meta.head.imageRegion.y);
    irStats_->PDPSetBlackLevel(meta.head.blackLevel);
    irStats_->PDPEnable(true);
  } else {
    irStats_->PDPEnable(false);
  }
  irStats_->GlobalLutConfig(false);
  irStats_->VNFEnable(false);
  irStats_->MMSEnable(false);
  // Nothing is scaled: the resizer is off and source, crop and output have the same size.
  irResizer_->Enable(false);
  irResizer_->SetSrcSize(width, static_cast<uint16_t>(height));
  irResizer_->SetupRes(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), width,
                       height);
  RouteToVision(frame, static_cast<uint32_t>(bank), kDestinationIR);
}

// Finishes the current frame once its DMA is done: stop the DMA, post the results, release, then
// swap. Posting must come before the release, as the messages are built from the buffers in the
// record.
int CVisionResizeQ8::ProcessCompleted() {
  sVisionResizeQ8FrameDescr& frame = *current_;
  const q6isp::sMetaData* meta = MetaOf(frame);
  if (meta != nullptr && meta->visionInput.videoHdr != 0) {
    // 1.
    stats_->RegisterBankSelect(kRegisterBank0);
    resizedOut_->Enable(false);
    stats_->RegisterBankSelect(kRegisterBank1);
    resizedOut_->Enable(false);
    OutputFrameVHDRResize(frame);
  } else {
    // 2.
    resizedOut_->Enable(false);
    if (frame.mainOutput != nullptr || frame.irOutput != nullptr) OutputFrame(frame);
  }
  // 3.
  ReleaseRecord(frame);
  // The descriptors change places only after this one is emptied, so the frame that was next
  // becomes current and the released one is free for reuse.
  std::swap(current_, next_);
  return 0;
}

// Drops what the frame still owns: output buffers, input buffers and the record itself. Pointers
// are cleared on the way, so a second call on the same descriptor does nothing.
void CVisionResizeQ8::ReleaseRecord(sVisionResizeQ8FrameDescr& frame) {
  for (CBuffer** owned :
       {&frame.mainOutput, &frame.irOutput, &frame.vhdrOutput[0], &frame.vhdrOutput[1]}) {
    if (*owned != nullptr) (*owned)->Release();
    *owned = nullptr;
  }
  if (sEntry* record = frame.record) {
    // The input references are released before the record goes back to its pool, since the list of
    // them lives in the record.
    for (CBuffer* buffer : std::span(record->buffers.references, record->buffers.count)) {
      if (buffer != nullptr) buffer->Release();
    }
    (void)queuePool->Return(record);
  }
  frame.record = nullptr;
}

// Posts the main image and the IR copy independently, so one may go out without the other. Unlike
// the video-HDR output it keeps its references; ReleaseRecord drops them afterwards.
void CVisionResizeQ8::OutputFrame(sVisionResizeQ8FrameDescr& frame) {
  CBuffer* metaBuffer = InputBuffer(frame, 0);
  if (CPipe* out = OutputGet(kMainOutput); frame.mainOutput != nullptr && out != nullptr) {
    frame.mainOutput->Invalidate();
    // The position tells the receiver what a buffer is, so an absent input stays in the list as
    // null.
    CBuffer* const buffers[] = {InputBuffer(frame, 2), metaBuffer, InputBuffer(frame, 1),
                                frame.mainOutput};
    if (out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait) != 0) {
      VRN_WARNING("%s: Output pipe full", NameGet());
    }
  }
  // The IR message has its own order, with the image first, and a full pipe drops it without a
  // warning.
  if (CPipe* out = OutputGet(kIROutput); frame.irOutput != nullptr && out != nullptr) {
    frame.irOutput->Invalidate();
    CBuffer* const buffers[] = {frame.irOutput, metaBuffer, InputBuffer(frame, 1)};
    (void)out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait);
  }
}
