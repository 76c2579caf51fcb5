// The per-channel local tone-mapping filter. It computes nothing of the tone mapping: it owns the
// local tone-mapping driver, turns its commands into driver calls, hands the driver each frame's
// faces, statistics and an output buffer from its pool, and posts the filled buffer on output 0.
// CLTMQ8, the filter of the current hardware generation, adds the path of the colour-processing
// block's statistics on input 1; input 0 is the older path.
//
// A property write of 0x203 holds its caller until the filter next posts a buffer or stops.
// `bUpdateSuspended` suppresses the posting of results, not their computation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrv.h"
#include "q6isp/filters/Algorithm/3A/Q8/ltm_commands.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/service/ROIService/CROIService.h"

class CBuffer;

namespace q6isp {
struct sMetaData;
}

class CLTM : public CAFilterBase {
 public:
  static constexpr size_t kFaces = q6isp::kFDMaxFaces;
  static constexpr int kTaskPriority = 120;

  CLTM(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
       size_t pools);
  ~CLTM() override = default;

  virtual void ProcessFDInput(const q6isp::sMetaData* meta);
  virtual void ResetInternalState();
  virtual int InitParamsSet(unsigned short width, unsigned short height, eLTMMode mode);
  virtual int ParamsReset(unsigned short width, unsigned short height);
  virtual int ModeSet(eLTMMode mode);
  virtual int ParamsConfigure(const sLTMConfigureParams* params);
  virtual int DeInit();
  /// Posts without waiting; one such command may be outstanding.
  virtual int FilterStrengthSet(unsigned int strength, bool bImmediate);
  virtual int FilterStrengthGet(unsigned int* strength);
  virtual int MSControlEnable(bool enable);
  virtual int EnableRGBToneCurve(bool enable);
  virtual int StartRGBToneCurve();
  virtual int StopRGBToneCurve();
  virtual int EnableHLGGammaCurve(bool enable);
  virtual int ltmUpdateStart();
  virtual int ltmUpdateStop();
  virtual int ltmUpdateSuspend();
  virtual int ltmUpdateResume();
  virtual int ltmNShotUpdate(unsigned short count);

  int DbgLevelSet(int level) override;
  int Info() const override;

  q6isp::CLTMDrv* DriverGet() const { return driver; }

 protected:
  void Started() override;
  void Stopped() override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

  /// Output pipe 0 bound: takes a pool buffer for the frame, or logs and drops it.
  CBuffer* TakeOutputBuffer(bool logMissing);
  /// Whether the frame's buffer goes out: not suspended, or an acknowledgement waits for it.
  bool PostWanted() const { return bUpdateSuspended == 0 || acknowledgePending != 0; }
  /// Acknowledges a property write of 0x203 that waits for a posted buffer.
  void AcknowledgePending();

  q6isp::CLTMDrv* driver = nullptr;

 private:
  // Command handlers, in code order.
  void CmdReset(std::byte* payload, size_t size);
  void CmdUpdateSuspend(std::byte* payload, size_t size);
  void CmdUpdateResume(std::byte* payload, size_t size);
  void CmdPropertyWrite(std::byte* payload, size_t size);
  void CmdPropertyRead(std::byte* payload, size_t size);
  void CmdInitParamsSet(std::byte* payload, size_t size);
  void CmdModeSet(std::byte* payload, size_t size);
  void CmdParamsConfigure(std::byte* payload, size_t size);
  void CmdParamsReset(std::byte* payload, size_t size);
  void CmdDeInit(std::byte* payload, size_t size);
  void CmdFilterStrengthSet(std::byte* payload, size_t size);
  void CmdFilterStrengthGet(std::byte* payload, size_t size);
  void CmdMSControlEnable(std::byte* payload, size_t size);
  void CmdEnableRGBToneCurve(std::byte* payload, size_t size);
  void CmdStartRGBToneCurve(std::byte* payload, size_t size);
  void CmdStopRGBToneCurve(std::byte* payload, size_t size);
  void CmdEnableHLGGammaCurve(std::byte* payload, size_t size);
  void CmdUpdateSuspendLtm(std::byte* payload, size_t size);
  void CmdUpdateResumeLtm(std::byte* payload, size_t size);
  void CmdUpdateStart(std::byte* payload, size_t size);
  void CmdUpdateStop(std::byte* payload, size_t size);
  void CmdNShotUpdate(std::byte* payload, size_t size);
  static const std::array<Handler, kLTMLastCmd + 1> kHandlers;

  /// Posts a command whose payload is `bImmediate` = 1 alone, and waits.
  int PostWithoutArguments(int code);

  // The older statistics path (input 0).
  /// Whether the frame went to the driver.
  bool ProcessSections(std::span<CBuffer*> buffers);

  sCIOObjectCmd strengthCommand{};  ///< FilterStrengthSet's, posted without waiting.
  /// Chosen by property 0x202; the Q8 filter fills neither.
  std::array<q6isp::CLTMDrv*, 2> alternativeDrivers{};
  uint8_t acknowledgePending = 0;
  /// The deferred property write of 0x203; answered by its token, never a command in progress.
  CmdToken acknowledgeToken{};
  uint8_t msControlEnabled = 0;  ///< Kept for the host; nothing else reads it.
  uint8_t rgbToneCurveEnabled = 0;
  sCIspFDProcDescr faceDescriptor{};
  std::array<sCIspFDProcFaceDescr, kFaces> faces{};
  _sROIInfoNode faceNode{};  ///< The newest face node, read here rather than on the task's stack.
};

class CLTMQ8 final : public CLTM {
 public:
  static constexpr size_t kStackSize = 4608;
  static constexpr size_t kStatisticsInput = 1;

  CLTMQ8(const char* name, CObject* parent, int priority);
  ~CLTMQ8() override;

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  /// The colour-processing statistics path: statistics, frame metadata, delivery mode.
  void ProcessStatistics(std::span<CBuffer*> buffers, std::span<std::byte> extra);
  void PostOrDropOldest(CBuffer* buffer, uint8_t deliveryMode);
};
