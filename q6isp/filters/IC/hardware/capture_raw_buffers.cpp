// Each frame's raw output: the SIFR decision, the raw buffer from its pool with its size check,
// the raw output DMA in SDP mode, the SIFR crop, the front-end processing input and the sensor
// interface's destinations, and the "RawProxy" link that lets the SIFR part travel alone.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/filters/IC/hardware/capture_buffer_sizes.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/IC/hardware/capture_raw_buffers";

/// The filter's pools, by index.
enum Pool : size_t { kRawFirst = 0, kRaw = 1, kRawSifr = 3 };
/// The front-end processing inputs start at destination 540; the SIF's own at 535.
constexpr uint32_t kFepDestination = 540;
constexpr uint32_t kSifDestination = 535;
// Indexed by the sensor interface, 0 to 4. The last value breaks the sequence, so the index itself
// can't be used as the selector.
constexpr uint32_t kFepInSel[5] = {0, 1, 2, 3, 48};

// Without a resource manager the result is index 0, which makes the destination kFepDestination
// itself.
uint32_t FepIndex(uint32_t channel) {
  CIspRTResourceManager* manager = CIspRTResourceManager::instance;
  return manager != nullptr ? manager->GetFEPIndex(channel) : 0;
}

}  // namespace

// The number of lines the sensor delivers for a given height: doubled while SIFR is on, so 1500
// becomes 3000, and unchanged without a sensor.
uint32_t CCaptureHardware::RawHeightGet(uint32_t height) const {
  CImageSensor* sensor = Sensor();
  if (sensor == nullptr) return height;
  // With no positive skip ratio and bit 0 of the reserved word set, the height is not doubled even
  // while SIFR is on.
  if (sensor->SifrSkipRatioGet() <= 0 && (sensor->SifrReservedGet() & 0x1) != 0) return height;
  return height << (sensor->IsSifrOnGet(line_.configIndex) != 0 ? 1 : 0);
}

// Returns 1 when the sensor has SIFR on but this frame's SIFR part is not to be written to memory.
// Callers then halve the line count. A result of 0 also covers the cases where SIFR is off or not
// controlled here, so it doesn't by itself mean that a SIFR part exists.
uint32_t CCaptureHardware::IsSifrFrameDisableInDMA() const {
  CImageSensor* sensor = Sensor();
  if (sensor == nullptr || sensor->IsSifrOnGet(line_.configIndex) == 0) return 0;
  if (line_.sifrControl != 1) return 0;
  const sCaptureFrameSifr& frame = filter_.FrameSifrGet();
  // Tested before sifrFrame, so with the reserved bit set a count below 1 gives 0 whatever the
  // frame's own fields say.
  if (frame.sifrEnableCount < 1 && (sensor->SifrReservedGet() & 0x1) != 0) return 0;
  if (frame.sifrFrame == 0) return 1;
  // Among SIFR frames only control value 2 keeps the second part in the DMA.
  return frame.sifrControl != 2 ? 1 : 0;
}

// The frame of `width` x `lines` as the raw pool's buffers hold it: the sample-size byte names the
// format (0 eight bits, 1 ten), its lines rounded to the DMA's row alignment.
uint64_t CCaptureHardware::WholeFrameSize(uint32_t width, uint32_t lines) const {
  return RawImageBufferSizeGet(width, lines, static_cast<eFEPixelFormat>(line_.rawSampleSize),
                               static_cast<eFEPixelPackType>(line_.rawPacking));
}

// Can be called repeatedly: an existing link, no raw buffer or no proxy pool makes it return
// without effect. It uses rawStride, so the stride must already be set for the current buffer.
void CCaptureHardware::LinkRawProxy() {
  if (line_.proxyBuffer != nullptr || line_.rawBuffer == nullptr || rawProxy_ == nullptr) return;
  const sCaptureFrameSifr& frame = filter_.FrameSifrGet();
  const vrn::Plane plane = line_.rawBuffer->PlaneGet(0);
  CBufferPoolProxy::Window window{};
  if (line_.rawCompression != 0) {
    // A compressed buffer is exposed whole from offset 0; rows times stride doesn't locate a part
    // inside it.
    window.size = plane.size;
  } else {
    // The SIFR part follows the first part and has the same size, so one number serves as both
    // offset and length. 1500 lines at a stride of 5120 give a window of 7,680,000 bytes that
    // starts 7,680,000 bytes in.
    const uint32_t bytes = frame.processedHeight * line_.rawStride;
    window.offset = bytes;
    window.size = bytes;
  }
  window.stride = line_.rawStride;
  line_.proxyBuffer = rawProxy_->BufferLink(CBufferPool::TagGet(line_.rawBuffer), line_.rawBuffer,
                                            std::span(&window, 1));
}

// bothBanks matters only with dual-bank writing; otherwise just the selected bank is turned off.
// Bank 0 is selected again on the way out.
void CCaptureHardware::ThumbnailPathOff(bool bothBanks) {
  if (sif_ != nullptr) sif_->ThumbConfig(false, 0, 0, 0, 0, false);
  CDMADrv* const thumbDma = GetThumbOutputDMA();
  if (thumbDma == nullptr) return;
  thumbDma->Enable(false);
  if (!bothBanks || line_.fepDualBankWrite == 0) return;
  thumbDma->RegisterBankSelect(kRegisterBank1);
  thumbDma->Enable(false);
  thumbDma->RegisterBankSelect(kRegisterBank0);
}

// Prepares one frame and returns 0 with a raw buffer or 1 without. Having no buffer doesn't end
// the call: destinations, side band and thumbnail are still set up, so the hardware doesn't keep
// the previous frame's settings. With request false only the first pool is tried.
uint32_t CCaptureHardware::RawBufferRequest(bool request) {
  CObject* self = filter_.FilterObjectGet();
  CImageSensor* sensor = Sensor();
  sCaptureFrameSifr& frame = filter_.FrameSifrGet();
  const bool replay = filter_.ReplayFrameCountGet() != 0;
  const bool sensorSifr = sensor != nullptr && sensor->IsSifrOnGet(line_.configIndex) != 0;
  // Cleared before anything is programmed, so bits collected for the previous frame can't count
  // towards this one.
  intCollectedDMA = 0;
  // A frame prepared again before it ended still holds the raw buffer of its first preparation,
  // which the frame end never hands on: it goes back now, or it would stay taken for ever and the
  // channel's tear-down would wait for it.
  if (line_.rawBuffer != nullptr) RawBufferDrop();

  // The SIFR decision.
  if (!replay) frame.sifrOn = sensorSifr && frame.sifrEnableCount > 0 ? 1 : 0;
  if (frame.sifrOn != 0) {
    frame.sifrDma = line_.replaySifDmaEnable;
    // A replayed frame that uses the SIFR DMA gives up its thumbnail.
    if (replay && frame.sifrDma != 0) frame.thumbnailRequest = 0;
  } else {
    frame.sifrDma = 0;
  }

  const raw_sizes::RawForm form{line_.rawWidth, line_.rawSampleSize, line_.rawPacking,
                                line_.rawCompression != 0};
  // Without a configuration the line has no raw size: a buffer would get a DMA of nothing.
  const bool sized = line_.rawWidth != 0 && line_.rawHeight != 0;
  CBuffer* buffer = nullptr;
  CBufferPool* first = filter_.PoolGet(kRawFirst);
  if (sized && line_.rawCompression == 0 && first != nullptr) {
    // The first pool is checked against half the height when the line controls SIFR and
    // property1396 is 0: 3000 raw lines then need room for 1500.
    const bool halve = sensorSifr && line_.sifrControl == 1 && line_.property1396 == 0;
    const uint64_t needed =
        WholeFrameSize(line_.rawWidth, halve ? line_.rawHeight / 2 : line_.rawHeight);
    buffer = first->Get(os::kNoWait);
    // A buffer that is too small goes back at once and the search moves on to the second pool, so
    // this case is not an error.
    if (buffer != nullptr && buffer->PlaneGet(0).size < needed) {
      buffer->Release();
      buffer = nullptr;
    }
  }
  if (sized && request && buffer == nullptr) {
    // The separate SIFR pool is used only when all of these conditions hold; every other frame
    // draws from kRaw.
    const bool sifrPool = frame.sifrFrame != 0 && frame.sifrControl == 2 && sensorSifr &&
                          line_.sifrControl == 1 && line_.property1396 != 0;
    CBufferPool* pool = filter_.PoolGet(sifrPool ? kRawSifr : kRaw);
    // Half the lines when the SIFR part stays out of memory, so a smaller buffer is enough: 3000
    // becomes 1500.
    const uint32_t lines = line_.rawHeight >> (IsSifrFrameDisableInDMA() != 0 ? 1 : 0);
    const uint64_t needed = raw_sizes::RawSize(form, lines);
    buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
    // Compressed buffers are size-checked only on a line whose row asks for it.
    const bool check = row_.checkPoolSizeAlways || line_.rawCompression == 0;
    if (buffer != nullptr && check && buffer->PlaneGet(0).size < needed) {
      if (row_.warnSmallBuffer) {
        const int level = self->DbgLevelGet();
        VRN_LOG_AT(level, vrn::kWarningLevel, vrn::prefix::kWarning,
                   "ch %zu Buffer too small %zu < %zu cmp %d Drop %d", size_t{channel_},
                   size_t{buffer->PlaneGet(0).size}, static_cast<size_t>(needed),
                   int{line_.rawCompression}, 1);
        VRN_LOG_AT(level, vrn::kWarningLevel, vrn::prefix::kWarning,
                   "SIFR en %d ctrl %d, crop %d x %d", int{frame.sifrOn}, int{frame.sifrControl},
                   static_cast<int>(line_.crop.width), static_cast<int>(line_.crop.height));
        VRN_LOG_AT(level, vrn::kWarningLevel, vrn::prefix::kWarning,
                   "stride %d ht %d, %d %d %d %d %d %d",
                   static_cast<int>(raw_sizes::RawStride(form)), static_cast<int>(lines),
                   static_cast<int>(line_.rawWidth), static_cast<int>(line_.rawHeight),
                   int{line_.rawSampleSize}, int{line_.rawPacking},
                   static_cast<int>(line_.sifrControl), static_cast<int>(line_.property1396));
      }
      // Released before the pointer is dropped; otherwise the buffer would never return to its
      // pool.
      buffer->Release();
      buffer = nullptr;
    }
  }

  // A buffer that the SIFR crop's DMA would overrun is not used: the frame has no raw output.
  if (buffer != nullptr && !SifrCrop(buffer, !replay || filter_.ReplayThroughSifGet())) {
    buffer->Release();
    buffer = nullptr;
  }
  bool expected = false;
  if (buffer != nullptr) {
    // Whether the sensor interface will write into this buffer. A replay that bypasses the
    // interface holds a buffer, but its DMA stays off and isn't waited for.
    expected = !replay || filter_.ReplayThroughSifGet();
    // The buffer's own stride wins and the computed one is the fallback. It has to be settled
    // before ProgramRawDma, which passes it to the hardware.
    line_.rawStride =
        buffer->PlaneGet(0).stride != 0 ? buffer->PlaneGet(0).stride : raw_sizes::RawStride(form);
    if ((line_.sdpConfig & sdp_config::kMode) != 0 && rawOutputDma_ != nullptr) {
      ProgramRawDma(buffer, expected);
    }
    line_.rawBuffer = buffer;
    // A buffer smaller than what the programmed DMA writes is not used either.
    if (expected && rawOutputDma_ != nullptr && row_.validateSifDma &&
        filter_.ValidateSifDMAConfig() != 0) {
      RawBufferDrop();
      buffer = nullptr;
      expected = false;
    }
  }
  uint32_t result = 0;
  if (buffer == nullptr) {
    // Without a buffer the DMA has to be off, or it could write to an address it was given
    // earlier.
    if (rawOutputDma_ != nullptr) rawOutputDma_->Enable(false);
    line_.rawStride = 0;
    VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: Raw output buffer unavailable frame=%d.", self->NameGet(),
               static_cast<int>(times_.frameStartCount));
    result = 1;
  }
  // Must run before the side-band and thumbnail steps. It assigns the expected mask, while they
  // add bits to it; run later, it would wipe them out.
  ProgramDestinations(expected, replay);
  if ((line_.sdpConfig & ~sdp_config::kMode) != 0) SideBandRequest();
  if (sif_ != nullptr) sif_->SifrSplitConfig(line_.fepDualBankWrite != 0, line_.crop.height);
  ThumbnailAndSifr();
  // Covers frames that need the SIFR part on its own but were not linked by an earlier step.
  if (frame.sifrDma != 0 && line_.rawBuffer != nullptr && line_.proxyBuffer == nullptr) {
    LinkRawProxy();
  }
  if (replay) static_cast<void>(filter_.ReplayRawInputNext());
  return result;
}

// Sets the DMA's region and reports whether the buffer can hold it. True also means that no crop
// applies. False comes only from a buffer that is too small for a DMA that will really write; the
// caller then releases it.
bool CCaptureHardware::SifrCrop(CBuffer* buffer, bool expected) {
  CImageSensor* sensor = Sensor();
  if (sensor == nullptr || sensor->IsSifrOnGet(line_.configIndex) == 0 || line_.sifrControl != 1 ||
      rawOutputDma_ == nullptr) {
    return true;
  }
  const uint32_t width = line_.crop.width;
  if (line_.fepDualBankWrite != 0) {
    // Each bank gets the same region, one part of the frame. Bank 1 goes first, so that bank 0 is
    // the one left selected.
    rawOutputDma_->RegisterBankSelect(kRegisterBank1);
    rawOutputDma_->RegionSet(0, 0, width, line_.crop.height);
    rawOutputDma_->RegisterBankSelect(kRegisterBank0);
    rawOutputDma_->RegionSet(0, 0, width, line_.crop.height);
    return true;
  }
  uint32_t lines = RawHeightGet(line_.crop.height);
  // Undoes the doubling when the SIFR part is not written: a crop of 1500 lines becomes 3000 and
  // then 1500 again.
  if (IsSifrFrameDisableInDMA() != 0) lines /= 2;
  rawOutputDma_->RegionSet(0, 0, width, lines);
  const uint64_t needed = WholeFrameSize(width, lines);
  // The size doesn't matter when nothing is going to be written, so an unexpected DMA passes.
  if (expected && buffer->PlaneGet(0).size < needed) {
    CObject* self = filter_.FilterObjectGet();
    const sCaptureFrameSifr& frame = filter_.FrameSifrGet();
    if (row_.sifrCropFullReport) {
      VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "SIFR en %d ctrl %d, crop %d x %d", int{frame.sifrOn}, int{frame.sifrControl},
                 static_cast<int>(width), static_cast<int>(line_.crop.height));
    }
    VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: Buffer %p, sz (%zu < %zu) %d", self->NameGet(), static_cast<void*>(buffer),
               size_t{buffer->PlaneGet(0).size}, static_cast<size_t>(needed),
               static_cast<int>(lines));
    return false;
  }
  return true;
}

// The caller has checked that rawOutputDma_ exists and has set rawStride.
void CCaptureHardware::ProgramRawDma(CBuffer* buffer, bool expected) {
  const uint64_t base = buffer->AddressGet(0).value();
  rawOutputDma_->DMAConfig(base, line_.rawStride, 0, 0);
  // The address is programmed in either case, but the DMA runs only when sensor data will come in.
  rawOutputDma_->Enable(expected);
  if (line_.rawCompression != 0) {
    uint32_t tiles[3] = {};
    const CBufferPool* pool = filter_.PoolGet(kRaw);
    const CBufferPool::Compression* compression =
        pool != nullptr ? pool->CompressionGet() : nullptr;
    if (compression != nullptr && (*compression)[0].compressed == 1) {
      tiles[0] = static_cast<uint32_t>((*compression)[0].header_stride);
      tiles[1] = static_cast<uint32_t>((*compression)[0].header_size);
      tiles[2] = static_cast<uint32_t>((*compression)[0].payload_offset);
    } else {
      CLogger::Print("Wrong BufferPool compress type\n");
    }
    rawOutputDma_->DMACmpConfig(base, tiles[0], tiles[1], tiles[2]);
    rawOutputDma_->CmpEnable(expected);
  } else if (line_.fepDualBankWrite != 0) {
    // The second bank writes the SIFR part through the proxy that points into the raw buffer.
    LinkRawProxy();
    if (line_.proxyBuffer != nullptr) {
      rawOutputDma_->RegisterBankSelect(kRegisterBank1);
      rawOutputDma_->DMAConfig(line_.proxyBuffer->AddressGet(0).value(), line_.rawStride, 0, 0);
      rawOutputDma_->Enable(expected);
      rawOutputDma_->RegisterBankSelect(kRegisterBank0);
    }
  }
}

// Needs a non-null raw buffer, which both callers guarantee. The proxy is released first because
// it points into that buffer. Clearing both pointers keeps a second drop from releasing them
// again.
void CCaptureHardware::RawBufferDrop() {
  if (line_.proxyBuffer != nullptr) {
    line_.proxyBuffer->Release();
    line_.proxyBuffer = nullptr;
  }
  line_.rawBuffer->Release();
  line_.rawBuffer = nullptr;
  if (line_.rawCompression != 0) rawOutputDma_->CmpEnable(false);
  if (line_.fepDualBankWrite != 0) {
    rawOutputDma_->RegisterBankSelect(kRegisterBank1);
    rawOutputDma_->Enable(false);
    rawOutputDma_->RegisterBankSelect(kRegisterBank0);
  }
}

// Routes the sensor interface to its outputs and starts the frame's expected mask afresh.
void CCaptureHardware::ProgramDestinations(bool expected, bool replay) {
  CConfigDrv* config = CConfigDrv::Instance();
  if (sif_ != nullptr && CSystemConfigurator::instance != nullptr) {
    uint32_t read = 0;
    uint32_t write = 0;
    CSystemConfigurator::instance->GetRTBWR(channel_, read, write);
    sif_->UpdateBandwidth(read, write);
  }
  const uint32_t fep = FepIndex(channel_);
  // The bound protects the table lookup; an interface above 4 gets selector 0 and, below, no
  // destinations of its own.
  config->InSel(sifIndex_ <= 4 ? kFepInSel[sifIndex_] : 0,
                static_cast<eDataDestination>(kFepDestination + fep));
  if (sifIndex_ <= 4) {
    // The same interface feeds two destinations. Interface 2 with front-end index 1 goes to 541
    // here and to 537 in the next call.
    config->DataDestinationConfig(sifIndex_, static_cast<eDataDestination>(kFepDestination + fep),
                                  0);
    config->DataDestinationConfig(sifIndex_,
                                  static_cast<eDataDestination>(kSifDestination + sifIndex_), 0);
  }
  // An assignment, so whatever the previous frame still expected is dropped. With 0, SrcDoneISR
  // doesn't report the DMAs as done for its own interface.
  intCollectDMA = expected ? collect_bits::kSifDma : 0;
  if (replay && !filter_.ReplayThroughSifGet()) intCollectDMA = 0;
}

// Chooses between a thumbnail, a proxy link alone, or the thumbnail path off. It depends on
// RawBufferRequest having settled sifrOn and the raw buffer beforehand.
void CCaptureHardware::ThumbnailAndSifr() {
  sCaptureFrameSifr& frame = filter_.FrameSifrGet();
  if (frame.sifrOn == 0) {
    ThumbnailPathOff(/*bothBanks=*/true);
    return;
  }
  if (frame.thumbnailRequest != 0 && line_.rawBuffer != nullptr) {
    if (NonImageBufferRequest(false)) {
      CImageSensor* sensor = Sensor();
      // Two parts while the sensor has SIFR on, otherwise one. The parameters are computed into
      // pdmParams_ first and then handed to the sensor interface.
      const uint32_t parts =
          sensor != nullptr && sensor->IsSifrOnGet(line_.configIndex) != 0 ? 2 : 1;
      PDMGetParams(&pdmParams_, parts, &line_.crop);
      if (sif_ != nullptr) sif_->PDMSetParams(&pdmParams_);
    } else {
      ThumbnailPathOff(/*bothBanks=*/false);
      // Cleared so that the frame record doesn't announce a thumbnail that was never set up. The
      // FEP bit was not added either, so completion doesn't wait for it.
      frame.thumbnailRequest = 0;
    }
  } else if (frame.sifrProxy != 0 && line_.rawBuffer != nullptr && frame.sifrControl != 0) {
    LinkRawProxy();
  } else {
    ThumbnailPathOff(/*bothBanks=*/true);
  }
}
