// The classic capture filter's hardware layer of the current ISP generation: the channel's
// interrupts, sensor-interface arming, front-end devices and per-frame buffers, through the
// hardware component that the core line shares (capture_hardware.h, the classic row). In this
// system it is built only as the base of the wrapped filter CImageCaptureQ8Stub, which forwards
// commands and bindings to the wrapper whose task runs it.
//
// The layer owns its MIPI receiver driver. It has no replay of its own: the replay hooks answer
// that none runs.
#pragma once

#include <cstdint>

#include "q6isp/filters/IC/CImageCaptureQ3.h"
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
  int SifBinParamGet(unsigned int* horizontal, unsigned int* vertical) override;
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
  int SetOutputSize(const sCImageSensorConfig* config, unsigned short width,
                    unsigned short height) override;
  int SensorInterfaceGo(int index) override;
  int SensorInterfaceUnArm() override;
  unsigned int PropertyAccess(unsigned int property, unsigned int value, bool write) override;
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
  int AFEProcSetup(const sMetaData* meta) override;
  int CaptureDataStop(bool projectorOff) override;
  int SensorInterfaceGo2(int index) override;
  int PDMGetParams(void* out, unsigned long parts, const q6isp::wire::sBTRect* crop) override;

  CCaptureHardware& HardwareGet() { return hw_; }
  const CCaptureHardware& HardwareGet() const { return hw_; }

 protected:
  /// The classic filter's replay DMA input of each channel.
  static constexpr int8_t kReplayDmaInputs[6] = {2, 3, 1, 2, 3, 3};

 private:
  /// The frame start's classic steps: no active projector on channel 2 triggers the exposure
  /// update.
  void FrameStartClassic();
  /// The capture-DMA-done event before the classic filter sees it.
  void CaptureDmaDoneClassic();

  CCaptureHardware hw_;
  /// 1: the sensor-interface bit-9 event re-arms the interface. 0 at construction; nothing
  /// writes it.
  uint32_t rearmMode_ = 0;
};
