// The operations that the flow controller asks of a client's codec controller. The stage
// operations take a wait mode: negative runs at once on the caller's task (the flow controller
// always passes -1), 0 or more posts the operation to the controller's own task.
//
// The codec-independent ones are CCENDROCommonController's; the H.264 and HEVC controllers supply
// the Process operations, Init and the stage starts and ends.
#pragma once

#include <cstdint>

#include "cendro2/flow/encode_job.h"
#include "cendro2/pipe/CCENDROFilterBase.h"
#include "cendro2/pipe/stitching.h"
#include "cendro2/wire/commands.h"

namespace cendro {

class CCENDROPipeMcpuController;

/// What an INIT hands to the codec controller.
struct sCCendroInitCmdInternalParams {
  std::byte* record;  ///< The host's INIT record, in place.
  CCENDROPipeMcpuController* mcpu;
  /// The encoder starts its units itself (the MCPU direct-start switch): the pipe runs without
  /// the firmware's micro-processor controller.
  bool bNoMcpu;
  /// The MCPU switch: the firmware starts the units for each pipe pass.
  bool bStartMcpus;
};

/// The frame-type decision's answer to an ENCODE that leaves the type to the firmware.
struct FrameTypeAnswer {
  uint16_t ordering_a;  ///< The temporal id.
  uint16_t ordering_b;  ///< The layer.
  uint32_t last_p_in_gop;
};

class CCENDROControllerBase : public CCENDROFilterBase {
 public:
  CCENDROControllerBase(const char* name, CObject* parent, int priority, bool verbose,
                        size_t inputs, size_t outputs)
      : CCENDROFilterBase(name, parent, priority, verbose, inputs, outputs), priority_(priority) {}

  int priority() const { return priority_; }
  /// Makes the flow controller's pipe the controller's notification output.
  int NotificationPipeInstall(CPipe* pipe) { return BindOutput(0, pipe); }

  using CIOObject::Stop;
  virtual int Reset(int mode) = 0;
  /// `result` is the status of the INIT's completion.
  virtual int Init(uint32_t codec, const sCCendroInitCmdInternalParams& parameters, int mode,
                   uint32_t& result) = 0;
  virtual int Stop(int which) = 0;
  virtual int StartLRME(sCmdInformation* job, int mode) = 0;
  virtual int StartPipe(sCmdInformation* job, int mode) = 0;
  virtual int StartTranscode(sCmdInformation* job, int mode) = 0;
  virtual int LRMEDone(sCmdInformation* job, int mode) = 0;
  virtual int PipeDone(sCmdInformation* job, int mode) = 0;
  virtual int TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) = 0;
  virtual int TranscodeError(int mode) = 0;
  /// Only HEVC stitches; the others ignore it.
  virtual void SetStitchingPtrAndSemas(sStitchingTaskArgs* /*record*/,
                                       _sStitchingFlagsType* /*flags*/) {}
  virtual int RateControlAccumulateBits(int mode) = 0;
  virtual bool GetFrameDropStatus() = 0;
  virtual bool GetDataRateLimitModeFlag() = 0;
  /// Decides the type of a frame in display order and writes it into `frame`.
  virtual void GetFrameType(wire::CENDRO_PICMGMT_FRAMEINFO_DATA& frame,
                            const std::byte* rate_control_update, FrameTypeAnswer& answer) = 0;
  /// Forgets the rows already coded of a frame that a FLUSH ends part-way, so that the next
  /// frame starts at its first row.
  virtual void AbandonFrame() {}
  /// The two channel option values of CONFIG.
  virtual void SetConfigurationValues(uint32_t /*first*/, uint32_t /*second*/) {}

 protected:
  virtual int ProcessLRMEDone() = 0;
  virtual int ProcessPipeReset() = 0;
  virtual int ProcessTranscodeReset() = 0;
  virtual int ProcessInit(void* parameters) = 0;
  virtual int ProcessLRMEStart(void* job) = 0;
  virtual int ProcessPipeStart(void* job) = 0;
  virtual int ProcessTranscodeStart(void* job) = 0;
  virtual int ProcessPipeDone() = 0;
  virtual int ProcessTranscodeDone(void* report) = 0;
  virtual int InitEncodingParameters(void* parameters) = 0;
  virtual int ProcessRateControlAccumulateBits() = 0;
  virtual bool GetFrameDropStatusFlag() = 0;
  virtual bool IsDataRateLimitMode() = 0;

 private:
  const int priority_;
};

}  // namespace cendro
