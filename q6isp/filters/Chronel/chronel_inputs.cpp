// The frame history's input pins: streamed frames (pin 0), general-processing requests (1), the
// tone-mapping and tone-curve buffers (2, 3), processed frames for face detection (4) and for
// the depth engine (5). Whatever the pin, the references the input brought are released at the
// end: every post retains what it sends and every stored entry what it keeps.
#include <algorithm>
#include <array>

#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_inputs";

namespace pin {
inline constexpr size_t kStreamed = 0, kGeneralProcess = 1, kLtm = 2, kToneCurve = 3;
inline constexpr size_t kProcessed = 4, kDepthEngine = 5;
}  // namespace pin

namespace port {
inline constexpr size_t kSink = 1, kLtm = 2, kToneCurve = 3, kPde = 5, kFaceDetection = 6;
}

/// The setting buffer that a pin's buffers replace.
constexpr size_t kLtmSetting = 1, kToneCurveSetting = 2;
/// What the face-detection consumer reads of the frame message.
constexpr size_t kFaceDetectionExtra = 40;

}  // namespace

bool CChronel::PostBuffers(size_t ch, size_t port, std::span<CBuffer* const> buffers,
                           std::span<const std::byte> extra, bool wait) {
  CPipe* const pipe = Port(ch, port);
  if (pipe == nullptr) return false;
  const vrnMsg message = vrnMsg::Buffers(
      NextMessageSequence(), buffers, extra.first(std::min(extra.size(), vrn::kBufferExtraSize)));
  ++sequence_;
  return pipe->Post(message, wait ? os::kForever : os::kNoWait) == 0;
}

void CChronel::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                               std::span<std::byte> extra) {
  const size_t ch = ChannelOfIndex(input);
  if (standIn_ || ch >= kChannels) {
    CMultiFilter::BufferProcessor(input, buffers, extra);
    return;
  }
  ChChronelDescr& d = descr_[ch];
  if (input == PipeIndexGet(ch, 0, pin::kStreamed)) {
    StreamedFrame(d, buffers, extra);
  } else if (input == PipeIndexGet(ch, 0, pin::kGeneralProcess)) {
    GeneralProcessing(d, buffers);
  } else if (input == PipeIndexGet(ch, 0, pin::kLtm)) {
    SettingBuffer(d, pin::kLtm, buffers, extra);
  } else if (input == PipeIndexGet(ch, 0, pin::kToneCurve)) {
    SettingBuffer(d, pin::kToneCurve, buffers, extra);
  } else if (input == PipeIndexGet(ch, 0, pin::kProcessed)) {
    ProcessedFrame(d, buffers, extra);
  } else if (input == PipeIndexGet(ch, 0, pin::kDepthEngine)) {
    DepthEngineFrame(d, buffers);
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

void CChronel::StreamedFrame(ChChronelDescr& d, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) {
  using chronel::At;
  q6isp::sMetaData* const record = chronel::RecordOf(At(buffers, chronel::input::kMetaData));
  const size_t ch = d.channel;
  if (record == nullptr) {
    OutputPreviewFrame(d, buffers, extra, Evicted{}, ch);
    return;
  }
  const q6isp::sMetaData& r = *record;
  if (r.history.hostMetaDataMode.get() == 1) {
    FillHostMetaData(r, At(buffers, chronel::input::kHostMetaData));
    if (r.history.settingId.get() != d.settingId) (void)CacheSetting(d, r.head.frameNumber.get());
  }
  d.settingId = r.history.settingId.get();
  RenewHueMap(d, r, buffers);

  const bool tagged = chronel::CaptureTagged(r);
  const bool bypass = chronel::SourceMode(r) == chronel::kSourceHostRaw ||
                      At(buffers, chronel::input::kHistoryImage) == nullptr || d.depth == 0;
  const bool stillCapture =
      chronel::StillRequest(r) && (r.history.hostMetaDataMode.get() == 1 || d.depth != 0);
  if (bypass && !stillCapture) {
    if (d.depth == 0 && d.frameQueue->CountGet() != 0) FlushChronel(d);
    OutputPreviewFrame(d, buffers, extra, Evicted{}, ch);
    return;
  }
  if (tagged) {
    if (d.keepInQueue == 0) FlushChronel(d);
    if (d.suspended != 0 && d.suspendRequest == 0) d.suspended = 0;
  }
  const bool storing = d.enqueueAll != 0 || chronel::StoreInHistory(r);
  Evicted evicted;
  sFrameDescriptor* entry = nullptr;
  if (storing || tagged) {
    (void)PutFrameInChronel(d, PipeIndexGet(ch, 0, pin::kStreamed), buffers, extra, evicted, &entry,
                            false, storing && !tagged);
  }
  if (tagged && entry != nullptr) {
    (void)CaptureProcess(
        d, entry, static_cast<eCIspCaptureFrameType>(r.history.captureFrameType32.get()), ch);
  } else {
    // A capture without a free entry goes on as a live frame, unstored.
    OutputPreviewFrame(d, buffers, extra, storing && !tagged ? evicted : Evicted{}, ch);
  }
  evicted.Release();
}

void CChronel::RenewHueMap(ChChronelDescr& d, const q6isp::sMetaData& record,
                           std::span<CBuffer* const> buffers) {
  if (d.hueMap != nullptr) d.hueMap->Release();
  d.hueMap = nullptr;
  CBufferPool* const pool = BufferPoolGet(d.hueMapPool);
  if (!chronel::HueMapRequest(record) ||
      chronel::At(buffers, chronel::input::kHueMapInput) == nullptr || pool == nullptr) {
    return;
  }
  d.hueMap = pool->Get(os::kNoWait);
  if (d.hueMap == nullptr) VRN_ERROR("HueMap buffer is not available!!!!");
}

void CChronel::SettingBuffer(ChChronelDescr& d, size_t pin, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) {
  const bool ltm = pin == pin::kLtm;
  const size_t portIndex = ltm ? port::kLtm : port::kToneCurve;
  CBuffer*& stored = d.settingBuffers[ltm ? kLtmSetting : kToneCurveSetting];
  CBuffer* const buffer = chronel::At(buffers, 0);
  if (buffer != nullptr && (!ltm || d.ltmLocked == 0)) {
    buffer->Retain();
    if (stored != nullptr) stored->Release();
    stored = buffer;
  }
  const std::array<CBuffer*, 1> one{buffer};
  (void)PostBuffers(d.channel, portIndex, one, extra);
}

void CChronel::ProcessedFrame(ChChronelDescr& d, std::span<CBuffer*> buffers,
                              std::span<std::byte> extra) {
  using chronel::At;
  const q6isp::sMetaData* const r = chronel::RecordOf(At(buffers, 1));
  const std::array<CBuffer*, 4> four{At(buffers, 0), At(buffers, 1), At(buffers, 2),
                                     At(buffers, 3)};
  if (Port(d.channel, port::kFaceDetection) != nullptr && r != nullptr &&
      r->tail.projectorMode.get() == 1 && r->tail.projectorParameter.get() == 0) {
    if (!PostBuffers(d.channel, port::kFaceDetection, four,
                     extra.first(std::min(extra.size(), kFaceDetectionExtra)))) {
      VRN_ERROR("%s: XH2FDDcn full, frame ([%d:%d]) dropped!", NameGet(),
                static_cast<int>(d.channel), static_cast<int>(r->head.frameNumber.get()));
    }
  }
  const std::array<CBuffer*, 2> sink{At(buffers, 2), At(buffers, 3)};
  (void)PostBuffers(d.channel, port::kSink, sink, {});
}

void CChronel::DepthEngineFrame(ChChronelDescr& d, std::span<CBuffer*> buffers) {
  using chronel::At;
  const q6isp::sMetaData* const r = chronel::RecordOf(At(buffers, 1));
  if (r == nullptr || r->tail.projectorParameter.get() == 0) return;
  const std::array<CBuffer*, 4> four{At(buffers, 0), At(buffers, 1), At(buffers, 2), nullptr};
  (void)PostBuffers(d.channel, port::kPde, four, {});
}
