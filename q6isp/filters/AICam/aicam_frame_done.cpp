// The end of a frame: the region report, the host record with its replay data, the post to the
// host and the return of the context; the replay input and the window print.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/wire/aicam_metadata.h"
#include "q6isp/wire/aicam_tracker_state.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/aicam_frame_done";
constexpr os::Timeout kPostWait = 20;
constexpr size_t kReplayExtra = 65536;
constexpr uint32_t kReplayTag = 0x4D495343;  ///< 'MISC'.
constexpr size_t kReplayDebugOffset = CAICamMetaDervo2::kRecordSize;
constexpr size_t kReplayBufferSize = kReplayDebugOffset +
                                     ((CAICamMetaDervo2::DervoDebugDataSize() + 63) & ~size_t{63}) +
                                     kReplayExtra;
constexpr size_t kTrackerSection = 4;

}  // namespace

uint64_t CAICamProcDervo2::CaptureIndex(const ProcessingContext& context) {
  const q6isp::sMetaData* record = context.writer.FrameRecord();
  return record != nullptr ? record->aicam.captureIndex.get() : 0;
}

void CAICamProcDervo2::FrameDone(ProcessingContext& context) {
  Resource& resource = *resource_;
  ControlBlock& control = *control_[context.channel];
  CAICamMetaDervo2& writer = context.writer;
  if (control.testBitPerfect == 0) writer.ReportROI(context.result, context.channel);
  resource.profile->startNode(17, "MetaWrite");
  if (CBuffer* buffer = writer.HostBuffer(); buffer != nullptr) {
    q6isp::wire::sCIspFDProcMsgExtraInfo extra{};
    (void)writer.WriteResult(context.result, &extra, context.channel);
    if (control.metaEnableReplay != 0) {
      (void)writer.WriteReplayData(context.input, resource.trkControls[context.channel].pyramid);
    }
    // Channel 0's replay switch sizes the buffer, also for a channel whose pool was made for
    // records without the debug block: the payload never claims more than the buffer holds.
    const size_t payload = std::min(MetaDataSize(), size_t{buffer->PlaneGet(0).size});
    buffer->PayloadSet(payload);
    if (buffer->PoolGet() != nullptr) buffer->StatusSet(1);
    if (control.offlineEvalMode != 0 && resource.debug != nullptr) {
      const auto bytes = buffer->DataGet(0);
      resource.TimedFileWrite(bytes.data(), std::min(payload, bytes.size()),
                              "replay-output-%d.dvrm", static_cast<int>(CaptureIndex(context)));
    }
    if (control.testBitPerfect == 0) {
      CPipe* output = OutputGet(context.channel, 0, 0);
      CBuffer* const posted[] = {buffer};
      const vrnMsg message = vrnMsg::Buffers(NextMessageSequence(), posted, base::BytesOf(extra));
      if (output == nullptr || output->Post(message, kPostWait) != 0) {
        VRN_WARNING("DERVO: meta post failed, wait[%d]", kPostWait);
      }
    }
    buffer->Release();
    writer.ForgetHostBuffer();
  }
  resource.profile->stopNode(17);
  ReleaseContext(context);
}

// The replay buffer holds a host metadata buffer with its debug block, read from the host. Its
// room always takes the debug block, whose pyramid and tracker state the replay reads, whether or
// not channel 0 records replay data itself.
bool CAICamProcDervo2::LoadReplay(AcFrameInput& input) {
  Resource& resource = *resource_;
  const size_t size = kReplayBufferSize;
  if (resource.replayBuffer == nullptr && CSharedMemory::instance != nullptr) {
    const hal::Address block = CSharedMemory::instance->Malloc(size, kReplayTag);
    const auto bytes = vrn::ResolveHostMemory(block, size);
    resource.replayBuffer = bytes ? bytes->data() : nullptr;
    resource.replayBytes = bytes ? size : 0;
  }
  if (resource.replayBuffer == nullptr || resource.debug == nullptr) return false;
  const q6isp::sMetaData* record = resource.writer.FrameRecord();
  const uint64_t capture = record != nullptr ? record->aicam.captureIndex.get() : 0;
  // At most what the buffer was allocated with, whatever the replay switches say now.
  std::memset(resource.replayBuffer, 0, resource.replayBytes);
  (void)resource.debug->fileRead(resource.replayBuffer, resource.replayBytes, "/Replay/ac-%zu.dvrm",
                                 static_cast<size_t>(capture));
  return AcReplayLoadInput(resource, input);
}

// The section table of the file's debug block names the tracker state; a host file may say
// anything, so the section is taken only where the whole state lies inside the block.
const q6isp::wire::sCIspDervoDebugTrkExtState* CAICamProcDervo2::ReplayTrackerState() const {
  const std::byte* buffer = resource_->replayBuffer;
  if (buffer == nullptr) return nullptr;
  q6isp::wire::sCIspAICamMeta record;
  std::memcpy(&record, buffer, sizeof(record));
  if (static_cast<uint32_t>(record.debugOffset) != kReplayDebugOffset) return nullptr;
  using Block = CAICamMetaDervo2::DebugBlock;
  Block::Section section;
  std::memcpy(&section,
              buffer + kReplayDebugOffset + offsetof(Block, sections) +
                  kTrackerSection * sizeof(Block::Section),
              sizeof(section));
  const uint64_t offset = static_cast<uint32_t>(section.offset);
  const uint64_t room = static_cast<uint32_t>(section.size);
  constexpr size_t kState = sizeof(q6isp::wire::sCIspDervoDebugTrkExtState);
  if (room < kState || offset < Block::kHeaderSize || offset + kState > Block::kSize) {
    return nullptr;
  }
  return reinterpret_cast<const q6isp::wire::sCIspDervoDebugTrkExtState*>(
      buffer + kReplayDebugOffset + offset);
}

void AcWindowInfo(size_t channel, uint32_t frame, int level) {
  if (level < 50 || CProcWindowService::instance == nullptr) return;
  CLogger::Print("WindowCrop Info ch %zu fr %d\n", channel, static_cast<int>(frame));
  static constexpr struct {
    const char* name;
    uint32_t window;
  } kWindows[] = {{"PreviewSecondary", 9}, {"Preview", 8}, {"Raw", 0}};
  for (const auto& w : kWindows) {
    const auto c = static_cast<uint8_t>(channel);
    const sProcWindowCrop* crop = CProcWindowService::instance->ProcWindowAbsoluteCropGet(
        c, static_cast<eProcWindowCrop>(w.window), frame);
    const sProcWindowSize* size = CProcWindowService::instance->ProcWindowOutputSizeGet(
        c, static_cast<eProcWindowSize>(w.window), frame);
    CLogger::Print("%20s Rect (%4d %4d %4d %4d) Size (%4d %4d)\n", w.name,
                   crop != nullptr ? crop->x : 0, crop != nullptr ? crop->y : 0,
                   size != nullptr ? static_cast<int>(size->width) : 0,
                   size != nullptr ? static_cast<int>(size->height) : 0,
                   size != nullptr ? static_cast<int>(size->width) : 0,
                   size != nullptr ? static_cast<int>(size->height) : 0);
  }
}

void AcPrintResult(const AcResult& result, int) {
  for (uint32_t i = 0; i < result.numFaces && i < kAcMaxFaces; ++i) {
  }
}
