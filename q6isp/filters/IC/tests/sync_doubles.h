// Doubles of the dual wrappers' tests: a camera filter with a simulated sensor that notes what
// the wrapper hands it, and a configurator whose channels have no bus, receiver or interface.
#pragma once

#include <array>
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/pools.h"

namespace sync_doubles {

/// A simulated sensor that keeps the sync modes it is given.
class SyncSensor final : public CImageSensorSimulated {
 public:
  SyncSensor() : CImageSensorSimulated("SyncSensor", nullptr, true, ModeTable(640, 480)) {}
  /// The calibration the sensor's module holds, when it has one.
  uint32_t DistCalDataGet(q6isp::sDistortionCalData* record) override {
    // A nonzero result leaves the record as the caller had it; this is the path of a camera whose
    // test sets no calibration.
    if (calibration == nullptr) return 1;
    *record = *calibration;
    return 0;
  }
  uint32_t ExtBaseCalDataGet(q6isp::sExtBaseCalData*) override { return 1; }
  // Borrowed, never freed here: it must outlive its use by the wrapper, which is why the tests
  // point it at a static record.
  const q6isp::sDistortionCalData* calibration = nullptr;
  // The ninth mode overwrites the first, while count goes on rising. It is therefore the total of
  // calls, and indexes the modes directly only up to eight.
  void SetSyncMode(eImageSensorMultiSync mode) override { modes[count++ % modes.size()] = mode; }
  uint32_t IsStreamingGet() override { return streaming; }
  // Starting and stopping leave the streaming flag alone; a test sets it by hand to say when the
  // sensor runs.
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  std::array<int, 8> modes{};
  size_t count = 0;
  uint32_t streaming = 0;
};

/// The board's front channels: no bus, no receiver, no sensor interface.
class Configurator final : public CSystemConfigurator {
 public:
  Configurator() : CSystemConfigurator("SystemConfigurator", nullptr) {
    for (sChannelConnectivity& c : channels_) {
      c = {};
      c.sensorBus = -1;
      c.sif = 7;
      c.mipi = 5;
      for (int32_t& link : c.lpdpLinks) link = -1;
    }
    std::strcpy(channels_[2].name, "FrontRGB");
    std::strcpy(channels_[3].name, "FrontIR");
  }
  const sChannelConnectivity* ConnectivitiesGet(unsigned long channel) override {
    // An index past the table gives null instead of an entry.
    return channel < channels_.size() ? &channels_[channel] : nullptr;
  }
  CSMBusController* DummyInstanceGet() override { return nullptr; }

 private:
  // Six entries, because the tests place their pairs at channels 0 and 1 or 4 and 5.
  std::array<sChannelConnectivity, 6> channels_{};
};

/// A camera filter with a simulated sensor that notes the commands it is handed.
class Camera final : public q6isp::ic::CSyncCamera {
 public:
  // Each of the four signals needs both a semaphore and a place in the signal pool, so the pool
  // must exist before a camera is made. If either runs out the target halts here, before a test
  // can wait on a signal that is 0.
  Camera() {
    for (os::Semaphore& signal : signals_) {
      signal = os::AcquireSemaphore();
      if (signal == 0 || !CSignalPool::instance->Acquire()) hal::Stop();
    }
  }
  // The camera owns the sensor that SensorDiscover made; if discovery never ran the pointer is
  // null and the delete does nothing.
  ~Camera() override { delete sensor; }

  CICBase* CaptureChannelGet() override { return nullptr; }
  std::span<const os::Semaphore> SignalListGet() const override { return signals_; }
  // Whatever the kind, bytes 16 to 23 of the arguments are read, so the block must hold at least
  // 24. A property command has its id at 16 and its value at 20: a write of 0x509 passed on as 3
  // leaves lastProperty 0x509 and lastValue 3.
  int CameraCmdProcessor(int kind, size_t, size_t, void* arguments) override {
    lastKind = kind;
    std::memcpy(&lastProperty, static_cast<std::byte*>(arguments) + 16, 4);
    std::memcpy(&lastValue, static_cast<std::byte*>(arguments) + 20, 4);
    return 0;
  }
  /// Notes the pin and gives the buffers back, as a filter that takes them does.
  void CameraBufferProcessor(size_t pin, std::span<CBuffer*> buffers,
                             std::span<std::byte>) override {
    lastBufferPin = pin;
    for (CBuffer* buffer : buffers) {
      if (buffer != nullptr) {
        ++buffersTaken;
        // Drops the reference handed over with the call. Without it the buffer would not return to
        // its pool, and the held-result case, which expects all three back, would fail.
        buffer->Release();
      }
    }
  }
  void CameraDataProcessor(size_t, std::span<std::byte>) override {}
  // Returns 0 for one of this camera's own four signals and 1 for a foreign one, which is not
  // counted.
  int CameraSignalProcessor(os::Semaphore signal) override {
    for (const os::Semaphore own : signals_) {
      if (own == signal) {
        ++handled;
        return 0;
      }
    }
    return 1;
  }
  int CameraConsumers(size_t, CPipe*) override { return 0; }
  int CameraBufferPool(size_t, CBufferPool*) override { return 0; }
  void CameraSetupExecute() override {}
  void CameraStarted() override {}
  void CameraStopped() override {}
  void CameraTearDownExecute() override {}
  uint32_t SensorBootInProgressGet() const override { return 0; }
  bool StreamingGet() const override { return streaming; }
  // Part of the sync fields, so a change made through SyncFieldsGet shows here too.
  const q6isp::ic::sMultiCamSessionEntry& SessionEntryGet() const override { return sync.session; }
  void ProcessZoomUpdate(const q6isp::sZoomParam&) override {}
  int AttachDevice(eDeviceType, CDeviceDriver*) override { return 0; }
  CImageSensor* SensorGet() const override { return sensor; }
  // Separate from the camera's own streaming flag: the slave-start case sets that flag on both
  // cameras but the sensor's only on the master, which makes the slave one still to be started.
  bool SensorStreamingGet() override { return sensor != nullptr && sensor->streaming != 0; }
  int SensorDiscover() override {
    sensor = new SyncSensor();
    return 0;
  }
  void SifIndexSet(uint32_t index) override { sif = index; }
  int CameraChannelReset() override { return ++resets; }
  q6isp::ic::sGroupSyncFields& SyncFieldsGet() override { return sync; }
  q6isp::sAEMetaData& StoredAEGet() override { return stored; }
  uint16_t StreamingFrameRateGet() const override { return 15344; }
  uint32_t ConfigIndexGet() const override { return config; }
  // The slave-start case expects this same number as the master's matched length, so the two must
  // change together.
  uint32_t SensorFrameLengthGet() override { return 1264; }
  void ConfiguredSensorSizeGet(uint16_t*, uint16_t*) const override {}
  int64_t FrameCountGet() const override { return frames; }
  // Stays 0, so a master leaving sync does so at its next frame end, and one raised signal is
  // enough for a test.
  uint64_t CountedCaptureFramesGet() const override { return 0; }
  q6isp::ic::sFrameSignals FrameSignalsGet() const override {
    // The order matters: the tests raise Signal(1) as the frame end.
    return {signals_[0], signals_[1], signals_[2], signals_[3]};
  }
  void SensorEventLogDump() override { ++dumps; }
  int StartStreamingSlaveVUpdate(uint32_t) override { return 0; }
  int StartStreamingSlave(uint32_t, uint32_t exposure, uint32_t) override {
    ++slaveStarts;
    slaveStartExposure = exposure;
    return 0;
  }
  int AEUpdateSplitAndEnque(q6isp::sAEMetaData* update, bool) override {
    // Copied before the count rises, because a test polls enqueues and then reads the copy.
    enqueued = *update;
    ++enqueues;
    return 0;
  }
  int AEUpdateRepeatingIRVsize(q6isp::sAEMetaData*) override { return 0; }
  void AdjustExposure(q6isp::sAEMetaData*, bool) override {}
  void AdjustAEGains(q6isp::sAEMetaData*) override {}
  q6isp::sAEMetaData WorkingExposureGet() const override { return working; }
  uint32_t ExposureCapGet() const override { return 0; }
  uint32_t GainCapGet() const override { return 0; }
  uint32_t StoredSifrSkipGet() override { return 0; }
  void StoredSifrSkipSet(uint32_t) override {}
  // Written back to the working metadata, where the slave-start case looks for the master's value.
  // Only the low eight bits are kept: 258 would become 2.
  void WorkingSifrSkipSet(uint32_t skip) override { working.sifrSkip = static_cast<uint8_t>(skip); }
  void StoredIRModeSet(uint16_t) override {}
  void MetaSyncTagStamp() override {}
  void OutOfSyncErrorRecoverStart() override {}
  void SignalFlashAFDone(uint32_t) override {}
  int AeControlRequest(CBuffer*) override { return 0; }
  void EitParamsGet(q6isp::sAEMetaDataExt*, const q6isp::EITUpdateParams&) override {}

  os::Semaphore Signal(size_t k) const { return signals_[k]; }

  SyncSensor* sensor = nullptr;
  q6isp::ic::sGroupSyncFields sync{};
  q6isp::sAEMetaData stored{};
  int lastKind = 0;
  uint32_t lastProperty = 0;
  uint32_t lastValue = 0;
  int handled = 0;
  // Starts at a pin the tests do not use, so that a delivery on pin 0 can be told from none.
  size_t lastBufferPin = 99;
  int buffersTaken = 0;
  int dumps = 0;
  int slaveStarts = 0;
  uint32_t slaveStartExposure = 0;
  // The match case sets this to 0 on both cameras, to give them one clock and one line length.
  uint32_t config = 4;
  q6isp::sAEMetaData working{};
  q6isp::sAEMetaData enqueued{};  ///< The last update handed to the schedule.
  int enqueues = 0;
  int resets = 0;
  int64_t frames = 0;
  bool streaming = false;
  uint32_t sif = 0;

 private:
  std::array<os::Semaphore, 4> signals_{};
};

}  // namespace sync_doubles
