// A bench for the frame-history and flow doubles alone, outside the graph: the frame history's
// channel 1 posts into a pipe that these steps drain, and route on as algorithm control does
// (buffers 0-2 and a fresh frame record with the frame number, size, bank and capture mode) into
// the flow double's channel 1, whose carriers land in a second pipe that the steps drain too.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/wire.h"
#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/imageflow/tests/video_flow_double.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace graph_test {
namespace {

using namespace doubles;

constexpr size_t kChannel = 1;
constexpr int kPriority = 40;
constexpr int kPipeDepth = 4;
constexpr size_t kMetaBuffers = 12, kHueBuffers = 4, kCarriers = 12;
constexpr size_t kCarrierBytes = VideoFlowDouble::kCarrierSlots * sizeof(CBuffer*);
constexpr vrn::PlaneFormat kMetaPlane{.size = sizeof(q6isp::sMetaData)};
constexpr vrn::PlaneFormat kHuePlane{.size = 64};
constexpr vrn::PlaneFormat kCarrierPlane{.size = kCarrierBytes};

struct Bench {
  ChronelDouble* chronel;
  VideoFlowDouble* flow;
  CBufferPoolStatic* meta;
  CBufferPoolStatic* hue;
  CBufferPoolStatic* carriers;
  CPipe* framesOut;
  CPipe* flowIn;
  CPipe* carriersOut;
};

Bench* bench = nullptr;
size_t sequence = 0;

CBufferPoolStatic* Pool(const char* name, size_t count, const vrn::PlaneFormat& plane) {
  return new CBufferPoolStatic(name, CRoot::Instance(), count, std::span(&plane, 1));
}

/// A pipe whose messages wait for these steps (`drained`), or for the filter bound to it.
CPipe* Pipe(const char* name, bool drained) {
  auto* pipe = new CPipe(name, CRoot::Instance(), kPipeDepth);
  if (drained) pipe->AttachFilter(CPipe::AnonymousConsumer());
  return pipe;
}

uint64_t Make(uint64_t, uint64_t, uint64_t) {
  if (bench != nullptr) return 0;
  bench = new Bench{
      .chronel = new ChronelDouble("RgdChronel", CRoot::Instance(), kPriority,
                                   ChronelDouble::Unregistered{}),
      .meta = Pool("RgdMeta", kMetaBuffers, kMetaPlane),
      .hue = Pool("RgdHue", kHueBuffers, kHuePlane),
      .carriers = Pool("RgdAlgoBuf", kCarriers, kCarrierPlane),
      .framesOut = Pipe("RgdChronelOut", true),
      .flowIn = Pipe("RgdAlgoOutVFlow", false),
      .carriersOut = Pipe("RgdVFlowAlgDataOut", true),
  };
  bench->flow = new VideoFlowDouble("RgdVFlow", CRoot::Instance(), kPriority, Target::kVideoFlow,
                                    bench->chronel);
  const int bound = bench->chronel->BindOutput(kChannel, 0, 0, bench->framesOut) |
                    bench->chronel->BindBufferPool(kChannel, 0, 1, bench->meta) |
                    bench->chronel->BindBufferPool(kChannel, 0, 2, bench->hue) |
                    bench->flow->BindInput(kChannel, 0, 0, bench->flowIn) |
                    bench->flow->BindOutput(kChannel, 0, 1, bench->carriersOut) |
                    bench->flow->BindBufferPool(kChannel, 0, 6, bench->carriers) |
                    bench->chronel->Start() | bench->flow->Start() |
                    bench->flow->ChannelStart(kChannel);
  return bound == 0 ? 0 : kBadArgument;
}

/// The channel's frames: `fps` and `count`, with the fields of "rgstream"'s word.
uint64_t Start(uint64_t rateAndCount, uint64_t message, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  FrameStream& stream = Doubles().streams[kChannel];
  stream = {.framesPerSecond = static_cast<uint32_t>(rateAndCount),
            .count = static_cast<uint32_t>(rateAndCount >> 32),
            .option = static_cast<uint8_t>(stream_word::kOption.in(message)),
            .frameKind = static_cast<uint8_t>(stream_word::kFrameKind.in(message)),
            .syncGroupSize = static_cast<uint8_t>(stream_word::kSyncGroupSize.in(message)),
            .captureMode = static_cast<uint8_t>(stream_word::kCaptureMode.in(message)),
            .liveSemaphore = static_cast<uint8_t>(stream_word::kLiveSemaphore.in(message))};
  Doubles().channels[kChannel] = {.sensorPresent = 1, .width = 1280, .height = 720};
  bench->chronel->StreamStart(kChannel);
  return 0;
}

uint64_t Stop(uint64_t, uint64_t, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  bench->chronel->StreamStop(kChannel);
  return 0;
}

void ReleaseAll(std::span<CBuffer* const> buffers) {
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

/// Routes up to `count` frames waiting in "RgdChronelOut" to the flow; answers those routed and,
/// in the high word, those that the flow's full input refused.
uint64_t Route(uint64_t count, uint64_t, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  uint32_t routed = 0, refused = 0;
  vrnMsg frame;
  while (routed + refused < count && bench->framesOut->Pend(&frame, os::kNoWait) == 0) {
    const std::span<CBuffer* const> in = frame.References();
    const auto sent = *base::Load<q6isp::wire::sFrameExtraInfo>(std::span(frame.buffers.extra));
    const q6isp::wire::sFrameExtraInfo info{.frameNumber = sent.frameNumber,
                                            .width = sent.width,
                                            .height = sent.height,
                                            .bank = sent.bank,
                                            .captureMode = sent.captureMode};
    std::array<CBuffer*, VideoFlowDouble::kMessageBuffers> out{};
    for (size_t slot = 0; slot < 3 && slot < in.size(); ++slot) out[slot] = in[slot];
    const vrnMsg routedFrame = vrnMsg::Buffers(++sequence, out, base::BytesOf(info));
    (bench->flowIn->Post(routedFrame, os::kNoWait) == 0 ? routed : refused) += 1;
    ReleaseAll(in);
  }
  return uint64_t{routed} | uint64_t{refused} << 32;
}

/// Takes every carrier waiting in "RgdVFlowAlgDataOut" and releases its references, then the
/// carrier; answers the carriers and, in the high word, the references.
uint64_t Carriers(uint64_t, uint64_t, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  uint32_t carriers = 0, references = 0;
  vrnMsg message;
  while (bench->carriersOut->Pend(&message, os::kNoWait) == 0) {
    for (CBuffer* carrier : message.References()) {
      std::array<CBuffer*, VideoFlowDouble::kCarrierSlots> slots{};
      std::memcpy(slots.data(), carrier->DataGet(0).data(), sizeof slots);
      for (CBuffer* reference : slots) references += reference != nullptr ? 1 : 0;
      ReleaseAll(slots);
      carrier->Release();
      ++carriers;
    }
  }
  return uint64_t{carriers} | uint64_t{references} << 32;
}

/// Bit 0: the frame history's own buffers back; 1: the metadata pool full; 2: the hue maps;
/// 3: the carriers; 4: the flow's references.
uint64_t Full(uint64_t, uint64_t, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  const auto full = [](const CBufferPool* pool) {
    return pool->BufferInPoolGet() == pool->BufferTotGet();
  };
  return uint64_t{bench->chronel->OwnBuffersBack()} | uint64_t{full(bench->meta)} << 1 |
         uint64_t{full(bench->hue)} << 2 | uint64_t{full(bench->carriers)} << 3 |
         uint64_t{bench->flow->ReferencesBack()} << 4;
}

uint64_t FlowCount(uint64_t which, uint64_t, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  const FlowCounts& counts = bench->flow->counts(kChannel);
  switch (static_cast<graph_test::FlowCount>(which)) {
    case graph_test::FlowCount::kFrames:
      return counts.frames;
    case graph_test::FlowCount::kFramesAsSent:
      return counts.framesAsSent;
    case graph_test::FlowCount::kCarriersPosted:
      return counts.carriersPosted;
    case graph_test::FlowCount::kCarriersRefused:
      return counts.carriersRefused;
  }
  return kBadArgument;
}

/// Holds the flow's input, or lets it go on.
uint64_t Hold(uint64_t hold, uint64_t, uint64_t) {
  if (bench == nullptr) return kBadArgument;
  Doubles().flow.hold = hold != 0 ? 1 : 0;
  if (hold == 0) bench->flow->Resume();
  return 0;
}

constexpr std::array<DrvStep, 8> kRows{{
    {"rgdmake", Make},
    {"rgdstart", Start},
    {"rgdstop", Stop},
    {"rgdroute", Route},
    {"rgdcarr", Carriers},
    {"rgdfull", Full},
    {"rgdflow", FlowCount},
    {"rgdhold", Hold},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(rgd, graph_test::kRows);
