// A frame's back-end set-up, before the frame goes to the flow, and the records that feed it:
//  - lens shading: the newest record of the lens-shading filter programs the shading block of the
//    raw processing driver (its adjusted configuration and table) and goes back to the filter with
//    this frame's metadata, on the filter's input 0;
//  - defect pixels: the frame's inputs are kept for its statistics buffer (which its carrier
//    brings), and the settings are computed here through the channel's defect-pixel filter when
//    that filter gave none since the frame before;
//  - stabilisation: the channel's driver runs while property 2050 sets its enable or dump flag.
// Each step is skipped when its driver or pin is missing, so a frame without them costs little.
#include <cstring>

#include "hal/cache.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/AlgoControl/algo_q8_channel.h"
#include "q6isp/filters/DPC/CDPCVelmoQ4.h"
#include "q6isp/wire/lens_shading.h"
#include "vrn/buffer/CBuffer.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/AlgoControl/back_end_setup";

using q6isp::wire::sLensShadingMeta;
using q6isp::wire::uLensShadingConfiguration;

/// A field of the exposure core, which the metadata keeps as bytes of `sAEMetaData`.
template <typename Field>
Field ExposureField(const q6isp::sMetaData& metaData, size_t offset) {
  Field field;
  std::memcpy(&field, reinterpret_cast<const std::byte*>(&metaData.exposure) + offset,
              sizeof(field));
  return field;
}
#define ALGO_EXPOSURE(metaData, field) \
  ExposureField<decltype(q6isp::sAEMetaData::field)>(metaData, offsetof(q6isp::sAEMetaData, field))

/// The defect-pixel statistics record of a frame (the layout the defect-pixel filter reads).
dpc::sDPCStatsRecord DpcRecordOf(size_t channel, const q6isp::sMetaData& metaData) {
  dpc::sDPCStatsRecord record{};
  record.channelValues = static_cast<uint32_t>(channel) | metaData.head.dataSource << 16;
  record.lux = ALGO_EXPOSURE(metaData, lux);
  record.sensorMode = ALGO_EXPOSURE(metaData, sensorMode);
  record.integrationLines = ALGO_EXPOSURE(metaData, exposure);
  record.integrationUs = static_cast<uint32_t>(ALGO_EXPOSURE(metaData, exposureTimeUs));
  record.thirdExposure = static_cast<uint32_t>(ALGO_EXPOSURE(metaData, intermediateEIT));
  record.analogGain = ALGO_EXPOSURE(metaData, analogGain);
  record.digitalGain = ALGO_EXPOSURE(metaData, digitalGain);
  record.ispGain = ALGO_EXPOSURE(metaData, ispGain);
  record.whiteLevelGain = metaData.sensor.whiteLevelGain;
  record.frameNumber = static_cast<int32_t>(metaData.head.frameNumber.get());
  record.whiteBalanceGains = metaData.head.colourGains;
  record.noiseMode = static_cast<uint16_t>(ALGO_EXPOSURE(metaData, configuration));
  record.noiseModelFlag = metaData.sensor.linearisationRequest;
  record.combinedPixel =
      metaData.head.binningHorizontal != 0 || metaData.head.binningVertical != 0 ? 1 : 0;
  record.thirdNoiseFlag = 0;
  record.sensorConfig = metaData.sensor.configurationIndex;
  record.tuningId = metaData.sensor.tuningParamId;
  record.firstPixelType = static_cast<eFEFirstPixelType>(
      q6isp::stream_word::kFirstPixel.in(metaData.head.streamWord.get()));
  return record;
}
}  // namespace

void CAlgoControlQ8::BackEndSetup(size_t channel, std::span<CBuffer*> buffers,
                                  const q6isp::sMetaData& metaData) {
  LensShadingRoundTrip(channel, buffers[frame_slot::kMetaData]);
  if (OutputGet(channel, 0, algo_pin::kOutDpcStat) != nullptr) DpcInputsKeep(channel, metaData);
  ChannelQ8& q8 = Q8Of(channel);
  if (!q8.dpcSettingsArrived && channel < CDPCVelmoQ4::kChannels &&
      CDPCVelmoQ4::inst[channel] != nullptr) {
    PDCSetup(channel, metaData);
  }
  q8.dpcSettingsArrived = false;
  if ((q8.visProperty & 3) != 0) VisControlProcess(channel, buffers, metaData);
}

// Lens shading.

/// Keeps the newest record (one reference) until the next frame; an older one is let go.
void CAlgoControlQ8::LensShadingRecordTake(size_t channel, CBuffer* record) {
  if (record == nullptr) return;
  const std::span<std::byte> data = record->DataGet(0);
  if (data.size() < sizeof(sLensShadingMeta)) {
    VRN_ERROR("%s [ch %zu]: lens-shading record of %zu bytes\n", NameGet(), channel, data.size());
    return;
  }
  record->Invalidate();
  LensShadingProgram(channel, *reinterpret_cast<const sLensShadingMeta*>(data.data()));
  ChannelQ8& q8 = Q8Of(channel);
  record->Retain();
  if (q8.lensShadingRecord != nullptr) q8.lensShadingRecord->Release();
  q8.lensShadingRecord = record;
}

/// The shading block of the channel's raw processing driver, from the adjusted configuration.
void CAlgoControlQ8::LensShadingProgram(size_t channel, const sLensShadingMeta& record) {
  CISPRawProcDrvQ8* raw = Q8Of(channel).drivers.raw;
  if (raw == nullptr) return;
  CISPLSCDrvQ8* shading = raw->LSCDrvGet();
  if (shading == nullptr) return;
  const uLensShadingConfiguration& config = record.adjustedConfig;
  shading->Enable(config.enable != 0);
  shading->GridSpacingSet(config.spacingX, config.spacingY);
  shading->GridOffsetSet(config.offsetX, config.offsetY);
  shading->GridIntervalSet(config.spacingX.get() + 1u, config.spacingY.get() + 1u);
  shading->RegionSet(static_cast<uint16_t>(record.window[0].get()),
                     static_cast<uint16_t>(record.window[1].get()),
                     static_cast<uint16_t>(record.window[0].get() + record.window[2].get()),
                     static_cast<uint16_t>(record.window[1].get() + record.window[3].get()));
  shading->LSCTableSet(const_cast<std::byte*>(record.adjustedTable), config.pitch);
}

/// This frame's metadata and the record in hand go to the lens-shading filter, whose reference
/// to the record passes with the message.
void CAlgoControlQ8::LensShadingRoundTrip(size_t channel, CBuffer* metaData) {
  CPipe* pipe = OutputGet(channel, 0, algo_pin::kOutLensShading);
  if (pipe == nullptr) return;
  ChannelQ8& q8 = Q8Of(channel);
  CBuffer* const references[] = {metaData, q8.lensShadingRecord};
  if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references), os::kNoWait) != 0) {
    VRN_WARNING("%s [ch %zu]: lens-shading input full\n", NameGet(), channel);
  }
  if (q8.lensShadingRecord != nullptr) q8.lensShadingRecord->Release();
  q8.lensShadingRecord = nullptr;
}

// Defect pixels.

void CAlgoControlQ8::DpcInputsKeep(size_t channel, const q6isp::sMetaData& metaData) {
  ChannelQ8& q8 = Q8Of(channel);
  ChannelQ8::DpcInputs& slot = q8.dpc[q8.dpcNext];
  q8.dpcNext = (q8.dpcNext + 1) % kFramesInFlight;
  slot.frameNumber = metaData.head.frameNumber;
  slot.record = DpcRecordOf(channel, metaData);
  slot.valid = true;
}

/// The record goes at byte 16,384 of the buffer, and the buffer to the defect-pixel filter; a
/// frame whose inputs were not kept sends nothing.
void CAlgoControlQ8::DPCStatProcess(unsigned long channel, CBuffer* statistics,
                                    uint32_t frameNumber) {
  CPipe* pipe = OutputGet(channel, 0, algo_pin::kOutDpcStat);
  if (pipe == nullptr || statistics == nullptr) return;
  ChannelQ8& q8 = Q8Of(channel);
  ChannelQ8::DpcInputs* inputs = nullptr;
  for (ChannelQ8::DpcInputs& slot : q8.dpc) {
    if (slot.valid && slot.frameNumber == frameNumber) inputs = &slot;
  }
  if (inputs == nullptr) return;
  inputs->valid = false;
  const std::span<std::byte> data = statistics->DataGet(0);
  if (data.size() < dpc::kStatsRecordOffset + sizeof(dpc::sDPCStatsRecord)) {
    VRN_ERROR("%s [ch %lu]: DPC statistics buffer of %zu bytes\n", NameGet(), channel, data.size());
    return;
  }
  std::memcpy(data.data() + dpc::kStatsRecordOffset, &inputs->record, sizeof(inputs->record));
  statistics->PayloadSet(dpc::kStatsRecordOffset + sizeof(inputs->record));
  statistics->WriteBack();
  CBuffer* const references[] = {statistics};
  if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references), os::kNoWait) != 0) {
    VRN_WARNING("%s [ch %lu]: DPC input full, frame %u\n", NameGet(), channel, frameNumber);
  }
}

/// The defect-pixel filter's output for a frame: its settings are the filter's, so none are
/// computed here for the next frame.
void CAlgoControlQ8::DpcSettingsTake(size_t channel, std::span<CBuffer*> buffers) {
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) Q8Of(channel).dpcSettingsArrived = true;
  }
  ReleaseAll(buffers);
}

void CAlgoControlQ8::PDCSetup(unsigned long channel, const q6isp::sMetaData& metaData) {
  if (channel >= CDPCVelmoQ4::kChannels || CDPCVelmoQ4::inst[channel] == nullptr) return;
  CDPCVelmoQ4& filter = *CDPCVelmoQ4::inst[channel];
  ChannelQ8& q8 = Q8Of(channel);
  const dpc::sDPCStatsRecord record = DpcRecordOf(channel, metaData);
  sRawProcDPCQ4Settings* settings = &q8.pdcSettings;
  filter.Gain2ThresholdsQ4(record.tuningId, false, record.analogGain, record.digitalGain,
                           record.ispGain, record.whiteLevelGain, record.integrationUs, record.lux,
                           record.combinedPixel != 0, record.noiseModelFlag != 0,
                           record.thirdNoiseFlag != 0, record.noiseMode, record.sensorConfig,
                           settings);
  filter.SetCorrectionCoefficientsQ4(record.tuningId, record.analogGain, record.digitalGain,
                                     record.ispGain, record.integrationUs, record.lux,
                                     &record.whiteBalanceGains, record.combinedPixel != 0,
                                     record.firstPixelType, settings);
  filter.SetConfigurationQ4(settings);
  q8.pdcSettingsValid = true;
}
