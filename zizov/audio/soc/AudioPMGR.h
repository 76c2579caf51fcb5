// The audio power domains. Each device keeps a reference count: the first enable powers its parent
// domain and then itself, the last disable powers itself and then its parent off. Counts are
// guarded by one lock, since host commands reach the graph from the hub's main loop too.
#pragma once

#include <cstdint>

#include "kernel/dev/power_manager.h"
#include "zizov/audio/core/check.h"

namespace audio {

enum AudioPMGRDevice : uint32_t {
  AUD_PMGR_DEVICE_NONE = 0,
  AUD_PMGR_DEVICE_MCA0 = 1,
  AUD_PMGR_DEVICE_MCA1 = 2,
  AUD_PMGR_DEVICE_TRELK = 3,
  AUD_PMGR_DEVICE_AUDIO_SHIM = 6,
  AUD_PMGR_DEVICE_AUDIO_DOMAIN = 7,
};

class VelmoAOPAudioPMGR {
 public:
  constexpr VelmoAOPAudioPMGR(uint32_t deviceHandle, mrl_power_manager* regHandle, uint32_t onState,
                              uint32_t offState, uint32_t parent)
      : deviceHandle_(deviceHandle),
        mRegHandle(regHandle),
        mDeviceOnState(onState),
        mDeviceOffState(offState),
        mPowerDomainDevice(parent) {}
  virtual ~VelmoAOPAudioPMGR() = default;

  static Status getInstance(VelmoAOPAudioPMGR** outInstance, uint32_t key);
  static Status enable(uint32_t key, bool enable);

  virtual Status enablePS(bool enable);
  virtual Status reset(bool assert);
  virtual Status enable(bool enable);
  virtual bool isEnabled() { return enabled_ != 0; }

  uint32_t key() const { return deviceHandle_; }
  int32_t refCount() const { return mRefCount; }

 private:
  Status FirstEnable();
  Status LastDisable();

  uint32_t deviceHandle_;
  mrl_power_manager* mRegHandle;
  uint32_t enabled_ = 0;
  uint32_t mDeviceOnState;
  uint32_t mDeviceOffState;
  uint32_t mPowerDomainDevice;
  int32_t mRefCount = 0;
};

/// The audio power manager's own device; the board's device set-up initialises it.
mrl_power_manager& AudioPowerManager();

}  // namespace audio
