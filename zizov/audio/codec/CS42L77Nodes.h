// The two graph nodes that clock the codec as the graph powers its path: one per serial port used,
// which configures the port's dividers once and then enables it, and the master-clock node, which
// brings the codec's register port up and moves its reference between the external input and the
// RCO. Each acts while its target state ranks at or above its clock-required state.
#pragma once

#include "zizov/audio/codec/CS42L77.h"
#include "zizov/audio/core/states.h"

namespace audio {

namespace cs42l77_clock {
inline constexpr FourCC kNodeClass = Code("audn");

/// The change leads to a state at or above the node's clock-required state.
inline bool ClockRequired(uint32_t type, FourCC clockRequiredState) {
  return StateOrdinal(ChangeTarget(type)) >= StateOrdinal(clockRequiredState);
}
}  // namespace cs42l77_clock

class CS42L77ASPClockNode final : public VelmoAOPAudioNode {
 public:
  CS42L77ASPClockNode(FourCC identifier, VelmoAOPAudioPropertyTable& table, CS42L77& codec,
                      uint32_t aspBus, const CS42L77ASPBusClockConfig& config,
                      FourCC clockRequiredState);

  FourCC clockRequiredState() const { return clock_required_state_; }

 protected:
  using super = VelmoAOPAudioNode;

  Status _performStateChange(uint32_t type, bool* outPending) override;

 private:
  CS42L77& mCodec;
  uint32_t mASPBus;
  CS42L77ASPBusClockConfig mASPBusClockConfig;
  bool configured_ = false;
  bool enabled_ = false;
  FourCC clock_required_state_;
};

class CS42L77MclkIntNode final : public VelmoAOPAudioNode {
 public:
  CS42L77MclkIntNode(FourCC identifier, VelmoAOPAudioPropertyTable& table, CS42L77& codec,
                     CS42L77RefClockSource external, FourCC clockRequiredState);

  FourCC clockRequiredState() const { return clock_required_state_; }

 protected:
  using super = VelmoAOPAudioNode;

  Status _performStateChange(uint32_t type, bool* outPending) override;

 private:
  /// Brings the register port up; true when it ran. Its failures are logged only.
  bool BringUpPort();

  CS42L77& mCodec;
  CS42L77RefClockSource mExternalReferenceClockSource;
  bool external_selected_ = false;
  FourCC clock_required_state_;
};

}  // namespace audio
