// The defect-pixel filter of the current generation: the per-frame computation of the raw-scale
// block's DPC settings. Algorithm control also calls the three computations directly, from its
// own task, through the channel's entry of `inst`; they read no state of the filter but its
// static count and low-light threshold, and write only the caller's record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/DPC/CDPCVelmo.h"
#include "q6isp/wire/geometry.h"

struct sRawProcDPCQ4Settings;

class CDPCVelmoQ4 : public CDPCVelmo {
 public:
  static constexpr size_t kChannels = 6;
  /// The filter of each channel; null until it is constructed.
  static CDPCVelmoQ4* inst[kChannels];

  CDPCVelmoQ4(const char* name, CObject* parent, int priority, size_t channel);
  ~CDPCVelmoQ4() override;

  /// The six threshold curves and the seventh from the noise model at the frame's gains, and
  /// the tail bytes. Gains are 8.8.
  virtual void Gain2ThresholdsQ4(uint32_t tuningId, bool flag, uint16_t analogGain,
                                 uint16_t digitalGain, uint16_t ispGain, uint16_t whiteLevelGain,
                                 uint32_t integrationTimeUs, uint16_t lux, bool combinedPixel,
                                 bool noiseModelFlag, bool thirdNoiseFlag, uint16_t noiseMode,
                                 uint16_t sensorConfig, sRawProcDPCQ4Settings* settings);
  /// The 5 × 5 correction coefficients of each plane and the mode bytes.
  virtual void SetCorrectionCoefficientsQ4(uint32_t tuningId, uint16_t analogGain,
                                           uint16_t digitalGain, uint16_t ispGain,
                                           uint32_t integrationTimeUs, uint16_t lux,
                                           const q6isp::wire::sBTRGGB16* whiteBalanceGains,
                                           bool combinedPixel, uint32_t firstPixelType,
                                           sRawProcDPCQ4Settings* settings);
  /// The control word, pA, pB and the limits.
  virtual void SetConfigurationQ4(sRawProcDPCQ4Settings* settings);

 protected:
  void DpcBufferProcessor(CBuffer* buffer) override;

  /// 1 corrects the static entries only, 2 dynamic defects too.
  uint8_t DPCModeGet(uint32_t tuningId, uint16_t analogGain, uint16_t digitalGain, uint16_t ispGain,
                     uint16_t lux, uint32_t integrationTimeUs) const;
};
