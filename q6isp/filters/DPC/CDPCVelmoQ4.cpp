// One frame of the current generation's filter: the statistics record in, the settings buffer
// out. Nothing here logs, locks or allocates; the output buffer comes from the filter's pool,
// waiting for one to come back when all are out.
#include "q6isp/filters/DPC/CDPCVelmoQ4.h"

#include <algorithm>
#include <cstring>

#include "hal/cache.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/filters/DPC/dpc_records.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"

namespace {

using namespace dpc;

/// The control word with and without static entries; bits 1-5 are the corrections that the
/// DPC-off property takes away.
constexpr uint32_t kControlStatic = 0x2157E, kControlDynamic = 0x21578, kCorrectionBits = 0x3E;
constexpr uint8_t kPA = 5, kPB = 7;
constexpr uint16_t kLimit = 0xFFFF;

}  // namespace

CDPCVelmoQ4* CDPCVelmoQ4::inst[kChannels] = {};

CDPCVelmoQ4::CDPCVelmoQ4(const char* name, CObject* parent, int priority, size_t channel)
    : CDPCVelmo(name, parent, priority, channel) {
  if (channel < kChannels) inst[channel] = this;
}

CDPCVelmoQ4::~CDPCVelmoQ4() {
  EndTask();
  if (ChannelGet() < kChannels && inst[ChannelGet()] == this) inst[ChannelGet()] = nullptr;
}

void CDPCVelmoQ4::DpcBufferProcessor(CBuffer* buffer) {
  sDPCStatsRecord record;
  std::memcpy(&record, buffer->DataGet().data() + kStatsRecordOffset, sizeof(record));
  FrameValuesStore({record.channelValues, record.lux, record.sensorMode, record.integrationLines,
                    record.thirdExposure, record.analogGain, record.digitalGain, record.ispGain});

  CBufferPool* pool = BufferPoolGet(0);
  CBuffer* output = pool != nullptr ? pool->Get(os::kForever) : nullptr;
  if (output == nullptr) return;
  if (output->DataGet().size() < sizeof(sDPCOutputBuffer)) return output->Release();
  auto* out = reinterpret_cast<sDPCOutputBuffer*>(output->DataGet().data());

  const std::span<const uint32_t> entries = StaticEntries();
  std::copy(entries.begin(), entries.end(), out->staticEntries);
  out->settings.staticCount = static_cast<uint32_t>(entries.size());
  hal::MaintainDataCache(hal::CacheOperation::kClean, out->staticEntries, entries.size_bytes());

  sRawProcDPCQ4Settings* settings = &out->settings;
  Gain2ThresholdsQ4(record.tuningId, false, record.analogGain, record.digitalGain, record.ispGain,
                    record.whiteLevelGain, record.integrationUs, record.lux,
                    record.combinedPixel != 0, record.noiseModelFlag != 0,
                    record.thirdNoiseFlag != 0, record.noiseMode, record.sensorConfig, settings);
  SetCorrectionCoefficientsQ4(record.tuningId, record.analogGain, record.digitalGain,
                              record.ispGain, record.integrationUs, record.lux,
                              &record.whiteBalanceGains, record.combinedPixel != 0,
                              record.firstPixelType, settings);
  SetConfigurationQ4(settings);
  if (IsDPCOff()) settings->control &= ~kCorrectionBits;

  const int32_t frame = FrameNumberGet();
  out->frameNumber = frame == -2 ? 0 : static_cast<uint32_t>(frame) + 1;
  output->PayloadSet(sizeof(sDPCOutputBuffer));
  output->WriteBack();
  if (CPipe* pipe = OutputGet(0)) {
    CBuffer* const buffers[] = {output};
    static_cast<void>(pipe->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait));
  }
  output->Release();
}

void CDPCVelmoQ4::SetConfigurationQ4(sRawProcDPCQ4Settings* settings) {
  settings->control = 0;
  settings->reserved0 = 0;
  std::fill_n(settings->pA, 4, kPA);
  std::fill_n(settings->pB, 4, kPB);
  std::fill_n(settings->limits, 4, kLimit);
  const bool hasStatic = settings->staticCount != 0 || StaticCountGet() != 0;
  settings->control = hasStatic ? kControlStatic : kControlDynamic;
}

uint8_t CDPCVelmoQ4::DPCModeGet(uint32_t tuningId, uint16_t analogGain, uint16_t digitalGain,
                                uint16_t ispGain, uint16_t lux, uint32_t integrationTimeUs) const {
  // Without tuning parameters the dynamic defects are corrected too.
  constexpr uint8_t kDynamic = 2;
  if (CTuningParamService::instance == nullptr) return kDynamic;
  CSensorTuningParam* tuning = CTuningParamService::instance->TuningParamsByID(tuningId);
  if (tuning == nullptr) return kDynamic;
  unsigned char mode = kDynamic;
  tuning->DPCSettings(analogGain, digitalGain, std::min<uint16_t>(ispGain, 65535), lux,
                      integrationTimeUs, &mode);
  return mode;
}
