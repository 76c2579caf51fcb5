// The amplifier's bring-up: identity, silicon workarounds or calibration and firmware, power
// blocks, boost, protection, sync, rate, gains, serial port and reference clock, in that order.
// Every failing step is logged at its own level and up the calls, and ends the bring-up.
#include "zizov/audio/amp/CS35L27Amp.h"
#include "zizov/audio/amp/CS35L27Helper.h"
#include "zizov/audio/soc/SoCComponent.h"
#include "zizov/wire/speaker_amp.h"

namespace audio {
namespace {

namespace amp = amp_property;
namespace chip = spu::speaker_amp;
namespace helper = CS35L27Helper;

constexpr uint32_t kPowerUpMicros = 1420;
/// The default power blocks: these bits are set, then only these are kept.
constexpr uint32_t kDefaultBlocksSet = 0x5300090D, kDefaultBlocksKept = 0xF38D0BCD;
constexpr uint32_t kClassGPending = 0x100;
constexpr uint32_t kClassGHeadroom = 0x11070F0A, kVbstRatio = 0x110;
constexpr uint32_t kSampleRateCode = 3;
constexpr uint32_t kMDSyncBits[][2] = {
    {1u << 1, 1u << 17}, {1u << 2, 1u << 16}, {1u << 3, 1u << 9}, {1u << 4, 1u << 8}};
/// Transmit sources that need a power block of their own.
constexpr uint32_t kSourceBlocks[][2] = {
    {34, chip::block::kTxSource34}, {25, chip::block::kTxSource25}, {24, chip::block::kTxSource24}};

constexpr struct {
  uint32_t address, value;
} kEarlySiliconWrites[] = {{chip::kWorkaround38A4, 0x8000},
                           {chip::kWorkaround38CC, 0x09625896},
                           {chip::kWorkaround3874, 0x00025683},
                           {chip::kWorkaround38EC, 0x490276A9},
                           {chip::kWorkaround38F0, 0x00034000}};
constexpr uint32_t kEco6Value = 0x4A1201C8, kEco6FromOtp = 3;

uint32_t AmpControlWord(const uint8_t (&fields)[3], uint32_t volume) {
  return (fields[0] << 12 & 0x7FFF) | (volume & 0x7FF) | (fields[1] << 16 & 0x1FFFF) |
         (fields[2] << 20 & 0x1FFFFF);
}

}  // namespace

Status CS35L27Amp::enableHardware() {
  // The board has no reset pin for the amplifiers: the remote GPIO handshake released them.
  SleepMicros(kPowerUpMicros);
  AUDIO_EXPECT(_ping());
  AUDIO_EXPECT(_configureAmp());
  return kOk;
}

Status CS35L27Amp::_ping() {
  uint32_t deviceIDRead = 0;
  AUDIO_EXPECT_AS(registers().read32(chip::kDeviceIdRegister, &deviceIDRead),
                  "_read32Reg(CS35L27_DEVICE_ID, &deviceIDRead)");
  if (deviceIDRead != chip::kDeviceId) {
    AUDIO_LOG("%s::%s() deviceID mismatch. deviceIDRead(0x%x) != expectedDeviceID(0x%x)", getName(),
              __func__, deviceIDRead, chip::kDeviceId);
    return kNoDevice;
  }
  return kOk;
}

Status CS35L27Amp::_configureAmp() {
  AUDIO_EXPECT(_applyPowerUpWorkArounds());
  AUDIO_EXPECT(_configureDefaultPowerBlockEnables());
  AUDIO_EXPECT(_configureBoostConverter());
  AUDIO_EXPECT(_configureNoiseGateControls());
  AUDIO_EXPECT(_configureMDSyncControls());
  AUDIO_EXPECT(_updateSampleRate());
  AUDIO_EXPECT(_configurePcmAndPdmControls());
  AUDIO_EXPECT(_configureASPBus());
  AUDIO_EXPECT(_configureInputRefClock());
  configured_ = 1;
  return kOk;
}

Status CS35L27Amp::_applyPowerUpWorkArounds() {
  uint32_t revision = 0;
  AUDIO_EXPECT_AS(registers().read32(chip::kRevisionId, &revision),
                  "_read32Reg(CS35L27_REVISION_ID, &revisionID)");
  if (revision == chip::kEarlySiliconRevision) {
    AUDIO_EXPECT(_applyEarlySiliconWorkArounds());
  } else {
    AUDIO_EXPECT(_calibrateAndLoadFirmware());
  }
  if (getIdentifier() == Code("btm "))
    AUDIO_EXPECT_AS(
        registers().maskWrite32(chip::kOtpTrimOptions, chip::kStandbyHighImpedance.mask(),
                                chip::kStandbyHighImpedance.mask()),
        "_maskWrite32Reg(CS35L27_OTP_TRIM_OPTIONS, AMP_STBY_HIZ, AMP_STBY_HIZ)");
  return kOk;
}

Status CS35L27Amp::_applyEarlySiliconWorkArounds() {
  uint32_t softwareID = 0;
  AUDIO_EXPECT_AS(registers().read32(chip::kSoftwareId, &softwareID),
                  "_read32Reg(CS35L27_SOFTWARE_ID, &softwareID)");
  AUDIO_EXPECT(_writeTestModeCode(chip::kTestModeEntry));
  for (const auto& write : kEarlySiliconWrites)
    AUDIO_EXPECT_AS(registers().write32(write.address, write.value),
                    "_write32Reg(workAround.address, workAround.value)");
  if (chip::kOtpRevision.in(softwareID) >= kEco6FromOtp)
    AUDIO_EXPECT_AS(registers().write32(chip::kEco6Workaround, kEco6Value),
                    "_write32Reg(CS35L27_ECO6_WORKAROUND, kEco6Value)");
  AUDIO_EXPECT(_writeTestModeCode(chip::kTestModeExit));
  return kOk;
}

Status CS35L27Amp::_writeTestModeCode(const uint8_t (&code)[2]) {
  for (const uint8_t byte : code)
    AUDIO_EXPECT_AS(registers().write32(chip::kTestMode, byte, false),
                    "_write32Reg(CS35L27_TEST_MODE, code, false)");
  return kOk;
}

Status CS35L27Amp::_configureDefaultPowerBlockEnables() {
  mPendingPowerBlockEnables = (mPendingPowerBlockEnables | kDefaultBlocksSet) & kDefaultBlocksKept;
  AUDIO_EXPECT(_applyPowerBlockEnables(mPendingPowerBlockEnables));
  return kOk;
}

Status CS35L27Amp::_enablePowerBlock(uint32_t bits, bool enable) {
  const uint32_t wanted =
      enable ? mPendingPowerBlockEnables | bits : mPendingPowerBlockEnables & ~bits;
  if (wanted == mPendingPowerBlockEnables) return kOk;
  mPendingPowerBlockEnables = wanted;
  return _applyPowerBlockEnables(mPendingPowerBlockEnables);
}

Status CS35L27Amp::_applyPowerBlockEnables(uint32_t enables) {
  if (enables == lastBlockEnables_) return kOk;
  AUDIO_EXPECT_AS(registers().write32(chip::kGlobalBlockEnables, enables),
                  "_write32Reg(CS35L27_GLOBAL_BLOCK_ENABLES, inPowerBlockEnables)");
  lastBlockEnables_ = enables;
  return kOk;
}

Status CS35L27Amp::_configureBoostConverter() {
  AUDIO_EXPECT(_configureClassG());
  AUDIO_EXPECT(_enablePowerBlock(chip::block::kClassG, true));
  AUDIO_EXPECT_AS(
      registers().maskWrite32(chip::kVbstRatioControl, chip::kVbstRatioMask, kVbstRatio),
      "_maskWrite32Reg(CS35L27_VBST_RATIO_CTL, kVbstRatioMask, kVbstRatio)");
  if (vpbrConfig_ != nullptr) AUDIO_EXPECT(_configureVPBrownOutPrevention());
  return kOk;
}

Status CS35L27Amp::_configureClassG() {
  const CS35L27AmpClassGConfig* ampClassGConfig = classGConfig_;
  AUDIO_REQUIRE_PTR(ampClassGConfig, kNoDevice);
  const uint32_t config = ampClassGConfig->b << 8 | ampClassGConfig->a << 12 |
                          ampClassGConfig->c << 4 | ampClassGConfig->d;
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kClassGConfig, chip::kClassGMask, config),
                  "_maskWrite32Reg(CS35L27_CLASSG_CONFIG, kClassGConfigMask, classGConfig)");
  AUDIO_EXPECT_AS(
      registers().maskWrite32(chip::kClassGHeadroomConfig, chip::kClassGHeadroomMask,
                              kClassGHeadroom),
      "_maskWrite32Reg(CS35L27_CLASSG_HDRM_CONFIG, kClassGHeadroomMask, kClassGHeadroom)");
  mPendingPowerBlockEnables |= kClassGPending;
  return kOk;
}

Status CS35L27Amp::_configureVPBrownOutPrevention() {
  const CS35L27AmpVpbrConfig& c = *vpbrConfig_;
  const uint32_t first = uint32_t{c.thresholdHigh} << 16 | c.threshold;
  const uint8_t* b = c.fields;  // Bytes 7 to 12 of the record.
  const uint32_t second = b[0] | b[1] << 4 | b[2] << 8 | b[4] << 12 | b[5] << 20 | b[3] << 24;
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kBrownOutConfig1, chip::kBrownOutMask1, first),
                  "_maskWrite32Reg(CS35L27_VPBR_CONFIG, kVpbrConfigMask, vpbrConfig)");
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kBrownOutConfig2, chip::kBrownOutMask2, second),
                  "_maskWrite32Reg(CS35L27_VPBR_ATTACK_CONFIG, kVpbrAttackMask, vpbrAttack)");
  return kOk;
}

Status CS35L27Amp::_configureNoiseGateControls() {
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kNoiseGateConfig, chip::kNoiseGateAmpSelect.mask(),
                                          chip::kNoiseGateAmpSelect.mask()),
                  "_maskWrite32Reg(CS35L27_NG_CONFIG, NG_AMP_EN, NG_AMP_EN)");
  return kOk;
}

Status CS35L27Amp::_configureMDSyncControls() {
  const CS35L27AmpConfig* ampConfiguration = mAmpConfig;
  AUDIO_REQUIRE_PTR(ampConfiguration, kNoDevice);
  const uint8_t sync = ampConfiguration->multiDeviceSync;
  uint32_t enables = 0;
  for (const auto& [configBit, registerBit] : kMDSyncBits) {
    if ((sync & configBit) != 0) enables |= registerBit;
  }
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kSyncTxRxEnables, enables, enables),
                  "_maskWrite32Reg(CS35L27_SYNC_TX_RX_ENABLES, syncEnables, syncEnables)");
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kTempWarnVolumeSelect, 1,
                                          ampConfiguration->tempWarnVolumeSelect != 0 ? 1 : 0),
                  "_maskWrite32Reg(CS35L27_VPBR_TEMP_WARN_AMP_ERROR_VOL_SEL, 1, volSel)");
  AUDIO_EXPECT(_enablePowerBlock(chip::block::kMultiDeviceSync, (sync & 1) != 0));
  return kOk;
}

Status CS35L27Amp::_updateSampleRate() {
  AUDIO_EXPECT_AS(
      registers().maskWrite32(chip::kGlobalSampleRate, chip::kSampleRateMask, kSampleRateCode),
      "_maskWrite32Reg(CS35L27_GLOBAL_SAMPLE_RATE, GLOBAL_FS, kSampleRateCode)");
  return kOk;
}

Status CS35L27Amp::_configurePcmAndPdmControls() {
  const CS35L27AmpConfig* ampConfiguration = mAmpConfig;
  AUDIO_REQUIRE_PTR(ampConfiguration, kNoDevice);
  const CS35L27AmpConfig& c = *ampConfiguration;
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAmpPdmPcmConfig, chip::kPdmMode.mask(),
                                          c.mDefaultAudioInputSource & 1),
                  "_maskWrite32Reg(CS35L27_AMP_PDM_PCM_CFG, PDM_MODE, inputSource)");
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAmpPcmControl, chip::kAmpControlMask,
                                          AmpControlWord(c.pcmControl, value(amp::kAmpVolPcm))),
                  "_maskWrite32Reg(CS35L27_AMP_PCM_CONTROL, kAmpControlMask, pcmControl)");
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAmpPdmControl, chip::kAmpControlMask,
                                          AmpControlWord(c.pdmControl, c.pdmVolume)),
                  "_maskWrite32Reg(CS35L27_AMP_PDM_CONTROL, kAmpControlMask, pdmControl)");
  const uint32_t gain = (value(amp::kAmpGainPcm) << 8 & 0xFFFF) | c.dreGain;
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAmpGain, chip::kAmpGainMask, gain),
                  "_maskWrite32Reg(CS35L27_AMP_GAIN, kAmpGainMask, ampGain)");
  return kOk;
}

Status CS35L27Amp::_configureASPBus() {
  AUDIO_REQUIRE_PTR(mAmpConfig, kNoDevice);
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAmpPdmPcmConfig, chip::kPdmMode.mask(), 0),
                  "_maskWrite32Reg(CS35L27_AMP_PDM_PCM_CFG, PDM_MODE, PCM)");
  AUDIO_EXPECT_AS(
      registers().maskWrite32(chip::kAspClockControl, chip::kAspClockMask, chip::kAspClockValue),
      "_maskWrite32Reg(CS35L27_ASP_CLK_CTRL, kAspClockMask, kAspClockValue)");
  AUDIO_EXPECT(_configureASPChannelWidths());
  AUDIO_EXPECT(_selectSpeakerInputSource(chip::kSourceAspRx1));
  AUDIO_EXPECT(_enableAmpInputMonitoring(true));
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kSdoutPadControl, chip::kPadDriveMask,
                                          value(amp::kPadDriveStrength)),
                  "_maskWrite32Reg(CS35L27_SDOUT_PAD_CONTROL, kDriveStrengthMask, value)");
  AUDIO_EXPECT_AS(
      registers().maskWrite32(chip::kAspSdoutControl, chip::kSdoutMask, chip::kSdoutHighImpedance),
      "_maskWrite32Reg(CS35L27_ASP_SDOUT_CTRL, kSdoutMask, kSdoutHighImpedance)");
  return kOk;
}

Status CS35L27Amp::_configureASPChannelWidths() {
  uint32_t txMask = 0, txValue = 0, rxMask = 0, rxValue = 0;
  for (uint32_t k = 0; k < helper::kMaximumNumberOfTxChannels; ++k)
    AUDIO_EXPECT_AS(
        helper::updateASPChannelWidthRegValue(false, k, mAmpConfig->txSlotWidth, txMask, txValue),
        "CS35L27Helper::updateASPChannelWidthRegValue(false, i, txWidth, mask, value)");
  for (uint32_t k = 0; k < helper::kMaxinumNumberOfRxChannels; ++k)
    AUDIO_EXPECT_AS(
        helper::updateASPChannelWidthRegValue(true, k, mAmpConfig->rxSlotWidth, rxMask, rxValue),
        "CS35L27Helper::updateASPChannelWidthRegValue(true, i, rxWidth, mask, value)");
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAspTxChannelWidth, txMask, txValue),
                  "_maskWrite32Reg(CS35L27_ASP_TX_CH_WIDTH, mask, value)");
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAspRxChannelWidth, rxMask, rxValue),
                  "_maskWrite32Reg(CS35L27_ASP_RX_CH_WIDTH, mask, value)");
  return kOk;
}

Status CS35L27Amp::_selectSpeakerInputSource(uint32_t source) {
  AUDIO_EXPECT(_enableSpeakerInputSource(source, true));
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAmpPcmRxSelect, chip::kSourceMask, source),
                  "_maskWrite32Reg(CS35L27_AMP_PCM_RX_SEL, kSourceMask, inSource)");
  const uint32_t previous = mSpeakerInputSource;
  mSpeakerInputSource = source;
  AUDIO_EXPECT(_enableSpeakerInputSource(previous, false));
  return kOk;
}

Status CS35L27Amp::_enableSpeakerInputSource(uint32_t source, bool enable) {
  if (source == 0) return kOk;
  AUDIO_REQUIRE(source == chip::kSourceAspRx1 || source == chip::kSourceAspRx2, kUnsupported);
  AUDIO_REQUIRE_PTR(mAmpConfig, kNoDevice);
  const uint32_t channel = source - chip::kSourceAspRx1;
  if (enable) {
    uint32_t address = 0, mask = 0, value = 0;
    AUDIO_EXPECT(helper::updateASPChannelLocationRegValue(
        true, channel, mAmpConfig->mRxChannelLocation[channel], address, mask, value));
    AUDIO_EXPECT_AS(registers().maskWrite32(address, mask, value),
                    "_maskWrite32Reg(regAddress, regMask, regValue)");
  }
  // The bit is both mask and value: a source that is left stays enabled.
  uint32_t mask = 0, value = 0;
  helper::updateASPChannelEnableRegValue(true, channel, enable, mask, value);
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAspChannelEnables, mask, mask),
                  "_maskWrite32Reg(CS35L27_ASP_CHANNEL_ENABLES, regMask, regMask)");
  return kOk;
}

Status CS35L27Amp::_enableAmpInputMonitoring(bool enable) {
  AUDIO_REQUIRE_PTR(mAmpConfig, kNoDevice);
  for (uint32_t k = 0; k < helper::kMaximumNumberOfTxChannels; ++k) {
    const CS35L27AmpConfig::TxChannel& tx = mAmpConfig->mTxChannelConfig[k];
    const uint32_t source = enable ? tx.mTxChannelSource : 0;
    if (source != 0) {
      AUDIO_EXPECT_AS(
          registers().maskWrite32(chip::kAspTxChannelSelect0 + 4 * k, chip::kSourceMask, source),
          "_maskWrite32Reg(CS35L27_ASP_TX_CH_SEL(i), kSourceMask, txSource)");
      uint32_t address = 0, mask = 0, value = 0;
      AUDIO_EXPECT(helper::updateASPChannelLocationRegValue(false, k, tx.mTxChannelLocation,
                                                            address, mask, value));
      AUDIO_EXPECT_AS(registers().maskWrite32(address, mask, value),
                      "_maskWrite32Reg(regAddress, regMask, regValue)");
      for (const auto& [blockSource, block] : kSourceBlocks) {
        if (source == blockSource) mPendingPowerBlockEnables |= block;
      }
    }
    uint32_t mask = 0, value = 0;
    helper::updateASPChannelEnableRegValue(false, k, source != 0, mask, value);
    AUDIO_EXPECT_AS(registers().maskWrite32(chip::kAspChannelEnables, mask, value),
                    "_maskWrite32Reg(CS35L27_ASP_CHANNEL_ENABLES, regMask, regValue)");
  }
  return kOk;
}

Status CS35L27Amp::_configureInputRefClock() {
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kRefClockPllConfig, chip::kRefClockMask,
                                          chip::kRefClockMclk12MHzOpenLoop),
                  "_maskWrite32Reg(CS35L27_REFCLK_PLL_CONFIG, kRefClockMask, MCLK_12MHZ)");
  // Closed loop.
  AUDIO_EXPECT_AS(registers().maskWrite32(chip::kRefClockPllConfig, chip::kPllOpenLoop.mask(), 0),
                  "_enableClosedLoopPLL(true)");
  return kOk;
}

}  // namespace audio
