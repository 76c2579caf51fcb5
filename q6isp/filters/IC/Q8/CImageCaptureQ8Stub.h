// The classic Q8 capture filter as it runs inside a camera-group wrapper: the whole per-camera
// filter (discovery, frame path, exposure, focus, commands) without a task of its own. Its start
// and stop do nothing, every command posted to it goes to the wrapper's mailbox with the camera's
// index in its camera word, and its bindings are made through the wrapper. On top it starts the
// sensor as a sync slave, skips the focus frames of the camera that does not lead statistics, and
// holds exposure updates while the group is synchronised.
//
// Invariant: the camera index is the host channel minus the wrapper's first channel, and
// everything of the filter runs in the wrapper's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"

class CImageCaptureQ8Stub final : public CImageCaptureQ8, public q6isp::ic::CSyncCamera {
 public:
  CImageCaptureQ8Stub(const char* name, CObject* parent, int priority, unsigned long channel,
                      uint32_t sifIndex, q6isp::ic::CWrapperLink* wrapper);
  ~CImageCaptureQ8Stub() override;

  /// A dual wrapper's maker of its camera filters.
  static q6isp::ic::CSyncCamera* Make(const char* name, q6isp::ic::CWrapperLink* wrapper,
                                      int priority, size_t channel, uint32_t sifIndex);

  // The classic filter's slots this filter overrides, in their order.
  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override;
  vrn::CmdToken CmdDeferringRequest() override;
  void CmdAcknowledge() override;
  /// A held acknowledgement's token is the wrapper's: its port holds the command.
  void TokenAcknowledge(vrn::CmdToken token) override;
  int Start() override;
  int Stop() override;
  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) override;
  int StartStreamingSlave(unsigned int frameLength, unsigned int exposure,
                          unsigned int gain) override;
  int CaptureDataStartExecute(unsigned int argument, bool restart) override;
  void NewFrameProcessing(uint32_t mode) override;
  using CImageCaptureQ8::AEUpdateSplitAndEnque;
  int AEUpdateSplitAndEnque(q6isp::sAEMetaData* result, bool force, sUpdateUnit* projectorUnit,
                            unsigned int* projectorExposure, sUpdateUnit* settingsUnit) override;
  int InstallDevices() override;
  /// Exposure (ticks and µs), frame length, the four gains and three further words.
  void UpdaetAEParameters(q6isp::sAEMetaData* destination,
                          const q6isp::sAEMetaData* source) override;

  // What the wrapper calls of this camera.
  CICBase* CaptureChannelGet() override { return this; }
  using CImageCaptureQ8::SignalListGet;
  std::span<const os::Semaphore> SignalListGet() const override;
  int CameraCmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  void CameraBufferProcessor(size_t pin, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) override;
  void CameraDataProcessor(size_t pin, std::span<std::byte> payload) override;
  int CameraSignalProcessor(os::Semaphore signal) override;
  int CameraConsumers(size_t pin, CPipe* pipe) override;
  int CameraBufferPool(size_t pin, CBufferPool* pool) override;
  void CameraSetupExecute() override;
  void CameraStarted() override;
  void CameraStopped() override;
  void CameraTearDownExecute() override;
  uint32_t SensorBootInProgressGet() const override;
  bool StreamingGet() const override;
  const q6isp::ic::sMultiCamSessionEntry& SessionEntryGet() const override {
    return groupSync_.session;
  }
  void ProcessZoomUpdate(const q6isp::sZoomParam& zoom) override;
  int AttachDevice(eDeviceType kind, CDeviceDriver* driver) override;

  CImageSensor* SensorGet() const override;
  bool SensorStreamingGet() override;
  int SensorDiscover() override;
  void SifIndexSet(uint32_t index) override { sifIndex_ = index; }
  /// The index the wrapper gave, in place of the connectivity record's.
  uint32_t SifIndexGet() const override { return sifIndex_; }
  int CameraChannelReset() override;
  q6isp::ic::sGroupSyncFields& SyncFieldsGet() override { return groupSync_; }
  q6isp::sAEMetaData& StoredAEGet() override { return storedAE_; }
  uint16_t StreamingFrameRateGet() const override;
  uint32_t ConfigIndexGet() const override;
  uint32_t SensorFrameLengthGet() override;
  int64_t FrameCountGet() const override;
  uint64_t CountedCaptureFramesGet() const override;
  q6isp::ic::sFrameSignals FrameSignalsGet() const override;
  void SensorEventLogDump() override;
  int StartStreamingSlaveVUpdate(uint32_t frameRate) override;
  int AEUpdateSplitAndEnque(q6isp::sAEMetaData* record, bool force) override;
  int AEUpdateRepeatingIRVsize(q6isp::sAEMetaData* record) override;
  void StoredIRModeSet(uint16_t mode) override;
  void MetaSyncTagStamp() override;
  void OutOfSyncErrorRecoverStart() override;
  void SignalFlashAFDone(uint32_t value) override;
  int AeControlRequest(CBuffer* request) override;
  void EitParamsGet(q6isp::sAEMetaDataExt* result, const q6isp::EITUpdateParams& step) override;
  void AdjustExposure(q6isp::sAEMetaData* record, bool compensateGain) override {
    CImageCaptureQ8::AdjustExposure(record, compensateGain);
  }
  void AdjustAEGains(q6isp::sAEMetaData* record) override {
    CImageCaptureQ8::AdjustAEGains(record);
  }
  q6isp::sAEMetaData WorkingExposureGet() const override;
  uint32_t ExposureCapGet() const override;
  uint32_t GainCapGet() const override;
  uint32_t StoredSifrSkipGet() override { return storedAE_.sifrSkip; }
  void StoredSifrSkipSet(uint32_t skip) override;
  void WorkingSifrSkipSet(uint32_t skip) override;
  void ConfiguredSensorSizeGet(uint16_t* width, uint16_t* height) const override;

 private:
  /// The camera's index inside the wrapper.
  size_t CameraIndex() const { return hostChannel_ - wrapper_->FirstChannelGet(); }
  /// The readout window of a synchronised frame: whole at phase 0, else an eight-line strip.
  void SyncReadoutSet(uint16_t phase);

  uint64_t hostChannel_;
  uint32_t sifIndex_ = 0;
  q6isp::ic::CWrapperLink* const wrapper_;
  q6isp::sAEMetaData storedAE_{};  ///< The latest update held while synchronised; flags 0: none.
  /// The held update as the repeating-infrared path takes it.
  q6isp::sAEMetaDataIR scratchIR_{};
};
