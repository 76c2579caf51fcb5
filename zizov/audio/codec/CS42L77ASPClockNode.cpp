// The clock node of one codec serial port: configure once, then enable while powered.
#include "zizov/audio/codec/CS42L77Nodes.h"

namespace audio {

using cs42l77_clock::ClockRequired;
using cs42l77_clock::kNodeClass;

CS42L77ASPClockNode::CS42L77ASPClockNode(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                         CS42L77& codec, uint32_t aspBus,
                                         const CS42L77ASPBusClockConfig& config,
                                         FourCC clockRequiredState)
    : VelmoAOPAudioNode(identifier, kNodeClass, table, false),
      mCodec(codec),
      mASPBus(aspBus),
      mASPBusClockConfig(config),
      clock_required_state_(clockRequiredState) {}

Status CS42L77ASPClockNode::_performStateChange(uint32_t inTy, bool* outPending) {
  if (ClockRequired(inTy, clock_required_state_)) {
    // Set once configuring succeeds and not cleared here, so later power cycles skip the dividers
    // while a failed attempt is repeated at the next change that needs the clock.
    if (!configured_) {
      AUDIO_EXPECT(mCodec.configureASPBusClock(mASPBus, mASPBusClockConfig));
      configured_ = true;
    }
    if (!enabled_) {
      AUDIO_EXPECT(mCodec.enableASPBus(mASPBus, true));
      enabled_ = true;
    }
  } else if (enabled_) {
    (void)mCodec.enableASPBus(mASPBus, false);
    // Cleared whatever the disable returned: powering down goes on, and the next change upwards
    // writes the enable again.
    enabled_ = false;
  }
  // The base class runs last, so a clock that fails to start ends the change before the base takes
  // part.
  AUDIO_EXPECT(super::_performStateChange(inTy, outPending));
  return kOk;
}

}  // namespace audio
