// The channels' records: construction, the plain setters, the frame lookup and the readers that
// need no domain mapping.
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace {

void ClearHistory(sProcWindowChannel& channel, uint16_t depth) {
  for (uint16_t i = 0; i < depth; ++i) {
    channel.history[i] = {};
    channel.history[i].frameId = sProcWindowRectDatabase::kNoFrame;
  }
  channel.writeIndex = 0;
  channel.historyActive = 0;
}

}  // namespace

CProcWindowService::CProcWindowService(const char* name, CObject* parent, uint8_t numChannels,
                                       uint16_t depth)
    : CObject(name, parent), numChannels(numChannels), depth(depth) {
  instance = this;
  channels = new sProcWindowChannel[numChannels]{};
  for (uint8_t c = 0; c < numChannels; ++c) {
    channels[c].history = new sProcWindowRectDatabase[depth]{};
    ClearHistory(channels[c], depth);
  }
}

CProcWindowService::~CProcWindowService() {
  for (uint8_t c = 0; c < numChannels; ++c) delete[] channels[c].history;
  delete[] channels;
  if (instance == this) instance = nullptr;
}

void CProcWindowService::FlushData(uint8_t channel) {
  ClearHistory(channels[channel], depth);
  channels[channel].current = {};
}

void CProcWindowService::FsclEnableSet(uint8_t channel, bool enable, bool stillEnable) {
  channels[channel].current.fsclEnable = enable ? 1 : 0;
  channels[channel].current.fsclStillEnable = stillEnable ? 1 : 0;
}

void CProcWindowService::SbsStillEnableSet(uint8_t channel, bool enable) {
  channels[channel].current.sbsStillEnable = enable ? 1 : 0;
}

void CProcWindowService::AuxSclCascadeEn(uint8_t channel, bool enable) {
  channels[channel].current.auxSclCascade = enable ? 1 : 0;
}

void CProcWindowService::ISPInputCropSet(uint8_t channel, const q6isp::wire::sBTRect* crop) {
  if (crop != nullptr) channels[channel].current.ispInputCrop = *crop;
}

// Frame ids compare as signed 32-bit values, so that the search survives their wrap.
sProcWindowRectDatabase& CProcWindowService::Lookup(uint8_t channel, uint32_t frameId) {
  sProcWindowChannel& c = channels[channel];
  if (c.historyActive == 0) return c.current;
  for (uint32_t i = 1; i <= depth; ++i) {
    sProcWindowRectDatabase& record = c.history[(c.writeIndex + depth - i) % depth];
    if (record.frameId == frameId) return record;
  }
  sProcWindowRectDatabase& latest = c.history[(c.writeIndex + depth - 1) % depth];
  const auto boundary = static_cast<int32_t>(latest.frameId - depth);
  return boundary < static_cast<int32_t>(frameId) ? latest : c.history[c.writeIndex];
}

const sProcWindowSize* CProcWindowService::ProcWindowOutputSizeGet(uint8_t channel,
                                                                   eProcWindowSize kind,
                                                                   uint32_t frameId) {
  return &Lookup(channel, frameId).size[kind];
}

const sProcWindowCrop* CProcWindowService::ProcWindowAbsoluteCropGet(uint8_t channel,
                                                                     eProcWindowCrop kind,
                                                                     uint32_t frameId) {
  return &Lookup(channel, frameId).crop[kind];
}

int CProcWindowService::NormalizeRawRect(uint8_t channel, const q6isp::wire::sBTRect& rect,
                                         sFloatRect& normalized, uint32_t frameId) {
  const sProcWindowSize& raw = Lookup(channel, frameId).size[PW_SIZE_RAW];
  const auto w = static_cast<float>(raw.width), h = static_cast<float>(raw.height);
  normalized = {static_cast<float>(rect.x.get()) / w, static_cast<float>(rect.y.get()) / h,
                static_cast<float>(rect.width.get()) / w,
                static_cast<float>(rect.height.get()) / h};
  return 0;
}

int CProcWindowService::NormalizeRawRect(uint8_t channel, const q6isp::wire::sBTRect& rect,
                                         q6isp::wire::sCIspRectNormalized& normalized,
                                         uint32_t frameId) {
  sFloatRect f{};
  (void)NormalizeRawRect(channel, rect, f, frameId);
  normalized = {.x = base::SaturateCast<uint16_t>(f.x * 1000.0f),
                .y = base::SaturateCast<uint16_t>(f.y * 1000.0f),
                .width = base::SaturateCast<uint16_t>(f.width * 1000.0f),
                .height = base::SaturateCast<uint16_t>(f.height * 1000.0f)};
  return 0;
}

void CProcWindowService::MapRawNormalizedRect(float factor, const sFloatRect& input,
                                              sFloatRect& output) {
  const float m = (1.0f - factor) * 0.5f;
  output = {(input.x - m) / factor, (input.y - m) / factor, input.width / factor,
            input.height / factor};
}

void CProcWindowService::MapRawNormalizedRect(float factor,
                                              const q6isp::wire::sCIspRectNormalized& input,
                                              q6isp::wire::sCIspRectNormalized& output) {
  const float m = (1.0f - factor) * 0.5f;
  const float x = static_cast<float>(input.x.get()) / 1000.0f;
  const float y = static_cast<float>(input.y.get()) / 1000.0f;
  const float w = static_cast<float>(input.width.get()) / 1000.0f;
  const float h = static_cast<float>(input.height.get()) / 1000.0f;
  const float top = (y - m) / factor, tall = h / factor;
  const float left = (x - m) / factor, right = left + w / factor;
  if (top + tall < 0.0f || top > 1.0f || left > 1.0f || right < 0.0f) {
    output = {};
    return;
  }
  const float l = std::max(left, 0.0f), t = std::max(top, 0.0f);
  const float r = std::min(right, 1.0f), b = std::min(top + tall, 1.0f);
  output = {.x = base::SaturateCast<uint16_t>(l * 1000.0f),
            .y = base::SaturateCast<uint16_t>(t * 1000.0f),
            .width = base::SaturateCast<uint16_t>((r - l) * 1000.0f),
            .height = base::SaturateCast<uint16_t>((b - t) * 1000.0f)};
}

void CProcWindowService::GetRelativeFOV(uint8_t channelA, uint8_t channelB, eProcWindowCrop crop,
                                        uint32_t frameIdA, uint32_t frameIdB, float zoom,
                                        float points[8]) {
  const sFloatRect a = Lookup(channelA, frameIdA).normCrop[crop];
  const sFloatRect b = Lookup(channelB, frameIdB).normCrop[crop];
  const float m = (1.0f - zoom) * 0.5f;
  const float ax = m + a.x * zoom, ay = m + a.y * zoom, aw = a.width * zoom, ah = a.height * zoom;
  const float left = (ax - b.x) / b.width, right = (ax + aw - b.x) / b.width;
  const float top = (ay - b.y) / b.height, bottom = (ay + ah - b.y) / b.height;
  const float corners[8] = {left, top, right, top, left, bottom, right, bottom};
  std::copy(std::begin(corners), std::end(corners), points);
}
