/*
 * Programs the FIFO control, interrupt and frame generator registers of one shared register
 * window. A FIFO object changes its own half of a control word by reading, masking and writing
 * back, because the other side lives in the same word. Interrupts run from the static entry to
 * handleInterrupt, which translates status bits into kinds, calls the registered callback and then
 * clears the status. For the frame generator, reset and configure fill the mux and settings before
 * enable writes the frame parameters.
 */
#include "zizov/audio/trelk/TrelkComponents.h"

#include "kernel/dev/interrupt.h"
#include "zizov/wire/trelk.h"

namespace audio {
namespace {

namespace misc = spu::trelk::misc;

constexpr uint32_t kWatermark = 0x3F, kEnableBit = 1u << 6;

}  // namespace

// The two sides order their bits in mirror image: kinds 1, 4 and 2 sit at bits 0, 1 and 2 on side
// 0, but at bits 5, 4 and 3 on side 1. Kinds 1 and 2 together thus give 0x05 on side 0 and 0x28 on
// side 1.
uint32_t VelmoAOPAudioTrelkFIFOComponent::KindBits(uint32_t kinds) const {
  uint32_t bits = 0;
  if ((kinds & kTrelkFifoKind1) != 0) bits |= side_ != 0 ? 1u << 5 : 1u << 0;
  if ((kinds & kTrelkFifoKind4) != 0) bits |= side_ != 0 ? 1u << 4 : 1u << 1;
  if ((kinds & kTrelkFifoKind2) != 0) bits |= side_ != 0 ? 1u << 3 : 1u << 2;
  return bits;
}

// Inverts KindBits by testing the bit of each kind, so bits of the other side drop out: on side 1,
// 0x21 yields kind 1 from bit 5 alone.
uint32_t VelmoAOPAudioTrelkFIFOComponent::KindsOf(uint32_t bits) const {
  uint32_t kinds = 0;
  for (const uint32_t kind : {kTrelkFifoKind1, kTrelkFifoKind2, kTrelkFifoKind4})
    if ((bits & KindBits(kind)) != 0) kinds |= kind;
  return kinds;
}

Status VelmoAOPAudioTrelkFIFOComponent::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  AUDIO_REQUIRE_PTR(mTrelkWMiscHandle, kBadArgument);
  AUDIO_REQUIRE(!(mFIFONum > 13), kUnsupported);
  const auto& fifo = *static_cast<const TrelkFIFOConfig*>(config);
  const uint32_t control = misc::kFifoControl + 4 * mFIFONum;
  const uint32_t field = kWatermark << ControlShift();
  // The field stores depth minus one, so its six bits span depths 1 to 64; a depth of 16 on side 1
  // becomes 0x000F0000. The enable bit lies outside the cleared field and keeps its state.
  const uint32_t watermark = ((fifo.depth - 1) & kWatermark) << ControlShift();
  misc().write32(control, (misc().read32(control) & ~field) | watermark);
  mConfigured = 1;
  return kOk;
}

Status VelmoAOPAudioTrelkFIFOComponent::enable(bool enable) {
  AUDIO_REQUIRE(!(mFIFONum > 13), kUnsupported);
  const uint32_t control = misc::kFifoControl + 4 * mFIFONum;
  uint32_t word = misc().read32(control);
  const uint32_t bit = kEnableBit << ControlShift();
  // Disabling also wipes the watermark, so configure has to run again before the next enable if
  // the depth is to hold.
  word = enable ? word | bit : word & ~(bit | kWatermark << ControlShift());
  misc().write32(control, word);
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioTrelkFIFOComponent::enableInterrupts(bool enable, uint32_t kinds) {
  AUDIO_REQUIRE(!(mFIFONum > 13), kUnsupported);
  const uint32_t enables = misc::kFifoEnables + 4 * mFIFONum;
  const uint32_t bits = KindBits(kinds);
  const uint32_t word = misc().read32(enables);
  misc().write32(enables, enable ? word | bits : word & ~bits);
  misc().write32(misc::kFifoInterrupts, enable ? 1 : 0);
  if (enable) {
    // The handler is attached before the line is enabled, so an interrupt that is already waiting
    // finds its entry and context.
    AUDIO_EXPECT(static_cast<Status>(MRL_interrupt_attach(interrupt_, InterruptEntry, this)));
    MRL_interrupt_enable(interrupt_);
  } else {
    MRL_interrupt_disable(interrupt_);
    (void)MRL_interrupt_detach(interrupt_);
  }
  return kOk;
}

uint32_t VelmoAOPAudioTrelkFIFOComponent::getInterruptStatus() {
  return KindsOf(misc().read32(misc::kFifoStatus + 4 * mFIFONum));
}

Status VelmoAOPAudioTrelkFIFOComponent::clearInterruptStatus(uint32_t kinds) {
  AUDIO_REQUIRE(!(mFIFONum > 13), kUnsupported);
  misc().write32(misc::kFifoStatus + 4 * mFIFONum, KindBits(kinds));
  return kOk;
}

Status VelmoAOPAudioTrelkFIFOComponent::registerIntCallBack(
    bool enable, const TrelkFIFOCallBackConfig* callBackConfig) {
  if (!enable) {
    callback_ = {};
    return kOk;
  }
  AUDIO_REQUIRE_PTR(callBackConfig, kBadArgument);
  // handleInterrupt takes a non-null context as the sign that a callback is registered, so a
  // callback without one is refused here.
  AUDIO_REFUSE(callBackConfig->context == 0, kBadArgument);
  AUDIO_REFUSE(callBackConfig->callBackFunc == 0, kBadArgument);
  callback_ = *callBackConfig;
  return kOk;
}

bool VelmoAOPAudioTrelkFIFOComponent::interruptPending() {
  const uint32_t status = misc().read32(misc::kFifoStatus + 4 * mFIFONum);
  const uint32_t enables = misc().read32(misc::kFifoEnables + 4 * mFIFONum);
  return (status & enables & SideBits()) != 0;
}

void VelmoAOPAudioTrelkFIFOComponent::handleInterrupt() {
  const uint32_t kinds = getInterruptStatus();
  // The callback runs before the status is cleared, and also when the mask leaves it no kinds.
  if (callback_.context != nullptr)
    callback_.callBackFunc(callback_.context, kinds & callback_.mask);
  (void)clearInterruptStatus(kTrelkFifoKind1 | kTrelkFifoKind2 | kTrelkFifoKind4);
}

void VelmoAOPAudioTrelkFIFOComponent::InterruptEntry(void* component) {
  static_cast<VelmoAOPAudioTrelkFIFOComponent*>(component)->handleInterrupt();
}

Status VelmoAOPAudioTrelkWMiscComponent::configure(const void* config) {
  AUDIO_REQUIRE_PTR(mTrelkWMiscHandle, kBadArgument);
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  const auto* TrelkWMiscConfig = static_cast<const audio::TrelkWMiscConfig*>(config);
  // Null arrays are accepted when the count is zero. The check precedes the first register write,
  // so a refused configuration changes nothing.
  AUDIO_REFUSE((TrelkWMiscConfig->numFrameGenMuxWrites > 0) &&
                   ((TrelkWMiscConfig->FrameGenMuxNum == nullptr) ||
                    (TrelkWMiscConfig->FrameGenMuxVal == nullptr)),
               kBadArgument);
  const hal::Window regs = mTrelkWMiscHandle->registers();
  regs.write32(misc::kFrameGen,
               static_cast<uint32_t>(misc::kFrameGenConfig.of(TrelkWMiscConfig->frameGenConfig)));
  regs.write32(misc::kFrameGenTiming,
               static_cast<uint32_t>(misc::kTimingHigh.of(TrelkWMiscConfig->frameGenTiming16) |
                                     misc::kTimingLow.of(TrelkWMiscConfig->frameGenTiming8)));
  for (uint32_t i = 0; i < TrelkWMiscConfig->numFrameGenMuxWrites; ++i) {
    const uint32_t entry = TrelkWMiscConfig->FrameGenMuxNum[i];
    if (entry >= misc::kMuxEntries) continue;  // Past the mux: no register of it.
    regs.write32(misc::kMux + 4 * entry,
                 static_cast<uint32_t>(misc::kMuxValue.of(TrelkWMiscConfig->FrameGenMuxVal[i])));
  }
  mConfigured = 1;
  return kOk;
}

Status VelmoAOPAudioTrelkWMiscComponent::enable(bool enable) {
  const hal::Window regs = mTrelkWMiscHandle->registers();
  const auto a =
      enable ? static_cast<uint32_t>(misc::kFrameA.of(frame_.a) | misc::kFrameB.of(frame_.b)) : 0u;
  const auto b =
      enable ? static_cast<uint32_t>(misc::kFrameD.of(frame_.d) | misc::kFrameC.of(frame_.c)) : 0u;
  regs.write32(misc::kFrameGenA, a);
  regs.write32(misc::kFrameGenB, b);
  mEnabled = enable;
  return kOk;
}

// configure writes just the entries it is given, so this must come first to keep routes of an
// earlier configuration from surviving.
Status VelmoAOPAudioTrelkWMiscComponent::reset() {
  const hal::Window regs = mTrelkWMiscHandle->registers();
  for (uint32_t m = 0; m < misc::kMuxEntries; ++m)
    regs.write32(misc::kMux + 4 * m, misc::kMuxUnassigned);
  return kOk;
}

}  // namespace audio
