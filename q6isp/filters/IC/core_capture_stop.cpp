// The core capture filter's capture stop and the start path's helpers: the stop of the watchdog,
// sensor interface, output DMA, receiver, strobe and sensor, the last frame's send and the store
// of its exposure and white balance for the next start; the pause-duration statistics, the SIF
// binning parameters, the check of the raw output DMA against the raw buffer, and the binned
// defect table.
#include <algorithm>

#include "hal/memory.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/ic_defect_binning.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

using namespace q6isp;
using namespace q6isp::capture;
namespace mode = q6isp::core_cmd::capture_mode;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";
constexpr uint32_t kInterfaceMipi = 0;
constexpr uint32_t kInterfaceLpdp = 1;
/// Binning kind of the SIF DMA streaming mode, which bins nothing.
constexpr uint8_t kSifDmaBinningKind = 3;
/// The secondary streams a stop looks for, in order, and the kind of each (the one at 80 bytes is
/// kind 1).
constexpr size_t kStopOrder[3] = {3, 1, 2};
constexpr uint32_t KindOfStream(size_t entry) { return entry == 2 ? 1 : 0; }
/// Bytes of a compressed line's header.
constexpr uint64_t kCompressedLineHeader = 256;

}  // namespace

int CImageCaptureCore::CaptureDataStop(bool /*projectorOff*/) {
  // Step 1.
  WatchdogStop();
  if (sensorInterface_ != nullptr) (void)SensorInterfaceUnArm();
  // Step 2: the output DMA stops writing, with the second readout's plane too.
  if (CDMADrv* dma = sifOutputDma_) {
    const bool compressed = mode::kCompressedRaw.in(captureModeWord_) != 0;
    if (sifrActive_ != 0) {
      dma->RegisterBankSelect(kRegisterBank1);
      compressed ? dma->CmpEnable(false) : dma->Enable(false);
      dma->RegisterBankSelect(kRegisterBank0);
    }
    compressed ? dma->CmpEnable(false) : dma->Enable(false);
  }
  // Step 3.
  const uint32_t kind = sensor_ != nullptr ? sensor_->InterfaceType() : kInterfaceMipi;
  if (kind == kInterfaceMipi && mipi_ != nullptr) {
    mipi_->OnOff(false);
    (void)mipi_->Reset();
  } else if (kind == kInterfaceLpdp && lpdp_ != nullptr) {
    (void)lpdp_->PowerOnOff(false, static_cast<int>(channel_), static_cast<uint16_t>(configIndex_));
  }
  // Step 4.
  if (strobe_ != nullptr) {
    projector.ProjectorStop(true);
    (void)strobe_->PowerOff();
  }
  // Step 5.
  if (sensor_ != nullptr) {
    if (lpdp_ != nullptr) SecondaryStreamStop();
    CLogger::Print("Sensor frm cnt: %d\n", sensor_->GetFrameCount());
    (void)sensor_->StreamingStop();
    (void)sensor_->StreamingStopSimulate();
  }
  // Step 6.
  if (lineState_.rawBuffer != nullptr && held_.metadata != nullptr)
    (void)CaptureDataSend(held_.metadata);
  // Step 7.
  windows_.pendingSettings = 0;
  frameSkipApplied_ = 1;
  streamingStarted_ = 0;
  if (held_.leftoverRaw != nullptr) {
    held_.leftoverRaw->Release();
    held_.leftoverRaw = nullptr;
  }
  windows_.sensorCrop = {};
  sync_.frameSyncWord = 0;  // Section 0 +504: the one frame-sync word.
  // Step 8.
  LastStateStore();
  return 0;
}

void CImageCaptureCore::SecondaryStreamStop() {
  const CImageSensor::StreamInfo* info = sensor_->StreamInfoGet(configIndex_);
  if (info == nullptr) return;
  for (const size_t k : kStopOrder) {
    const CImageSensor::StreamEntry& entry = info->entries[k];
    if (entry.enabled == 0) continue;
    const auto channel = static_cast<int>(channel_);
    const uint32_t streamKind = KindOfStream(k);
    lpdp_->SidebandDMAEnable(channel, streamKind, false);
    if (entry.sideBandWord != 0) {
      lpdp_->SidebandDataConfigure(channel, static_cast<int>(configIndex_), streamKind,
                                   entry.sideBandWord, false);
    } else if (entry.selection != nullptr && entry.selectionCount != 0) {
      lpdp_->SidebandDataConfigure(channel, false, streamKind,
                                   static_cast<const sStreamIDSel*>(entry.selection),
                                   entry.selectionCount);
    }
    return;
  }
}

void CImageCaptureCore::LastStateStore() {
  if (props_.stopCapture == 0 || currentMeta_ == nullptr) return;
  WarmStartStoreFrom(stored_, *currentMeta_);
}

void CImageCaptureCore::UpdateCoolDownState() {
  if (pause_.startTime == 0) return;
  ++pause_.lengths[core_cmd::PauseBucket(IspTimeCodeGet() - pause_.startTime)];
}

int CImageCaptureCore::SifBinParamGet(unsigned int* horizontal, unsigned int* vertical) {
  unsigned int h = 0;
  unsigned int v = 0;
  if (streamingMode_ == core::streaming_mode::kSifDma) {
    lineState_.binningMode = kSifDmaBinningKind;
  } else {
    CTuningParamService* service = CTuningParamService::instance;
    CSensorTuningParam* tuning = service != nullptr
                                     ? service->ChannelTuningParams(static_cast<uint32_t>(channel_))
                                     : nullptr;
    const sSIFBinningConfig* binning =
        tuning != nullptr ? tuning->IspConfigurationParamGet(static_cast<uint16_t>(configIndex_))
                          : nullptr;
    if (binning != nullptr) {
      h = binning->horizontalBinning;
      v = binning->verticalBinning;
      lineState_.binningMode = static_cast<uint8_t>(binning->binningMode);
    }
  }
  if (horizontal != nullptr) *horizontal = h;
  if (vertical != nullptr) *vertical = v;
  return 0;
}

int CImageCaptureCore::ValidateSifDMAConfig() {
  CDMADrv* dma = sifOutputDma_;
  CBuffer* raw = lineState_.rawBuffer;
  if (dma == nullptr || raw == nullptr) return 0;
  // Step 1.
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t rows = 0;
  dma->RegionGet(&x, &y, &width, &rows);
  // A crop without an end (no size programmed) ends the check.
  if (width == 0 || rows == 0) return 0;
  uint8_t compressed = 0;
  dma->CmpEnableGet(&compressed);
  // Step 2.
  const uint32_t format = static_cast<uint32_t>(mode::kPixelFormat.in(captureModeWord_));
  const auto packing = static_cast<uint32_t>(mode::kPacking.in(captureModeWord_));
  const uint32_t bits = RawPixelCountGet(static_cast<eFEPixelFormat>(format));
  const uint64_t compressedStride = (uint64_t{width} * bits + 7) / 8;
  const uint64_t expected =
      compressed != 0
          ? (compressedStride + kCompressedLineHeader) * rows
          : RawImageBufferSizeGet(width, rows, static_cast<eFEPixelFormat>(format), packing);
  uint64_t stride = format == 0 ? width : uint64_t{width} * 2;
  if (format == 1 && packing == 0) stride = (uint64_t{width} + 15) / 16 * 20;
  if (compressed != 0) stride = compressedStride;
  // Step 3. A buffer smaller than the frame is not used: the caller releases it and the frame
  // has no raw output.
  const uint64_t size = raw->PlaneGet(0).size;
  if (expected <= size) return 0;
  const int level = DbgLevelGet();
  VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError, "SIFR en %d ctrl %d, crop %d x %d",
             sifrActive_, static_cast<int>(lineState_.sifrControl), static_cast<int>(width),
             static_cast<int>(rows));
  VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
             "ch %zu cmp %d %d startXY %d %d, endXY %d %d", static_cast<size_t>(channel_),
             compressed, static_cast<int>(mode::kCompression.in(captureModeWord_)),
             static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + width),
             static_cast<int>(y + rows));
  VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError, "%zu:Buf %p,sz (%zu < %zu) %d",
             static_cast<size_t>(channel_), static_cast<void*>(raw), static_cast<size_t>(size),
             static_cast<size_t>(expected), static_cast<int>(rows));
  VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError, "stride %u sz %d cmpHdr %d wd %u %d",
             static_cast<unsigned>(stride), static_cast<int>(expected),
             static_cast<int>(compressed != 0 ? kCompressedLineHeader : 0),
             static_cast<unsigned>(width), static_cast<int>(bits));
  return 1;
}

void CImageCaptureCore::UpdateDPCForSIFBinning(sCImageSensorStaticDefecTableInfo* table) {
  DefectTableBin(table);
  if (table != nullptr && table->bytes != 0) {
    WriteBackDataCacheRange(hal::AddressOf(table->entries), table->bytes);
  }
}
