// The core capture filter's Q8 hardware layer: everything of a rear camera's filter that touches
// the current generation's front end. It registers the channel's interrupt sources, runs their
// routines, turns hardware events into the filter's events, arms and disarms the sensor interface
// and takes each frame's raw, SIFR, side-band and thumbnail buffers; all of that is the hardware
// component that the classic line's layer shares (hardware/capture_hardware.h), over the core
// filter's face, with the core line's row. The filter runs in its group wrapper's task: commands,
// acknowledgements and bindings go to the wrapper.
//
// Invariants: the interrupt routines touch only the component's words and the face's frame times
// and raise one kernel signal each; everything else runs in the wrapper's task. The component
// writes `intCollectDMA` before the frame's outputs are armed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"

class CImageCaptureCoreQ8 : public CImageCaptureCore {
 public:
  /// The debug level the group wrapper builds its cameras with.
  static constexpr int kWrappedDebugLevel = 60;

  /// Builds the core filter without its task, keeps the wrapper and the run flag, clears the
  /// completion words, creates "RawProxy" and runs only when `run` is set. `debugLevel` is the
  /// base's priority argument, which the wrapped filter does not use.
  CImageCaptureCoreQ8(const char* name, CObject* parent, int debugLevel, unsigned long channel,
                      q6isp::ic::CWrapperLink* wrapper, bool run);
  /// Disables a registered projector interrupt and deletes "RawProxy" (the component's), then the
  /// base.
  ~CImageCaptureCoreQ8() override;

  CImageCaptureCoreQ8(const CImageCaptureCoreQ8&) = delete;
  CImageCaptureCoreQ8& operator=(const CImageCaptureCoreQ8&) = delete;

  // ---- The slots this layer overrides, in their order (CImageCaptureCoreQ8.cpp,
  // core_q8_buffers.cpp, core_q8_events.cpp) ----
  /// The base's dump, then the two pairs of completion words.
  int Info() const override;
  /// Forwarded to the wrapper unchanged.
  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override;
  /// Codes 89 and 90 through PropertyAccess; every other code to the base's processor.
  int CmdProcessor(int code, size_t length, size_t replyCapacity, void* arguments) override;
  vrn::CmdToken CmdDeferringRequest() override;
  void CmdAcknowledge() override;
  /// A held acknowledgement's token is the wrapper's: its port holds the command.
  void TokenAcknowledge(vrn::CmdToken token) override {
    if (wrapper_ != nullptr) {
      wrapper_->GroupCmdAcknowledge(token);
    } else {
      CImageCaptureCore::TokenAcknowledge(token);
    }
  }
  /// The layer's own events, then the base's processor.
  int SignalProcessor(os::Semaphore semaphore) override;
  /// Nothing: the filter has no task of its own.
  int Start() override { return 0; }
  int Stop() override { return 0; }
  /// Through the wrapper, as the filter's camera channel − the wrapper's first channel.
  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) override;
  bool IsSifrFrameDisableInDMA() override { return hw_.IsSifrFrameDisableInDMA() != 0; }
  /// The channel tuning's SIF binning pair for the configuration; the third value becomes the
  /// binning mode. -1 for a channel of 6 or more.
  int SifBinParamGet(unsigned int* horizontal, unsigned int* vertical) override;
  CDMADrv* GetThumbOutputDMA() override { return hw_.GetThumbOutputDMA(); }
  int RawBufferRequest(bool request) override;
  // ---- cc-tof: the Q8 steps of raw reprocessing (Q8/core_q8_reprocess.cpp) ----
  /// Only records the frame's input source.
  int RawImageProcessIOSetup() override;
  /// The base's size set-up, then the record's raw crop, second size and processing window.
  int RawImageProcessSizeSetup() override;
  /// The input source goes on the camera's bank: 1 unless the channel is 0 or 3.
  int RawInputTrigger() override;
  int RawProcessingDone() override;
  // ---- end of cc-tof ----
  /// The raw output takes the filter's configured sensor output size; the sizes given are not
  /// used.
  int SetOutputSize(const sCImageSensorConfig* config, unsigned short width,
                    unsigned short height) override;
  int SensorInterfaceGo(int index) override { return hw_.SensorInterfaceGo(index) ? 1 : 0; }
  int SensorInterfaceUnArm() override;
  /// The base's.
  unsigned int PropertyAccess(unsigned int property, unsigned int value, bool write) override;
  /// Modes 1-8: {33, 255, 33, 0, 0, 0, 0, 0}; any other mode 255.
  int InputSourceGet(int mode) override {
    return static_cast<int>(CCaptureHardware::InputSourceGet(mode));
  }
  uint32_t RawHeightGet(uint32_t height) override { return hw_.RawHeightGet(height); }
  int InitSifrBuffer() override;
  int InstallDevices() override;
  int InterruptsRegister() override;
  int InterruptsControl(bool mask, int index) override;
  int InterruptsUnregister() override;
  int CheckDestinations(unsigned tries) override { return hw_.CheckDestinations(tries) ? 1 : 0; }
  bool CheckBusySource() override { return hw_.CheckBusySource(); }
  /// The frame's three buffers to the vision resize filter (port 8), and a wait of 3 ticks on
  /// its answer.
  int VisionResizeSetup() override;
  /// Section 1's compressed raw size word (offset 4264): 0, or the raw DMA's tile offset.
  int SifCompressedSizeProcess(CBuffer* hostMeta) override;
  int AFEProcSetup(const q6isp::sMetaData* meta) override;
  /// "RawProxy" back to one empty plane, then the base's capture stop.
  int CaptureDataStop(bool projectorOff) override;
  int SensorInterfaceGo2(int index) override { return hw_.SensorInterfaceGo2(index) ? 1 : 0; }
  int PDMGetParams(void* out, unsigned long parts, const q6isp::wire::sBTRect* crop) override;
  // ---- end of the slots ----

  // The capture face's replay hooks: the base's replay (raw replay and reprocessing).
  int ReplayTriggerNext() override { return ReplayFrameTrigger(); }
  int ReplayRawInputNext() override { return ReplayFrameRawInputSetup(); }

  CCaptureHardware& HardwareGet() { return hw_; }
  const CCaptureHardware& HardwareGet() const { return hw_; }
  q6isp::ic::CWrapperLink* WrapperGet() const { return wrapper_; }

 private:
  // Events (core_q8_events.cpp).
  /// The frame start's pre-step: the component's counting and checks, then a running
  /// projector's frame.
  void FrameStartPreStep();
  /// The projector's error interrupt: reported, then checked through its error filter.
  void ProjectorInterruptProcess();
  /// The AXI routine's words into the base's record, which its processor logs and clears.
  void AxiErrorsTake();

  /// The filter's camera channel as its group numbers it: − the wrapper's first channel.
  size_t CameraChannelOfGroup() const;

  // Buffers (core_q8_buffers.cpp).
  /// The raw output's form and the frame's SIFR inputs that the component reads, from the core
  /// filter's configuration, before each frame's request.
  void LineStateRefresh();
  q6isp::ic::CWrapperLink* const wrapper_;
  CCaptureHardware hw_;
};
