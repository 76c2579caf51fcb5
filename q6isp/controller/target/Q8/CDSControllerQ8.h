// The current generation's channel controller "MSC", which the top controller's factory makes at
// power-on. Its construction builds what the channels run on: the system configurator, the runtime
// resource manager, the ISP engine, the camera services, the dual-stream machine, the graph "Flow"
// and the neural-engine client. It adds the processing back end with the general-process pools,
// each channel's generation pools around the two-channel layer's set-up and tear-down, the
// generation's configuration operations, and the generation's own channel commands and properties.
//
// One class over one file a concern (this folder):
//   CDSControllerQ8.cpp      construction, destruction and the factory
//   back_end.cpp             the processing back end
//   channel_setup.cpp        a channel's generation pools and graph hardware
//   config_select.cpp        configuration pools, flow type, sensor interfaces
//   pipeline_frequency.cpp   the ISP pipeline clock
//   decimation.cpp           the pipeline decimation and buffer counts
//   channel_config.cpp       raw reprocessing update, data files, diagnosis, windows, statistics
// and the command layer's files, named in its block below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q8/pipeline_clock.h"

class CAICamProcDervo2;
class CBufferPoolStatic;
class CFDDcnProcQ8;
class CDcnAttnQ8;
class CFlowBase;
class CIspEngineAgentQ8;
class CIspRTResourceManagerQ8;
class CNccProcQ8;
class CPDEProc;
class CSyncSink;
class CImageFlowQ8;
class CInertVisionFilter;
class CVioProcQ8;
namespace q6isp::controller {
struct Q8ChannelCommands;
}
class CVideoBufferPoolDynamicDummy;
class CSensorTuningParam;
struct sImageFlowCreators;
namespace q6isp::wire {
struct sCIspCmdChDataFileLoad;
}
namespace reprocess {
class Metadata;
}

class CDSControllerQ8 : public CDSControllerQ4 {
 public:
  /// The factory: a new controller, which the object tree owns under `parent`. The graph makes
  /// its filters through `creators`: the product's table, or a test image's.
  static CDSControllerBase* ControllerCreate(const char* name, CObject* parent, int priority,
                                             bool sharedCached,
                                             CBufferPoolDynamicManager* poolManager,
                                             size_t channelCount, bool printFlag, bool restoreFlag,
                                             const sImageFlowCreators& creators);

  /// The priority is the graph's.
  CDSControllerQ8(const char* name, CObject* parent, int priority, bool sharedCached,
                  CBufferPoolDynamicManager* poolManager, size_t channelCount, bool printFlag,
                  bool restoreFlag, const sImageFlowCreators& creators);
  ~CDSControllerQ8() override;

  // ---- Back end and channels (back_end.cpp, channel_setup.cpp) ----
  int ProcessBackEndInit() override;
  int ProcessBackEndDeInit() override;
  int ChannelSetup(unsigned long channel) override;
  int ChannelTearDown(unsigned long channel) override;
  bool BackEndInitialised() const { return backEndInitialised_; }

  // ---- Configuration (config_select.cpp, pipeline_frequency.cpp, decimation.cpp,
  // channel_config.cpp) ----
  int ChannelConfigSelect(unsigned long channel, int configuration, bool flag,
                          uint32_t contextSwitch) override;
  int DetermineFlowType(sDSCChannelInfo* info) override;
  int SensorInterfacesConfig(sDSCChannelInfo* info) override;
  int PreCameraStartConfig(sDSCChannelInfo* info) override;
  int PostCameraStopConfig(sDSCChannelInfo* info) override;
  int PipelineFrequencyRequest(sDSCChannelInfo* info) override;
  int RawReprocessConfigurationUpdate(sDSCChannelInfo* info, q6isp::wire::sCIspMetaDataShared* meta,
                                      bool changed) override;
  int ProcessDataFile(uint32_t channel, void* command) override;
  int PerformDiagnosis(sDSCChannelInfo* info, eCIspDiagMode mode, uint32_t argument) override;
  uint32_t LocalStreamingBufferCountGet(const sDSCChannelInfo* info, bool synchronised) override;
  bool ShouldEnableSharedCTFPool() override;
  int UpdateDecimationConfig(sDSCChannelInfo* info) override;
  int UpdateLTMParam(unsigned long channel, const q6isp::wire::sBTRect& rectangle) override;
  int ProcWindowRegionSet(unsigned long channel, int flag) override;
  int FEStatPipeInit(unsigned long channel, int pipe, CFEStat* statistics) override;
  uint32_t GetCTFDataBitDepth(uint32_t pixelFormat) override;

  // ---- Command layer (channel_commands_q8.cpp and its family files: q8_session_commands.cpp,
  // q8_face_commands.cpp, q8_vio_commands.cpp, q8_depth_commands.cpp, q8_general_request.cpp;
  // the property routes in q8_properties.cpp) ----
  int ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length, uint32_t* replyLength,
                     uint32_t* statusDetail, bool flag) override;
  int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) override;
  int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) override;
  CBufferPoolStatic* GenProIODescrPoolGet() override { return genProIODescrPool_; }
  CVideoBufferPoolDynamicDummy* VideoDummyPoolGet() const { return videoDummyPool_; }
  CBufferPoolStatic* GenProcInfoPoolGet() const { return genProcInfoPool_; }
  CImageFlowQ8* GraphQ8() const;

  /// The visual-inertial input of a channel: the down-scale factor (10 fractional bits) and the
  /// auxiliary pyramid it asks for.
  struct VioInput {
    uint16_t scaleFactor = 0x400;
    bool pyrEnable = false;
    bool pyrScale0 = false;
    uint8_t pyrLevels = 0;
    /// 0 none, 1-3 the first to third scaler.
    uint8_t previewScaler = 0;
  };
  VioInput vioInput[kMaxChannels] = {};
  /// Per channel: the HR enable last set.
  bool hrEnable[kMaxChannels] = {};
  /// Bit 0: the debug switch of property group 0x6400.
  uint32_t debugFlags = 0;
  // The generation's filters that only its commands reach; null while the graph lacks them.
  CInertVisionFilter* fdNet = nullptr;
  CInertVisionFilter* attnNet = nullptr;
  CAICamProcDervo2* aiCam = nullptr;
  CVioProcQ8* vio = nullptr;
  CFlowBase* videoFlow = nullptr;
  friend struct q6isp::controller::Q8ChannelCommands;
  // ---- end of the command layer ----

  // The general-process pools' shapes.
  static constexpr size_t kIODescriptors = 8;
  static constexpr size_t kIODescriptorBytes = 256;
  static constexpr size_t kProcessInfos = 8;
  static constexpr size_t kProcessInfoBytes = 176;
  static constexpr size_t kPoolAlignment = 64;
  static constexpr uint32_t kVideoDummyPool = 30;
  static constexpr size_t kVideoDummyBuffers = 128;
  /// Every generation pool a channel makes holds this many descriptors.
  static constexpr size_t kChannelPoolDescriptors = 16;

 private:
  // Construction, in order (CDSControllerQ8.cpp).
  void ConfiguratorCreate();
  void ResourceManagerCreate();
  void EngineCreate();
  void GraphCreate(int priority, const sImageFlowCreators& creators);
  void NeuralClientCreate();

  // The processing back end (back_end.cpp).
  void BackEndReferencesCopy();

  // The flow type's steps and the sensor interfaces' queues (config_select.cpp).
  void CropOptionsRead(sDSCChannelInfo& info, CSensorTuningParam* tuning);
  void PipeModeChoose(sDSCChannelInfo& info, CSensorTuningParam* tuning);
  void StatisticsDecimationChoose(sDSCChannelInfo& info, CSensorTuningParam* tuning);
  void QueueChainSet(unsigned long channel, uint64_t chain);
  uint64_t QueueWord(unsigned long channel);

  // Data files and the reprocessed frame's metadata (channel_config.cpp).
  int FocusTestScript(uint32_t channel, const q6isp::wire::sCIspCmdChDataFileLoad& file,
                      bool append);
  int ProjectorCalibrationLoad(uint32_t channel, const q6isp::wire::sCIspCmdChDataFileLoad& file);
  int ProjectorParametersLoad(uint32_t channel, const q6isp::wire::sCIspCmdChDataFileLoad& file);
  int DepthCalibrationLoad(const q6isp::wire::sCIspCmdChDataFileLoad& file, void* command);
  int NoiseReductionApply(sDSCChannelInfo& info, const reprocess::Metadata& metadata);

  // The pipeline clock (pipeline_frequency.cpp): a streaming channel's load, written to `load`.
  void ChannelLoadGet(unsigned long channel, q8_clock::ChannelLoad& load);

  // A channel's generation pools (channel_setup.cpp).
  void ChannelPoolsCreate(unsigned long channel);
  void ChannelPoolsDestroy(unsigned long channel);

  CIspRTResourceManagerQ8* resourceManager_ = nullptr;
  // The back end's references, copied from the graph.
  CFlowBase* videoFlow_ = nullptr;
  CFlowBase* stillFlow_ = nullptr;
  CSyncSink* syncSink_ = nullptr;
  CPDEProc* depthFilter_ = nullptr;
  CNccProcQ8* crossCorrelation_ = nullptr;
  FOD* fingerOcclusion_ = nullptr;
  CIspEngineAgentQ8* userAgent_ = nullptr;
  CFDDcnProcQ8* faceNetwork_ = nullptr;
  CDcnAttnQ8* attentionNetwork_ = nullptr;
  CAICamProcDervo2* aiCam_ = nullptr;
  CVioProcQ8* vio_ = nullptr;

  CBufferPoolStatic* genProIODescrPool_ = nullptr;
  CVideoBufferPoolDynamicDummy* videoDummyPool_ = nullptr;
  CBufferPoolStatic* genProcInfoPool_ = nullptr;
  bool backEndInitialised_ = false;
};
