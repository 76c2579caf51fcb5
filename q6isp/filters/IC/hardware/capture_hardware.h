// The Q8 hardware layer that both capture lines carry, once: a camera channel's interrupt sources
// and their routines, the completion words of a frame, the sensor interface's arming, the
// channel's front-end devices, the per-frame raw, SIFR, side-band and thumbnail buffer requests
// and the AFE, vision-resize and phase-detection set-up. Where the two lines differ, a constexpr
// row says how (kCoreLineRow, kClassicLineRow).
//
// Invariants: the interrupt routines run in interrupt context and touch only this object's words,
// the filter's frame times, hardware registers and one `KS_ISRsignal`; they take no lock and log
// nothing. The task writes `intCollectDMA` before it arms the frame's outputs and clears
// `intCollectedDMA` only at the start of a frame's request, so the routines always see the
// expectation of the frame in flight. A frame is complete when its source done has come and every
// expected DMA has finished, in whichever order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/hardware/afe_route.h"
#include "q6isp/filters/IC/hardware/capture_buffer_sizes.h"

class CBufferPoolProxy;
class CDMADrv;
class CLPDPQ8;
class CMipiCsi2;
struct sChannelConnectivity;
namespace q6isp::wire {
struct sBTRect;
struct sFrameExtraInfo;
}  // namespace q6isp::wire

/// Interrupt sources of one camera channel (`eQeltInterruptSource`).
namespace capture_source {
inline constexpr uint32_t kAxiError2 = 0;  ///< Status bits 0xF0.
inline constexpr uint32_t kAxiError = 1;   ///< Status bits 0xDF03F.
inline constexpr uint32_t kSensorInterface0 = 2;
inline constexpr uint32_t kSideBandIn0 = 8;   ///< + 2 k.
inline constexpr uint32_t kSideBandOut0 = 9;  ///< + 2 k.
inline constexpr uint32_t kFepDma0 = 18;      ///< + front-end processing index.
inline constexpr uint32_t kProjectorGroup = 65;
inline constexpr uint32_t kSourceDone = 67;
inline constexpr uint32_t kSifDma0 = 72;
/// The external interrupt of the projector group.
inline constexpr uint32_t kProjectorExternal = 14;
}  // namespace capture_source

/// Completion bits of `intCollectDMA` and `intCollectedDMA`.
namespace collect_bits {
inline constexpr uint32_t kSifDma = 0x1;
inline constexpr uint32_t kMipiNonImage = 0x2;
inline constexpr uint32_t kSideBandData = 0x8;
inline constexpr uint32_t kFepDma = 0x200;  ///< The thumbnail.
}  // namespace collect_bits

/// Status bits of a sensor interface's interrupt, tested in this order.
namespace sif_status {
inline constexpr uint32_t kFrameStart = 0x4;
inline constexpr uint32_t kBit10 = 0x10;
inline constexpr uint32_t kFrameEnd = 0x8;
inline constexpr uint32_t kArmed = 0x100;
inline constexpr uint32_t kBit9 = 0x200;
inline constexpr uint32_t kErrors = 0xCE0;
}  // namespace sif_status

/// How one capture line's hardware layer differs from the other's.
struct sCaptureLineRow {
  bool lpdpLinkWide;           ///< The size report prints the link as a size_t.
  const char* lpdpSizeFormat;  ///< The SIF error's LPDP size report.
  /// Replay DMA input of each channel; null: `ReplayGetDMAInputIndex` of the filter.
  const int8_t* replayDmaInputs;
  uint32_t sideBandInIgnore;  ///< A side-band input status with any of these is not reported.
  int sideBandLogLevel;       ///< Of the side-band error lines (10 error, 20 warning).
  bool clearSideBandStatus;   ///< `InterruptsRegister` clears the side-band status words.
  bool readAxiRegisters;      ///< `AxiErrorISR` reads the five AXI error registers.
  bool replayInputAlways;     ///< `SrcDoneISR` checks the replay input without a replay.
  bool sourceDoneEvent;       ///< `SrcDoneISR` raises a source-done event of its own.
  bool sideBandLogWhileStopping;
  bool tofOnEverySideBand;  ///< `TofFrameSeqOnFrameDone` without an active sequence.
  bool sdpArmHook;          ///< `SensorInterfaceGo` calls the sensor-interface arm hook.
  bool warnMissedArm;
  bool createsMipi;           ///< `InstallDevices` creates the MIPI receiver driver.
  bool checkPoolSizeAlways;   ///< Pools 1 and 3 are size-checked with compression too.
  bool warnSmallBuffer;       ///< The "Buffer too small" lines.
  bool sifrCropFullReport;    ///< "SIFR en ..." before the SIFR crop's size line.
  bool validateSifDma;        ///< `ValidateSifDMAConfig` after the raw buffer is taken.
  bool sideBandDmaSwitching;  ///< `SplitPDLumiOutEnable`, enabling, the "not ARMed" check.
  bool sideBandPrintAlways;   ///< The side-band request line without debug bit 0.
};

/// The core line's layer.
extern const sCaptureLineRow kCoreLineRow;
/// The classic line's layer.
extern const sCaptureLineRow kClassicLineRow;

/// A camera channel's Q8 hardware layer, over the filter it serves.
class CCaptureHardware {
 public:
  static constexpr size_t kSideBands = 5;
  static constexpr size_t kAxiWords = 7;
  /// The "RawProxy" pool's proxies.
  static constexpr size_t kRawProxies = 16;

  /// Creates the "RawProxy" pool under the filter; the completion words start at 0.
  CCaptureHardware(CCaptureFilterFace& filter, const sCaptureLineRow& row);
  /// Disables the projector interrupt while it is registered; deletes the proxy pool.
  ~CCaptureHardware();
  CCaptureHardware(const CCaptureHardware&) = delete;
  CCaptureHardware& operator=(const CCaptureHardware&) = delete;

  // Devices (capture_devices_install.cpp).
  /// Creates or looks up the channel's bus, MIPI, sensor-interface and DMA drivers; answers the
  /// LPDP receiver.
  CLPDPQ8* InstallDevices();

  // Interrupts (capture_interrupts.cpp).
  void InterruptsRegister();
  void InterruptsUnregister();
  /// `index` 0-4: the channel's sources; -1: the projector group.
  void InterruptsControl(bool mask, int index);

  // Interrupt routines (capture_isr.cpp); `context` is this object.
  static int AxiErrorISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource source);
  static int SideBand0ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBand1ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBand2ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBand3ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBand4ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBandIn0ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBandIn1ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBandIn2ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBandIn3ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SideBandIn4ISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SensorInterfaceISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SifDMAISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int FepDMAISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  static int SrcDoneISR(void* context, uint32_t status, q6isp::wire::eQeltInterruptSource);
  /// The MIPI receiver's callback.
  static void MIPIInterruptCallback(void* context, uint32_t unused, uint32_t status);

  // The sensor interface (capture_sif.cpp).
  [[nodiscard]] bool SensorInterfaceGo(int index);
  [[nodiscard]] bool SensorInterfaceGo2(int index);
  void SensorInterfaceUnArm();
  /// Whether the destinations stayed busy over `tries` reads, a tick apart.
  [[nodiscard]] bool CheckDestinations(unsigned tries);
  [[nodiscard]] bool CheckBusySource();
  static uint32_t InputSourceGet(int mode);

  // Events on the task (capture_events.cpp).
  /// The event that `signal` stands for; kCount for none of the layer's.
  eCaptureEvent EventOf(SEMA signal) const;
  /// The frame start's counting and checks (the filter adds its projector and LPDP steps).
  void FrameStartPreStep();
  /// Steps of the layer's own events (MIPI non-image, side-band data and error, thumbnail
  /// release); false for an event the filter handles.
  bool EventProcess(eCaptureEvent event);
  /// The SIF error's LPDP size report, after the filter's own handling.
  void SifErrorReport();

  // Buffers (capture_raw_buffers.cpp, capture_non_image.cpp, capture_front_end.cpp).
  /// 0 when the frame got its raw buffer; 1 when its raw output is dropped.
  uint32_t RawBufferRequest(bool request);
  [[nodiscard]] bool NonImageBufferRequest(bool sideBand);
  void InitSifrBuffer();
  /// "RawProxy" back to one empty plane (the filter then runs its own capture stop).
  void CaptureDataStop();
  uint32_t RawHeightGet(uint32_t height) const;
  uint32_t IsSifrFrameDisableInDMA() const;
  CDMADrv* GetThumbOutputDMA();
  /// The frame's phase-detection data into its AFE-processing destination, and that bank's
  /// real-time DMA tunables; nothing without a destination.
  void AFEProcSetup(const sCaptureAfeRoute& route);
  /// Total grid points of the regions written.
  uint32_t PDMGetParams(CSensorInterface::PDMParams* out, unsigned long parts,
                        const q6isp::wire::sBTRect* crop);

  // Hand-overs (capture_hand_overs.cpp).
  /// Section 1's compressed raw size word: 0, or the raw DMA's tile offset with compression.
  void SifCompressedSizeProcess(CBuffer* hostMeta);
  /// The frame's metadata, host-metadata and raw buffers to the vision resize filter (port 8),
  /// with `record` as the message's record and `answer` as its first semaphore, and a wait of 3
  /// ticks on that answer.
  void VisionResizeSetup(CBuffer* metadata, CBuffer* hostMeta,
                         const q6isp::wire::sFrameExtraInfo& record, SEMA answer, size_t sequence);

  // For Info and the filter's steps.
  uint32_t intCollectDMA = 0;    ///< Completion bits expected for the frame.
  uint32_t intCollectedDMA = 0;  ///< Completion bits collected in interrupt context.
  uint32_t intCollectDMASideBand = 0;
  uint32_t intCollectedDMASideBand = 0;
  /// The source done came before the frame's expected bits were complete.
  uint32_t frameDonePending = 0;
  /// -1 while the projector interrupt is enabled through the system configurator.
  uint32_t projectorInterruptRegistered = 0;

  CSensorInterfaceQ8* SensorInterfaceGet() const { return sif_; }
  CLPDPQ8* LpdpGet() const { return lpdp_; }
  CBufferPoolProxy* RawProxyPoolGet() const { return rawProxy_; }
  const std::array<uint32_t, kAxiWords>& AxiErrorsGet() const { return axiErrors_; }
  /// The filter's signal processor logs and clears them.
  void AxiErrorsClear() { axiErrors_ = {}; }
  uint32_t SideBandOverflowCountGet() const { return sideBandOverflowCount_; }
  uint32_t SifStatusGet() const { return sifStatus_; }
  uint64_t SdpDataGet() const { return sdpData_; }
  CSensorInterface::PDMParams& PdmParamsGet() { return pdmParams_; }

 private:
  /// Which AXI error word the routines keep.
  enum AxiWord : uint8_t {
    kAxiStatus,
    kAxiStatus2,
    kReadFE,
    kReadBE,
    kWriteFE,
    kWriteFE2,
    kWriteBE
  };

  void Raise(eCaptureEvent event) const { KS_ISRsignal(eventSignals_[static_cast<size_t>(event)]); }
  /// SIF DMA and FEP DMA: the frame completes here when the source done came first.
  void CompleteCheck();
  /// The value `intCollectDMA` takes once a frame completes.
  uint32_t CollectAfterFrame() const;
  void SideBandOutput(size_t k, uint32_t status);
  void SideBandInput(size_t k, uint32_t status);
  void CacheSignals();
  void RegisterSideBands(const sChannelConnectivity& connectivity);
  /// The filter's sensor (type 5) or null.
  CImageSensor* Sensor() const;
  /// The bytes a raw buffer of pool 0, or one the SIFR crop writes, must hold.
  uint64_t WholeFrameSize(uint32_t width, uint32_t lines) const;
  /// Links the raw buffer into "RawProxy" once a frame.
  void LinkRawProxy();
  /// ThumbConfig all zero and the thumbnail DMA off; with `bothBanks` and dual-bank write, on
  /// bank 1 too.
  void ThumbnailPathOff(bool bothBanks);
  /// The SIFR crop's region; false when the DMA would write past the buffer it expects to fill.
  [[nodiscard]] bool SifrCrop(CBuffer* buffer, bool expected);
  void ProgramRawDma(CBuffer* buffer, bool expected);
  /// The frame's raw buffer (and its proxy) back to their pools, its DMA's other bank and
  /// compression off: the frame has no raw output.
  void RawBufferDrop();
  void ProgramDestinations(bool expected, bool replay);
  void ThumbnailAndSifr();
  void SideBandRequest();
  /// False when the frame's white-balance gains leave no thumbnail.
  bool ThumbnailFields(sCaptureFrameSifr& frame, uint32_t hRatio, uint32_t vRatio);
  void ThumbnailProgram(const sCaptureFrameSifr& frame, CBuffer* target, uint32_t hRatio,
                        uint32_t vRatio);

  CCaptureFilterFace& filter_;
  const sCaptureLineRow& row_;
  // Cached once the devices are installed and the sources registered; the routines use these.
  sCaptureFrameTimes& times_;
  sCaptureLineState& line_;
  std::array<SEMA, kCaptureEvents> eventSignals_{};
  CSensorInterfaceQ8* sif_ = nullptr;
  CDMADrv* rawOutputDma_ = nullptr;
  CLPDPQ8* lpdp_ = nullptr;
  uint32_t lpdpState_ = 0;
  uint32_t sifIndex_ = 0xFFFF'FFFF;
  int replayInput_ = -1;  ///< The replay DMA input, 0-3.
  uint32_t channel_ = 0;
  CBufferPoolProxy* rawProxy_ = nullptr;
  CSensorInterface::PDMParams pdmParams_{};

  // Handles of CConfigDrv::InterruptRegister; 0: not registered.
  uint32_t axiHandle_ = 0;
  uint32_t sifHandle_ = 0;
  std::array<uint32_t, 4> spareHandles_{};
  uint32_t sifDmaHandle_ = 0;
  uint32_t fepDmaHandle_ = 0;
  uint32_t srcDoneHandle_ = 0;
  std::array<uint32_t, kSideBands> sideBandInHandles_{};
  std::array<uint32_t, kSideBands> sideBandOutHandles_{};

  std::array<uint32_t, kSideBands> sideBandInStatus_{};
  std::array<uint32_t, kSideBands> sideBandOutStatus_{};
  std::array<uint64_t, kSideBands> sideBandInTime_{};
  std::array<uint64_t, kSideBands> sideBandOutTime_{};
  uint64_t sdpData_ = 0;
  uint64_t sdpInterruptStatus_ = 0;
  uint64_t sdpTime_ = 0;  ///< Microseconds.
  uint32_t sideBandOverflowCount_ = 0;
  std::array<uint32_t, kAxiWords> axiErrors_{};
  uint32_t sifStatus_ = 0;
};
