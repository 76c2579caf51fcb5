// The exposure filter of the front infrared camera (channel 3), which serves the face-
// identification flows. It is the exposure filter built for use case 1 with the infrared engine,
// a second state machine for the flow, a time-out timer whose semaphore the task waits on, and data
// messages to its consumer that switch streaming, start the capture and report the face-depth
// session state. The flow record and its procedures live in the filter's own sources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"

struct sAEIRFlow;

class CAEVelmoIR : public CAEVelmo {
 public:
  /// 8,192 as first given: a frame's motion estimate alone takes 6 kB of it, and the task's
  /// deepest use through frames and commands is 11 kB on the emulated core.
  static constexpr size_t kStackSize = 12288;
  static constexpr size_t kResultSize = 8944;
  static constexpr size_t kChannel = 3;

  /// The flow types of QVNStart.
  enum eQVNFlowType : uint32_t {
    kAuthentication = 0,
    kEnrollment = 1,
    kAttention = 2,
    kAuthenticationCoaching3DOD = 3,
    kNoFlowType = 0xFFFFFFFF,
  };

  CAEVelmoIR(const char* name, CObject* parent, int priority, size_t channel,
             eAEMultiChUseCase useCase);
  ~CAEVelmoIR() override;

  int Info() const override;
  int CaptureStartInit(size_t channel, uint32_t exposureTime) override;
  int RunProcess(size_t channel, const void* metadata, bool preflash, bool skip,
                 uint32_t captureType) override;
  void ProcessRepeatSequence(size_t channel, void* metadata, void* hostAE,
                             void* hostMetadata) override;
  void ProcessFDInput(size_t channel, const void* metadata) override;
  bool RequestOutputBuffer(size_t channel) override;
  void CounterReset(size_t channel) override;
  void PostExposureControlProcess(size_t channel, void* metadata, void* hostMetadata,
                                  bool skipped) override;
  void PreExposureControlProcess(size_t channel, void* result) override;
  virtual void BracketingCaptureStart(size_t channel, uint32_t mode);
  /// A face list from port 3.
  virtual void ProcessFDInput(size_t channel, CBuffer* buffer);

  /// Whether a capture request may start in flow state `state`.
  static bool BioMetricAllowed(int state);
  /// The flow machine's current state, or -1.
  int FlowStateGet() const;

 protected:
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  CmdHandler HandlerFor(int code) const override;

 private:
  friend struct AEIRFlowAccess;

  size_t irChannel;
  sAEIRFlow* flow = nullptr;
};
