// The codec controller of a client until the H.264 and HEVC controllers take its place: it runs
// each stage of a frame on the encoder block with the block's own defaults and reports the stage's
// statistics, so that the flow, the queue and the host's protocol run end to end. It programs no
// parameter sets, references or rate control, and its frames carry no bitstream.
#pragma once

#include <array>

#include "cendro2/flow/CCENDROCommonController.h"

namespace cendro {

class CStageController final : public CCENDROCommonController {
 public:
  static constexpr size_t kStackSize = 0x3000;

  CStageController(const char* name, CObject* parent, int priority, bool verbose, uint32_t codec);
  ~CStageController() override;

  int Init(uint32_t codec, const sCCendroInitCmdInternalParams& parameters, int mode,
           uint32_t& result) override;
  int StartLRME(sCmdInformation* job, int mode) override;
  int StartPipe(sCmdInformation* job, int mode) override;
  int StartTranscode(sCmdInformation* job, int mode) override;
  int PipeDone(sCmdInformation* job, int mode) override;
  int TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) override;
  int TranscodeError(int mode) override;

 protected:
  int ProcessLRMEDone() override;
  int ProcessPipeReset() override { return 0; }
  int ProcessTranscodeReset() override { return 0; }
  int ProcessInit(void* parameters) override;
  int ProcessLRMEStart(void* job) override;
  int ProcessPipeStart(void* job) override;
  int ProcessTranscodeStart(void* job) override;
  int ProcessPipeDone() override;
  int ProcessTranscodeDone(void* report) override;
  int InitEncodingParameters(void*) override { return 0; }
  int ProcessRateControlAccumulateBits() override { return 0; }
  bool GetFrameDropStatusFlag() override { return false; }
  bool IsDataRateLimitMode() override { return false; }

 private:
  enum Stage : uint32_t { kLrme, kPipe, kTranscode, kStages };

  void Report(Stage stage, NotificationId id, uint32_t status);

  const uint32_t codec_;
  CCENDROPipeMcpuController* mcpu_ = nullptr;
  std::array<uint32_t, kStages> frame_numbers_{};
  std::array<uint32_t, kStages> contexts_{};
  bool transcode_error_ = false;
};

}  // namespace cendro
