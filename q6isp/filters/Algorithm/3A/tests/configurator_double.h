// The system configurator of the 3A test image: no multi-camera groups (every channel is its own
// master and 3A master) and all channel masks 0, unless a scenario sets them. Nothing else of the
// configurator is the 3A filters' to call; those calls stop the run, naming themselves.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"

namespace test3a {

class ConfiguratorDouble final : public CSystemConfigurator {
 public:
  explicit ConfiguratorDouble(CObject* parent);

  /// The masks, one bit per channel.
  struct Masks {
    uint32_t master3A = 0;
    uint32_t multiCamera = 0;
    uint32_t sharedFaceDetection = 0;
  };
  void MasksSet(const Masks& masks) { masks_ = masks; }

  uint32_t MasterChannelGet(uint32_t channel) override { return channel; }
  uint32_t Master3AChannelGet(uint32_t channel) override { return channel; }
  uint32_t Master3AChannelMaskGet() const override { return masks_.master3A; }
  uint32_t MultiCamChannelMaskGet() const override { return masks_.multiCamera; }
  uint32_t SharedFDChannelMaskGet() const override { return masks_.sharedFaceDetection; }

  uint32_t StatsMasterModeGet() const override { Refuse("StatsMasterModeGet"); }
  uint32_t StatsMasterGet() const override { Refuse("StatsMasterGet"); }
  void StatsMasterModeSet(uint32_t) override { Refuse("StatsMasterModeSet"); }
  void StatsMasterSet(uint32_t) override { Refuse("StatsMasterSet"); }
  void IrRgbModeSet(uint32_t) override { Refuse("IrRgbModeSet"); }
  void PMPControlSetup(const sPMPDescriptor&, const sPMPDescriptor&) override {
    Refuse("PMPControlSetup");
  }
  void DefaultISPClkControlSet(uint8_t, int) override { Refuse("DefaultISPClkControlSet"); }
  void DsIdClrRegBaseSet(const uint32_t (&)[4]) override { Refuse("DsIdClrRegBaseSet"); }
  CSMBusController* SMBInstanceGet(uint32_t) override { Refuse("SMBInstanceGet"); }
  CSpmiController* SpmiInstanceGet(uint32_t) override { Refuse("SpmiInstanceGet"); }
  void GpioSuspend() override { Refuse("GpioSuspend"); }
  void GpioReset() override { Refuse("GpioReset"); }
  void SaveHWRegConfigs() override { Refuse("SaveHWRegConfigs"); }
  void LoadHWRegConfigs() override { Refuse("LoadHWRegConfigs"); }
  void ResetParams() override { Refuse("ResetParams"); }
  sMCacheStream& MCacheStreamGet(uint32_t) override { Refuse("MCacheStreamGet"); }

 private:
  [[noreturn]] static void Refuse(const char* call);

  Masks masks_;
};

}  // namespace test3a
