// The end of a frame: the region report, the host record with its replay data, the post to the
// host and the return of the context; the replay input and the window print.
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/aicam_frame_done";
constexpr os::Timeout kPostWait = 20;
constexpr size_t kReplayExtra = 65536;
constexpr uint32_t kReplayTag = 0x4D495343;  ///< 'MISC'.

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
    buffer->PayloadSet(MetaDataSize());
    if (control.offlineEvalMode != 0 && resource.debug != nullptr) {
      const auto bytes = buffer->DataGet(0);
      resource.TimedFileWrite(bytes.data(), MetaDataSize(), "replay-output-%d.dvrm",
                              static_cast<int>(CaptureIndex(context)));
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

// The replay buffer holds a host metadata buffer with its debug block, read from the host.
bool CAICamProcDervo2::LoadReplay(AcFrameInput& input) {
  Resource& resource = *resource_;
  const size_t size = MetaDataSize() + kReplayExtra;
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
