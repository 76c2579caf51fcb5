// The non-image outputs of a frame: the side-band (SDP) data buffer with the LPDP receiver's
// side-band DMA, and the front-end processing thumbnail with its fields in the frame record and
// the sensor interface's thumbnail path.
//
// A frame whose thumbnail inputs would divide by zero (a zero white-balance gain among the three
// of the spread, a zero thumbnail ratio) runs without a thumbnail.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/filters/IC/hardware/thumbnail_fields.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/IC/hardware/capture_non_image";

// Indices for PoolGet. The side-band request tries kSideBand first and turns to kSideBandFallback
// when that pool is absent or empty.
enum Pool : size_t { kSideBandFallback = 2, kThumbnail = 8, kSideBand = 9 };
// Bit 2 of sdpConfig, the same bit the channel search in SideBandRequest reaches as channel 2.
constexpr uint32_t kSdpChannel2 = 0x4;
/// 4.12 fixed point.
constexpr uint32_t kOne412 = 4096;
constexpr uint32_t kThumbnailFormat = 4;

}  // namespace

// RawBufferRequest calls this after it has chosen the raw buffer and ProgramDestinations has set
// the expected mask. Both matter: channels 0 and 1 write into that raw buffer, and the request
// below adds its bit to the mask.
void CCaptureHardware::SideBandRequest() {
  CObject* self = filter_.FilterObjectGet();
  const int channel = static_cast<int>(channel_);
  if (line_.sideBandCapture == 0) {
    if (lpdp_ != nullptr) lpdp_->SidebandDMAEnable(channel, 0, false);
    return;
  }
  // Takes a buffer only when channel 2 is configured. The result can be ignored because the target
  // is tested for null further down.
  static_cast<void>(NonImageBufferRequest(true));
  // The first configured SDP channel: 0 and 1 write into the raw buffer, 2 into its own.
  uint32_t sdpChannel = 0;
  while (sdpChannel < 3 && (line_.sdpConfig & (1u << sdpChannel)) == 0) ++sdpChannel;
  CImageSensor* sensor = Sensor();
  uint32_t offset = 0;
  if (sensor != nullptr) {
    // The side-band streams follow the main stream's entry.
    if (const auto* info = sensor->StreamInfoGet(line_.configIndex); info != nullptr) {
      // Entry 0 is the main stream, so channel 0 reads entry 1 and channel 2 reads entry 3.
      offset = info->entries[1 + sdpChannel].dataSize;
    }
  }
  // Cleared while the new frame is being prepared, so the flag can't carry over from the frame
  // before.
  line_.sdpConfig &= ~sdp_config::kFrameHasData;
  CBuffer* target = sdpChannel == 2 ? line_.sideBandBuffer : line_.rawBuffer;
  if (target != nullptr) {
    if (row_.sideBandDmaSwitching && sensor != nullptr) sensor->SplitPDLumiOutEnable(true);
    // The receiver gets its address and offset before it is enabled and started.
    if (lpdp_ != nullptr) {
      lpdp_->SidebandDMAConfig(channel, static_cast<int>(line_.configIndex), 0, offset,
                               target->AddressGet(0).value(), 32, 0, 127);
      if (row_.sideBandDmaSwitching) lpdp_->SidebandDMAEnable(channel, 0, true);
      lpdp_->SidebandDataGo(channel, static_cast<int>(line_.configIndex));
    }
    // Ticks to microseconds. frameEndTime is in ticks and needs the same division below, while
    // frameStartTimeUs is already converted.
    const uint64_t nowUs = IspTimeCodeGet() / 6;
    // Warns when a frame began after the last frame end and less than 3 ms ago, so the DMA was set
    // up with the frame already running. With the end at 1000, the start at 5000 and now at 6500,
    // the gap is 1500 and it warns; at 8000 the gap is 3000 and it doesn't.
    if (row_.sideBandDmaSwitching && times_.frameStartTimeUs > times_.frameEndTime / 6 &&
        nowUs - times_.frameStartTimeUs <= 2999) {
      VRN_LOG_AT(self->DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                 "%s: [%d] Sideband may not ARMed. fv %llu rv %llu now %llu\n", self->NameGet(),
                 static_cast<int>(times_.frameStartCount),
                 static_cast<unsigned long long>(times_.frameEndTime / 6),
                 static_cast<unsigned long long>(times_.frameStartTimeUs),
                 static_cast<unsigned long long>(nowUs));
    }
    if ((line_.debugPrintFlags & 0x1) != 0) {
      CLogger::Print("%s SideBand BufferReq %p %d, %x @%llu\n", self->NameGet(),
                     static_cast<void*>(target), static_cast<int>(sdpChannel), line_.sdpConfig,
                     static_cast<unsigned long long>(nowUs));
    }
  } else if (row_.sideBandDmaSwitching) {
    // With no target there is no address for this frame, so the split output and the DMA are
    // switched off.
    if (sensor != nullptr) sensor->SplitPDLumiOutEnable(false);
    if (lpdp_ != nullptr) lpdp_->SidebandDMAEnable(channel, 0, false);
  }
}

// Side-band buffer when sideBand is true, thumbnail when false. True means the buffer was taken or
// none was needed; false means the frame goes on without it. No pool is waited on, so an empty
// pool fails at once. A buffer that is taken is held in line_.
bool CCaptureHardware::NonImageBufferRequest(bool sideBand) {
  if (sideBand) {
    if ((line_.sdpConfig & kSdpChannel2) == 0 || line_.sideBandCapture == 0) return true;
    CBufferPool* pool = filter_.PoolGet(kSideBand);
    CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
    if (buffer == nullptr) {
      pool = filter_.PoolGet(kSideBandFallback);
      buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
    }
    if (buffer == nullptr) {
      CLogger::Print("NonImageBufferRequest %s buffer not available\n", "SideBand");
      return false;
    }
    line_.sideBandBuffer = buffer;
    // Added only once a buffer is held. Were it set without one, the frame would wait for a
    // collection that has no target.
    intCollectDMA |= collect_bits::kSideBandData;
    return true;
  }
  CBufferPool* pool = filter_.PoolGet(kThumbnail);
  CBuffer* thumbnail = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (thumbnail == nullptr) {
    CLogger::Print("No thumbnail buffer frameCount %d\n", static_cast<int>(times_.frameStartCount));
    return false;
  }
  // A frame whose SIFR part is written to memory gets its proxy link here; a link that already
  // exists is left alone.
  if (IsSifrFrameDisableInDMA() == 0) LinkRawProxy();
  sCaptureFrameSifr& frame = filter_.FrameSifrGet();
  // The ratios start at zero, so having no sensor ends in the rejection below and not in a
  // division.
  unsigned int hRatio = 0;
  unsigned int vRatio = 0;
  unsigned long spareA = 0;
  unsigned long spareB = 0;
  if (CImageSensor* sensor = Sensor(); sensor != nullptr) {
    sensor->ThumbnailGet(line_.configIndex, &hRatio, &vRatio, &spareA, &spareB);
  }
  // Checked before any register is written. On rejection the buffer goes straight back to its
  // pool, because line_ doesn't hold it yet.
  if (!ThumbnailFields(frame, hRatio, vRatio)) {
    thumbnail->Release();
    return false;
  }
  line_.thumbnailBuffer = thumbnail;
  ThumbnailProgram(frame, thumbnail, hRatio, vRatio);
  intCollectDMA |= collect_bits::kFepDma;
  return true;
}

// Validates first and writes afterwards, so a rejected frame keeps its thumbnail fields unchanged.
// An empty spread or a zero ratio rejects it.
bool CCaptureHardware::ThumbnailFields(sCaptureFrameSifr& frame, uint32_t hRatio, uint32_t vRatio) {
  const std::optional<uint32_t> spread =
      thumbnail::GainSpread(frame.wbGains[0], frame.wbGains[1], frame.wbGains[3]);
  if (hRatio == 0 || vRatio == 0 || !spread) return false;

  sCaptureFrameSifr::Thumbnail& t = frame.thumbnail;
  const uint32_t width = frame.processedWidth;
  // The full height, covering both parts when the sensor sends two: a processed height of 1500
  // becomes 3000, and with a vertical ratio of 4 the scaled height is 750.
  const uint32_t height = RawHeightGet(frame.processedHeight);
  t.width = width;
  t.height = height;
  t.scaledHeight = height / vRatio;
  t.scaledWidth = width / hRatio;
  t.hRatio = hRatio;
  t.vRatio = vRatio;
  t.marker = 0xDEFF;
  t.constant = 1.148F;
  t.blackLevel16 = frame.blackLevel16;
  // Stretches the range left above the black level back to full scale: a level of 4096 gives 65535
  // / 61439, about 1.067.
  t.blackScale = 65535.0F / (65535.0F - static_cast<float>(frame.blackLevel16));
  const float q = thumbnail::GainRatio(frame.exposureTime, frame.analogGain, frame.sifrExposureTime,
                                       frame.sifrGain);
  const float r = q - 1.0F;
  t.gainRatio = q;
  t.gainRatioMinusOne = r;
  t.exposureResultFactor = frame.exposureResultFactor;
  // A replayed frame keeps the clip level it has.
  if (filter_.ReplayFrameCountGet() == 0) {
    t.clipLevel = thumbnail::ClipLevel(r, frame.exposureResultFactor, *spread);
  }
  // Computed from the clip level now in the record, which for a replayed frame is the one it
  // arrived with.
  t.knee = thumbnail::Knee(*spread, t.clipLevel);
  // A clip level of 0 divides by 1 instead, so the gains stay finite.
  const float level = t.clipLevel != 0 ? static_cast<float>(t.clipLevel) : 1.0F;
  t.gains[0] = static_cast<float>(frame.wbGainsSecond[0]) / level;
  // The two middle gains are merged into their mean: 4096 and 4200 give 4148, then divided by the
  // level.
  t.gains[1] =
      (static_cast<float>(frame.wbGainsSecond[1]) + static_cast<float>(frame.wbGainsSecond[2])) /
      2.0F / level;
  t.gains[2] = static_cast<float>(frame.wbGainsSecond[3]) / level;
  return true;
}

void CCaptureHardware::ThumbnailProgram(const sCaptureFrameSifr& frame, CBuffer* target,
                                        uint32_t hRatio, uint32_t vRatio) {
  const sCaptureFrameSifr::Thumbnail& t = frame.thumbnail;
  // With dual-bank writing each bank covers one part of the frame, so the height is that of a
  // single part.
  const uint32_t height = line_.fepDualBankWrite != 0 ? frame.processedHeight : t.height;
  if (sif_ != nullptr) {
    sif_->ThumbConfig(true, 0, 0, t.width, height, true);
    sif_->ThumbDownScaleSet(hRatio, vRatio);
    uint16_t clips[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    const float u = static_cast<float>(frame.wbGains[0]) / kOne412;
    const float v = static_cast<float>(frame.wbGains[3]) / kOne412;
    // The clip falls as the gain rises: 8192 is 2.0 in 4.12, which halves 65535. Gains under 1.0
    // are raised to 1.0 first, so the result can't exceed 0xFFFF. The two middle entries stay at
    // full scale.
    uint16_t gains[4] = {base::SaturateCast<uint16_t>(65535.0F / std::max(1.0F, u)), 0xFFFF, 0xFFFF,
                         base::SaturateCast<uint16_t>(65535.0F / std::max(1.0F, v))};
    sif_->PreClipSet(clips, gains, 4, t.height / 2);
  }
  if (CDMADrv* const thumbDma = GetThumbOutputDMA(); thumbDma != nullptr) {
    thumbDma->Config(t.width / hRatio, height / vRatio,
                     static_cast<eDMAPixelFormat>(kThumbnailFormat), line_.rawPacking, 0);
    const uint64_t base = target->AddressGet(0).value();
    const uint32_t stride = target->PlaneGet(0).stride;
    thumbDma->DMAConfig(base, stride, 0, 0);
    thumbDma->Enable(true);
    if (line_.fepDualBankWrite != 0) {
      // Bank 1 writes the second part of the frame below the first.
      thumbDma->RegisterBankSelect(kRegisterBank1);
      thumbDma->Config(t.width / hRatio, height / vRatio,
                       static_cast<eDMAPixelFormat>(kThumbnailFormat), line_.rawPacking, 0);
      // The start is counted in scaled rows: 1500 lines at ratio 4 are 375 rows, and with a stride
      // of 2048 bank 1 begins 768,000 bytes in. The 64-bit operand keeps the product from
      // wrapping.
      thumbDma->DMAConfig(base + uint64_t{frame.processedHeight / vRatio} * stride, stride, 0, 0);
      thumbDma->Enable(true);
      // Bank 0 is selected again because later register writes go to whichever bank was chosen
      // last.
      thumbDma->RegisterBankSelect(kRegisterBank0);
    }
  }
}
