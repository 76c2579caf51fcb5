// General processing: the host's reprocessing sessions, the per-channel cache of the setting
// buffers, and a request's way through the filter with the metadata record built for it. The
// request record comes from the host: its section offsets, its output count and its sensor
// values are bounded before use, and a sensor section whose bit depth, black or white level makes
// no sense counts as absent.
#include <algorithm>
#include <array>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "q6isp/filters/Chronel/general_request.h"
#include "q6isp/filters/Chronel/host_sections.h"
#include "q6isp/filters/IC/range_expansion.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_general";

using q6isp::sMetaData;

namespace port {
inline constexpr size_t kOut = 0, kStrip = 4;
}
/// Input buffers of a request.
namespace request_slot {
inline constexpr size_t kImage = 0, kSecond = 1, kThird = 2, kRecord = 3;
}

// Defaults of a record without a sensor or a regeneration section.
constexpr uint16_t kUnity88 = 0x100, kUnityWb = 0x1000, kToneDefault = 0x4000;
constexpr uint32_t kDefaultColourTemperature = 4000;
constexpr uint8_t kDefaultRegenerationByte = 0x80;
constexpr uint16_t kDefaultAETarget = 200;
constexpr uint16_t kLtmStrength = 0x2000;
/// Pixel-format codes 4 to 8 are processed as format 7, the others as 0x21.
constexpr uint32_t kFormatPacked = 7, kFormatOther = 0x21;
constexpr size_t kCurvePoints = 257;
/// Format-word marks of a single-step frame.
constexpr base::Bit kSingleStepA{8}, kRequestFlag{32}, kSingleStepB{40};
constexpr base::Field kSingleStepPair{.shift = 16, .width = 2};
constexpr base::Field kFirstPixelRaw{.shift = 24, .width = 8};
constexpr base::Field kBayerOrder{.shift = 0, .width = 8};

/// Output descriptor kinds and their slots.
constexpr uint16_t kKindStream0 = 0, kKindStream1 = 1, kKind12 = 0x12, kKind19 = 0x19;
constexpr uint16_t kKindSlot0 = 3, kKindSlot1 = 0xD, kKindSlot4 = 0x10;

void SetGains(sMetaData& m, uint16_t g0, uint16_t g1, uint16_t g2, uint16_t a, uint16_t b) {
  const chronel::request::Gains gains = chronel::request::DeriveGains(g0, g1, g2, a, b);
  m.head.colourGains = {.r = gains.red, .gr = g1, .gb = g1, .b = gains.blue};
  m.ltm.frameWbGains = {.r = g0, .gr = g1, .gb = g1, .b = g2};
  m.history.scaledGains[0] = static_cast<uint16_t>(gains.red << gains.shift);
  m.history.scaledGains[1] = static_cast<uint16_t>(g1 << gains.shift);
  m.history.scaledGains[2] = static_cast<uint16_t>(g1 << gains.shift);
  m.history.scaledGains[3] = static_cast<uint16_t>(gains.blue << gains.shift);
  m.history.largestToneWord = std::max(a, b);
  m.history.gainRatioMax = gains.ratio;
}

void IdentityColour(sMetaData& m) {
  for (size_t i = 0; i < 9; ++i) {
    m.ltm.spatialCcmInfo.colorMatrix[i] = static_cast<int16_t>(i % 4 == 0 ? kUnityWb : 0);
  }
}

}  // namespace

// Sessions.

int CChronel::CmdSessionStart(sChronelCmdSessionStart& command) {
  for (size_t slot = 0; slot < kSessions; ++slot) {
    if (sessions_[slot].active != 0) continue;
    sessions_[slot] = {.type = static_cast<eGeneralProcessingType>(command.type), .active = 1};
    command.session = static_cast<uint16_t>(slot);
    command.result = 0;
    return 0;
  }
  VRN_ERROR("%s: Maximum general process sessions reached!\n", NameGet());
  command.session = 0xffff;
  command.result = -1;
  return 0;
}

int CChronel::CmdSessionStop(sChronelCmdSessionStop& command) {
  if (command.session < kSessions) {
    sessions_[command.session].active = 0;
    command.result = 0;
  } else {
    VRN_ERROR("%s: Invalid session ID!\n", NameGet());
    command.result = -1;
  }
  command.openCount = static_cast<uint16_t>(std::count_if(
      sessions_.begin(), sessions_.end(), [](const Session& s) { return s.active != 0; }));
  return 0;
}

// The setting cache.

int CChronel::CacheSetting(ChChronelDescr& d, uint32_t frameNumber) {
  auto* const entry = static_cast<sFrameDescriptor*>(settingPool_->Get());
  if (entry == nullptr) return -1;
  *entry = sFrameDescriptor{};
  entry->entry.type = eCListMsgCmdType::kBufferReferences;
  entry->frame().count = d.settingBuffers.size();
  for (size_t i = 0; i < d.settingBuffers.size(); ++i) {
    entry->frame().references[i] = d.settingBuffers[i];
    if (d.settingBuffers[i] != nullptr) d.settingBuffers[i]->Retain();
  }
  entry->tag = frameNumber;
  if (sEntry* const old = d.settingCache->Get(nullptr)) {
    for (CBuffer* buffer : old->buffers.references) {
      if (buffer != nullptr) buffer->Release();
    }
    (void)settingPool_->Return(old);
  }
  if (d.settingCache->Put(&entry->entry) != 0) {
    for (CBuffer* buffer : entry->frame().references) {
      if (buffer != nullptr) buffer->Release();
    }
    (void)settingPool_->Return(entry);
    return -1;
  }
  return 0;
}

void CChronel::ClearCachedSetting(ChChronelDescr& d) {
  if (d.settingCache == nullptr) return;
  while (sEntry* const old = d.settingCache->Get(nullptr)) {
    for (CBuffer*& buffer : old->buffers.references) {
      if (buffer != nullptr) buffer->Release();
      buffer = nullptr;
    }
    (void)settingPool_->Return(old);
  }
}

// A request.

void CChronel::GeneralProcessing(ChChronelDescr& d, std::span<CBuffer*> buffers) {
  using chronel::At;
  chronel::request::Request request;
  if (!chronel::request::Read(chronel::host::Bytes(At(buffers, request_slot::kRecord)), request))
    return;
  const uint16_t session = request.record.session.get();
  if (session >= kSessions) {
    VRN_ERROR("%s: Invalid session ID!\n", NameGet());
    return;
  }
  if (sessions_[session].active == 0) {
    VRN_ERROR("%s: Session not started!\n", NameGet());
    return;
  }
  for (ChChronelDescr& channel : descr_) {
    if (channel.settingCache->CountGet() == 0) (void)CacheSetting(channel, 0);
  }
  CBufferPool* const pool = BufferPoolGet(d.metaPool);
  CBuffer* const metaData = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (chronel::RecordOf(metaData) == nullptr) {
    VRN_ERROR("%s: Meta data buffer unavailable!\n", NameGet());
    if (metaData != nullptr) metaData->Release();
    return;
  }
  CBuffer* const second = At(buffers, request_slot::kSecond);
  GenerateMetaData(d, second, At(buffers, request_slot::kRecord), metaData);
  const sMetaData& m = *chronel::RecordOf(metaData);
  CBuffer* const image = At(buffers, request_slot::kImage);
  CBuffer* const third = At(buffers, request_slot::kThird);
  switch (sessions_[session].type) {
    case eGeneralProcessingType::kFrame: {
      const std::array<CBuffer*, sFrameDescriptor::kSlots> frame{image, metaData, third};
      const q6isp::wire::sFrameExtraInfo info{};
      (void)PostBuffers(d.channel, port::kOut, frame, vrn::BytesOf(info));
      break;
    }
    case eGeneralProcessingType::kStrip: {
      const std::array<CBuffer*, 5> strip{image, m.history.settingBuffers[0], second, metaData,
                                          third};
      (void)PostBuffers(d.channel, port::kStrip, strip, {}, true);
      break;
    }
    case eGeneralProcessingType::kStripPair: {
      const std::array<CBuffer*, 6> strip{
          image, m.history.settingBuffers[0], m.history.settingBuffers[1], second, metaData, third};
      (void)PostBuffers(d.channel, port::kStrip, strip, {});
      break;
    }
  }
  metaData->Release();
}

void CChronel::GenerateMetaData(ChChronelDescr& d, CBuffer*, CBuffer* requestBuffer,
                                CBuffer* metaData) {
  chronel::request::Request request;
  (void)chronel::request::Read(chronel::host::Bytes(requestBuffer), request);
  sMetaData& m = *chronel::RecordOf(metaData);
  // The cache: the channel whose cached record has the request's sensor. The setting buffers
  // of this system hold no record in the fourth slot, so the defaults apply.
  const sMetaData* cached = nullptr;
  sFrameDescriptor* cacheEntry = nullptr;
  for (ChChronelDescr& channel : descr_) {
    sEntry* const head = channel.settingCache->PeekByIndex(0);
    const sMetaData* const record =
        head != nullptr ? chronel::RecordOf(head->buffers.references[3]) : nullptr;
    if (record == nullptr || !request.hasSensor ||
        record->history.sensorId.get() != request.sensor.sensorId.get()) {
      continue;
    }
    for (size_t turn = 0; turn < channel.settingCache->CountGet(); ++turn) {
      sFrameDescriptor* const front = sFrameDescriptor::Of(channel.settingCache->PeekByIndex(0));
      if (front->tag >= request.record.requestId.get()) break;
      (void)channel.settingCache->Put(channel.settingCache->Get(nullptr));
    }
    cacheEntry = sFrameDescriptor::Of(channel.settingCache->PeekByIndex(0));
    cached = chronel::RecordOf(cacheEntry->frame().references[3]);
    break;
  }

  std::memset(&m, 0, sizeof(m));
  m.focusFrame.channel =
      cached != nullptr ? cached->focusFrame.channel : static_cast<uint8_t>(d.channel);
  m.head.timestamp = IspTimeStampGet();
  m.head.width = request.record.width.get();
  m.head.height = request.record.height.get();
  m.history.requestId = request.record.requestId.get();
  const uint16_t format = request.record.pixelFormat.get();
  m.head.pixelFormat = format >= 4 && format <= 8 ? kFormatPacked : kFormatOther;

  uint64_t word = 0;
  uint16_t inputGain = kUnity88;
  if (request.hasSensor) {
    const sGeneralProcessSensor& s = request.sensor;
    const uint32_t depth = s.bitDepth.get(), black = s.blackLevel.get(), white = s.whiteLevel.get();
    const chronel::request::SensorRange range = chronel::request::RangeOf(s);
    const uint32_t blackOffset = range.blackOffset;
    inputGain = range.inputGain;
    m.history.rangeExpansionGain = range.rangeExpansionGain;
    const uint32_t firstPixel = s.firstPixel.get() > 3 ? 1 : s.firstPixel.get();
    word = kBayerOrder.with(word, BayerFirstPixelConvert(firstPixel));
    word = kFirstPixelRaw.with(word, firstPixel);
    m.linearisation.whiteLevel = white;
    m.history.sensorGains[0] = s.gains[0].get();
    m.history.sensorGains[1] = s.gains[1].get();
    m.sensor.tuningParamId = s.tuningIndex.get();
    if (s.rangeExpansion == 0) {
      m.history.rangeExpansionOn = 0;
      m.history.curveGain = kUnity88;
      for (auto& channelBlack : m.sensor.blackLevel) channelBlack[0] = blackOffset;
      m.history.blackLevelValid = 1;
    } else {
      const float factor = static_cast<float>(1u << depth) / static_cast<float>(white - black);
      uint32_t curve[kCurvePoints];
      (void)GenerateRangeExpansionCurve(curve, kCurvePoints, blackOffset, factor);
      for (size_t i = 0; i < kCurvePoints; ++i) m.linearisation.curve[0][i] = curve[i];
      m.history.rangeExpansionOn = 1;
      m.history.curveGain = base::SaturateCast<uint16_t>(factor * 256.0F);
    }
    m.history.sensorId = s.sensorId.get();
    if (CNoiseModel::instance != nullptr) {
      // The section's noise words 1, 2, 4 and 3, in that order.
      const sSensorNoiseModel model{.m0 = s.noise[0].get(),
                                    .a = s.noise[1].get(),
                                    .c = s.noise[3].get(),
                                    .b = s.noise[2].get()};
      CNoiseModel::instance->SensorNoiseModelSet(static_cast<uint8_t>(d.channel), s.sensorId.get(),
                                                 model, static_cast<eCIspCameraConfigModeEnum>(0),
                                                 true);
    }
  } else {
    m.history.sensorGains[0] = kUnity88;
    m.history.sensorGains[1] = kUnity88;
    m.history.rangeExpansionGain = kUnity88;
  }
  m.history.inputGain = inputGain;

  // Exposure, white balance, tone curve and tone mapping.
  uint16_t g0 = kUnityWb, g1 = kUnityWb, g2 = kUnityWb;
  uint16_t toneA = kToneDefault, toneB = kToneDefault;
  m.history.colourTemperature = kDefaultColourTemperature;
  IdentityColour(m);
  m.history.exposureGain = kUnity88;
  m.ltm.bracketGain = kUnity88;
  std::fill(std::begin(m.history.regenerationBytes), std::end(m.history.regenerationBytes),
            kDefaultRegenerationByte);
  if (request.hasRegeneration) {
    const sGeneralProcessRegeneration& g = request.regeneration;
    switch (g.exposureMode) {
      case 0:
        m.history.exposureGain = static_cast<uint16_t>(
            base::DivideOrZero(uint32_t{g.exposureGain.get()} << 8, uint32_t{inputGain}));
        break;
      case 2:
        m.history.exposureGain = g.exposureGain.get();
        break;
      case 1:
        VRN_ERROR("%s: AE stat regeneration not supported.\n", NameGet());
        break;
      default:
        break;
    }
    if (g.exposureMode == 0 || g.exposureMode == 2) {
      m.history.aeTargets[0] =
          cached != nullptr ? cached->history.aeTargets[0].get() : kDefaultAETarget;
      m.history.aeTargets[1] =
          cached != nullptr ? cached->history.aeTargets[1].get() : kDefaultAETarget;
    }
    if (g.whiteBalanceMode == 0 && cached != nullptr) {
      m.awb = cached->awb;
      g0 = cached->ltm.frameWbGains.r.get();
      g1 = cached->ltm.frameWbGains.gr.get();
      g2 = cached->ltm.frameWbGains.b.get();
      toneA = cached->history.toneWords[0].get();
      toneB = cached->history.toneWords[1].get();
    } else if (g.whiteBalanceMode == 2) {
      g0 = g.wbGains[0].get();
      g1 = g.wbGains[1].get();
      g2 = g.wbGains[2].get();
      for (size_t i = 0; i < 9; ++i) {
        m.ltm.spatialCcmInfo.colorMatrix[i] = static_cast<int16_t>(g.colourMatrix[i].get());
      }
    } else if (g.whiteBalanceMode == 1) {
      VRN_ERROR("%s: AWB stat regeneration not supported.\n", NameGet());
    }
    if (g.toneCurveMode == 1)
      VRN_ERROR("%s: ToneCurve stat regeneration not supported.\n", NameGet());
    if (g.ltmMode == 1) VRN_ERROR("%s: LTM stat regeneration not supported.\n", NameGet());
    if (g.ltmMode == 2) VRN_ERROR("%s: Manual LTM setting not supported.\n", NameGet());
    std::copy(std::begin(g.fiveBytes), std::end(g.fiveBytes),
              std::begin(m.history.regenerationBytes));
    m.history.regenerationFlag = g.flag;
    m.ltm.bracketGain = g.exposureRatio.get();
    m.toneShading.bracketFlag = g.bracketFlag;
    m.ltm.brM = g.bracketMode;
  }
  m.history.toneWords[0] = toneA;
  m.history.toneWords[1] = toneB;
  SetGains(m, g0, g1, g2, toneA, toneB);

  // A single-step frame, with the request's flag.
  word = kSingleStepA.with(word, true);
  word = kSingleStepPair.with(word, 3u);
  word = kSingleStepB.with(word, true);
  word = kRequestFlag.with(word, request.record.flag.get() != 0);
  m.head.streamWord = word;
  m.history.ltmStrength[0] = kLtmStrength;
  m.history.ltmStrength[1] = kLtmStrength;
  m.history.furtherGain = cached != nullptr ? cached->history.furtherGain.get() : kUnity88;
  m.history.exposureValid = 1;

  // The output descriptors, by kind.
  size_t streamSlot = 2;
  const size_t outputs =
      std::min<size_t>(request.record.outputCount.get(), sGeneralProcessRequest::kMaxOutputs);
  for (size_t i = 0; i < outputs; ++i) {
    const sGeneralProcessRequest::Output& output = request.record.outputs[i];
    const uint16_t kind = output.kind.get();
    size_t slot = SIZE_MAX;
    const bool stream =
        kind == kKindStream0 || kind == kKindStream1 || kind == kKind12 || kind == kKind19;
    if (d.channel < kChannels &&
        (stream || sessions_[request.record.session.get() % kSessions].type ==
                       eGeneralProcessingType::kStripPair)) {
      if (streamSlot <= 3) slot = streamSlot++;
    } else if (kind == kKindSlot0) {
      slot = 0;
    } else if (kind == kKindSlot1) {
      slot = 1;
    } else if (kind == kKindSlot4) {
      slot = 4;
    }
    if (slot < std::size(m.history.outputs))
      std::memcpy(m.history.outputs[slot], &output, sizeof(output));
  }
  m.history.request = requestBuffer;
  for (size_t i = 0; i < q6isp::sMetaDataHistory::kSettingBuffers; ++i) {
    m.history.settingBuffers[i] =
        cacheEntry != nullptr ? cacheEntry->frame().references[i] : nullptr;
  }
}
