// The tone-curve filter's frame path: one input message a frame becomes a curve on output 0, the
// host's tone and histogram sections, and the exposure-ratio result on output 1.
#include <algorithm>
#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/filters/Algorithm/host_sections.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {

using q6isp::wire::sCIspHistMetaData;
using q6isp::wire::sCIspMetaDataSharedToneCurve;

// Turns the message's buffers into typed views held in one FrameInputs, then takes them through
// ordered steps that share the output buffer, its record and the expected sequence. The histogram
// is built before the curve is computed, the host fields are filled before the buffer is posted,
// and the exposure-ratio step comes last because it works on the same output record. Without frame
// metadata these steps are skipped; without an output buffer the lux is still tracked. Whatever
// buffer is still held is released at the end, before the base class gets the message.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/CToneCurve_frame";
constexpr uint32_t kTagKind = 0x101;
constexpr uint16_t kHostSectionVersion = 26;
constexpr size_t kToneSectionWord = 40;
constexpr size_t kHistogramSectionWord = 24;
constexpr uint32_t kMultiPassLast = 2;
/// The parameters of a fixed-parameter frame without host values.
constexpr short kFixedParams[5] = {4, 80, 128, 260, 64};

enum BufferIndex : size_t { kStatistics = 0, kHostMetaData = 1, kFrameMetaData = 2 };

// Points into the buffer without a copy, so the result must not outlive the buffer reference. A
// missing buffer and a payload shorter than T both give null, which leaves callers one condition
// to test.
template <typename T>
T* PayloadOf(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  return bytes.size() >= sizeof(T) ? reinterpret_cast<T*>(bytes.data()) : nullptr;
}

}  // namespace

struct CToneCurve::FrameInputs {
  const sRGBHistStats* stats = nullptr;
  CBuffer* host = nullptr;
  q6isp::sMetaData* meta = nullptr;
  sToneCurveFrameControl control{};
  sCIspMetaDataSharedToneCurve* hostTone = nullptr;
  sCIspHistMetaData* hostHistogram = nullptr;  ///< After the section's 8-byte head.
  uint16_t hostVersion = 0;
};

void CToneCurve::BufferProcessor(size_t, std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  FrameInputs in;
  const auto buffer = [&](size_t i) { return i < buffers.size() ? buffers[i] : nullptr; };
  in.stats = PayloadOf<sRGBHistStats>(buffer(kStatistics));
  in.host = buffer(kHostMetaData);
  in.meta = PayloadOf<q6isp::sMetaData>(buffer(kFrameMetaData));
  // A shorter extra record leaves the control zeroed: no force flag, no initialisation request,
  // sequence 0.
  if (extra.size() >= sizeof(in.control))
    std::memcpy(&in.control, extra.data(), sizeof(in.control));
  if (in.meta != nullptr) {
    // Runs before the output buffer is sought, so the tracked lux stays current on frames that
    // find the pool empty.
    TrackLux(in);
    bool curveFetched = false;
    if (TakeOutputBuffer()) {
      LocateHostSections(in);
      KTraceMarker(KTRACE_EVENT_B_TONECURVE);
      FillTag(in);
      InitialiseIfAsked(in);
      if (in.stats != nullptr) {
        engine->BuildHistogram(in.stats, static_cast<eHistSelSrc>(in.control.lumaSource),
                               in.control.histogramOnly != 0);
      }
      // After a resync the filter adopts the number this frame carries, so the frame passes the
      // sequence test in ComputeCurve. That is why this must precede the call.
      if (resync != 0) {
        expectedSequence = in.control.sequence;
        resync = 0;
      }
      const bool requested = FixedParameters(in);
      curveFetched = ComputeCurve(in, requested);
      // Must come before the post, since these fields are written into the buffer that is posted.
      FillHostFields(in);
      if (curveFetched && bUpdateSuspended == 0) {
        // Advances first because PostCurve copies the member into the tag: a curve computed for
        // sequence 7 goes out tagged 8, and 65535 wraps to 0.
        expectedSequence = static_cast<uint16_t>(expectedSequence + 1);
        PostCurve(outputBuffer, in.meta->head.frameNumber);
        if (requested) freeRunning = 0;
      } else if (((in.meta->toneShading.multiPass >> 12) & 0xF) == kMultiPassLast) {
        // A frame with 2 in bits 12 to 15 of multiPass, such as 0x2000, is answered even without a
        // curve: a null buffer and the expected sequence unchanged.
        PostCurve(nullptr, in.meta->head.frameNumber);
      }
    }
    RunExposureRatio(in, curveFetched);
    KTraceMarker(KTRACE_EVENT_E_TONECURVE);
  }
  if (outputBuffer != nullptr) outputBuffer->Release();
  outputBuffer = nullptr;
  outputRecord = nullptr;
  CAFilterBase::BufferProcessor(0, buffers, extra);
}

// Mode 1 restarts the value and modes 2 and 4 keep the minimum. Lux 300 in mode 1, 120 in mode 2
// and 200 in mode 4 leave 120, which ComputeCurve uses for a standalone frame.
void CToneCurve::TrackLux(const FrameInputs& in) {
  const uint32_t mode = in.meta->toneShading.frameMode;
  const uint16_t lux = in.meta->toneShading.sceneLux;
  if (mode == 1) trackedLux = lux;
  if (mode == 2 || mode == 4) trackedLux = std::min(trackedLux, lux);
}

// Does not wait for a buffer: an empty pool costs this frame its curve. On failure both members
// end up null, so BufferProcessor does not release the buffer a second time and RunExposureRatio
// returns early.
bool CToneCurve::TakeOutputBuffer() {
  CBufferPool* pool = BufferPoolGet(0);
  if (OutputGet(0) == nullptr || pool == nullptr) return false;
  outputBuffer = pool->Get(os::kNoWait);
  outputRecord = PayloadOf<sToneCurveMetaData>(outputBuffer);
  if (outputRecord == nullptr) {
    if (outputBuffer != nullptr) outputBuffer->Release();
    outputBuffer = nullptr;
    return false;
  }
  outputBuffer->PayloadSet(sToneCurveMetaData::kCurvePayload);
  return true;
}

void CToneCurve::LocateHostSections(FrameInputs& in) {
  const q6isp::HostSections host(in.host);
  if (!host.Present()) return;
  in.hostVersion = host.Version();
  // A section counts only when it lies wholly inside the buffer.
  in.hostTone = host.SectionAs<sCIspMetaDataSharedToneCurve>(kToneSectionWord);
  // The size asked for includes the head, so the bounds check covers everything up to the end of
  // the histogram; the pointer then moves past the head.
  std::byte* histogram = host.Section(
      kHistogramSectionWord, q6isp::wire::kHostHistogramSectionHead + sizeof(sCIspHistMetaData));
  if (histogram != nullptr) {
    in.hostHistogram =
        reinterpret_cast<sCIspHistMetaData*>(histogram + q6isp::wire::kHostHistogramSectionHead);
  }
  if (in.hostTone != nullptr) {
    // Suspension reports a freeze whatever the control says; otherwise a nonzero control value
    // becomes 1.
    in.hostTone->freeze = bUpdateSuspended != 0 ? 1u : (in.control.freeze != 0 ? 1u : 0u);
  }
}

// Packs the frame number into bits 0 to 7 and the flags above it. Frame 0x123 with bracketFlag 1,
// BC 2, flash 0 and auxFlags 1 gives 0x23 + 0x100 + 0x400 + 0x2000 = 0x2523.
void CToneCurve::FillTag(const FrameInputs& in) {
  const auto& f = in.meta->toneShading;
  uint16_t tag = static_cast<uint16_t>(in.meta->head.frameNumber & 0xFF);
  tag |= static_cast<uint16_t>((f.bracketFlag & 1) << 8);
  tag |= static_cast<uint16_t>((f.BC & 7) << 9);
  tag |= static_cast<uint16_t>((f.flash & 1) << 12);
  tag |= static_cast<uint16_t>((f.auxFlags & 7) << 13);
  outputRecord->tag = tag;
}

// A request of 1 initialises at once, and the first 0 after a nonzero request initialises once
// more, so 1, 0, 0 does it on the first two frames. A standalone frame adds mode 1 afterwards.
void CToneCurve::InitialiseIfAsked(const FrameInputs& in) {
  const uint8_t request = in.control.initRequest;
  if (request == 1 || (request == 0 && initRequested != 0)) engine->Initialize(0);
  if (in.meta->toneShading.standaloneFrame != 0) engine->Initialize(1);
  initRequested = request != 0 ? 1 : 0;
}

// Returns whether a curve is requested. Modes 5 and 6 always request one and stop free running;
// customParams keeps the parameters already in the engine. LocateHostSections must have run, or
// the host's values are missed.
bool CToneCurve::FixedParameters(const FrameInputs& in) {
  const uint32_t mode = in.control.mode;
  if (mode != 5 && mode != 6) return in.control.forceA != 0 || in.control.forceB != 0;
  freeRunning = 0;
  if (customParams == 0) {
    // The host's own values exist from its record version 26 on.
    if (in.hostTone != nullptr && in.hostVersion >= kHostSectionVersion) {
      const sCIspMetaDataSharedToneCurve& host = *in.hostTone;
      engine->SetCurveParam(static_cast<short>(host.blackLevel.get()),
                            static_cast<short>(host.whiteWeight.get()),
                            static_cast<short>(host.linearityWhite.get()),
                            static_cast<short>(host.maxAdjustment.get()),
                            static_cast<short>(host.linearityBlack.get()));
    } else {
      engine->SetCurveParam(kFixedParams[0], kFixedParams[1], kFixedParams[2], kFixedParams[3],
                            kFixedParams[4]);
    }
  }
  engine->SetManualControl(true);
  return true;
}

// True means that outputRecord holds a new curve. A frame with another sequence number, without a
// request while free running is off, or meant for the histogram alone leaves the record without
// one.
bool CToneCurve::ComputeCurve(const FrameInputs& in, bool requested) {
  const bool turn = in.control.sequence == expectedSequence;
  if (!turn || !(requested || freeRunning != 0) || in.control.histogramOnly != 0) return false;
  const uint16_t lux = in.meta->toneShading.standaloneFrame != 0 ? trackedLux : in.control.lux;
  if (engine->Process(lux, in.control.gain) != 1) return false;
  engine->GetMetaData(outputRecord);
  return true;
}

void CToneCurve::PostCurve(CBuffer* buffer, uint32_t frameNumber) {
  CPipe* pipe = OutputGet(0);
  if (pipe == nullptr) return;
  const sToneCurveOutputTag tag{.sequence = expectedSequence,
                                .pad = {},
                                .one = 1,
                                .kind = kTagKind,
                                .frameNumber = frameNumber};
  CBuffer* const references[1] = {buffer};
  // A full pipe loses the curve without a retry, and the expected sequence is not taken back.
  if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references, vrn::BytesOf(tag)),
                 os::kNoWait) != 0) {
    VRN_ERROR("%s: output 0 is full, curve of frame %u lost\n", NameGet(), frameNumber);
  }
}

void CToneCurve::FillHostFields(FrameInputs& in) {
  // Both validity bytes are cleared first, so a reader never takes what the pool buffer held
  // before for this frame's data.
  outputRecord->hostValid = 0;
  reinterpret_cast<uint8_t*>(&outputRecord->histogram)[0] = 0;
  if (bUpdateSuspended == 0) {
    engine->GetHostMetaData(&outputRecord->host);
    outputRecord->hostValid = 1;
  }
  if (in.stats != nullptr && histogramOutput != 0) {
    engine->MakeRGBYHistogram(
        in.stats, in.hostHistogram != nullptr ? in.hostHistogram : &outputRecord->histogram);
  } else if (in.hostHistogram != nullptr) {
    // With no new histogram, the first byte is zeroed so that the host section does not pass as
    // filled.
    reinterpret_cast<uint8_t*>(in.hostHistogram)[0] = 0;
  }
}

void CToneCurve::RunExposureRatio(const FrameInputs& in, bool curveFetched) {
  const bool wanted =
      in.meta->toneShading.hdrFlag != 0 || hdrEngine->ModeGet() == CAEHdrExposureRatio::kModeAEBias;
  CPipe* pipe = OutputGet(1);
  if (!wanted || pipe == nullptr || outputRecord == nullptr || in.stats == nullptr) return;
  if (in.control.exposureRatio != in.meta->toneShading.exposureGainE) return;
  // Without a fetched curve the record still lacks the engine's data that BuildEndHist is given.
  // Writing it now cannot disturb a posted buffer, because the buffer is posted only when the
  // curve was fetched.
  if (!curveFetched) engine->GetMetaData(outputRecord);
  hdrEngine->BuildEndHist(in.stats, outputRecord);
  sAEHDRExposureOutputMeta result{};
  hdrEngine->Process(in.meta, &result);
  // Only a changed result that is not on hold goes out; it travels in the extra record beside a
  // null buffer.
  if (result.changed != 1 || result.hold != 0) return;
  CBuffer* const none[1] = {nullptr};
  if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), none, vrn::BytesOf(result)), os::kNoWait) !=
      0) {
    VRN_ERROR("%s: output 1 is full\n", NameGet());
  }
}
