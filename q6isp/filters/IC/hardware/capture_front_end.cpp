// The front-end set-up beside the raw output: the phase-detection regions, the thumbnail DMA and
// the "RawProxy" pool's configuration.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr vrn::PlaneFormat kOnePlane[1] = {{}};
enum Pool : size_t { kRaw = 1, kRawSifr = 3 };
}  // namespace

void CCaptureHardware::InitSifrBuffer() {
  if (rawProxy_ == nullptr) return;
  const bool sifrPool = line_.sifrControl == 1 && line_.property1396 != 0;
  const CBufferPool* raw = filter_.PoolGet(sifrPool ? kRawSifr : kRaw);
  if (line_.rawCompression != 0 && raw != nullptr) {
    CBufferPool::Compression compression{};
    const CBufferPool::Compression* source = raw->CompressionGet();
    if (source != nullptr && (*source)[0].compressed == 1) {
      compression[0] = (*source)[0];
    } else {
      CLogger::Print("Wrong BufferPool compress type\n");
    }
    compression[0].compressed = 1;
    rawProxy_->Configure(kOnePlane, compression);
    return;
  }
  rawProxy_->Configure(kOnePlane);
}

void CCaptureHardware::CaptureDataStop() {
  if (rawProxy_ != nullptr) rawProxy_->Configure(kOnePlane);
}

CDMADrv* CCaptureHardware::GetThumbOutputDMA() {
  if (thumbDma_ == nullptr && sif_ != nullptr) thumbDma_ = sif_->ThumbOutputDMAGet();
  return thumbDma_;
}

uint32_t CCaptureHardware::PDMGetParams(CSensorInterface::PDMParams* out, unsigned long parts,
                                        const q6isp::wire::sBTRect* crop) {
  // The regions come from the sensor's focus layout, which no sensor of this system describes
  // yet: every entry stays clear.
  static_cast<void>(parts);
  static_cast<void>(crop);
  *out = {};
  return 0;
}
