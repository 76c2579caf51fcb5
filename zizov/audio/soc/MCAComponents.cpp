/*
 * Writes prepared settings into the registers of the individual audio blocks: master clock, clock
 * generator, sync generator, formatter and serialiser. Each configure() takes an untyped pointer,
 * rejects null and casts it to its own settings type, so the caller must pass the matching one.
 * The clock generator, sync generator and serialiser refuse new settings with kBusy while enabled,
 * so they have to be disabled first. The master clock differs from the rest in working through a
 * shared clock object instead of a register window.
 */
#include "zizov/audio/soc/MCAComponents.h"

#include "base/bits.h"
#include "zizov/wire/audio_soc.h"

namespace audio {
namespace {

namespace mca = spu::audio_soc::mca;

namespace clock_word {
// Register layout, which is the reverse of ClockGenConfig::word: there the divider is in the low
// bits and the source starts at bit 8.
inline constexpr base::Field kDivider{.shift = 8, .width = 5};
inline constexpr base::Field kSource{.shift = 0, .width = 3};
}  // namespace clock_word

namespace sync_word {
inline constexpr base::Bit kFlagC{11}, kFlagB{10}, kFlagA{9}, kFlagD{8};
inline constexpr base::Field kSource{.shift = 0, .width = 4};
}  // namespace sync_word

namespace i2s_word {
inline constexpr base::Bit kModeA{0}, kModeB{1}, kModeC{2}, kModeD{3};
inline constexpr base::Field kSlotValue{.shift = 8, .width = 4};
inline constexpr base::Field kSelect{.shift = 0, .width = 3};
inline constexpr base::Bit kFormat12{12}, kFormat13{13}, kFormat15{15};
inline constexpr uint32_t kCoprocessorMask = 0xFFF;
}  // namespace i2s_word

// Written to the enable register and followed by 0 to reset a generator, which also leaves its
// enable bit clear.
constexpr uint32_t kResetPulse = 2;

}  // namespace

// Looks the clock up on each use, so no pointer to it is kept between calls.
Status VelmoAOPAudioMCLK::Clock(PMGRClkGenClock** out) {
  return PMGRClkGenClock::getInstance(out, clockOffset_);
}

Status VelmoAOPAudioMCLK::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  const auto* mclk = static_cast<const MCLKConfig*>(config);
  PMGRClkGenClock* clock = nullptr;
  AUDIO_EXPECT(Clock(&clock));
  // The source is set before gating, and mConfigured is set only after both succeed.
  AUDIO_EXPECT(clock->setSource(mclk->clockSource, mclk->clockFreqHz));
  AUDIO_EXPECT(clock->enableACG(mclk->gating));
  mConfigured = true;
  return kOk;
}

Status VelmoAOPAudioMCLK::enable(bool enable) {
  PMGRClkGenClock* clock = nullptr;
  AUDIO_EXPECT(Clock(&clock));
  AUDIO_EXPECT(clock->enable(enable));
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioMCAClockGen::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  AUDIO_REFUSE(mEnabled, kBusy);
  const uint32_t word = static_cast<const ClockGenConfig*>(config)->word;
  // Takes five bits for the divider and three for the source, so 31 is the largest divider that
  // fits. A word of 0x204 gives divider 4 and source 2, and the register receives 0x402.
  const uint32_t divider = word & 0x1F;
  const uint32_t source = (word >> 8) & 0x7;
  regs().write32(mca::kClockGenConfig, static_cast<uint32_t>(clock_word::kDivider.of(divider) |
                                                             clock_word::kSource.of(source)));
  mConfigured = true;
  return kOk;
}

Status VelmoAOPAudioMCAClockGen::enable(bool enable) {
  regs().write32(mca::kEnableReset, enable ? 1 : 0);
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioMCAClockGen::reset() {
  // Only the register changes; the recorded enabled state stays as it was.
  regs().write32(mca::kEnableReset, kResetPulse);
  regs().write32(mca::kEnableReset, 0);
  return kOk;
}

Status VelmoAOPAudioMCASyncGen::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  // Checked before the first write, so a refused call leaves all three registers untouched.
  AUDIO_REFUSE(mEnabled, kBusy);
  const auto* sync = static_cast<const SyncGenConfig*>(config);
  const uint64_t word = sync_word::kFlagC.of(sync->flagC) | sync_word::kFlagB.of(sync->flagB) |
                        sync_word::kFlagA.of(sync->flagA) | sync_word::kFlagD.of(sync->flagD) |
                        sync_word::kSource.of(sync->source);
  regs().write32(mca::kSyncGenConfig, static_cast<uint32_t>(word));
  regs().write32(mca::kSyncGenWord1, sync->word1);
  regs().write32(mca::kSyncGenWord2, sync->word2);
  mConfigured = true;
  return kOk;
}

Status VelmoAOPAudioMCASyncGen::enable(bool enable) {
  // Writes only on a change of state, unlike the clock generator, which writes every time.
  if (enable != isEnabled()) regs().write32(mca::kEnableReset, enable ? 1 : 0);
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioMCASyncGen::reset() {
  regs().write32(mca::kEnableReset, kResetPulse);
  regs().write32(mca::kEnableReset, 0);
  return kOk;
}

// Has no busy check, so data trees can reapply a formatter that is already marked enabled.
Status VelmoAOPAudioMCAI2S::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  const auto* i2s = static_cast<const I2SConfig*>(config);
  const uint64_t modes = i2s_word::kModeA.of(i2s->modeA) | i2s_word::kModeB.of(i2s->modeB) |
                         i2s_word::kModeC.of(i2s->modeC) | i2s_word::kModeD.of(i2s->modeD);
  regs().write32(mca::kI2sMode, static_cast<uint32_t>(modes));
  regs().write32(mca::kI2sSelect, static_cast<uint32_t>(i2s_word::kSlotValue.of(i2s->slotValue) |
                                                        i2s_word::kSelect.of(i2s->select)));
  // This register is read first because it mixes format bits with transmit bits. Only bits 12, 13
  // and 15 are cleared, and the rest carry over. Reading 0x3000 with flag2 set, no format bits and
  // serdesBits of 8 writes back 0x8008.
  uint32_t format = regs().read32(mca::kI2sFormat);
  format &= ~static_cast<uint32_t>(i2s_word::kFormat12.mask() | i2s_word::kFormat13.mask() |
                                   i2s_word::kFormat15.mask());
  if (i2s->flag2) format |= static_cast<uint32_t>(i2s_word::kFormat15.mask());
  // A formatBits of 2 sets bit 13 and leaves bit 12 clear; a value of 0 leaves both clear.
  if (i2s->flag3 && i2s->formatBits != 0) {
    format = i2s_word::kFormat12.with(format, (i2s->formatBits & 1) != 0);
    format = i2s_word::kFormat13.with(format, (i2s->formatBits & 2) != 0);
  }
  format |= i2s->serdesBits;
  regs().write32(mca::kI2sFormat, format);
  // Skipped when no co-processor port is fed, so that register isn't touched.
  if (i2s->coprocessorSerDesBits != 0)
    regs().set32(mca::kI2sCoprocessor, i2s->coprocessorSerDesBits & i2s_word::kCoprocessorMask);
  mConfigured = true;
  return kOk;
}

// Records the state only, with no register write.
Status VelmoAOPAudioMCAI2S::enable(bool enable) {
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioMCASerDes::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  AUDIO_REFUSE(mEnabled, kBusy);
  const auto* serdes = static_cast<const SerDesConfig*>(config);
  // The two directions have different register sets. Transmit writes each inverted mask to two
  // registers, while receive writes the MCA mask, which transmit leaves to the formatters.
  if (transmit_) {
    regs().write32(mca::kTxControl, serdes->control);
    regs().write32(mca::kTxWord, serdes->word);
    regs().write32(mca::kTxSecondMask, ~serdes->secondMask);
    regs().write32(mca::kTxFirstMask, ~serdes->firstMask);
    regs().write32(mca::kTxSecondMaskAgain, ~serdes->secondMask);
    regs().write32(mca::kTxFirstMaskAgain, ~serdes->firstMask);
  } else {
    regs().write32(mca::kRxMcaMask, serdes->mcaMask);
    regs().write32(mca::kRxControl, serdes->control);
    regs().write32(mca::kRxWord, serdes->word);
    regs().write32(mca::kRxSecondMask, ~serdes->secondMask);
    regs().write32(mca::kRxFirstMask, ~serdes->firstMask);
  }
  mConfigured = true;
  return kOk;
}

Status VelmoAOPAudioMCASerDes::enable(bool enable) {
  if (enable != isEnabled()) regs().write32(mca::kEnableReset, enable ? 1 : 0);
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioMCASerDes::reset() {
  regs().write32(mca::kEnableReset, static_cast<uint32_t>(mca::kReset.mask()));
  // With longReset_, a pause comes before the first check, and the draining bit is waited on after
  // the reset bit.
  if (longReset_) SleepMicros(200);
  waitForValue(mca::kEnableReset, static_cast<uint32_t>(mca::kReset.mask()), 0);
  if (longReset_) waitForValue(mca::kEnableReset, static_cast<uint32_t>(mca::kDraining.mask()), 0);
  return kOk;
}

}  // namespace audio
