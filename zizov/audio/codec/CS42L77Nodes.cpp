/*
 * Turns the graph's power changes into clock calls on the shared codec object. Both nodes compare
 * the rank of a change's target with their own required state, start their clock when it is
 * reached and give it up when it is not, then pass the change to the base class. Their flags
 * record what has been done, so repeated changes on the same side of the limit cause no further
 * codec calls.
 */
#include "zizov/audio/codec/CS42L77Nodes.h"

#include "zizov/audio/core/states.h"

namespace audio {
namespace {

constexpr FourCC kNodeClass = Code("audn");

// The target counts, not the direction: with a required state of rank 2, a change to rank 2 or 3
// gives true and one to rank 1 gives false.
bool ClockRequired(uint32_t type, FourCC clockRequiredState) {
  return StateOrdinal(ChangeTarget(type)) >= StateOrdinal(clockRequiredState);
}

}  // namespace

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
    // Configuring must come first, as the codec decides from the stored port record whether
    // enabling sets any bits.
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
    enabled_ = false;
  }
  AUDIO_EXPECT(VelmoAOPAudioNode::_performStateChange(inTy, outPending));
  return kOk;
}

CS42L77MclkIntNode::CS42L77MclkIntNode(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                       CS42L77& codec, CS42L77RefClockSource external,
                                       FourCC clockRequiredState)
    : VelmoAOPAudioNode(identifier, kNodeClass, table, false),
      mCodec(codec),
      mExternalReferenceClockSource(external),
      clock_required_state_(clockRequiredState) {}

// The lock covers the bring-up because it rewrites the codec's record of its source and RCO state.
bool CS42L77MclkIntNode::BringUpPort() {
  if (mCodec.deviceReady()) return false;
  kernel::LockGuard guard(mCodec.codecLock());
  (void)mCodec.enableI2CPort(true);
  return true;
}

Status CS42L77MclkIntNode::_performStateChange(uint32_t inTy, bool* outPending) {
  if (ClockRequired(inTy, clock_required_state_)) {
    const bool brought_up = BringUpPort();
    if (!external_selected_) {
      AUDIO_EXPECT(mCodec.selectRefClockSource(mExternalReferenceClockSource));
      external_selected_ = true;
    }
    if (brought_up) mCodec.keepRCOOn();
  } else if (external_selected_) {
    // Below the required state the codec runs from its internal oscillator, so the external clock
    // is no longer in use by the time the base class handles the change.
    AUDIO_EXPECT(mCodec.selectRefClockSource(CS42L77RefClockSource::kRCO));
    external_selected_ = false;
  }
  AUDIO_EXPECT(VelmoAOPAudioNode::_performStateChange(inTy, outPending));
  return kOk;
}

}  // namespace audio
