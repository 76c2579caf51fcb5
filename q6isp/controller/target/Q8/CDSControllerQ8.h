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

class CBufferPoolStatic;
class CVideoBufferPoolDynamicDummy;

class CDSControllerQ8 : public CDSControllerQ4 {
 public:
  /// The factory: a new controller, which the object tree owns under `parent`.
  static CDSControllerBase* ControllerCreate(const char* name, CObject* parent, int priority,
                                             bool sharedCached,
                                             CBufferPoolDynamicManager* poolManager,
                                             size_t channelCount, bool printFlag, bool restoreFlag);

  /// The priority is the graph's.
  CDSControllerQ8(const char* name, CObject* parent, int priority, bool sharedCached,
                  CBufferPoolDynamicManager* poolManager, size_t channelCount, bool printFlag,
                  bool restoreFlag);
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

  // ---- Command layer (channel_commands_q8.cpp and its family files) ----
  // (the layer's members and handlers go here)
  int ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length, uint32_t* replyLength,
                     uint32_t* statusDetail, bool flag) override;
  int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) override;
  int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) override;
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
  void GraphCreate(int priority);
  void NeuralClientCreate();

  // The processing back end (back_end.cpp).
  void BackEndReferencesCopy();

  // A channel's generation pools (channel_setup.cpp).
  void ChannelPoolsCreate(unsigned long channel);
  void ChannelPoolsDestroy(unsigned long channel);

  CBufferPoolStatic* genProIODescrPool_ = nullptr;
  CVideoBufferPoolDynamicDummy* videoDummyPool_ = nullptr;
  CBufferPoolStatic* genProcInfoPool_ = nullptr;
  bool backEndInitialised_ = false;
};
