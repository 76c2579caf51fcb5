// The configuration family's rows for raw and YUV reprocessing of frames that the host supplies,
// and for the replay of a file or of host memory.
//
// Host frames are linked into the controller's dummy pool: a buffer over the host's planes, with
// the host's tag. A range outside host memory links nothing, as a failed link does, and the frame
// goes on with the buffers that were linked.
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/channel_cmd_math.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/rows_config.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/wire/host_metadata.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

using namespace q6isp::controller;
using namespace q6isp::controller::config;
namespace wire = q6isp::wire;

namespace {

/// The third plane word of a metadata plane.
constexpr uint32_t kMetaThird = 1;
/// Ticks that the input pipe's task gets to take a reprocessed frame before processing starts.
constexpr TICKS kReprocessPostTicks = 10;
constexpr uint32_t kStillFlowProperty = 0x1417;
constexpr uint32_t kReplayInput = 2;

/// A buffer over host planes, or null when a plane is not host memory or the pool has none left.
CBuffer* Link(CBufferPoolDynamicDummy* pool, uint64_t tag, std::span<const vrn::Plane> planes) {
  if (pool == nullptr) return nullptr;
  for (const vrn::Plane& plane : planes) {
    if (!vrn::InHostWindow(plane.address, plane.size)) return nullptr;
  }
  return pool->BufferLink(tag, planes);
}

vrn::Plane PlaneOf(uint32_t address, uint32_t size, uint32_t third) {
  return {.address = hal::Address(address), .size = size, .stride = third, .payload = size};
}

/// Reads the host's metadata record for the channel's reprocessing state, wired for the read.
void MetadataRead(CDSControllerBase& self, uint32_t address, uint32_t size) {
  const hal::Address host(address);
  if (size < sizeof(wire::sCIspMetaDataShared) || !vrn::InHostWindow(host, size)) return;
  CMMU* mmu = CMMU::instance;
  if (mmu != nullptr && mmu->WireShared(host, size, 0, __LINE__) != 0) return;
  if (const auto bytes = vrn::ResolveHostMemory(host, size)) {
    (void)self.RawReprocessMetadataProcess(*bytes);
  }
  if (mmu != nullptr) (void)mmu->UnwireShared(host, size, 0, __LINE__);
}

/// The output section of the linked metadata: its first u16 is the output format, its second the
/// plane class. Null when the header names none or the section does not lie within the metadata.
std::byte* OutputSectionOf(std::span<std::byte> meta) {
  constexpr size_t kSectionBytes = 4;
  const auto header = base::Load<wire::sCIspMetaDataShared>(meta);
  if (!header) return nullptr;
  const uint32_t offset = header->sectionOffset[wire::kReprocessOutputSection];
  if (offset == 0) return nullptr;
  if (offset > meta.size() || meta.size() - offset < kSectionBytes) {
    CLogger::Error(vrn::prefix::kError, q6isp::controller::log_source::kBaseChannelCmd, __LINE__,
                   "reprocess: output section at %u lies outside the %zu bytes of metadata\n",
                   offset, meta.size());
    return nullptr;
  }
  return meta.data() + offset;
}

}  // namespace

void ConfigCommands::RawFrameLink(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChRawFrameProcess>();
  sDSCChannelInfo& info = *call.info;
  CBufferPoolDynamicDummy* pool = self.dummyPool_;
  MetadataRead(self, request.metaAddress, request.metaSize);
  if (request.meta2Address != 0 && request.meta2Size != 0) {
    const vrn::Plane plane = PlaneOf(request.meta2Address, request.meta2Size, kMetaThird);
    if (CBuffer* second = Link(pool, request.meta2Tag, {&plane, 1})) {
      MetadataRead(self, request.meta2Address, request.meta2Size);
      second->Release();
    }
  }
  const vrn::Plane rawPlane = PlaneOf(request.raw.address, request.raw.size, request.raw.third);
  CBuffer* raw = Link(pool, request.rawTag, {&rawPlane, 1});
  const vrn::Plane metaPlane = PlaneOf(request.metaAddress, request.metaSize, kMetaThird);
  CBuffer* meta = Link(pool, request.metaTag, {&metaPlane, 1});

  std::byte* section = nullptr;
  std::span<std::byte> metaBytes;
  if (meta != nullptr) {
    if (const auto bytes = vrn::ResolveHostMemory(metaPlane.address, metaPlane.size)) {
      metaBytes = *bytes;
      section = OutputSectionOf(metaBytes);
    }
  }
  const uint16_t format =
      section != nullptr ? base::Load<base::Le<uint16_t>>(std::span(section, 2))->get() : 0;
  CBuffer* output = nullptr;
  if (request.output0.address != 0 && section != nullptr) {
    const vrn::Plane planes[] = {
        PlaneOf(request.output0.address, request.output0.size, request.output0.third),
        PlaneOf(request.output1.address, request.output1.size, request.output1.third)};
    const size_t count = math::OutputPlanesOf(format);
    if (count != 0) output = Link(pool, request.outputTag, std::span(planes, count));
    if (const uint16_t planeClass = math::PlaneClassOf(format); planeClass != 0) {
      (void)base::Store(std::span(section + 2, 2), base::Le<uint16_t>(planeClass));
    }
    info.commands.rawReprocessFormat = format;
  }

  if (!metaBytes.empty()) {
    (void)self.RawReprocessConfigurationUpdate(
        &info, reinterpret_cast<wire::sCIspMetaDataShared*>(metaBytes.data()), false);
  }
  ShadingRawReprocessPrepare(call, meta);
  CBuffer* const buffers[] = {raw, meta, output};
  int posted = -1;
  if (info.reprocessPipe != nullptr) {
    posted = info.reprocessPipe->Post(vrnMsg::Buffers(0, buffers), os::kForever);
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  KS_delay(0, kReprocessPostTicks);
  if (posted == 0 && request.hold == 0 && self.algoControl_ != nullptr) {
    (void)self.algoControl_->ReProcessingGo(info.channel);
  }
  Line(self, call, kDone, static_cast<void*>(raw), static_cast<void*>(meta),
       static_cast<void*>(output));
}

int ConfigCommands::RawFrameProcess(Self& self, Call& call) {
  RawFrameLink(self, call);
  return kDone;
}

int ConfigCommands::ReprocessEnable(Self& self, Call& call, bool enable) {
  // The channel of the record the row found: the word's upper bits name no channel.
  const int result = self.RawReprocessEnable(call.info->channel, enable);
  if (CEnvironment::instance != nullptr) {
    CEnvironment::instance->ReprocessingSet(enable ? 1 : 0);
    if (enable) CEnvironment::instance->ReprocessingFrameMarkerSet(0xFFFF);
  }
  if (CLensService::instance != nullptr) CLensService::instance->ResetLenXY();
  if (CMotionService::instance != nullptr) CMotionService::instance->Reset();
  return result;
}

int ConfigCommands::RawFrameProcessStart(Self& self, Call& call) {
  return ReprocessEnable(self, call, true);
}

int ConfigCommands::RawFrameProcessStop(Self& self, Call& call) {
  return ReprocessEnable(self, call, false);
}

int ConfigCommands::RawFrameProcessGo(Self& self, Call& call) {
  return self.algoControl_ != nullptr ? self.algoControl_->ReProcessingGo(call.info->channel)
                                      : kFailed;
}

int ConfigCommands::RawFrameProcessStillFlow(Self& self, Call& call) {
  const uint32_t value = call.Copy<U32>().value;
  if (self.algoControl_ != nullptr) {
    (void)self.algoControl_->PropertyWrite(call.channelWord, kStillFlowProperty, value);
  }
  return kDone;
}

namespace {
/// A replay frame in host memory, linked as one plane; null without a buffer word.
CBuffer* ReplayLink(CBufferPoolDynamicDummy* pool, const wire::sCIspReplayBuffer& frame) {
  const vrn::Plane plane = PlaneOf(frame.buffer, frame.size, frame.third);
  return Link(pool, frame.address, {&plane, 1});
}

eReplayInputOption InputOptionOf(uint32_t option) {
  return static_cast<eReplayInputOption>(option == 1 || option == 2 ? option : 0);
}
}  // namespace

int ConfigCommands::Replay(Self& self, Call& call) {
  auto& request = call.As<wire::sCIspCmdChReplay>();
  sDSCChannelInfo& info = *call.info;
  self.replayPending_ = false;
  info.config.inputMode = kReplayInput;
  char name[wire::sCIspCmdChReplay::kNameLength];
  char second[wire::sCIspCmdChReplay::kNameLength];
  std::memcpy(name, request.fileName, sizeof(name));
  std::memcpy(second, request.secondText, sizeof(second));
  name[sizeof(name) - 1] = '\0';
  second[sizeof(second) - 1] = '\0';
  const uint32_t argument = request.fileArgument;
  const uint32_t loopback = request.loopback;
  const eReplayInputOption option = InputOptionOf(request.inputOption);

  CBuffer* raw = nullptr;
  CBuffer* meta = nullptr;
  int result = kDone;
  if (name[0] == '\0') {
    // From host memory: both frames must name their buffers.
    const auto rawFrame = base::Load<wire::sCIspReplayBuffer>(
        call.record.subspan(offsetof(wire::sCIspCmdChReplay, rawData)));
    const auto metaFrame = base::Load<wire::sCIspReplayBuffer>(
        call.record.subspan(offsetof(wire::sCIspCmdChReplay, metaData)));
    if (rawFrame->buffer == 0 || metaFrame->buffer == 0) {
      result = kFailed;
    } else {
      raw = ReplayLink(self.dummyPool_, *rawFrame);
      meta = ReplayLink(self.dummyPool_, *metaFrame);
    }
  }
  if (result == 0) {
    if (self.motionCapture != nullptr) (void)self.motionCapture->MotionDataPostPause();
    result = CaptureOf(call).Replay(info.channel, name, argument, loopback != 0, option, second,
                                    raw, meta);
    if (self.motionCapture != nullptr) (void)self.motionCapture->MotionDataPostUnpause();
  }
  Line(self, call, result, name, static_cast<int>(argument), static_cast<int>(loopback));
  return result;
}

int ConfigCommands::YuvReplayEnable(Self& self, Call& call) {
  const uint8_t enable = call.Copy<U8>().value;
  if (self.algoControl_ != nullptr) {
    (void)self.algoControl_->YUVReplayEnable(call.channelWord, enable != 0);
  }
  call.Untraced();
  self.Print(call.trace, self.NameGet(), size_t{call.channelWord}, static_cast<int>(enable));
  return kDone;
}

int ConfigCommands::ReplaySifDmaEnable(Self&, Call& call) {
  const uint32_t enable = call.Copy<U32>().value;
  return CaptureOf(call).ReplaySifDMAEn(call.info->channel, enable != 0);
}
