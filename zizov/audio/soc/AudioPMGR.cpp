#include "zizov/audio/soc/AudioPMGR.h"

#include <array>
#include <utility>

#include "kernel/core/lock.h"
#include "zizov/wire/audio_soc.h"

namespace audio {
namespace {

namespace soc = spu::audio_soc;

template <size_t... kIndex>
constexpr auto DomainTable(std::index_sequence<kIndex...>) {
  return std::array{soc::DomainRow(kIndex)...};
}
constexpr auto kDomains = DomainTable(std::make_index_sequence<std::size(soc::kDomainKeys)>());

constinit mrl_power_manager gDev_AUD_PMGR{
    {hal::BusAddress(soc::kPowerManagerBase), soc::kPowerManagerSize}, kDomains};

constexpr uint32_t kOn = static_cast<uint32_t>(mrl_domain_state::kOn);
constexpr uint32_t kOff = static_cast<uint32_t>(mrl_domain_state::kOff);

/// In lookup order: the shim's parent is the co-processor, whose parent is domain 7.
constinit VelmoAOPAudioPMGR instances[] = {
    {AUD_PMGR_DEVICE_AUDIO_SHIM, &gDev_AUD_PMGR, kOn, kOff, AUD_PMGR_DEVICE_TRELK},
    {AUD_PMGR_DEVICE_AUDIO_DOMAIN, &gDev_AUD_PMGR, kOn, kOff, AUD_PMGR_DEVICE_NONE},
    {AUD_PMGR_DEVICE_TRELK, &gDev_AUD_PMGR, kOn, kOff, AUD_PMGR_DEVICE_AUDIO_DOMAIN},
    {AUD_PMGR_DEVICE_MCA0, &gDev_AUD_PMGR, kOn, kOff, AUD_PMGR_DEVICE_NONE},
    {AUD_PMGR_DEVICE_MCA1, &gDev_AUD_PMGR, kOn, kOff, AUD_PMGR_DEVICE_NONE},
};

constinit mrl_lock count_lock{};

/// A kernel status passes through unchanged.
Status KernelStatus(MRL_status status) {
  return MRL_ST_IS_ERROR(status) ? static_cast<Status>(status) : kOk;
}

}  // namespace

mrl_power_manager& AudioPowerManager() { return gDev_AUD_PMGR; }

Status VelmoAOPAudioPMGR::getInstance(VelmoAOPAudioPMGR** outInstance, uint32_t key) {
  bool deviceFound = false;
  for (VelmoAOPAudioPMGR& instance : instances) {
    if (instance.deviceHandle_ == key) {
      *outInstance = &instance;
      deviceFound = true;
      break;
    }
  }
  AUDIO_REQUIRE(deviceFound, kNotFound);
  return kOk;
}

Status VelmoAOPAudioPMGR::enable(uint32_t key, bool enable) {
  VelmoAOPAudioPMGR* instance = nullptr;
  AUDIO_EXPECT(getInstance(&instance, key));
  return instance->enable(enable);
}

Status VelmoAOPAudioPMGR::enablePS(bool enable) {
  const auto state = static_cast<mrl_domain_state>(enable ? mDeviceOnState : mDeviceOffState);
  AUDIO_EXPECT_AS(KernelStatus(MRL_pmgr_set_ps(mRegHandle, deviceHandle_, state)),
                  "MRL_pmgr_set_ps(mRegHandle, (MRL_pmgr_device)deviceHandle, (inEnable) ? "
                  "mDeviceOnState : mDeviceOffState)");
  return kOk;
}

Status VelmoAOPAudioPMGR::reset(bool assert) {
  AUDIO_EXPECT_AS(KernelStatus(MRL_pmgr_reset(mRegHandle, deviceHandle_, assert)),
                  "MRL_pmgr_reset(mRegHandle, (MRL_pmgr_device)deviceHandle, reset)");
  return kOk;
}

Status VelmoAOPAudioPMGR::enable(bool inEnable) {
  kernel::LockGuard guard(count_lock);
  AUDIO_REFUSE((!inEnable) && (mRefCount == 0), kInternal);
  if (inEnable && mRefCount == 0) return FirstEnable();
  if (!inEnable && mRefCount == 1) return LastDisable();
  mRefCount += inEnable ? 1 : -1;
  return kOk;
}

Status VelmoAOPAudioPMGR::FirstEnable() {
  const bool inEnable = true;
  if (mPowerDomainDevice != AUD_PMGR_DEVICE_NONE)
    AUDIO_EXPECT(enable(mPowerDomainDevice, inEnable));
  AUDIO_EXPECT(enablePS(true));
  mRefCount = 1;
  enabled_ = true;
  return kOk;
}

Status VelmoAOPAudioPMGR::LastDisable() {
  const bool inEnable = false;
  AUDIO_EXPECT(enablePS(false));
  if (mPowerDomainDevice != AUD_PMGR_DEVICE_NONE)
    AUDIO_EXPECT(enable(mPowerDomainDevice, inEnable));
  mRefCount = 0;
  enabled_ = false;
  return kOk;
}

}  // namespace audio
