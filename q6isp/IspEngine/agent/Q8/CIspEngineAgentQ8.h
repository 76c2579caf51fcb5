// The user engine agent: host general-process work reaches the engine's offline parts through
// it. Per channel, input 0 carries warp buffer sets to the back-end warp agent and input 1
// vision buffer sets to the vision agent, each through a pipe of depth 4, so the agent never
// waits for their work. Of the command set it acts on the property write, the strip frame count
// and the compression configuration; the other block commands are recorded and do nothing on
// this generation. Property 0x5203 replays a captured resize and key-point operation from host
// files, in the agent's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/agent/CIspEngineAgent.h"
#include "rtxc/rtxc.h"

class CIspEngineAgentBesQ8;
class CIspEngineAgentVisionQ8;
class CPipe;

class CIspEngineAgentQ8 : public CIspEngineAgent {
 public:
  using Handler = int (CIspEngineAgentQ8::*)(void* record, unsigned long code, unsigned long size,
                                             const void* data);
  static constexpr size_t kInputs = 2, kOutputs = 3;
  static constexpr int kPipeDepth = 4;
  static constexpr size_t kStackBytes = 16 * 1024;
  static constexpr int kWorkerPriorityOffset = 5;
  static constexpr uint32_t kTicksPerMillisecond = 6000;
  enum Property : uint32_t {
    kPropertyVisionDualBank = 0x5201,
    kPropertyStatistics = 0x5202,
    kPropertyReplay = 0x5203,
  };
  static constexpr size_t kDataBytes = 188;

  /// One recorded command (216 bytes, from the base's pool).
  struct sCommandRecord {
    uint32_t status;
    uint32_t code;
    uint32_t size;
    uint8_t data[kDataBytes];
    Handler handler;
  };
  static_assert(sizeof(sCommandRecord) == 216);

  CIspEngineAgentQ8(const char* name, CObject* parent, int priority, int poolCount,
                    size_t channels);
  ~CIspEngineAgentQ8() override;

  uint32_t stripProcessingFrameCnt() const;
  void CompressConfigSet(q6isp::wire::sCIspCmdChGeneralProcessCompressConfig* config);
  void StatReset();
  void StatInfo();
  void SetVisionDualBank(bool on);
  int CmdPropertyWrite(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdProcessorCommon(unsigned long code, unsigned long size, unsigned long capacity,
                         void* data);

  // The command handlers.
  int CmdModeSet(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdReset(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdOTFOutputEnable(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdRegSettingsLoad(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdOutputSizeSet(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdOutputFormatSet(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdSubBlockEnable(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdScalerCropSet(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdChromaSampleOffsetSet(void* record, unsigned long code, unsigned long size,
                               const void* data);
  int CmdZoom1xCropSet(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdVisAlgParamSet(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdPicTileWarpProcess(void* record, unsigned long code, unsigned long size, const void* data);
  int CmdScalerSharpnessKnobSet(void* record, unsigned long code, unsigned long size,
                                const void* data);

  uint32_t RequestCountGet() const { return requestCount_; }
  size_t CommandRecordsFree();

 protected:
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  void CreateWorkers(int priority, int poolCount);
  void DestroyWorkers();
  /// Takes a record from the pool as the current command; false when the pool is empty.
  bool Record(unsigned long code, unsigned long size, const void* data, Handler handler);
  void RunCurrent();
  /// Property 0x5203 (agent_replay.cpp).
  void Replay();

  SEMA semaphore_ = 0;
  size_t channelCount_;
  uint32_t requestCount_ = 0;
  uint64_t firstTime_ = 0;
  uint64_t lastTime_ = 0;
  CPipe** besPipes_ = nullptr;
  CIspEngineAgentBesQ8* besAgent_ = nullptr;
  CPipe** visionPipes_ = nullptr;
  CIspEngineAgentVisionQ8* visionAgent_ = nullptr;
  bool constructed_ = false;
  sCommandRecord* current_ = nullptr;
};
