// A captured frame leaves the frame history as still passes on "ChronelOut": how many passes and
// of which kind (`CaptureProcess`), one pass with its own metadata record and, where needed, its
// own host metadata (`Output`), the pass kinds chosen by the bracketing tuning, the capture mode
// and the per-channel multi-pass machine.
#include <algorithm>
#include <array>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "q6isp/filters/Chronel/host_sections.h"
#include "q6isp/wire/host_metadata_capture.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_still";

namespace mp = multi_pass;
using q6isp::sMetaData;

constexpr uint32_t kPlainWord = 0x1;
constexpr uint32_t kSecondPassWord = 0x2001;
constexpr uint32_t kShortExposureWord = 0x3001;
constexpr uint32_t kSubModeWord = 0x42001;
constexpr uint32_t kCaptureModeWord = 0x1001;
/// Bits 12 and 13: a SIFR pass.
constexpr uint32_t kSifrKindBits = 0x3000;
/// The frame-kind byte of a pass message.
constexpr uint8_t kKindBypass = 2;
namespace pass_flag {
inline constexpr uint8_t kRetain = 0x01, kReplaceLtm = 0x02, kHueMap = 0x04, kNoHueMap = 0x10;
}
/// A tuning has 21 records.
constexpr size_t kLastTuningRecord = sCIspBracketingTuningInfo::kMaxEntries - 1;

bool ProjectorPair(const sMetaData& r) {
  const uint32_t mode = r.tail.projectorMode.get();
  return mode == 1 || mode == 2;
}

/// The short-exposure word, kind-4 flag and kind override of a tuning record (bytes 0-3, 40, 41).
struct TuningRecord {
  uint32_t shortExposure;
  uint8_t kindFour;
  uint8_t kindOverride;
};
TuningRecord TuningAt(const sCIspBracketingTuningInfo& tuning, size_t index) {
  const auto& entry = tuning.entries[index];
  TuningRecord record{};
  std::memcpy(&record.shortExposure, &entry, sizeof(record.shortExposure));
  record.kindFour = entry.mbnr3[8];
  record.kindOverride = entry.mbnr3[9];
  return record;
}

uint32_t WithKind(uint32_t word, uint32_t kind) {
  return static_cast<uint32_t>(mp::kKind.with(word, kind));
}

bool HostPassOf(const sMetaData& r) {
  const uint32_t passMode = r.history.passMode.get();
  return passMode == 1 || (passMode == 2 && chronel::StoreInHistory(r));
}

/// A held record lends a pass its white balance and tone mapping: the colour and tone fields only,
/// never the pass's own exposure, capture and bracketing flags or geometry.
void ReplaceColourAndTone(sMetaData& m, const sMetaData& held) {
  m.awb = held.awb;
  m.toneShading.alsUpdateAllowed = held.toneShading.alsUpdateAllowed;
  m.toneShading.lensShadingSearchValue = held.toneShading.lensShadingSearchValue;
  m.ltm.frameWbGains = held.ltm.frameWbGains;
  m.ltm.gamutCheckEnable = held.ltm.gamutCheckEnable;
  m.ltm.spatialCcmInfo = held.ltm.spatialCcmInfo;
  m.ltm.ltmScale = held.ltm.ltmScale;
  m.ltm.ltmGain = held.ltm.ltmGain;
  m.ltm.ltmLumaGain = held.ltm.ltmLumaGain;
  m.ltm.ltmProcMode = held.ltm.ltmProcMode;
}

}  // namespace

int CChronel::CaptureProcess(ChChronelDescr& d, sFrameDescriptor* frame, eCIspCaptureFrameType type,
                             size_t outputChannel) {
  sMetaData* const r = chronel::RecordOf(frame->frame().references[chronel_slot::kMetaData]);
  if (r == nullptr) {
    if (d.keepInQueue == 0) ReleaseOneFrame(frame);
    return 0;
  }
  const int bracketMode = r->ltm.brM;
  uint32_t word = kPlainWord;
  if (chronel::CaptureNow(*r) && chronel::StoreInHistory(*r)) {
    word = d.secondPassEnable != 0 ? kSecondPassWord : kPlainWord;
  } else if ((bracketMode == 1 || bracketMode == 6) && r->history.bracketEV.get() < 0 &&
             !ProjectorPair(*r)) {
    word = kShortExposureWord;
  } else if (r->history.bracketingSubMode == 2 && (bracketMode == 3 || bracketMode == 8)) {
    word = kSubModeWord;
  } else if (d.captureMode == eChronelCaptureMode::kTwoPass) {
    word = kCaptureModeWord;
  }
  if (d.captureMode == eChronelCaptureMode::kTwoPass)
    word = static_cast<uint32_t>(mp::kCaptureMode1.with(word, true));

  if (!chronel::CaptureNow(*r)) {
    if (type == kCaptureSifr) {
      if (r->history.sifrOn != 0) word |= kSifrKindBits;
      (void)Output(d, frame, &word, kCaptureSifr, outputChannel);
    } else if (type == kCaptureMainSifr) {
      const uint8_t keep = d.keepInQueue;
      d.keepInQueue = 1;
      (void)Output(d, frame, &word, kCaptureMain, outputChannel);
      word = WithKind(word, r->history.sifrOn != 0 ? mp::kShortOrSifr : mp::kPlain);
      d.keepInQueue = keep;
      (void)Output(d, frame, &word, kCaptureSifr, outputChannel);
    } else {
      (void)Output(d, frame, &word, type, outputChannel);
    }
    return 0;
  }
  const bool hostPass = HostPassOf(*r);
  if (r->history.passMode.get() == 2 && chronel::StoreInHistory(*r))
    chronel::HistoryStateSet(*r, 1);
  (void)Output(d, frame, &word, type, outputChannel);
  if (hostPass) {
    word = static_cast<uint32_t>(mp::kHostMetaDataPass.with(WithKind(word, mp::kPlain), true));
    (void)Output(d, frame, &word, type, outputChannel);
  }
  return 0;
}

void CChronel::SetMultiPassPerBracket(ChChronelDescr& d, sMetaData& m, sMultiPassProcessing* word) {
  sCIspBracketingTuningInfo& tuning = d.bracketingTuning;
  const int mode = m.ltm.brM;
  if (ProjectorPair(m) || tuning.count == 0) return;
  if (mode != 15 && mode != 16 && mode != 17 && !chronel::CaptureNow(m)) return;
  const size_t index = m.history.bracketIndex;
  if (index >= tuning.count) {
    VRN_ERROR("uBracketingCount[%d] smaller total tuning bracketing count[%d]!!!",
              static_cast<int>(index), static_cast<int>(tuning.count));
    return;
  }
  if (index > kLastTuningRecord) return;
  const TuningRecord record = TuningAt(tuning, index);
  if (m.history.bracketEV.get() < 0 && record.shortExposure != 0)
    *word = WithKind(*word, mp::kShortOrSifr);
  if (record.kindOverride != 0) {
    *word = WithKind(*word, record.kindFour != 0 ? mp::kSecondTuningKind : mp::kShortOrSifr);
  }
  // Each tuning serves one bracket.
  if (index == static_cast<size_t>(tuning.count) - 1) tuning.count = 0;
}

CBuffer* CChronel::PassHostMetaData(ChChronelDescr& d, sMetaData& m, CBuffer* source) {
  CBufferPool* const pool = BufferPoolGet(d.hostMetaPool);
  CBuffer* const fresh = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (fresh == nullptr) {
    VRN_ERROR("ch=%d,frame=%d: Host Meta data buffer unavailable!\n", static_cast<int>(d.channel),
              static_cast<int>(m.head.frameNumber.get()));
    return nullptr;
  }
  const uint64_t semaphore = m.history.focusMetaSemaphore.get();
  if (semaphore != 0 && !os::Wait(static_cast<os::Semaphore>(semaphore), 2)) {
    VRN_ERROR("%s: %s: ch %u Timeout (2ms) waiting for AF meta", NameGet(), "Output",
              static_cast<unsigned>(d.channel));
    const std::span<std::byte> input =
        chronel::host::Section(chronel::host::Bytes(source), q6isp::wire::kSectionInput);
    chronel::host::Put<uint8_t>(input, chronel::host::input::kFocusLate, 1);
  }
  GenerateHostMetaData(m, fresh, source, d, true);
  return fresh;
}

namespace {

/// A SIFR pass takes the SIFR exposure into its record and host metadata.
void ApplySifrExposure(sMetaData& m, std::span<std::byte> host,
                       const q6isp::wire::sCIspMetaDataSharedSIFR& sifr) {
  const uint64_t oldProduct =
      uint64_t{m.history.integrationLines.get()} * m.toneShading.exposureGainA.get() * 256;
  const uint64_t newProduct =
      uint64_t{m.history.sifrGain[0].get()} * m.history.sifrIntegrationLines.get();
  m.toneShading.exposureGainA = m.history.sifrGain[0].get();
  m.history.integrationLines = m.history.sifrIntegrationLines.get();
  m.toneShading.integrationTime = m.history.sifrIntegrationTime.get();
  m.toneShading.exposureGainB = m.history.sifrGain[1].get();
  m.history.gainRatio = static_cast<uint32_t>(base::DivideOrZero(oldProduct, newProduct));
  const std::span<std::byte> ae = chronel::host::Section(host, q6isp::wire::kSectionAE);
  if (!ae.empty()) {
    q6isp::wire::sCIspMetaDataSharedAE exposure;
    std::memcpy(&exposure, ae.data(), sizeof(exposure));
    exposure.exposureTime = sifr.exposureUs.get();
    exposure.analogGain = sifr.analogGain.get();
    exposure.digitalGain = sifr.digitalGain.get();
    exposure.secondGain = static_cast<uint16_t>(m.history.gainRatio.get());
    std::memcpy(ae.data(), &exposure, sizeof(exposure));
  }
  q6isp::wire::sCIspMetaDataShared header;
  std::memcpy(&header, host.data(), sizeof(header));
  const auto stamp = static_cast<uint64_t>(sifr.timestamp.get());
  header.timeCodeLow = static_cast<uint32_t>(stamp);
  header.timeCodeHigh = static_cast<uint32_t>(stamp >> 32);
  std::memcpy(host.data(), &header, sizeof(header));
}

}  // namespace

int CChronel::Output(ChChronelDescr& d, sFrameDescriptor* frame, sMultiPassProcessing* word,
                     eCIspCaptureFrameType type, size_t outputChannel) {
  CBuffer* const* const slots = frame->frame().references;
  const sMetaData* const r = chronel::RecordOf(slots[chronel_slot::kMetaData]);
  if (type > kCaptureMainSifr) {
    VRN_ERROR("invalid captureFrameType!!!! %d, change to capture main frame",
              static_cast<int>(type));
    type = kCaptureMain;
  }
  CBufferPool* const metaPool = BufferPoolGet(d.metaPool);
  CBuffer* const metaBuffer = metaPool != nullptr ? metaPool->Get(os::kNoWait) : nullptr;
  sMetaData* const m = chronel::RecordOf(metaBuffer);
  if (m == nullptr || r == nullptr) {
    VRN_ERROR("ch=%d,frame=%d Meta data buffer unavailable!\n", static_cast<int>(d.channel),
              r != nullptr ? static_cast<int>(r->head.frameNumber.get()) : 0);
    if (metaBuffer != nullptr) metaBuffer->Release();
    return -1;
  }
  *m = *r;
  const bool bracketed = chronel::CaptureNow(*m) || chronel::Bracketing(*m) ||
                         chronel::SecondBracketing(*m) ||
                         (d.captureTag & sChronelSnapShot::kBracketed) != 0;
  m->history.bracketIndex = 0;
  if (d.bracketingTuning.count != 0 && bracketed) m->history.bracketIndex = d.bracketIndex++;
  SetMultiPassPerBracket(d, *m, word);

  CBuffer* host = slots[chronel_slot::kHostMetaData];
  CBuffer* generated = nullptr;
  const bool hostPass = mp::kHostMetaDataPass.in(*word);
  if (chronel::CaptureNow(*m)) {
    d.requestedIndex = 255;
    m->ltm.hrOn = 0;
    m->history.hostMetaDataPass = 0;
    if (hostPass) {
      m->history.hostMetaDataPass = 1;
      m->history.still = 1;
      generated = PassHostMetaData(d, *m, host);
      if (generated == nullptr) {
        metaBuffer->Release();
        return -1;
      }
    }
  } else if (chronel::Bracketing(*m) || chronel::SecondBracketing(*m)) {
    d.requestedIndex = 255;
  } else if (d.keepInQueue != 0) {
    chronel::HistoryStateSet(*m, d.historyState);
  }
  const bool inPlace = d.keepInQueue != 0 && !chronel::CaptureTagged(*m);
  const bool mainOfBoth =
      type == kCaptureMain && m->history.captureFrameType32.get() == kCaptureMainSifr;
  if (generated == nullptr && (inPlace || mainOfBoth)) {
    generated = PassHostMetaData(d, *m, host);
    if (generated == nullptr) {
      metaBuffer->Release();
      return -1;
    }
  }
  if (generated != nullptr) host = generated;
  m->history.captureFrameType32 = type;

  if (type == kCaptureSifr && m->history.sifrOn == 0) {
    VRN_WARNING(
        "Request capture frame type is sifr but sifr is off, send the main frame for capture "
        "instead\n");
    type = kCaptureMain;
    m->history.captureFrameType32 = type;
  }
  const std::span<std::byte> hostBytes = chronel::host::Bytes(host);
  const std::span<std::byte> input = chronel::host::Section(hostBytes, q6isp::wire::kSectionInput);
  const std::span<std::byte> sifrSection =
      chronel::host::Section(hostBytes, q6isp::wire::kSectionSIFR);
  if (!sifrSection.empty()) {
    chronel::host::Put<uint8_t>(input, chronel::host::input::kCaptureFrameType,
                                static_cast<uint8_t>(type));
    if (type == kCaptureSifr) {
      q6isp::wire::sCIspMetaDataSharedSIFR sifr;
      std::memcpy(&sifr, sifrSection.data(), sizeof(sifr));
      ApplySifrExposure(*m, hostBytes, sifr);
    }
  }
  chronel::host::Put<uint32_t>(input, chronel::host::input::kHistoryWord, m->sensor.frameTag.get());
  chronel::host::Put<uint8_t>(input, chronel::host::input::kRequestedIndex, d.requestedIndex);

  chronel::SourceModeSet(*m, chronel::kSourceDma);
  m->toneShading.multiPass = *word;
  m->history.still = 1;

  // The pass message.
  const bool anyBracketing = chronel::Bracketing(*m) || chronel::SecondBracketing(*m);
  const bool hueMap = slots[chronel_slot::kHueMap] != nullptr && !anyBracketing;
  const bool replaceLtm = anyBracketing ? (d.captureTag & sChronelSnapShot::kBracketed) != 0
                                        : m->history.ltmReplace != 0;
  const bool retain =
      chronel::CaptureNow(*m) && HostPassOf(*m) && m->history.hostMetaDataPass.get() == 0
          ? true
          : d.keepInQueue != 0;
  q6isp::wire::sFrameExtraInfo info{};
  info.frameNumber = m->head.frameNumber.get();
  info.width = static_cast<uint16_t>(m->head.width.get());
  info.height = static_cast<uint16_t>(m->head.height.get());
  d.bankToggle = d.bankOpMode == 1 ? (d.bankToggle == 0 ? 1 : 0) : 0;
  info.bank = d.bankToggle;
  info.captureMode = static_cast<uint8_t>(d.captureMode);
  info.stillChannelMask = static_cast<uint8_t>(stillMaskCopy);
  info.frameKind = chronel::SecondBracketing(*m) && d.hostMetaMode == 1 ? 0 : kKindBypass;
  info.option = static_cast<uint8_t>((retain ? pass_flag::kRetain : 0) |
                                     (replaceLtm ? pass_flag::kReplaceLtm : 0) |
                                     (hueMap ? pass_flag::kHueMap : pass_flag::kNoHueMap));
  if (replaceLtm) {
    const sMetaData* const captured = chronel::RecordOf(d.capturedMeta);
    if (captured != nullptr) ReplaceColourAndTone(*m, *captured);
  }
  CLogger::Log(
      "XH Output: frame=%d ch=%ld retain %d repLTMBuf %d tag 0x%x %x HM %d FT %d sifr %d %d %d %d "
      "mask %x\n",
      static_cast<int>(info.frameNumber.get()), static_cast<long>(d.channel), retain ? 1 : 0,
      replaceLtm ? 1 : 0, d.captureTag, *word, static_cast<int>(m->history.hostMetaDataPass.get()),
      static_cast<int>(type), m->history.sifrOn, m->history.sifrOutput, 0, 0, stillMaskCopy);
  if (slots[chronel_slot::kHostMetaData] == nullptr) {
    VRN_ERROR("ch=%zu,frame=%d:hostMeta buf unavailable for still capture.",
              static_cast<size_t>(d.channel), static_cast<int>(info.frameNumber.get()));
  }
  const std::array<CBuffer*, sFrameDescriptor::kSlots> message{
      type == kCaptureSifr ? slots[chronel_slot::kSifr] : slots[chronel_slot::kHistoryImage],
      metaBuffer,
      host,
      slots[chronel_slot::kHueMap],
      slots[chronel_slot::kFour],
      slots[chronel_slot::kEvictedImage],
      slots[chronel_slot::kHistoryImage],
      slots[chronel_slot::kSeven],
      d.capturedLtm,
      slots[chronel_slot::kNine]};
  const int posted = PostBuffers(outputChannel, 0, message, vrn::BytesOf(info)) ? 0 : -1;
  const bool lastPass = mp::kIndex.in(*word) + 1 == mp::kCount.in(*word);
  const bool captured = chronel::CaptureNow(*m);

  // After the post.
  if (chronel::Bracketing(*m) && m->history.bracketLast != 0 &&
      (d.captureTag & sChronelSnapShot::kKeepCaptureState) != 0) {
    ResetCaptureParams(d);
  }
  if ((chronel::Bracketing(*m) && m->history.bracketLast != 0) || (captured && !retain)) {
    stillMask &= ~(1u << d.channel);
    d.bracketIndex = 0;
    if (stillMask == 0) stillMaskCopy = 0;
  }
  if (generated != nullptr) generated->Release();
  // A frame read in place stays the history's whatever its flags.
  if (!inPlace && lastPass && !InQueue(d, frame)) {
    if (!captured && !mainOfBoth) ReleaseOneFrame(frame);
    if (captured && (!HostPassOf(*m) || hostPass)) ReleaseOneFrame(frame);
  }
  metaBuffer->Release();
  return posted;
}

bool CChronel::InQueue(const ChChronelDescr& d, const sFrameDescriptor* frame) const {
  for (size_t i = 0; i < d.frameQueue->CountGet(); ++i) {
    if (d.frameQueue->PeekByIndex(i) == &frame->entry) return true;
  }
  return false;
}

void CChronel::UpdateCaptureMode(ChChronelDescr& d) {
  if (d.requestedCaptureMode == d.captureMode) return;
  d.captureMode = d.requestedCaptureMode;
  switch (d.captureMode) {
    case eChronelCaptureMode::kSingle:
    case eChronelCaptureMode::kThird:
      d.passCount = 1;
      break;
    case eChronelCaptureMode::kTwoPass:
      d.passCount = 2;
      break;
  }
}

void CChronel::CmdCaptureConfig(ChChronelDescr& d, uint32_t mode) {
  d.requestedCaptureMode = static_cast<eChronelCaptureMode>(mode);
  if (MultiPassIdle(d)) UpdateCaptureMode(d);
}

int CChronel::FSMChMultiPassInit(ChChronelDescr& d) {
  UpdateCaptureMode(d);
  d.passIndex = 0;
  d.passAbort = 0;
  d.passFrame = nullptr;
  return 0;
}

int CChronel::FSMChMultiPassOutput(ChChronelDescr& d) {
  uint32_t word =
      static_cast<uint32_t>(mp::kCount.with(mp::kIndex.with(0u, d.passIndex), d.passCount));
  if (d.captureMode == eChronelCaptureMode::kTwoPass) {
    word = WithKind(word, mp::kCaptureModePass);
    if (d.passIndex == 0) word = static_cast<uint32_t>(mp::kFirstOfTwo.with(word, true));
  }
  const sMetaData* const r =
      d.passFrame != nullptr
          ? chronel::RecordOf(d.passFrame->frame().references[chronel_slot::kMetaData])
          : nullptr;
  const bool bracketed = r != nullptr && (chronel::Bracketing(*r) || chronel::SecondBracketing(*r));
  if (d.passFrame != nullptr) (void)Output(d, d.passFrame, &word, kCaptureMain, d.channel);
  ++d.passIndex;
  int next = chronel::fsm_event::kPause;
  if (d.passIndex >= d.passCount) {
    next = chronel::fsm_event::kDone;
  } else if (d.passPause == 0 || d.passAbort != 0 || bracketed) {
    next = chronel::fsm_event::kNext;
  }
  (void)CFSM::PostCallback(d.multiPassFsm, next);
  return 0;
}
