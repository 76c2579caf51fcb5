// The amplifier's bring-up: identity, silicon workarounds or calibration and firmware, power
// blocks, boost, protection, sync, rate, gains, serial port and reference clock, in that order.
// Every failing step is logged at its own level and up the calls, and ends the bring-up.
#include "zizov/audio/amp/CS35L27Amp.h"
#include "zizov/audio/amp/CS35L27Helper.h"
#include "zizov/audio/soc/SoCComponent.h"
#include "zizov/wire/speaker_amp.h"

namespace audio {
namespace {

namespace amp = VelmoAOPAudioAmpDeviceProperties;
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
  namespace control = chip::amp_control;
  return static_cast<uint32_t>(control::kFirst.of(fields[0]) | control::kVolume.of(volume) |
                               control::kSecond.of(fields[1]) | control::kThird.of(fields[2]));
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
  // A chip that does not answer is no chip.
  if (read(chip::kDeviceIdRegister, &deviceIDRead) != kOk) return AUDIO_FAIL(kNoDevice);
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
  SPU_TRY(read(chip::kRevisionId, &revision));
  if (revision == chip::kEarlySiliconRevision) {
    AUDIO_EXPECT(_applyEarlySiliconWorkArounds());
  } else {
    AUDIO_EXPECT(_calibrateAndLoadFirmware());
  }
  if (getIdentifier() == Code("btm "))
    SPU_TRY(maskWrite(chip::kOtpTrimOptions, chip::kStandbyHighImpedance.mask(),
                      chip::kStandbyHighImpedance.mask()));
  return kOk;
}

Status CS35L27Amp::_applyEarlySiliconWorkArounds() {
  uint32_t softwareID = 0;
  SPU_TRY(read(chip::kSoftwareId, &softwareID));
  AUDIO_EXPECT(_writeTestModeCode(chip::kTestModeEntry));
  for (const auto& workAround : kEarlySiliconWrites)
    SPU_TRY(write(workAround.address, workAround.value));
  if (chip::kOtpRevision.in(softwareID) >= kEco6FromOtp)
    SPU_TRY(write(chip::kEco6Workaround, kEco6Value));
  AUDIO_EXPECT(_writeTestModeCode(chip::kTestModeExit));
  return kOk;
}

Status CS35L27Amp::_writeTestModeCode(const uint8_t (&code)[2]) {
  for (const uint8_t byte : code) SPU_TRY(write(chip::kTestMode, byte, false));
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
  SPU_TRY(write(chip::kGlobalBlockEnables, enables));
  lastBlockEnables_ = enables;
  return kOk;
}

Status CS35L27Amp::_configureBoostConverter() {
  AUDIO_EXPECT(_configureClassG());
  AUDIO_EXPECT(_enablePowerBlock(chip::block::kClassG, true));
  SPU_TRY(maskWrite(chip::kVbstRatioControl, chip::kVbstRatioMask, kVbstRatio));
  if (vpbrConfig_ != nullptr) AUDIO_EXPECT(_configureVPBrownOutPrevention());
  return kOk;
}

Status CS35L27Amp::_configureClassG() {
  const CS35L27AmpClassGConfig* ampClassGConfig = classGConfig_;
  AUDIO_REQUIRE_PTR(ampClassGConfig, kNoDevice);
  const uint32_t config = ampClassGConfig->b << 8 | ampClassGConfig->a << 12 |
                          ampClassGConfig->c << 4 | ampClassGConfig->d;
  SPU_TRY(maskWrite(chip::kClassGConfig, chip::kClassGMask, config));
  SPU_TRY(maskWrite(chip::kClassGHeadroomConfig, chip::kClassGHeadroomMask, kClassGHeadroom));
  mPendingPowerBlockEnables |= kClassGPending;
  return kOk;
}

Status CS35L27Amp::_configureVPBrownOutPrevention() {
  const CS35L27AmpVpbrConfig& c = *vpbrConfig_;
  const uint32_t first = uint32_t{c.thresholdHigh} << 16 | c.threshold;
  const uint8_t* b = c.fields;  // Bytes 7 to 12 of the record.
  const uint32_t second = b[0] | b[1] << 4 | b[2] << 8 | b[4] << 12 | b[5] << 20 | b[3] << 24;
  SPU_TRY(maskWrite(chip::kBrownOutConfig1, chip::kBrownOutMask1, first));
  SPU_TRY(maskWrite(chip::kBrownOutConfig2, chip::kBrownOutMask2, second));
  return kOk;
}

Status CS35L27Amp::_configureNoiseGateControls() {
  SPU_TRY(maskWrite(chip::kNoiseGateConfig, chip::kNoiseGateAmpSelect.mask(),
                    chip::kNoiseGateAmpSelect.mask()));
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
  SPU_TRY(maskWrite(chip::kSyncTxRxEnables, enables, enables));
  SPU_TRY(maskWrite(chip::kTempWarnVolumeSelect, 1,
                    ampConfiguration->tempWarnVolumeSelect != 0 ? 1 : 0));
  AUDIO_EXPECT(_enablePowerBlock(chip::block::kMultiDeviceSync, (sync & 1) != 0));
  return kOk;
}

Status CS35L27Amp::_updateSampleRate() {
  SPU_TRY(maskWrite(chip::kGlobalSampleRate, chip::kSampleRateMask, kSampleRateCode));
  return kOk;
}

Status CS35L27Amp::_configurePcmAndPdmControls() {
  const CS35L27AmpConfig* ampConfiguration = mAmpConfig;
  AUDIO_REQUIRE_PTR(ampConfiguration, kNoDevice);
  const CS35L27AmpConfig& c = *ampConfiguration;
  SPU_TRY(maskWrite(chip::kAmpPdmPcmConfig, chip::kPdmMode.mask(), c.mDefaultAudioInputSource & 1));
  SPU_TRY(maskWrite(chip::kAmpPcmControl, chip::kAmpControlMask,
                    AmpControlWord(c.pcmControl, value(amp::kAmpVolPcm))));
  SPU_TRY(maskWrite(chip::kAmpPdmControl, chip::kAmpControlMask,
                    AmpControlWord(c.pdmControl, c.pdmVolume)));
  const auto gain = static_cast<uint32_t>(chip::amp_gain::kPcm.of(value(amp::kAmpGainPcm)) |
                                          chip::amp_gain::kDre.of(c.dreGain));
  SPU_TRY(maskWrite(chip::kAmpGain, chip::kAmpGainMask, gain));
  return kOk;
}

Status CS35L27Amp::_configureASPBus() {
  AUDIO_REQUIRE_PTR(mAmpConfig, kNoDevice);
  SPU_TRY(maskWrite(chip::kAmpPdmPcmConfig, chip::kPdmMode.mask(), 0));
  SPU_TRY(maskWrite(chip::kAspClockControl, chip::kAspClockMask, chip::kAspClockValue));
  AUDIO_EXPECT(_configureASPChannelWidths());
  AUDIO_EXPECT(_selectSpeakerInputSource(chip::kSourceAspRx1));
  AUDIO_EXPECT(_enableAmpInputMonitoring(true));
  SPU_TRY(maskWrite(chip::kSdoutPadControl, chip::kPadDriveMask, value(amp::kPadDriveStrength)));
  SPU_TRY(maskWrite(chip::kAspSdoutControl, chip::kSdoutMask, chip::kSdoutHighImpedance));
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
  SPU_TRY(maskWrite(chip::kAspTxChannelWidth, txMask, txValue));
  SPU_TRY(maskWrite(chip::kAspRxChannelWidth, rxMask, rxValue));
  return kOk;
}

Status CS35L27Amp::_selectSpeakerInputSource(uint32_t source) {
  AUDIO_EXPECT(_enableSpeakerInputSource(source, true));
  SPU_TRY(maskWrite(chip::kAmpPcmRxSelect, chip::kSourceMask, source));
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
        true, channel, mAmpConfig->mRxChannelConfig[channel].mRxChannelLocation, address, mask,
        value));
    SPU_TRY(maskWrite(address, mask, value));
  }
  // The bit is both mask and value: a source that is left stays enabled.
  uint32_t mask = 0, value = 0;
  helper::updateASPChannelEnableRegValue(true, channel, enable, mask, value);
  SPU_TRY(maskWrite(chip::kAspChannelEnables, mask, mask));
  return kOk;
}

Status CS35L27Amp::_enableAmpInputMonitoring(bool enable) {
  AUDIO_REQUIRE_PTR(mAmpConfig, kNoDevice);
  for (uint32_t k = 0; k < helper::kMaximumNumberOfTxChannels; ++k) {
    const CS35L27AmpConfig::TxChannel& tx = mAmpConfig->mTxChannelConfig[k];
    const uint32_t source = enable ? tx.mTxChannelSource : 0;
    if (source != 0) {
      SPU_TRY(maskWrite(chip::kAspTxChannelSelect0 + 4 * k, chip::kSourceMask, source));
      uint32_t address = 0, mask = 0, value = 0;
      AUDIO_EXPECT(helper::updateASPChannelLocationRegValue(false, k, tx.mTxChannelLocation,
                                                            address, mask, value));
      SPU_TRY(maskWrite(address, mask, value));
      for (const auto& [blockSource, block] : kSourceBlocks) {
        if (source == blockSource) mPendingPowerBlockEnables |= block;
      }
    }
    uint32_t mask = 0, value = 0;
    helper::updateASPChannelEnableRegValue(false, k, source != 0, mask, value);
    SPU_TRY(maskWrite(chip::kAspChannelEnables, mask, value));
  }
  return kOk;
}

Status CS35L27Amp::_configureInputRefClock() {
  SPU_TRY(
      maskWrite(chip::kRefClockPllConfig, chip::kRefClockMask, chip::kRefClockMclk12MHzOpenLoop));
  return _enableClosedLoopPLL(true);
}

Status CS35L27Amp::_enableClosedLoopPLL(bool enable) {
  const auto openLoop = static_cast<uint32_t>(chip::kPllOpenLoop.mask());
  return maskWrite(chip::kRefClockPllConfig, openLoop, enable ? 0 : openLoop);
}

}  // namespace audio
