// The graph nodes of the serial ports. Each runs its power-up sequence when the graph's state
// reaches its threshold and its power-down when it falls below; a sequence stops at the first
// failure and undoes nothing. Input nodes also start and stop audio at "runn", before the power.
#pragma once

#include "zizov/audio/core/Node.h"
#include "zizov/audio/soc/DMA.h"
#include "zizov/audio/soc/MCA.h"

namespace audio {

class MCANodeDevice : public VelmoAOPAudioNode {
 public:
  /// The whole MCA, from "pw1 ". Every MCA node's init updates and maps the shared driver.
  MCANodeDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table, VelmoAOPAudioMCABase* driver);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;

 protected:
  MCANodeDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table, VelmoAOPAudioMCABase* driver,
                FourCC threshold);
  Status _performStateChange(uint32_t type, bool* outPending) override;
  virtual Status PowerUp();
  virtual Status PowerDown();

  VelmoAOPAudioMCABase* mMCADriver;

 private:
  FourCC threshold_;
  bool powered_ = false;
  std::byte property121_[24] = {};
  std::byte property122_[48] = {};
};

/// One master clock, from "pw0 ".
class MCALumet12MCLKDevice final : public MCANodeDevice {
 public:
  MCALumet12MCLKDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                       VelmoAOPAudioMCABase* driver, uint32_t clockTree);

 protected:
  Status PowerUp() override;
  Status PowerDown() override;

 private:
  uint32_t clockTree_;
};

/// A port with one clock tree and lists of receive and transmit trees, from "pw0 ".
class MCALumet12Device final : public MCANodeDevice {
 public:
  MCALumet12Device(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                   VelmoAOPAudioMCABase* driver, uint32_t clockTree,
                   std::span<const uint32_t> receiveTrees, std::span<const uint32_t> transmitTrees);
  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;

 protected:
  Status PowerUp() override;
  Status PowerDown() override;

 private:
  Status EachDataTree(Status (MCALumet12Device::*step)(uint32_t));
  Status InitTree(uint32_t tree);
  Status UpTree(uint32_t tree);
  Status DownTree(uint32_t tree);

  uint32_t clockTree_;
  std::span<const uint32_t> receiveTrees_;
  std::span<const uint32_t> transmitTrees_;
};

/// An input port: power from "pw0 ", audio from "runn".
class MCALumet12InputDevice : public MCANodeDevice {
 public:
  MCALumet12InputDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                        VelmoAOPAudioMCABase* driver, uint32_t clockTree, uint32_t receiveTree);

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override;
  Status PowerUp() override;
  Status PowerDown() override;
  virtual Status StartAudio() { return kOk; }
  virtual Status StopAudio() { return kOk; }

  uint32_t clockTree_;
  uint32_t receiveTree_;

 private:
  bool audioRunning_ = false;
};

/// An input port whose samples come through a shim channel behind a hardware FIFO.
class MCAInputDevice final : public MCALumet12InputDevice {
 public:
  struct Path {
    VelmoAOPAudioDMAComponentShimChannel* shimChannel;
    const ShimChannelConfig* shimChannelConfig;
    VelmoAOPAudioDMAComponentFIFO* shimFifo;
    const DMAFIFOConfig* shimFifoConfig;
  };

  MCAInputDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table, VelmoAOPAudioMCABase* driver,
                 uint32_t clockTree, uint32_t receiveTree, const Path& path,
                 uint32_t bytesPerSample, uint32_t channels);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;

 protected:
  Status StartAudio() override;
  Status StopAudio() override;
  uint32_t _availableInputFrames(bool* outEnd) override;
  Status _readInputFrames(void* buffer, uint32_t frames, base::Micros* outTimeStamp,
                          uint64_t* outSampleTime) override;

 private:
  VelmoAOPAudioDMAComponentShimChannel* mShimChannelDriver;
  const ShimChannelConfig* mShimChannelConfig;
  VelmoAOPAudioDMAComponentFIFO* mShimFIFODriver;
  const DMAFIFOConfig* mShimFIFOConfig;
  uint32_t bytesPerSample_;
  uint32_t channels_;
};

}  // namespace audio
