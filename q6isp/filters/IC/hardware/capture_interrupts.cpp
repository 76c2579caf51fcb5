// Registration, unregistration and masking of a camera channel's interrupt sources with the
// configuration driver, and the hardware component's construction.
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/IC/hardware/capture_interrupts";

using Routine = int (*)(void*, uint32_t, q6isp::wire::eQeltInterruptSource);
// The routine signature carries no unit number, so the unit is known only by which function runs:
// entry k must stay the routine of unit k, here and in kSideBandIn.
constexpr Routine kSideBandOut[CCaptureHardware::kSideBands] = {
    CCaptureHardware::SideBand0ISR, CCaptureHardware::SideBand1ISR, CCaptureHardware::SideBand2ISR,
    CCaptureHardware::SideBand3ISR, CCaptureHardware::SideBand4ISR};
constexpr Routine kSideBandIn[CCaptureHardware::kSideBands] = {
    CCaptureHardware::SideBandIn0ISR, CCaptureHardware::SideBandIn1ISR,
    CCaptureHardware::SideBandIn2ISR, CCaptureHardware::SideBandIn3ISR,
    CCaptureHardware::SideBandIn4ISR};

// Connectivity units are signed and may name no side band. The range equals kSideBands, so a unit
// that passes can index the routine tables and the handle arrays.
bool IsSideBand(int32_t unit) { return unit >= 0 && unit < 5; }

// Without a resource manager the index falls back to 0, which selects source 18 itself.
uint32_t FepIndex(uint32_t channel) {
  CIspRTResourceManager* manager = CIspRTResourceManager::instance;
  return manager != nullptr ? manager->GetFEPIndex(channel) : 0;
}

uint32_t Register(uint32_t source, Routine routine, void* context) {
  return static_cast<uint32_t>(CConfigDrv::Instance()->InterruptRegister(source, routine, context));
}
// Takes the handle by reference and zeroes it, which keeps the rule that 0 means not registered;
// the tests in InterruptsUnregister rely on it.
void Unregister(uint32_t& handle) {
  CConfigDrv::Instance()->InterruptUnregister(static_cast<int>(handle));
  handle = 0;
}

}  // namespace

CCaptureHardware::CCaptureHardware(CCaptureFilterFace& filter, const sCaptureLineRow& row)
    : filter_(filter), row_(row), times_(filter.FrameTimesGet()), line_(filter.LineStateGet()) {
  static constexpr vrn::PlaneFormat kOnePlane[1] = {{}};
  rawProxy_ = new CBufferPoolProxy("RawProxy", filter.FilterObjectGet(), kRawProxies, kOnePlane);
}

// InterruptsUnregister clears the flag, so this acts only when the projector interrupt is still
// enabled. The signal is asked of the filter again, so the filter must still be alive here.
CCaptureHardware::~CCaptureHardware() {
  if (projectorInterruptRegistered != 0 && CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->HalvexInterruptCtrl(
        false, filter_.EventSignalGet(eCaptureEvent::kProjectorInterrupt));
  }
  delete rawProxy_;
}

// Copies what the interrupt routines need into this object, so that Raise only indexes an array.
// It has to run before a source is registered, because the signals are value-initialised until
// then.
void CCaptureHardware::CacheSignals() {
  for (size_t event = 0; event < kCaptureEvents; ++event) {
    eventSignals_[event] = filter_.EventSignalGet(static_cast<eCaptureEvent>(event));
  }
  sifIndex_ = filter_.SifIndexGet();
  channel_ = filter_.CameraChannelGet();
  // The row's table covers channels 0-5: channel 2 takes replayDmaInputs[2], while channel 6, or a
  // row without a table, asks the filter.
  replayInput_ = row_.replayDmaInputs != nullptr && channel_ < 6 ? row_.replayDmaInputs[channel_]
                                                                 : filter_.ReplayGetDMAInputIndex();
}

// Input and output sources interleave, two numbers a unit: unit 3 has input source 8 + 6 = 14 and
// output source 9 + 6 = 15. A unit out of range is skipped and its handle stays 0.
void CCaptureHardware::RegisterSideBands(const sChannelConnectivity& connectivity) {
  const int32_t firstOut = connectivity.units[3];
  const int32_t secondOut = connectivity.units[4];
  const int32_t input = connectivity.units[2];
  if (IsSideBand(firstOut)) {
    sideBandOutHandles_[firstOut] =
        Register(capture_source::kSideBandOut0 + 2 * firstOut, kSideBandOut[firstOut], this);
  }
  if (IsSideBand(secondOut)) {
    sideBandOutHandles_[secondOut] =
        Register(capture_source::kSideBandOut0 + 2 * secondOut, kSideBandOut[secondOut], this);
  }
  if (IsSideBand(input)) {
    sideBandInHandles_[input] =
        Register(capture_source::kSideBandIn0 + 2 * input, kSideBandIn[input], this);
  }
}

// Signals and indices are cached first, since a routine may run as soon as its source is
// registered and the source numbers below depend on them. The handles are overwritten without
// being unregistered, so a repeated call needs InterruptsUnregister in between.
void CCaptureHardware::InterruptsRegister() {
  CacheSignals();
  axiHandle_ = Register(capture_source::kAxiError, AxiErrorISR, this);
  sideBandInTime_ = {};
  sideBandOutTime_ = {};
  sideBandInHandles_ = {};
  sideBandOutHandles_ = {};
  if (row_.clearSideBandStatus) {
    sideBandInStatus_ = {};
    sideBandOutStatus_ = {};
  }
  const sChannelConnectivity* connectivity =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(channel_)
          : nullptr;
  if (connectivity != nullptr) RegisterSideBands(*connectivity);

  sifHandle_ = 0;
  sifDmaHandle_ = 0;
  // An index of 0xFFFFFFFF fails this test too, and both handles stay 0. Index 4, the highest,
  // gives sources 6 and 76.
  if (sifIndex_ <= 4) {
    sifHandle_ = Register(capture_source::kSensorInterface0 + sifIndex_, SensorInterfaceISR, this);
    sifDmaHandle_ = Register(capture_source::kSifDma0 + sifIndex_, SifDMAISR, this);
  }
  fepDmaHandle_ = Register(capture_source::kFepDma0 + FepIndex(channel_), FepDMAISR, this);
  srcDoneHandle_ = Register(capture_source::kSourceDone, SrcDoneISR, this);

  if (auto* mipi = static_cast<CMipiCsi2*>(filter_.DeviceGet(kDeviceMipi)); mipi != nullptr) {
    mipi->InstallCallback(MIPIInterruptCallback, this);
  }
  CStrobeDriver* projector = filter_.ProjectorDriverGet();
  // The projector interrupt needs a driver whose ISR is ready, option bit 0x2 clear and a system
  // configurator; otherwise the flag is left as it was.
  if (projector != nullptr && projector->ISRReady() != 0 &&
      (filter_.ProjectorOptionsGet() & 0x2) == 0 && CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->HalvexInterruptCtrl(
        true, eventSignals_[static_cast<size_t>(eCaptureEvent::kProjectorInterrupt)]);
    projectorInterruptRegistered = 0xFFFF'FFFF;
  }
}

// The first three handles are released untested because InterruptsRegister requests them on every
// call; the others depend on the channel's configuration and are tested for 0.
void CCaptureHardware::InterruptsUnregister() {
  Unregister(fepDmaHandle_);
  Unregister(srcDoneHandle_);
  Unregister(axiHandle_);
  if (sifHandle_ != 0) Unregister(sifHandle_);
  for (uint32_t& handle : spareHandles_) {
    if (handle != 0) Unregister(handle);
  }
  if (sifDmaHandle_ != 0) Unregister(sifDmaHandle_);
  for (size_t k = 0; k < kSideBands; ++k) {
    if (sideBandInHandles_[k] != 0) Unregister(sideBandInHandles_[k]);
    if (sideBandOutHandles_[k] != 0) Unregister(sideBandOutHandles_[k]);
  }
  if (projectorInterruptRegistered != 0) {
    CSystemConfigurator::instance->HalvexInterruptCtrl(
        false, eventSignals_[static_cast<size_t>(eCaptureEvent::kProjectorInterrupt)]);
    // Keeps the destructor from disabling the interrupt a second time.
    projectorInterruptRegistered = 0;
  }
}

// The index picks the sensor interface and its DMA (index 2: sources 4 and 74), but the front-end
// source follows the cached channel_, so CacheSignals should have run before.
void CCaptureHardware::InterruptsControl(bool mask, int index) {
  CConfigDrv* config = CConfigDrv::Instance();
  if (index >= 0 && index <= 4) {
    const uint32_t sif = capture_source::kSensorInterface0 + static_cast<uint32_t>(index);
    const uint32_t dma = capture_source::kSifDma0 + static_cast<uint32_t>(index);
    const uint32_t fep = capture_source::kFepDma0 + FepIndex(channel_);
    // Masking comes before the clear, so that the interface cannot raise a new interrupt after its
    // status was cleared.
    if (mask) {
      config->Mask(sif);
      config->Mask(dma);
      config->Mask(fep);
      config->IRQClearAll(sif);
    } else {
      // Clearing before the unmask drops status left from earlier, which could otherwise fire at
      // once. Only the sensor interface source is cleared, not the two DMA sources.
      config->IRQClearAll(sif);
      config->Unmask(sif);
      config->Unmask(dma);
      config->Unmask(fep);
    }
    return;
  }
  if (index == -1) {
    CISRManager* isr = CISRManager::instance;
    const int external = static_cast<int>(capture_source::kProjectorExternal);
    if (mask) {
      config->Mask(capture_source::kAxiError);
      config->Mask(capture_source::kProjectorGroup);
      config->Mask(capture_source::kSourceDone);
      // The external interrupt is masked whether or not a projector is present, whereas the unmask
      // path requires one with its ISR ready. The two calls are undone there in reverse order.
      if (isr != nullptr) {
        isr->ExtIntMask(external);
        isr->Mask(external);
      }
    } else {
      config->Unmask(capture_source::kAxiError);
      config->Unmask(capture_source::kProjectorGroup);
      config->Unmask(capture_source::kSourceDone);
      CStrobeDriver* projector = filter_.ProjectorDriverGet();
      if (projector != nullptr && projector->ISRReady() != 0 && isr != nullptr) {
        isr->Unmask(external);
        isr->ExtIntUnmask(external);
      }
    }
    return;
  }
  // Any other index changes no mask and is only logged.
  VRN_LOG_AT(filter_.FilterObjectGet()->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
             "unsupported sensorInterface!!!\n");
}
