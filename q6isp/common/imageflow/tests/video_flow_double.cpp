// The flows' double: flow commands recorded, frames checked, one carrier a frame.
#include "q6isp/common/imageflow/tests/video_flow_double.h"

#include <cstring>

#include "base/wire.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"

namespace graph_test::doubles {
namespace {

constexpr size_t kDoubleStack = 4096;
/// Input 0.0 takes algorithm control's frames; output 0.1 gives the carriers; pool 0.6 holds them.
constexpr size_t kFramePin = 0, kCarrierOutput = 1, kCarrierPool = 6;
/// Room for 12 carriers' references in flight.
constexpr size_t kOwnReferences = 12 * VideoFlowDouble::kCarrierSlots;
constexpr vrn::PlaneFormat kReferencePlane{.size = 64};

constexpr CMultiFilter::Layout kLayout{
    .input_channels = kChannels,
    .output_channels = kChannels,
    .input_ports = 1,
    .output_ports = 1,
    .input_pins = VideoFlowDouble::kInputPins,
    .output_pins = VideoFlowDouble::kOutputPins,
    .pool_pins = VideoFlowDouble::kPoolPins,
};

VideoFlowDouble* videoFlow = nullptr;
VideoFlowDouble* stillFlow = nullptr;

VideoFlowDouble*& Registered(Target target) {
  return target == Target::kVideoFlow ? videoFlow : stillFlow;
}

/// The graph makes the video flow first, then the still flow.
Target NextFlow() { return videoFlow == nullptr ? Target::kVideoFlow : Target::kStillFlow; }

}  // namespace

VideoFlowDouble* VideoFlow() { return videoFlow; }
VideoFlowDouble* StillFlow() { return stillFlow; }

VideoFlowDouble::VideoFlowDouble(const char* name, CObject* parent, int priority, size_t, size_t)
    : VideoFlowDouble(name, parent, priority, NextFlow(), Chronel()) {
  Registered(target_) = this;
}

VideoFlowDouble::VideoFlowDouble(const char* name, CObject* parent, int priority, Target target,
                                 const ChronelDouble* source)
    : CVideoFlowQ8(name, parent, priority, kLayout),
      target_(target),
      source_(source),
      resume_(os::AcquireSemaphore()) {
  references_ = new CBufferPoolStatic(NameAppend("Refs"), this, kOwnReferences,
                                      std::span(&kReferencePlane, 1));
  Spawn(kDoubleStack);
}

VideoFlowDouble::~VideoFlowDouble() {
  EndTask();
  if (Registered(target_) == this) Registered(target_) = nullptr;
  os::ReturnSemaphore(resume_);
  delete references_;
}

bool VideoFlowDouble::ReferencesBack() const {
  return references_->BufferInPoolGet() == references_->BufferTotGet();
}

void VideoFlowDouble::Note(size_t ch, Op op, uint64_t a, uint64_t b, uint64_t c) const {
  Doubles().log.Record(target_, ch, op, a, b, c);
}

void VideoFlowDouble::SetVIODownScaleFactor(unsigned int factor, unsigned long ch) {
  Note(ch, Op::kSetVIODownScaleFactor, factor);
}

void VideoFlowDouble::Started() { Note(0, Op::kStarted); }
void VideoFlowDouble::Stopped() { Note(0, Op::kStopped); }
void VideoFlowDouble::ChannelStarted(size_t ch) { Note(ch, Op::kChannelStarted); }
void VideoFlowDouble::ChannelStopped(size_t ch) { Note(ch, Op::kChannelStopped); }

// The flow commands.

int VideoFlowDouble::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  const std::span<const std::byte> bytes(static_cast<const std::byte*>(arguments), length);
  switch (kind) {
    case flow_code::kSetupFlow:
      if (length >= sizeof(sFlowSetupCommand)) Setup(*base::Load<sFlowSetupCommand>(bytes));
      return 0;
    case flow_code::kStartFlow:
      if (length >= sizeof(sFlowStartCommand)) {
        const auto command = *base::Load<sFlowStartCommand>(bytes);
        if (command.channel >= kChannels) return 0;
        start_[command.channel] = command.info;
        Note(command.channel, Op::kStartFlow, command.info.requestSlot, command.info.passIndex);
      }
      return 0;
    case flow_code::kUpdateInputConfig:
      if (length >= sizeof(sFlowInputConfigCommand)) {
        const auto command = *base::Load<sFlowInputConfigCommand>(bytes);
        if (command.channel >= kChannels) return 0;
        input_[command.channel] = command.input;
        Note(command.channel, Op::kUpdateInputConfig,
             uint64_t{command.input.width} | uint64_t{command.input.height} << 16,
             command.input.dmaFormat);
      }
      return 0;
    case flow_code::kStopFlow:
    case flow_code::kExitFlow:
      if (length >= sizeof(sFlowChannelCommand)) {
        const auto command = *base::Load<sFlowChannelCommand>(bytes);
        Note(command.channel, kind == flow_code::kStopFlow ? Op::kStopFlow : Op::kExitFlow);
      }
      return 0;
    default:
      return 0;
  }
}

void VideoFlowDouble::Setup(const sFlowSetupCommand& command) {
  if (command.channel >= kChannels) return;
  const sFlowBaseSetupInfo& info = command.info;
  setup_[command.channel] = info;
  Note(command.channel, Op::kSetupFlow, uint64_t{info.pplMode} | uint64_t{info.dstEn} << 32,
       uint64_t{info.mpMode} | uint64_t{info.passCount} << 32, info.streamCount);
  CLogger::Log("%s: SetupFlow ch %llu client %s\n", NameGet(),
               static_cast<unsigned long long>(command.channel),
               info.engineClient != nullptr ? info.engineClient->NameGet() : "-");
}

// The frames.

void VideoFlowDouble::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                      std::span<std::byte> extra) {
  const size_t ch = ChannelOfIndex(input);
  if (ch < kChannels && input == PipeIndexGet(ch, 0, kFramePin)) {
    while (Doubles().flow.hold != 0) os::Wait(resume_);
    CheckFrame(ch, buffers, extra);
    uint32_t number = 0;
    if (extra.size() >= sizeof(q6isp::wire::sFrameExtraInfo)) {
      number = base::Load<q6isp::wire::sFrameExtraInfo>(extra)->frameNumber;
    }
    PostCarrier(ch, number);
  }
  CVideoFlowQ8::BufferProcessor(input, buffers, extra);
}

void VideoFlowDouble::CheckFrame(size_t ch, std::span<CBuffer*> buffers,
                                 std::span<const std::byte> extra) {
  FlowCounts& counts = counts_[ch];
  ++counts.frames;
  const ChronelDouble* chronel = source_;
  if (chronel == nullptr || buffers.size() < 3 ||
      extra.size() < sizeof(q6isp::wire::sFrameExtraInfo)) {
    return;
  }
  for (size_t slot = 3; slot < buffers.size(); ++slot) {
    if (buffers[slot] != nullptr) return;
  }
  const auto info = *base::Load<q6isp::wire::sFrameExtraInfo>(extra);
  if (chronel->RoutedAsSent(ch, info.frameNumber, buffers.first(3), info)) ++counts.framesAsSent;
}

void VideoFlowDouble::PostCarrier(size_t ch, uint32_t frameNumber) {
  FlowCounts& counts = counts_[ch];
  CBufferPool* pool = BufferPoolGet(ch, 0, kCarrierPool);
  CBuffer* carrier = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  const std::span<std::byte> area =
      carrier != nullptr ? carrier->DataGet(0) : std::span<std::byte>{};
  if (area.size() < kCarrierSlots * sizeof(CBuffer*)) {
    if (carrier != nullptr) carrier->Release();
    ++counts.carriersRefused;
    return;
  }
  std::array<CBuffer*, kCarrierSlots> slots{};
  for (size_t slot = 0; slot < kCarrierSlots; ++slot) {
    if ((Doubles().flow.carrierSlots >> slot & 1) != 0) slots[slot] = references_->Get(os::kNoWait);
  }
  std::memcpy(area.data(), slots.data(), sizeof slots);
  const sFlowAlgDataRecord record{.channel = static_cast<uint32_t>(ch), .frameNumber = frameNumber};
  CBuffer* const message[] = {carrier};
  CPipe* out = OutputGet(ch, 0, kCarrierOutput);
  const vrnMsg posted = vrnMsg::Buffers(NextMessageSequence(), message, base::BytesOf(record));
  if (out != nullptr && out->Post(posted, os::kNoWait) == 0) {
    ++counts.carriersPosted;
  } else {
    ++counts.carriersRefused;
    for (CBuffer* reference : slots) {
      if (reference != nullptr) reference->Release();
    }
  }
  carrier->Release();
}

}  // namespace graph_test::doubles
