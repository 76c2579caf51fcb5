// The codec's master-clock node: port bring-up and the reference switch.
#include "zizov/audio/codec/CS42L77Nodes.h"

namespace audio {

using cs42l77_clock::ClockRequired;
using cs42l77_clock::kNodeClass;

CS42L77MclkIntNode::CS42L77MclkIntNode(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                       CS42L77& codec, CS42L77RefClockSource external,
                                       FourCC clockRequiredState)
    : VelmoAOPAudioNode(identifier, kNodeClass, table, false),
      mCodec(codec),
      mExternalReferenceClockSource(external),
      clock_required_state_(clockRequiredState) {}

bool CS42L77MclkIntNode::BringUpPort() {
  // The bus flag is read before the codec lock is taken. The true result below means that bring-up
  // was attempted, not that it succeeded.
  if (mCodec.deviceReady()) return false;
  kernel::LockGuard guard(mCodec.codecLock());
  (void)mCodec.enableI2CPort(true);
  return true;
}

Status CS42L77MclkIntNode::_performStateChange(uint32_t inTy, bool* outPending) {
  if (ClockRequired(inTy, clock_required_state_)) {
    const bool brought_up = BringUpPort();
    if (!external_selected_) {
      // The codec lock taken in BringUpPort is released on its return, before this call takes it
      // again.
      AUDIO_EXPECT(mCodec.selectRefClockSource(mExternalReferenceClockSource));
      external_selected_ = true;
    }
    // Runs after the switch, which may have stopped the RCO; from then on the RCO stays on beside
    // the external reference.
    if (brought_up) mCodec.keepRCOOn();
  } else if (external_selected_) {
    // If the switch fails, external_selected_ stays true, so the next change below the required
    // state tries again.
    AUDIO_EXPECT(mCodec.selectRefClockSource(CS42L77RefClockSource::kRCO));
    external_selected_ = false;
  }
  AUDIO_EXPECT(super::_performStateChange(inTy, outPending));
  return kOk;
}

}  // namespace audio
