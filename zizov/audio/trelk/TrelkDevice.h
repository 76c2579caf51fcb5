// The node that owns the low-power audio co-processor. From "pw0 " up it powers and clocks the
// cluster, resets it, loads the image that the firmware asset holds and sets up the Trelk-W misc
// block; below "pw0 " it undoes that. Clients reach the window word by word while it is enabled.
//
//   TrelkDevice              the node, its properties, register access and the state change
//   TrelkManagerDevice       the cluster's power domain and clock
//   TrelkManagerDeviceK4417  this SoC's enable and disable sequences
#pragma once

#include "kernel/dev/device.h"
#include "zizov/audio/core/Assets.h"
#include "zizov/audio/core/Node.h"
#include "zizov/audio/soc/AudioPMGR.h"
#include "zizov/audio/soc/ClockGen.h"
#include "zizov/audio/trelk/TrelkCluster.h"
#include "zizov/audio/trelk/TrelkComponents.h"

namespace audio {

namespace TrelkProperties {
inline constexpr uint32_t kIdentity = 200, kReadyStarted = 201, kNumCores = 202, kPresets = 203,
                          kMaxPresetBytes = 204, kClusterStatus = 205;
}

class TrelkDevice : public VelmoAOPAudioNode {
 public:
  TrelkDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
              VelmoAOPAudioFirmwareAsset* firmware, mrl_register_window* window,
              std::span<const TrelkCoreMemory> cores);

  Status ready(RunLoop* workLoop) override;
  virtual bool isEnabled() { return enabled_; }
  virtual FourCC thresholdState() { return AudioNodeStates::kStatePreWarm0; }
  const TrelkImageIdentity& identity() const { return identity_; }

 protected:
  using super = VelmoAOPAudioNode;

  virtual Status _enableTrelk() { return kUnsupported; }
  virtual Status _disableTrelk() { return kUnsupported; }
  virtual Status _enableTrelkPS(bool /*enable*/) { return kOk; }
  virtual Status _enableTrelkClock(bool /*enable*/) { return kOk; }

  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _readRegister(const void* address, size_t addressSize, void* out, size_t size) override;
  Status _writeRegister(const void* address, size_t addressSize, const void* data,
                        size_t size) override;
  Status _performStateChange(uint32_t type, bool* outPending) override;
  Status _powerUp(bool* outPending) override;
  Status _loadFirmware();
  hal::Window trelkWindow() const { return window_->registers(); }

 private:
  Status CheckAccess(const void* address, size_t inAddressSize, const void* data, size_t inDataSize,
                     uint64_t& start);
  Status SwitchTrelk(uint32_t type, bool enable);

  VelmoAOPAudioFirmwareAsset* mFirmwareAsset;
  mrl_register_window* window_;
  bool enabled_ = false;
  TrelkCluster mTrelkCluster;
  TrelkImageIdentity identity_;
  uint32_t profileSequence_ = 0;
};

class TrelkManagerDevice : public TrelkDevice {
 public:
  using TrelkDevice::TrelkDevice;

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  FourCC thresholdState() override { return mThresholdState; }

 protected:
  Status _enableTrelkPS(bool enable) override;
  Status _enableTrelkClock(bool enable) override;

 private:
  uint32_t mTrelkClkRegOffset = 0x40004;
  uint32_t mTrelkClkSrc = Code("pllf");
  uint64_t mTrelkClkFreq = 288'000'000;
  PMGRClkGenClock* mPMGRClkGenTrelkClk = nullptr;
  VelmoAOPAudioPMGR* mPMGRTrelk = nullptr;
  FourCC mThresholdState = AudioNodeStates::kStatePreWarm0;
};

class TrelkManagerDeviceK4417 final : public TrelkManagerDevice {
 public:
  /// The release write: the window word at the port block + 4 x `index` takes `value`.
  struct ReleaseWrite {
    bool enabled;
    uint32_t index;
    uint32_t value;
  };

  TrelkManagerDeviceK4417(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                          VelmoAOPAudioFirmwareAsset* firmware, mrl_register_window* window,
                          std::span<const TrelkCoreMemory> cores,
                          const TrelkWMiscConfig* miscConfig,
                          VelmoAOPAudioTrelkWMiscComponent* miscDriver, ReleaseWrite release)
      : TrelkManagerDevice(identifier, table, firmware, window, cores),
        mConfigTrelkWMisc(miscConfig),
        mDriverTrelkWMisc(miscDriver),
        release_(release) {}

 protected:
  Status _enableTrelk() override;
  Status _disableTrelk() override;

 private:
  const TrelkWMiscConfig* mConfigTrelkWMisc;
  VelmoAOPAudioTrelkWMiscComponent* mDriverTrelkWMisc;
  ReleaseWrite release_;
};

}  // namespace audio
