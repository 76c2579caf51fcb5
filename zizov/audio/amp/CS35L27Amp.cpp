#include "zizov/audio/amp/CS35L27Amp.h"

#include <cstring>

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/wire/speaker_amp.h"

namespace audio {
namespace {

namespace amp = VelmoAOPAudioAmpDeviceProperties;
namespace chip = spu::speaker_amp;

constexpr FourCC kAmpClass = Code("amp ");
constexpr uint32_t kDefaultPadDriveStrength = 4;

constexpr AmpRegisterRange kRegisterDumpTable[] = {
    {0x0, 5},    {0x20, 1},   {0xC00, 1},  {0xC08, 1},  {0x1C08, 1}, {0x2000, 15}, {0x2050, 1},
    {0x2404, 1}, {0x2810, 4}, {0x2850, 4}, {0x3000, 3}, {0x3010, 1}, {0x3020, 3},  {0x3800, 5},
    {0x3820, 6}, {0x3840, 4}, {0x4000, 1}, {0x4010, 8}, {0x4400, 2}, {0x4800, 1},  {0x5000, 1},
    {0x5400, 1}, {0x5800, 1}, {0x5C00, 3}, {0x5C10, 3}, {0x5C20, 1}, {0x6004, 5},  {0x6800, 4},
    {0x6C00, 5}, {0x7000, 1}, {0x7010, 1}, {0x7020, 6}, {0x7040, 3}, {0x7060, 3},  {0x7200, 7},
    {0x7230, 1}, {0x7250, 1}, {0x7258, 1}, {0x7400, 5}, {0x7858, 1}, {0x7C00, 2},  {0x7C10, 4},
    {0x7C40, 1}, {0, 0}};

/// The dump's head: bytes per word three times over, then the payload's length.
struct [[gnu::packed]] DumpHeader {
  uint8_t format[3];
  uint32_t payloadLength;
};
static_assert(sizeof(DumpHeader) == 7);

bool IsOn(uint16_t state) {
  return state == amp_state::kPowerLevel1 || state == amp_state::kPowered;
}

uint32_t U32Of(const void* data) {
  uint32_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

}  // namespace

CS35L27Amp::CS35L27Amp(FourCC identifier, VelmoAOPAudioPropertyTable& table, uint32_t busNumber)
    : VelmoAOPAudioAmpBase(identifier, kAmpClass, table), busNumber_(busNumber) {}

Status CS35L27Amp::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  mSpeakerInputSource = 0;
  setValue(amp::kPadDriveStrength, kDefaultPadDriveStrength);
  dumpTable_ = kRegisterDumpTable;
  dumpRows_ = std::size(kRegisterDumpTable) - 1;
  return VelmoAOPAudioAmpBase::init(provider, runLoop);
}

Status CS35L27Amp::start() {
  SPU_TRY(VelmoAOPAudioAmpBase::start());
  KQSMBDevice* const mIODevice = AOP_get_target().ioDevice(busNumber_);
  AUDIO_REQUIRE_PTR(mIODevice, kNoDevice);
  mIODevice->configureTarget(0);
  registers().setDevice(mIODevice);
  return kOk;
}

Status CS35L27Amp::setAmpConfig(uint32_t inConfigID, uint32_t inConfigDataSize,
                                const void* inConfigData) {
  AUDIO_REQUIRE_PTR(inConfigData, kBadArgument);
  AUDIO_REFUSE(inConfigDataSize == 0, kBadArgument);
  switch (static_cast<CS35L27AmpConfigID>(inConfigID)) {
    case CS35L27AmpConfigID::BaseAmpConfig:
      AUDIO_REQUIRE(inConfigDataSize == sizeof(CS35L27AmpConfig), kBadArgument);
      mAmpConfig = static_cast<const CS35L27AmpConfig*>(inConfigData);
      setValue(amp::kAmpGainPcm, mAmpConfig->pcmAnalogGain);
      setValue(amp::kAmpVolPcm, mAmpConfig->pcmVolume);
      return kOk;
    case CS35L27AmpConfigID::ClassGConfig:
      AUDIO_REQUIRE(inConfigDataSize == sizeof(CS35L27AmpClassGConfig), kBadArgument);
      classGConfig_ = static_cast<const CS35L27AmpClassGConfig*>(inConfigData);
      return kOk;
    case CS35L27AmpConfigID::VpbrConfig:
      AUDIO_REQUIRE(inConfigDataSize == sizeof(CS35L27AmpVpbrConfig), kBadArgument);
      vpbrConfig_ = static_cast<const CS35L27AmpVpbrConfig*>(inConfigData);
      return kOk;
    case CS35L27AmpConfigID::MemoryPlaybackClip: {
      // The clip is a resource record of its own.
      const void* const inResourceData = inConfigData;
      const size_t inResourceDataSize = inConfigDataSize;
      VelmoAOPAudioPCMResource assetResource;
      AUDIO_EXPECT(assetResource.updateWithResource(inResourceDataSize, inResourceData));
      AUDIO_EXPECT(_configureGPIMemoryPlayback(&assetResource, false));
      AUDIO_EXPECT_AS(_enableGPIMemoryPlayback(), "_enableGPIMemoryPlayback(true)");
      return kOk;
    }
    default:
      return AUDIO_FAIL(kUnsupported);
  }
}

Status CS35L27Amp::_setProperty(uint32_t id, const void* inData, size_t inDataSize) {
  SPU_TRY(VelmoAOPAudioAmpBase::_setProperty(id, inData, inDataSize));
  switch (id) {
    case amp::kPlayCount:
      AUDIO_EXPECT(_setPlayCount(inData, inDataSize));
      return kOk;
    case amp::kPadDriveStrength:
      if (deviceIsReady())
        SPU_TRY(
            maskWrite(chip::kSdoutPadControl, chip::kPadDriveMask, value(amp::kPadDriveStrength)));
      return kOk;
    case amp::kAmpGainPcm:
    case amp::kAmpVolPcm:
      if (deviceIsReady()) AUDIO_EXPECT(_configurePcmAndPdmControls());
      return kOk;
    case amp::kVpbrPacThld:
      thresholdWritten_ = 1;
      if (mCurrentFW != 0xFFFFFFFF) AUDIO_EXPECT(_configPACFirmware());
      return kOk;
    case amp::kBoostCurrentLimit:
      SPU_TRY(
          maskWrite(chip::kBoostCurrentLimit, chip::BST_IVP_LIM, value(amp::kBoostCurrentLimit)));
      mPendingPowerBlockEnables |= chip::block::kCurrentLimit;
      return kOk;
    default:
      return kOk;
  }
}

Status CS35L27Amp::_setPlayCount(const void* data, size_t size) {
  AUDIO_REQUIRE(size >= sizeof(uint32_t), kBadArgument);
  const uint32_t count = U32Of(data);
  if (count > 0) SPU_TRY(maskWrite(chip::kMpbCount, chip::kMpbCountField.mask(), count - 1));
  return _triggerMemoryPlayback();
}

Status CS35L27Amp::_readRegister(const void* address, size_t addressSize, void* out, size_t size) {
  AUDIO_REQUIRE(address != nullptr && out != nullptr, kBadArgument);
  AUDIO_REQUIRE(addressSize == sizeof(uint32_t) && size % 4 == 0, kBadArgument);
  uint32_t words[16];
  for (size_t done = 0; done < size / 4;) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(size / 4 - done, std::size(words)));
    SPU_TRY(registers().readMultiple(U32Of(address) + 4 * static_cast<uint32_t>(done), words, n));
    std::memcpy(static_cast<std::byte*>(out) + 4 * done, words, 4 * n);
    done += n;
  }
  return kOk;
}

Status CS35L27Amp::_writeRegister(const void* address, size_t addressSize, const void* data,
                                  size_t size) {
  AUDIO_REQUIRE(address != nullptr && data != nullptr, kBadArgument);
  AUDIO_REQUIRE(addressSize == sizeof(uint32_t) && size % 4 == 0 && size > 0, kBadArgument);
  const uint32_t start = U32Of(address);
  for (size_t k = 0; k < size / 4; ++k) {
    const uint32_t word = U32Of(static_cast<const std::byte*>(data) + 4 * k);
    SPU_TRY(registers().write32(start + 4 * static_cast<uint32_t>(k), word, false));
  }
  return kOk;
}

Status CS35L27Amp::_setAmpStateInternal(uint16_t state) { return _updateSpeakerAmpState(state); }

Status CS35L27Amp::_updateSpeakerAmpState(uint16_t state) {
  const uint16_t inNewAmpState = state;
  if (inNewAmpState == mCurrentSpeakerState) return kOk;
  AUDIO_EXPECT(_updateSpeakerAmpStateForDevice(inNewAmpState, mCurrentSpeakerState));
  mCurrentSpeakerState = inNewAmpState;
  return kOk;
}

Status CS35L27Amp::_updateSpeakerAmpStateForDevice(uint16_t inNewAmpState,
                                                   uint16_t inCurrentAmpState) {
  // A step that leaves the amplifier on, or off, only changes the recorded state.
  if (IsOn(inNewAmpState) == IsOn(inCurrentAmpState)) return kOk;
  const bool globalEnable = IsOn(inNewAmpState);
  if (globalEnable) SPU_TRY(_applyPowerBlockEnables(mPendingPowerBlockEnables));
  AUDIO_EXPECT(_enableDevice(globalEnable));
  if (!globalEnable && (mCurrentFW >> 24) == 3) _reportAmpVSenseFault();
  return kOk;
}

Status CS35L27Amp::read(uint32_t address, uint32_t* out) {
  const Status status = registers().read32(address, out);
  if (status != kOk)
    AUDIO_LOG("%s::_read32Reg(0x%x) failed [errorCode: 0x%x]", getName(), address, status);
  return status;
}

Status CS35L27Amp::write(uint32_t address, uint32_t value, bool verify) {
  return writeWords(address, &value, 1, verify);
}

Status CS35L27Amp::maskWrite(uint32_t address, uint32_t mask, uint32_t value, bool verify) {
  const Status status = registers().maskWrite32(address, mask, value, verify);
  if (status != kOk)
    AUDIO_LOG("%s::_maskWrite32Reg(0x%x, 0x%x, 0x%x) failed [errorCode: 0x%x]", getName(), address,
              mask, value, status);
  return status;
}

Status CS35L27Amp::writeWords(uint32_t address, const uint32_t* words, uint32_t count,
                              bool verify) {
  const Status status = registers().writeMultiple(address, words, count, verify);
  if (status != kOk)
    AUDIO_LOG("%s::_writeMultipleRegisters(0x%x, %u) failed [errorCode: 0x%x]", getName(), address,
              count, status);
  return status;
}

Status CS35L27Amp::_enableDevice(bool globalEnable) {
  SPU_TRY(
      maskWrite(chip::kGlobalEnable, chip::kEnableBit.mask(), chip::kEnableBit.of(globalEnable)));
  deviceEnabled_ = globalEnable ? 1 : 0;
  return kOk;
}

void CS35L27Amp::_reportAmpVSenseFault() {
  uint32_t status = 0;
  if (registers().read32(chip::kVsenseFaultStatus, &status) != kOk) {
    AUDIO_LOG("%s::%s() failed to read the VSNS fault status", getName(), __func__);
    return;
  }
  if (chip::kVsenseFault.in(status))
    AUDIO_LOG("%s::%s(...) VSNS detected error, amplifier is disabled", getName(), __func__);
}

size_t CS35L27Amp::registerDumpSize() const {
  size_t words = 0;
  for (uint32_t row = 0; row < dumpRows_; ++row) words += dumpTable_[row].words;
  return dumpRows_ * 8 + words * 4 + sizeof(DumpHeader);
}

Status CS35L27Amp::_getRegisterDump(void* out, size_t size) {
  AUDIO_REQUIRE_AS(deviceIsReady(), "mDeviceIsReady", kNoDevice);
  AUDIO_REQUIRE(out != nullptr && size != 0, kBadArgument);
  AUDIO_REQUIRE(size >= registerDumpSize(), kBadArgument);
  auto* bytes = static_cast<std::byte*>(out);
  size_t at = sizeof(DumpHeader);
  for (uint32_t row = 0; row < dumpRows_; ++row) {
    const AmpRegisterRange& range = dumpTable_[row];
    uint32_t words[16];
    if (registers().readMultiple(range.start, words, range.words) != kOk) continue;
    std::memcpy(bytes + at, &range, sizeof range);
    std::memcpy(bytes + at + sizeof range, words, 4 * range.words);
    at += sizeof range + 4 * range.words;
  }
  const DumpHeader header{.format = {4, 4, 4},
                          .payloadLength = static_cast<uint32_t>(at - sizeof(DumpHeader))};
  std::memcpy(bytes, &header, sizeof header);
  return kOk;
}

}  // namespace audio
