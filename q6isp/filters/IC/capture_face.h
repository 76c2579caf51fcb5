// What the operations that both capture lines share (the Q8 hardware layer's interrupts, sensor
// interface, buffers and front-end set-up, the device discovery, the flash sequence) need of the
// capture filter they serve. The classic filter implements this face; so does the core filter.
//
// The shared operations run on the filter's task, except the interrupt routines, which touch only
// the records below that they own (frame counters and times) and the hardware component's words;
// nothing here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/geometry.h"
#include "rtxc/rtxc.h"

class CAutoFocusDevice;
class CBuffer;
class CBufferPool;
class CDeviceDriver;
class CImageSensor;
class CImageSensorDummy;
class CNVStorage;
class CNVStorageColorCal;
class CNVStorageDispAlsCal;
class CNVStorageDpc;
class CNVStorageLscCal;
class CNVStorageSerialNumber;
class CObject;
class COisDevice;
class CPipe;
class CSensorTuningParam;
class CStatusLED;
class CStrobeDriver;
struct sCImageSensorInfo;
namespace q6isp {
struct sMetaData;
}  // namespace q6isp
using q6isp::sMetaData;

/// The device slots of a capture filter (`AttachDevice`).
enum eDeviceType : uint32_t {
  kDeviceI2C = 0,               ///< `CSMBusController`.
  kDeviceMipi = 1,              ///< The MIPI CSI-2 receiver.
  kDeviceSensorController = 2,  ///< The sensor interface.
  kDeviceSifDmaIn = 3,          ///< The sensor interface's DMA input.
  kDeviceDmaOut = 4,            ///< The sensor interface's raw output DMA.
  kDeviceImageSensor = 5,
  kDeviceFocus = 6,
  kDeviceStrobe = 7,
  kDeviceLpdp = 8,
  kDeviceFurther = 9,
  kDeviceTypes = 10,
};

/// The events the hardware layer raises, each a kernel signal of the filter.
enum class eCaptureEvent : uint8_t {
  kFrameStart,       ///< Sensor-interface bit 0x4.
  kFrameEnd,         ///< Sensor-interface bit 0x8; the replay input's source done.
  kCaptureDmaDone,   ///< Every expected output of the frame is written.
  kSourceDone,       ///< Source done of the live source (the core line only).
  kSifArm,           ///< Sensor-interface bit 0x100.
  kSifError,         ///< Sensor-interface bits 0xCE0.
  kSifBit9,          ///< Sensor-interface bit 0x200.
  kMipiError,        ///< MIPI callback bit 0.
  kMipiNonImage,     ///< MIPI callback bit 0x2000.
  kSideBandData,     ///< Side-band output bit 1.
  kSideBandError,    ///< A side-band output status to report.
  kSideBandInError,  ///< A side-band input status to report.
  kAxiError,
  kProjectorInterrupt,
  kThumbnailRelease,
  kTofFakeFrameSync,
  kCount,
};
inline constexpr size_t kCaptureEvents = static_cast<size_t>(eCaptureEvent::kCount);

/// Frame counters and times that the interrupt routines write and the task reads. Times are ISP
/// time codes (6 a microsecond) unless the name says otherwise.
struct sCaptureFrameTimes {
  uint32_t frameStartCount;  ///< The RVSYNC count: +1 each frame start; -1 after power-up.
  uint32_t processedCount;   ///< Frame starts the task has taken.
  uint64_t frameStartTime;   ///< The sensor interface's latched time, or the time code.
  uint64_t lastHardwareTime;
  uint64_t frameStartTimeUs;  ///< frameStartTime / 6, by the task.
  uint64_t frameEndTime;
  uint64_t sifDmaDoneTime;
  uint64_t sourceDoneTime;
  uint64_t bit10Time;  ///< Of sensor-interface status bit 0x10.
  uint64_t sifGoTime;
  uint32_t armCounter;  ///< Arm interrupts and missed arms.
  uint8_t frameEndSeen;
  uint8_t statusBytes[2];  ///< Cleared with frameEndSeen at frame start.
  /// Set by the frame start's routine; the task clears it at the rising synchronisation (the
  /// exposure pipeline's "readout started").
  uint8_t readoutStarted;
};
static_assert(sizeof(sCaptureFrameTimes) == 80 &&
              offsetof(sCaptureFrameTimes, frameStartTime) == 8 &&
              offsetof(sCaptureFrameTimes, sifGoTime) == 64 &&
              offsetof(sCaptureFrameTimes, armCounter) == 72 &&
              offsetof(sCaptureFrameTimes, frameEndSeen) == 76 &&
              offsetof(sCaptureFrameTimes, readoutStarted) == 79);

/// The side-band (SDP) configuration word.
namespace sdp_config {
inline constexpr uint32_t kChannels = 0x7;           ///< SDP channels 0-2 configured.
inline constexpr uint32_t kFrameHasData = 1u << 13;  ///< The frame in work brought SDP data.
inline constexpr uint32_t kIgnoreNextError = 1u << 14;
inline constexpr uint32_t kMode = 1u << 15;  ///< SDP mode: the layer programs and arms itself.
}  // namespace sdp_config

/// Fields of the filter that the hardware layer drives and reads, beside the frame times: the raw
/// output's form and the buffers the layer takes for each frame.
struct sCaptureLineState {
  uint32_t sdpConfig;        ///< sdp_config; 0x8000 by default.
  uint32_t debugPrintFlags;  ///< Bits 0 and 11: side-band prints.
  uint8_t fepDualBankWrite;  ///< Front-end processing writes both register banks.
  uint8_t singleBank;        ///< Set by raw reprocessing.
  uint8_t sideBandCapture;   ///< Side-band capture enabled.
  uint8_t rawSampleSize;     ///< 0: a byte a pixel; else two (1 with packing 0: packed 10-bit).
  uint8_t rawPacking;
  uint8_t rawCompression;
  uint8_t replaySifDmaEnable;  ///< Capture command 194.
  uint8_t binningMode;         ///< The SIF binning pair's third value.
  uint32_t rawWidth;           ///< The configured sensor output size.
  uint32_t rawHeight;
  uint32_t rawStride;  ///< Of the frame's raw buffer; 0 without one.
  uint32_t configIndex;
  q6isp::wire::sBTRect crop;
  uint32_t sifrControl;      ///< Capture property 1393.
  uint32_t property1396;     ///< Capture property 1396.
  CBuffer* rawBuffer;        ///< The frame's, retained.
  CBuffer* thumbnailBuffer;  ///< Pending until the thumbnail release event.
  CBuffer* sideBandBuffer;
  CBuffer* proxyBuffer;  ///< The raw buffer linked into "RawProxy" this frame.
};
static_assert(sizeof(sCaptureLineState) == 88 && offsetof(sCaptureLineState, rawWidth) == 16 &&
              offsetof(sCaptureLineState, crop) == 32 &&
              offsetof(sCaptureLineState, sifrControl) == 48 &&
              offsetof(sCaptureLineState, rawBuffer) == 56);

/// What device discovery finds and keeps beside the device slots of eDeviceType and the
/// stabiliser.
struct sCaptureModule {
  CNVStorage* nvStorage;           ///< The calibration memory.
  CStatusLED* led;                 ///< The module's status LED.
  CImageSensor* discoveredSensor;  ///< Kept apart from the sensor in use.
  CImageSensorDummy* dummySensor;  ///< "DummySensor", made at power-up.
  CSensorTuningParam* tuning;      ///< Owned by the filter.
  CNVStorageSerialNumber* serialNumber;
  CNVStorageColorCal* colorCal;
  CNVStorageLscCal* lscCal;
  CNVStorageDpc* dpc;
  CNVStorageDispAlsCal* dispAlsCal;
  bool moduleFlagA;  ///< GetBasicModuleInfo's answers.
  bool moduleFlagB;
  bool moduleFlagD;
  uint8_t devicesInitialised;
  uint32_t sensorType;
};
static_assert(sizeof(sCaptureModule) == 88 && offsetof(sCaptureModule, moduleFlagA) == 80 &&
              offsetof(sCaptureModule, sensorType) == 84);

/// What the buffer requests read and set of the frame in work: its SIFR and thumbnail choices
/// and the thumbnail's inputs and results (the frame record's).
struct sCaptureFrameSifr {
  uint8_t sifrOn;           ///< The frame reads out a reduced stream.
  uint8_t sifrEnableCount;  ///< Frames with SIFR still wanted.
  uint8_t sifrFrame;        ///< The frame is a SIFR frame.
  uint8_t sifrControl;      ///< 2: into pool 3 when the filter's SIFR control is 1.
  uint8_t thumbnailRequest;
  uint8_t sifrDma;    ///< The reduced stream goes to the raw DMA.
  uint8_t sifrProxy;  ///< Its part of the raw buffer travels as a proxy.
  uint8_t reserved;
  uint32_t processedWidth;
  uint32_t processedHeight;
  // The thumbnail's inputs.
  uint32_t exposureTime;  ///< µs.
  uint32_t analogGain;    ///< 8.8.
  uint32_t sifrExposureTime;
  uint32_t sifrGain;
  uint16_t wbGains[4];        ///< 4.12, first set.
  uint16_t wbGainsSecond[4];  ///< 4.12.
  uint16_t blackLevel16;
  uint16_t reserved2;
  float exposureResultFactor;
  // The thumbnail's fields.
  struct Thumbnail {
    uint32_t width;
    uint32_t height;  ///< RawHeightGet of the processed height.
    uint32_t scaledHeight;
    uint32_t scaledWidth;
    uint32_t hRatio;
    uint32_t vRatio;
    uint16_t marker;  ///< 0xDEFF.
    uint16_t blackLevel16;
    float constant;  ///< 1.148.
    float blackScale;
    float gainRatio;
    float gainRatioMinusOne;
    float exposureResultFactor;
    uint16_t clipLevel;
    uint16_t reserved;
    float knee;
    float gains[3];
  } thumbnail;
};
static_assert(sizeof(sCaptureFrameSifr) == 124 && offsetof(sCaptureFrameSifr, thumbnail) == 56);

/// The last probe-table index that answered, per channel and kind of device (a filter class's
/// static tables; cleared on a cold start).
struct sDiscoverIndexTables {
  static constexpr size_t kChannels = 6;
  uint64_t sensorDiscoverIndex[kChannels];
  uint64_t fakeSensorDiscoverIndex[kChannels];
  uint64_t autoFocusDiscoverIndex[kChannels];
  uint64_t strobeDiscoverIndex[kChannels];
  uint64_t nvStorageDiscoverIndex[kChannels];
  uint64_t ledDiscoverIndex[kChannels];
};
static_assert(sizeof(sDiscoverIndexTables) == 6 * 6 * 8);

/// The capture filter as the shared operations see it.
class CCaptureFilterFace {
 public:
  /// The filter as an object: its name, debug level and the parent of what it creates.
  virtual CObject* FilterObjectGet() = 0;
  /// Camera channel, 0-5.
  virtual uint32_t CameraChannelGet() const = 0;
  /// The channel's sensor-interface index, 0-4 (another value: none).
  virtual uint32_t SifIndexGet() const = 0;

  // Devices.
  virtual CDeviceDriver* DeviceGet(eDeviceType type) const = 0;
  /// Other types are ignored; answers 0.
  virtual int AttachDevice(eDeviceType type, CDeviceDriver* device) = 0;
  virtual COisDevice* StabiliserGet() = 0;
  virtual void StabiliserAttach(COisDevice* stabiliser) = 0;
  virtual sCaptureModule& ModuleGet() = 0;
  virtual sCImageSensorInfo& SensorInfoRecordGet() = 0;
  virtual sDiscoverIndexTables& DiscoverIndexTablesGet() = 0;

  // Frames.
  virtual sCaptureFrameTimes& FrameTimesGet() = 0;
  virtual sCaptureLineState& LineStateGet() = 0;
  /// The record of the frame in work; null between frames.
  virtual q6isp::sMetaData* FrameRecordGet() = 0;
  /// The frame in work's SIFR and thumbnail fields.
  virtual sCaptureFrameSifr& FrameSifrGet() = 0;
  virtual bool StreamingGet() const = 0;
  /// 3 while capture stops, 4 once stopped.
  virtual uint32_t CaptureStateGet() const = 0;
  /// The channel's MIPI link, for the SIF error's report.
  virtual int32_t MipiLinkGet() const = 0;
  /// The streaming-mode word (1: the sensor interface runs continuously).
  virtual uint32_t StreamingModeWordGet() const = 0;
  /// The filter's buffer pool `index` of its channel; null when unbound.
  virtual CBufferPool* PoolGet(size_t index) = 0;
  /// The output pipe of `port`; null when unbound.
  virtual CPipe* OutputPipeGet(size_t port) = 0;

  // Signals.
  /// The wait-list semaphores; `count` gets their number (30).
  virtual const SEMA* SignalListGet(uint32_t* count) const = 0;
  /// The kernel signal that `event` raises.
  virtual SEMA EventSignalGet(eCaptureEvent event) const = 0;

  // The projector (the strobe when it is one) and its options word (bit 0: leave its error
  // interrupt unchecked; bit 1: do not enable that interrupt).
  virtual CStrobeDriver* ProjectorDriverGet() = 0;
  virtual uint32_t ProjectorOptionsGet() const = 0;

  // What the other subsystems of the line answer. A filter without replay answers a frame count
  // of 0; one without a time-of-flight sequence answers false.
  virtual uint32_t ReplayFrameCountGet() const = 0;
  virtual int ReplayGetDMAInputIndex() = 0;
  virtual bool ReplayThroughSifGet() const = 0;
  /// The replay's ReplayFrameTrigger (its next frame): 0 when the frame started.
  virtual int ReplayTriggerNext() = 0;
  /// The replay's ReplayFrameRawInputSetup for the frame in work.
  virtual int ReplayRawInputNext() = 0;
  virtual bool TofFrameSeqActiveGet() const = 0;
  /// The core filter's check of the SIF DMA's programming against the frame's raw buffer: 0 when
  /// the buffer holds what the DMA writes, 1 when it is smaller (the check logged why); then the
  /// caller releases the buffer and the frame has no raw output. The classic line has no check.
  virtual int ValidateSifDMAConfig() = 0;

 protected:
  ~CCaptureFilterFace() = default;
};
