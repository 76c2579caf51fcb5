// The classic capture filter's hardware layer of the current ISP generation: the channel's
// interrupts, sensor-interface arming, front-end devices and per-frame buffers, through the
// hardware component that the core line shares (capture_hardware.h, the classic row). In this
// system it is built only as the base of the wrapped filter CImageCaptureQ8Stub, which forwards
// commands and bindings to the wrapper whose task runs it.
//
// The layer owns its MIPI receiver driver. It has no replay of its own: the replay hooks answer
// that none runs. The class implements the capture-filter face over the classic filter's fields,
// and keeps the face's records that the classic filter lacks (the frame's SIFR fields, the
// sensor information).
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"

class CImageCaptureQ8 : public CImageCaptureQ3 {
 public:
  /// Runs CommonInitialization, clears the completion words, makes "RawProxy" and runs the task
  /// when `run` is set.
  CImageCaptureQ8(const char* name, CObject* parent, int debugLevel, unsigned long channel,
                  bool run);
  /// Disables the projector interrupt while registered and deletes "RawProxy".
  ~CImageCaptureQ8() override;

  int Info() const override;
  /// 89 and 90 through PropertyAccess; every other code to the classic command processor.
  int CmdProcessor(int code, size_t length, size_t replyCapacity, void* arguments) override;
  /// The layer's own events, then the classic signal processor.
  int SignalProcessor(os::Semaphore semaphore) override;
  bool IsSifrFrameDisableInDMA() override;
  CDMADrv* GetThumbOutputDMA() override;
  int RawBufferRequest(bool request) override;
  int RawImageProcessIOSetup() override;
  int RawImageProcessSizeSetup() override;
  int RawInputTrigger() override;
  int RawProcessingDone() override;
  int ReplayFrameMetaInputSetup() override;
  int ReplayFrameRawInputSetup() override;
  int ReplayFrameTrigger() override;
  int ReplayTriggerSIFRFrame() override;
  int ReplayStart() override;
  int ReplayStop() override;
  int ReplayGetDMAInputIndex() override;
  int SensorInterfaceGo(int index) override;
  int SensorInterfaceUnArm() override;
  int InputSourceGet(int mode) override;
  uint32_t RawHeightGet(uint32_t height) override;
  int InitSifrBuffer() override;
  int InstallDevices() override;
  int InterruptsRegister() override;
  int InterruptsControl(bool mask, int index) override;
  int InterruptsUnregister() override;
  int CheckDestinations(unsigned tries) override;
  bool CheckBusySource() override;
  int VisionResizeSetup() override;
  int SifCompressedSizeProcess(CBuffer* hostMeta) override;
  int AFEProcSetup(const q6isp::sMetaData* meta) override;
  int CaptureDataStop(bool projectorOff) override;
  int SensorInterfaceGo2(int index) override;
  int PDMGetParams(void* out, unsigned long parts, const q6isp::wire::sBTRect* crop) override;

  // The capture-filter face.
  uint32_t CameraChannelGet() const override { return static_cast<uint32_t>(channel_); }
  /// The channel's connectivity record's sensor-interface unit (it may change at run time).
  uint32_t SifIndexGet() const override;
  CDeviceDriver* DeviceGet(eDeviceType type) const override;
  void StabiliserAttach(COisDevice* stabiliser) override { ois_ = stabiliser; }
  sCaptureModule& ModuleGet() override { return module_; }
  sCImageSensorInfo& SensorInfoRecordGet() override { return sensorInfo_; }
  sDiscoverIndexTables& DiscoverIndexTablesGet() override { return discoverIndex; }
  sCaptureFrameTimes& FrameTimesGet() override { return frameTimes_; }
  sCaptureLineState& LineStateGet() override { return lineState_; }
  q6isp::sMetaData* FrameRecordGet() override { return currentMeta_; }
  sCaptureFrameSifr& FrameSifrGet() override { return frameSifr_; }
  bool StreamingGet() const override { return streamingMode_ != 0; }
  uint32_t CaptureStateGet() const override;
  int32_t MipiLinkGet() const override;
  uint32_t StreamingModeWordGet() const override { return streamingMode_; }
  CBufferPool* PoolGet(size_t index) override;
  CPipe* OutputPipeGet(size_t port) override;
  const SEMA* SignalListGet(uint32_t* count) const override;
  SEMA EventSignalGet(eCaptureEvent event) const override;
  CStrobeDriver* ProjectorDriverGet() override;
  /// The projector's options word (property 0x5A1).
  uint32_t ProjectorOptionsGet() const override { return projector.Options(); }
  uint32_t ReplayFrameCountGet() const override { return 0; }
  bool ReplayThroughSifGet() const override { return replayThroughSifDma_ != 0; }
  int ReplayTriggerNext() override { return ReplayFrameTrigger(); }
  int ReplayRawInputNext() override { return ReplayFrameRawInputSetup(); }
  bool TofFrameSeqActiveGet() const override { return false; }
  int ValidateSifDMAConfig() override { return 0; }

  CCaptureHardware& HardwareGet() { return hw_; }
  const CCaptureHardware& HardwareGet() const { return hw_; }

 private:
  /// The capture-DMA-done event: traced, then the main machine's frame-done event (event 21),
  /// or, with dual-bank writing on a single-bank frame, the second bank's frame.
  void CaptureDmaDoneProcess();
  /// The projector's error interrupt: reported, then, while it is registered and checked, the
  /// driver's error code through the projector's error filter.
  void ProjectorInterruptProcess();
  /// The AXI routine's words into the filter's report, which logs and clears them.
  void AxiErrorsTake();
  /// A projector strobe (type 4 or 5) is attached.
  bool ProjectorActive();
  /// The raw output's form and the frame's SIFR inputs that the hardware component reads, from
  /// the classic filter's capture settings and properties, before each frame's request.
  void LineStateRefresh();

  // The face's records beside the classic filter's.
  sCaptureFrameSifr frameSifr_{};
  sCImageSensorInfo sensorInfo_{};
  CCaptureHardware hw_;
  /// 1: the sensor-interface bit-9 event re-arms the interface. 0 at construction; nothing
  /// writes it.
  uint32_t rearmMode_ = 0;
};
