// The generation's channel controller: its factory, construction and destruction.
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"

CDSControllerQ8::CDSControllerQ8(const char* name, CObject* parent, int priority, bool sharedCached,
                                 CBufferPoolDynamicManager* poolManager, size_t channelCount,
                                 bool printFlag, bool restoreFlag)
    : CDSControllerQ4(name, parent, priority, sharedCached, poolManager, channelCount, printFlag,
                      restoreFlag, false) {}

CDSControllerQ8::~CDSControllerQ8() = default;

CDSControllerQ4::CDSControllerQ4(const char* name, CObject* parent, int /*priority*/,
                                 bool sharedCached, CBufferPoolDynamicManager* poolManager,
                                 size_t channelCount, bool printFlag, bool restoreFlag,
                                 bool /*unusedFlag*/)
    : CDSControllerBase(name, parent, sharedCached, poolManager, channelCount, printFlag,
                        restoreFlag) {}

CDSControllerQ4::~CDSControllerQ4() = default;

int CDSControllerQ8::ProcessBackEndInit() { return 0; }
int CDSControllerQ8::ProcessBackEndDeInit() { return 0; }
int CDSControllerQ8::ChannelSetup(unsigned long channel) {
  return CDSControllerQ4::ChannelSetup(channel);
}
int CDSControllerQ8::ChannelTearDown(unsigned long channel) {
  return CDSControllerQ4::ChannelTearDown(channel);
}
int CDSControllerQ8::ChannelConfigSelect(unsigned long, int, bool, uint32_t) { return 0; }
int CDSControllerQ8::DetermineFlowType(sDSCChannelInfo*) { return 0; }
int CDSControllerQ8::SensorInterfacesConfig(sDSCChannelInfo*) { return 0; }
int CDSControllerQ8::PreCameraStartConfig(sDSCChannelInfo*) { return 0; }
int CDSControllerQ8::PostCameraStopConfig(sDSCChannelInfo*) { return 0; }
int CDSControllerQ8::PipelineFrequencyRequest(sDSCChannelInfo*) { return 0; }
int CDSControllerQ8::RawReprocessConfigurationUpdate(sDSCChannelInfo*,
                                                     q6isp::wire::sCIspMetaDataShared*, bool) {
  return 0;
}
int CDSControllerQ8::ProcessDataFile(uint32_t, void*) { return 0; }
int CDSControllerQ8::PerformDiagnosis(sDSCChannelInfo*, eCIspDiagMode, uint32_t) { return 0; }
uint32_t CDSControllerQ8::LocalStreamingBufferCountGet(const sDSCChannelInfo*, bool) { return 0; }
bool CDSControllerQ8::ShouldEnableSharedCTFPool() { return false; }
int CDSControllerQ8::UpdateDecimationConfig(sDSCChannelInfo*) { return 0; }
int CDSControllerQ8::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
int CDSControllerQ8::ProcWindowRegionSet(unsigned long, int) { return 0; }
int CDSControllerQ8::FEStatPipeInit(unsigned long, int, CFEStat*) { return 0; }
uint32_t CDSControllerQ8::GetCTFDataBitDepth(uint32_t) { return 16; }
int CDSControllerQ8::ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length,
                                    uint32_t* replyLength, uint32_t* statusDetail, bool flag) {
  return CDSControllerQ4::ChannelCommand(command, length, replyLength, statusDetail, flag);
}
int CDSControllerQ8::PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) {
  return CDSControllerQ4::PropertyWrite(channel, property, value);
}
int CDSControllerQ8::PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) {
  return CDSControllerQ4::PropertyRead(channel, property, value);
}
