#include "zizov/audio/soc/MCANodes.h"

#include "zizov/audio/core/states.h"
#include "zizov/audio/soc/ShimDevice.h"

namespace audio {
namespace {

constexpr uint32_t kProperty121 = 121, kProperty122 = 122;

}  // namespace

MCANodeDevice::MCANodeDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                             VelmoAOPAudioMCABase* driver)
    : MCANodeDevice(identifier, table, driver, AudioNodeStates::kStatePreWarm1) {}

MCANodeDevice::MCANodeDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                             VelmoAOPAudioMCABase* driver, FourCC threshold)
    : VelmoAOPAudioNode(identifier, Code("mcan"), table, false),
      mMCADriver(driver),
      threshold_(threshold) {
  table.bindData(kProperty121, property121_, sizeof property121_, PropertyAccess::kReadWrite);
  table.bindData(kProperty122, property122_, sizeof property122_, PropertyAccess::kReadWrite);
}

Status MCANodeDevice::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_REQUIRE_PTR(mMCADriver, kBadArgument);
  AUDIO_EXPECT(mMCADriver->init());
  AUDIO_EXPECT(mMCADriver->mapAll());
  return VelmoAOPAudioNode::init(provider, runLoop);
}

Status MCANodeDevice::_performStateChange(uint32_t type, bool* outPending) {
  const bool above = ReachesThreshold(type, threshold_);
  if (above && !powered_) {
    AUDIO_EXPECT(PowerUp());
    powered_ = true;
  } else if (!above && powered_) {
    AUDIO_EXPECT(PowerDown());
    powered_ = false;
  }
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

Status MCANodeDevice::PowerUp() {
  AUDIO_EXPECT(mMCADriver->powerOn(true));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentMCLK());
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentMCLK(true));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentI2S());
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentI2S());
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentClockGen());
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentSyncGen());
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentClockGen(true));
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentSyncGen(true));
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentSerDes());
  AUDIO_EXPECT(mMCADriver->enableDataTreeComponentRxSerDes(true));
  AUDIO_EXPECT(mMCADriver->enableDataTreeComponentTxSerDes(true));
  return kOk;
}

Status MCANodeDevice::PowerDown() {
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentSyncGen(false));
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentClockGen(false));
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentMCLK(false));
  AUDIO_EXPECT(mMCADriver->enableDataTreeComponentSerDes(false));
  AUDIO_EXPECT(mMCADriver->powerOn(false));
  return kOk;
}

MCALumet12MCLKDevice::MCALumet12MCLKDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                           VelmoAOPAudioMCABase* driver, uint32_t clockTree)
    : MCANodeDevice(identifier, table, driver, AudioNodeStates::kStatePreWarm0),
      clockTree_(clockTree) {}

Status MCALumet12MCLKDevice::PowerUp() {
  const uint32_t t = clockTree_;
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(true, t));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentI2S(t));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentMCLK(t));
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentMCLK(true, t));
  return kOk;
}

Status MCALumet12MCLKDevice::PowerDown() {
  const uint32_t t = clockTree_;
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentMCLK(false, t));
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(false, t));
  return kOk;
}

MCALumet12Device::MCALumet12Device(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                   VelmoAOPAudioMCABase* driver, uint32_t clockTree,
                                   std::span<const uint32_t> receiveTrees,
                                   std::span<const uint32_t> transmitTrees)
    : MCANodeDevice(identifier, table, driver, AudioNodeStates::kStatePreWarm0),
      clockTree_(clockTree),
      receiveTrees_(receiveTrees),
      transmitTrees_(transmitTrees) {}

Status MCALumet12Device::EachDataTree(Status (MCALumet12Device::*step)(uint32_t)) {
  for (const uint32_t tree : receiveTrees_) AUDIO_EXPECT((this->*step)(tree));
  for (const uint32_t tree : transmitTrees_) AUDIO_EXPECT((this->*step)(tree));
  return kOk;
}

Status MCALumet12Device::InitTree(uint32_t d) {
  AUDIO_EXPECT(mMCADriver->powerOnDataTreeMCAs(true, d));
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentI2S(d));
  AUDIO_EXPECT(mMCADriver->powerOnDataTreeMCAs(false, d));
  return kOk;
}

Status MCALumet12Device::UpTree(uint32_t d) {
  AUDIO_EXPECT(mMCADriver->powerOnDataTreeMCAs(true, d));
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentI2S(d));
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentSerDes(d));
  return kOk;
}

Status MCALumet12Device::DownTree(uint32_t d) {
  AUDIO_EXPECT(mMCADriver->enableDataTreeComponentSerDes(false, d));
  AUDIO_EXPECT(mMCADriver->powerOnDataTreeMCAs(false, d));
  return kOk;
}

Status MCALumet12Device::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_EXPECT(MCANodeDevice::init(provider, runLoop));
  const uint32_t t = clockTree_;
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(true, t));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentI2S(t));
  AUDIO_EXPECT(EachDataTree(&MCALumet12Device::InitTree));
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(false, t));
  return kOk;
}

Status MCALumet12Device::PowerUp() {
  const uint32_t t = clockTree_;
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(true, t));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentI2S(t));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentSyncGen(t));
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentSyncGen(true, t));
  AUDIO_EXPECT(EachDataTree(&MCALumet12Device::UpTree));
  for (const uint32_t d : receiveTrees_)
    AUDIO_EXPECT(mMCADriver->enableDataTreeComponentSerDes(true, d));
  for (const uint32_t d : transmitTrees_)
    AUDIO_EXPECT(mMCADriver->enableDataTreeComponentSerDes(true, d));
  return kOk;
}

Status MCALumet12Device::PowerDown() {
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentSyncGen(false, clockTree_));
  AUDIO_EXPECT(EachDataTree(&MCALumet12Device::DownTree));
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(false, clockTree_));
  return kOk;
}

MCALumet12InputDevice::MCALumet12InputDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                             VelmoAOPAudioMCABase* driver, uint32_t clockTree,
                                             uint32_t receiveTree)
    : MCANodeDevice(identifier, table, driver, AudioNodeStates::kStatePreWarm0),
      clockTree_(clockTree),
      receiveTree_(receiveTree) {}

Status MCALumet12InputDevice::_performStateChange(uint32_t type, bool* outPending) {
  const bool running = ReachesThreshold(type, AudioNodeStates::kStateRunning);
  if (running && !audioRunning_) {
    AUDIO_EXPECT(StartAudio());
    audioRunning_ = true;
  } else if (!running && audioRunning_) {
    AUDIO_EXPECT(StopAudio());
    audioRunning_ = false;
  }
  return MCANodeDevice::_performStateChange(type, outPending);
}

Status MCALumet12InputDevice::PowerUp() {
  const uint32_t t = clockTree_, r = receiveTree_;
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(true, t));
  AUDIO_EXPECT(mMCADriver->powerOnDataTreeMCAs(true, r));
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentI2S(t));
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentI2S(r));
  if (mMCADriver->hasClockGen(t)) {
    AUDIO_EXPECT(mMCADriver->configureClockTreeComponentClockGen(t));
    AUDIO_EXPECT(mMCADriver->enableClockTreeComponentClockGen(true, t));
  }
  AUDIO_EXPECT(mMCADriver->configureClockTreeComponentSyncGen(t));
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentSyncGen(true, t));
  AUDIO_EXPECT(mMCADriver->configureDataTreeComponentSerDes(r));
  return kOk;
}

Status MCALumet12InputDevice::PowerDown() {
  const uint32_t t = clockTree_, r = receiveTree_;
  AUDIO_EXPECT(mMCADriver->enableClockTreeComponentSyncGen(false, t));
  if (mMCADriver->hasClockGen(t))
    AUDIO_EXPECT(mMCADriver->enableClockTreeComponentClockGen(false, t));
  AUDIO_EXPECT(mMCADriver->powerOnDataTreeMCAs(false, r));
  AUDIO_EXPECT(mMCADriver->powerOnClockTreeMCAs(false, t));
  return kOk;
}

MCAInputDevice::MCAInputDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                               VelmoAOPAudioMCABase* driver, uint32_t clockTree,
                               uint32_t receiveTree, const Path& path, uint32_t bytesPerSample,
                               uint32_t channels)
    : MCALumet12InputDevice(identifier, table, driver, clockTree, receiveTree),
      mShimChannelDriver(path.shimChannel),
      mShimChannelConfig(path.shimChannelConfig),
      mShimFIFODriver(path.shimFifo),
      mShimFIFOConfig(path.shimFifoConfig),
      bytesPerSample_(bytesPerSample),
      channels_(channels) {}

Status MCAInputDevice::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_REQUIRE_PTR(mShimChannelDriver, kBadArgument);
  AUDIO_REQUIRE_PTR(mShimChannelConfig, kBadArgument);
  AUDIO_REQUIRE_PTR(mShimFIFODriver, kBadArgument);
  AUDIO_REQUIRE_PTR(mShimFIFOConfig, kBadArgument);
  AUDIO_EXPECT(MCANodeDevice::init(provider, runLoop));
  AUDIO_EXPECT(mShimChannelDriver->configure(mShimChannelConfig));
  return kOk;
}

Status MCAInputDevice::StartAudio() {
  AUDIO_EXPECT(mShimChannelDriver->enable(true));
  AUDIO_EXPECT(mShimChannelDriver->flush());
  AUDIO_EXPECT(mShimChannelDriver->enable(false));
  AUDIO_EXPECT(mMCADriver->resetDataTreeComponentSerDes(receiveTree_));
  AUDIO_EXPECT(mShimFIFODriver->configure(mShimFIFOConfig));
  AUDIO_EXPECT(mShimFIFODriver->flush());
  AUDIO_REQUIRE(mShimFIFODriver->getLevel() == 0, kInternal);
  AUDIO_REQUIRE(mShimChannelDriver->getLevel() == 0, kInternal);
  AUDIO_EXPECT(mShimChannelDriver->enable(true));
  AUDIO_EXPECT(mMCADriver->enableDataTreeComponentSerDes(true, receiveTree_));
  return kOk;
}

Status MCAInputDevice::StopAudio() {
  AUDIO_EXPECT(mMCADriver->enableDataTreeComponentSerDes(false, receiveTree_));
  AUDIO_EXPECT(mShimChannelDriver->enable(false));
  AUDIO_EXPECT(mShimChannelDriver->reset());
  return kOk;
}

uint32_t MCAInputDevice::_availableInputFrames(bool* outEnd) {
  *outEnd = false;
  setValue(audio_property::kIOCycleCount, value(audio_property::kIOCycleCount) + 1);
  const uint32_t frameBytes = bytesPerSample_ * channels_;
  return frameBytes == 0 ? 0 : mShimChannelDriver->getLevel() / frameBytes;
}

Status MCAInputDevice::_readInputFrames(void* buffer, uint32_t frames, base::Micros* outTimeStamp,
                                        uint64_t* outSampleTime) {
  const uint32_t inByteCount = frames * channels_ * bytesPerSample_;
  if (inByteCount != 0) {
    const uint32_t bytesAvailable = mShimChannelDriver->getLevel();
    AUDIO_REFUSE(bytesAvailable < inByteCount, kInternal);
    uint32_t bytesRead = inByteCount;
    AUDIO_EXPECT(mShimChannelDriver->readData(buffer, &bytesRead));
    setValue(audio_property::kBytesIn, value(audio_property::kBytesIn) + bytesRead);
    AUDIO_REFUSE(bytesRead != inByteCount, kInternal);
  }
  advanceSampleTime(frames, outTimeStamp, outSampleTime);
  return kOk;
}

}  // namespace audio
