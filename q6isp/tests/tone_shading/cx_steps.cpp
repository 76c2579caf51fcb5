// The frame-history steps: a frame from the capture filter as its frame message and ten buffers,
// the messages on "ChronelOut" and "ChronelSink" taken one at a time, the filter's setters by
// command code, and the channel's counts.
#include <array>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/tone_shading/cx_rig.h"
#include "q6isp/wire/frame_extra_info.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"

namespace {

using chronel_test::TheRig;

constexpr uint64_t kNoFilter = 0xDEAD'0001, kNoBuffer = 0xDEAD'0002;
constexpr uint32_t kFrameRate30 = 30 << 8;
constexpr uint32_t kShortExposureUs = 5'000, kLongExposureUs = 20'000;
constexpr uint32_t kTimeStep = 100;
constexpr uint8_t kBracketMode = 15;
constexpr uint32_t kNone = 0xFFFF'FFFF;
constexpr size_t kSlots = 10, kImage = 0, kRecord = 1, kHost = 2, kHistory = 5, kSifr = 8;
/// A SIFR image carries its frame's number plus this.
constexpr uint32_t kSifrNumberOffset = 1'000;

uint64_t Answer(int result, uint32_t value = 0) {
  return static_cast<uint64_t>(static_cast<uint32_t>(result)) << 32 | value;
}

uint32_t NumberOf(const CBuffer* image) {
  if (image == nullptr) return kNone;
  uint32_t number;
  std::memcpy(&number, image->DataGet(0).data(), sizeof(number));
  return number;
}

CBuffer* Image(uint32_t number) {
  CBuffer* const image = TheRig().images->Get(os::kNoWait);
  if (image != nullptr) std::memcpy(image->DataGet(0).data(), &number, sizeof(number));
  return image;
}

/// a: the frame number; b: frame_flag bits; c: the focus sum (low word) and the time stamp (high
/// word, the frame number × 100 when 0).
uint64_t FrameStep(uint64_t number, uint64_t flags, uint64_t c) {
  chronel_test::Rig& rig = TheRig();
  if (rig.filter == nullptr) return kNoFilter;
  const auto frame = static_cast<uint32_t>(number);
  const uint64_t stamp = (c >> 32) != 0 ? c >> 32 : uint64_t{frame} * kTimeStep;
  std::array<CBuffer*, kSlots> buffers{};
  buffers[kImage] = Image(frame);
  buffers[kHistory] = Image(frame);
  buffers[kRecord] = rig.records->Get(os::kNoWait);
  buffers[kHost] = rig.hostBuffers->Get(os::kNoWait);
  const bool sifr = (flags & chronel_test::frame_flag::kSifrOutput) != 0;
  if (sifr) buffers[kSifr] = Image(frame + kSifrNumberOffset);
  bool complete = !sifr || buffers[kSifr] != nullptr;
  for (const size_t slot : {kImage, kHistory, kRecord, kHost})
    complete = complete && buffers[slot] != nullptr;
  if (complete) {
    auto& r = *reinterpret_cast<q6isp::sMetaData*>(buffers[kRecord]->DataGet(0).data());
    std::memset(&r, 0, sizeof(r));
    r.head.frameNumber = frame;
    r.head.timestamp = stamp;
    r.head.frameRate = kFrameRate30;
    r.toneShading.integrationTime =
        (flags & chronel_test::frame_flag::kLongExposure) != 0 ? kLongExposureUs : kShortExposureUs;
    r.ltm.prevMS = (flags & chronel_test::frame_flag::kStore) != 0 ? 1 : 0;
    r.toneShading.flash = (flags & chronel_test::frame_flag::kCaptureNow) != 0 ? 1 : 0;
    r.history.focusValues[0] = static_cast<int64_t>(static_cast<uint32_t>(c));
    r.history.focusFullScale = 1;
    r.history.hostMetaDataMode = 1;
    if ((flags & chronel_test::frame_flag::kBracketed) != 0) {
      r.toneShading.bracketFlag = 1;
      r.ltm.brM = kBracketMode;
    }
    r.history.sifrOutput = sifr ? 1 : 0;
    const bool paired = (flags & chronel_test::frame_flag::kPaired) != 0;
    r.sensor.frameTag = (paired ? 2u : 1u) << 24 | (paired ? frame & 0xFFFFFF : 0);
    r.focusFrame.channel = static_cast<uint8_t>(flags >> chronel_test::frame_flag::kChannelShift);
    q6isp::wire::sCIspMetaDataShared header{};
    header.version = q6isp::wire::kHostMetaDataVersion;
    header.timeCodeLow = static_cast<uint32_t>(stamp);
    header.timeCodeHigh = static_cast<uint32_t>(stamp >> 32);
    std::memcpy(buffers[kHost]->DataGet(0).data(), &header, sizeof(header));
  }
  q6isp::wire::sFrameExtraInfo info{};
  info.frameNumber = frame;
  CPipe* const input =
      (flags >> chronel_test::frame_flag::kChannelShift) == chronel_test::kPairChannel
          ? rig.pairInput
          : rig.input;
  int posted = -1;
  if (complete) posted = input->Post(vrnMsg::Buffers(0, buffers, vrn::BytesOf(info)), os::kForever);
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  // The filter is more urgent than the harness: once its input is empty, the frame is done.
  while (input->CountGet() != 0) os::Sleep(1);
  return complete ? static_cast<uint64_t>(static_cast<uint32_t>(posted)) : kNoBuffer;
}

/// The message last taken from "ChronelOut", held until the next.
std::array<CBuffer*, vrn::kMaxBuffersPerMessage> last{};
q6isp::wire::sFrameExtraInfo lastInfo{};

void ReleaseLast() {
  for (CBuffer*& buffer : last) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

/// a: how long to wait, ms. 0 when nothing came; else bit 63, the option byte in bits 48-55, the
/// slot-5 image's number + 1 in bits 32-47 (0: none), the slot-0 image's number in the low word.
uint64_t OutStep(uint64_t waitMs, uint64_t, uint64_t) {
  ReleaseLast();
  vrnMsg message;
  if (TheRig().out->Pend(&message, os::Milliseconds(static_cast<int>(waitMs))) != 0) return 0;
  const std::span<CBuffer* const> references = message.References();
  std::copy(references.begin(), references.end(), last.begin());
  std::memcpy(&lastInfo, message.buffers.extra, sizeof(lastInfo));
  const uint32_t evicted = last[kHistory] != nullptr ? NumberOf(last[kHistory]) + 1 : 0;
  return uint64_t{1} << 63 | uint64_t{lastInfo.option} << 48 | uint64_t{evicted & 0xFFFF} << 32 |
         NumberOf(last[kImage]);
}

/// A field of the last message: 0 its record's multi-pass word, 1 the record's capture frame
/// type, 2 the message's frame number, 3 its history marker, 4 whether it has host metadata, 5
/// the record's bracket index, 6 the number of the slot-8 (SIFR) image, 7 the record's exposure
/// time.
uint64_t LastStep(uint64_t field, uint64_t, uint64_t) {
  const auto* r = last[kRecord] != nullptr
                      ? reinterpret_cast<const q6isp::sMetaData*>(last[kRecord]->DataGet(0).data())
                      : nullptr;
  switch (field) {
    case 0:
      return r != nullptr ? r->toneShading.multiPass.get() : kNone;
    case 1:
      return r != nullptr ? r->history.captureFrameType32.get() : kNone;
    case 2:
      return lastInfo.frameNumber.get();
    case 3:
      return lastInfo.historyMarker;
    case 4:
      return last[kHost] != nullptr ? 1 : 0;
    case 5:
      return r != nullptr ? r->history.bracketIndex : kNone;
    case 6:
      return NumberOf(last[kSifr]);
    case 7:
      return r != nullptr ? r->toneShading.integrationTime.get() : kNone;
    default:
      return kNone;
  }
}

/// The messages waiting on "ChronelSink", taken and counted.
uint64_t SinkStep(uint64_t, uint64_t, uint64_t) {
  uint64_t count = 0;
  vrnMsg message;
  while (TheRig().sink->Pend(&message, os::kNoWait) == 0) {
    for (CBuffer* buffer : message.References()) {
      if (buffer != nullptr) buffer->Release();
    }
    ++count;
  }
  return count;
}

/// a: the command code, with the channel in bits 8-15; b and c its arguments. The setter's result
/// in the high word, an answer in the low one. A capture request packs b as retain (bit 0),
/// indexed (1), selection type (2-3), frame count (4-7) and up to eight 4-bit indices from bit 8;
/// c is its time.
uint64_t CommandStep(uint64_t a, uint64_t b, uint64_t c) {
  CChronelQ5* const f = TheRig().filter;
  if (f == nullptr) return kNoFilter;
  const unsigned long ch = (a >> 8) & 0xFF;
  unsigned int value = 0;
  switch (static_cast<int>(a & 0xFF)) {
    case static_cast<int>(eChronelCmd::PropertyWrite):
      return Answer(f->PropertyWrite(ch, static_cast<unsigned>(b), static_cast<unsigned>(c)));
    case static_cast<int>(eChronelCmd::PropertyRead): {
      const int result = f->PropertyRead(ch, static_cast<unsigned>(b), &value);
      return Answer(result, value);
    }
    case static_cast<int>(eChronelCmd::DepthSet):
      return Answer(f->DepthSet(ch, static_cast<uint16_t>(b), static_cast<uint16_t>(c)));
    case static_cast<int>(eChronelCmd::SnapShot): {
      sChronelSnapShot request{};
      request.retain = b & 1;
      request.requestType = (b >> 1) & 1;
      request.frameStoreType = (b >> 2) & 3;
      request.frameCount = (b >> 4) & 0xF;
      // Bit 48: a capture of bracketing mode 15, which holds the first frame's LTM and record.
      request.bracketMode = (b >> 48 & 1) != 0 ? kBracketMode : kNoBracketing;
      for (size_t i = 0; i < sChronelSnapShot::kMaxFrames; ++i) {
        request.frameIndex[i] = static_cast<int8_t>((b >> (8 + 4 * i)) & 0xF);
      }
      request.timeStamp = c;
      // Bit 47: further requests of the capture follow, so its state is kept.
      if ((b >> 47 & 1) != 0) request.bracketTag = sChronelSnapShot::kKeepCaptureState;
      // Bit 40: a capture of the channel's sync group, with its still mask in bits 41-46.
      const unsigned long word = (b >> 40 & 1) != 0 ? ch | (b >> 41 & 0x3F) << 16 | 1ul << 31 : ch;
      return Answer(f->SnapShot(word, &request));
    }
    case static_cast<int>(eChronelCmd::GeneralProcessSessionStart): {
      uint16_t session = 0;
      const int result = f->GeneralProcessSessionStart(static_cast<unsigned>(b), &session);
      return Answer(result, session);
    }
    case static_cast<int>(eChronelCmd::GeneralProcessSessionStop): {
      uint16_t open = 0;
      const int result = f->GeneralProcessSessionStop(static_cast<uint16_t>(b), &open);
      return Answer(result, open);
    }
    case static_cast<int>(eChronelCmd::MultiCamSessionsCreate): {
      // b: group 0's channel mask; every channel in it joins group 0.
      const uint32_t masks[3] = {static_cast<uint32_t>(b), 0, 0};
      uint8_t groups[CChronel::kChannels];
      for (size_t c = 0; c < CChronel::kChannels; ++c) groups[c] = (b >> c & 1) != 0 ? 0 : 255;
      return Answer(f->MultiCamSessionsCreate(b != 0, 1, masks, groups));
    }
    case static_cast<int>(eChronelCmd::BracketingTuningSet): {
      // b: the bracket count; c: the records whose short-exposure word is set, one bit each.
      sCIspBracketingTuningInfo tuning{};
      tuning.count = static_cast<uint8_t>(b);
      for (size_t i = 0; i < sCIspBracketingTuningInfo::kMaxEntries; ++i) {
        tuning.entries[i].sh = (c >> i & 1) != 0 ? 1 : 0;
      }
      return Answer(f->BracketingTuningSet(ch, &tuning));
    }
    case static_cast<int>(eChronelCmd::EnqueueFrameEnable):
      return Answer(f->EnqueueFrameEnable(ch, b != 0, false));
    case static_cast<int>(eChronelCmd::CaptureConfig):
      return Answer(f->CaptureConfig(ch, static_cast<unsigned>(b)));
    case static_cast<int>(eChronelCmd::FlushCapturedFrames):
      return Answer(f->FlushCapturedFrames(ch));
    case static_cast<int>(eChronelCmd::PTSRangeGet): {
      unsigned long long oldest = 0, newest = 0;
      const int result = f->PTSRangeGet(ch, &oldest, &newest);
      return Answer(result, static_cast<uint32_t>(b == 0 ? oldest : newest));
    }
    case chronel_test::kChannelStop:
      return Answer(f->ChannelStop(ch, os::kForever));
    case chronel_test::kChannelStart:
      return Answer(f->ChannelStart(ch));
    default:
      return kNoFilter;
  }
}

/// a: the channel. Its stored frames (bits 0-15), frames dropped on "ChronelOut" (16-31), the
/// shared pool's free entries (32-47) and its depth (48-63).
uint64_t StatStep(uint64_t ch, uint64_t, uint64_t) {
  const CChronelQ5* const f = TheRig().filter;
  if (f == nullptr || ch >= CChronel::kChannels) return kNoFilter;
  const ChChronelDescr& d = f->DescriptorGet(ch);
  return uint64_t{f->StoredCountGet(ch) & 0xFFFF} | uint64_t{d.frameDropped & 0xFFFF} << 16 |
         uint64_t{f->FreeEntriesGet() & 0xFFFF} << 32 | uint64_t{d.depth & 0xFFFF} << 48;
}

constexpr DrvStep kRows[] = {
    {"cxframe", &FrameStep}, {"cxout", &OutStep},     {"cxlast", &LastStep},
    {"cxsink", &SinkStep},   {"cxcmd", &CommandStep}, {"cxstat", &StatStep},
};

}  // namespace

DRV_STEPS(cx, kRows);
