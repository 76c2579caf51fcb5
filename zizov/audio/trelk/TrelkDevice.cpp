/*
 * Brings the co-processor up and down as the node's state crosses a threshold, and gives word
 * access to its registers in between. _performStateChange compares the target with thresholdState
 * and lets SwitchTrelk call the virtual _enableTrelk or _disableTrelk, which the K4417 class
 * implements as an ordered sequence of clock, power, misc block and firmware steps. The enabled_
 * flag decides both whether a switch is needed and whether register access is allowed. ready
 * powers the block briefly to read its identity and core count.
 */
#include "zizov/audio/trelk/TrelkDevice.h"

#include <cstring>

#include "base/wire.h"
#include "zizov/wire/trelk.h"

namespace audio {
namespace {

namespace tp = TrelkProperties;
namespace tw = spu::trelk;

constexpr uint32_t kCoreCount = 2;
constexpr uint32_t kReadyMark = 0x776F2020;
constexpr size_t kRegisterSize = sizeof(uint32_t);
constexpr uint32_t kProfileBefore = 22, kProfileAfter = 23;

/// The state that a change of `type` starts from, for the profiler.
constexpr FourCC ChangeOrigin(uint32_t type) {
  // Up and down changes that leave the same state share a case: kUpToPreWarm1 and kDownToIdle both
  // start from PreWarm0.
  switch (type) {
    case change::kUpToPreWarm0:
      return AudioNodeStates::kStateIdle;
    case change::kUpToPreWarm1:
    case change::kDownToIdle:
      return AudioNodeStates::kStatePreWarm0;
    case change::kUpToPowered:
    case change::kDownToPreWarm0:
      return AudioNodeStates::kStatePreWarm1;
    case change::kUpToRunning:
    case change::kDownToPreWarm1:
      return AudioNodeStates::kStatePowered;
    case change::kDownToPowered:
      return AudioNodeStates::kStateRunning;
    default:
      return AudioNodeStates::kStateUndefined;
  }
}

}  // namespace

TrelkDevice::TrelkDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                         VelmoAOPAudioFirmwareAsset* firmware, mrl_register_window* window,
                         std::span<const TrelkCoreMemory> cores)
    : VelmoAOPAudioNode(identifier, identifier, table, false),
      mFirmwareAsset(firmware),
      window_(window),
      mTrelkCluster(tw::kWindowBase, cores) {}

Status TrelkDevice::ready(RunLoop* workLoop) {
  AUDIO_EXPECT(VelmoAOPAudioNode::ready(workLoop));
  setValue(tp::kReadyStarted, 1);
  // The window's registers are read below, which needs the domain powered and clocked; both are
  // turned off again once the values are stored.
  AUDIO_EXPECT(_enableTrelkPS(true));
  AUDIO_EXPECT(_enableTrelkClock(true));
  AUDIO_REQUIRE_AS(MRL_dev_is_mapped(window_), "MRL_dev_is_mapped(gDev_AOP_TRELK)", kInternal);
  setValue(tp::kIdentity, trelkWindow().read32(tw::kIdentity));
  setValue(tp::kNumCores, trelkWindow().read32(tw::kCoreCount));
  setValue(tp::kMaxPresetBytes, TrelkMapper::kMaxPresetBytes);
  AUDIO_EXPECT(_enableTrelkClock(false));
  AUDIO_EXPECT(_enableTrelkPS(false));
  setValue(tp::kPresets, kReadyMark);
  // Checked after the clock and power are off again, so a mismatch fails ready without leaving the
  // block running.
  AUDIO_REQUIRE_AS(kCoreCount == value(tp::kNumCores),
                   "SOUTH_BRIDGE_AOP_AOP_TRELKW_AOP_TRELK_CORE_COUNT == "
                   "mPropertyTable[TrelkProperties::kNumCores].value",
                   kInternal);
  return kOk;
}

Status TrelkDevice::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id == tp::kIdentity || id == tp::kNumCores) return AUDIO_FAIL(kNotWritable);
  // Writing this property is a command whose data is ignored: it frees the kept preset buffers, so
  // that the next load can take presets of other sizes, which TakeBuffer would otherwise refuse.
  if (id == tp::kPresets) {
    mTrelkCluster.mapper().freePresets();
    return kOk;
  }
  return VelmoAOPAudioNode::_setProperty(id, data, size);
}

// Shared by reads and writes; on success start holds the byte offset into the window. The whole
// range is checked before the first word moves, so a refused request touches no register.
Status TrelkDevice::CheckAccess(const void* inAddress, size_t inAddressSize, const void* wordData,
                                size_t inDataSize, uint64_t& start) {
  if (!enabled_) return AUDIO_FAIL(kNoPower);
  AUDIO_REQUIRE(inAddressSize == sizeof(uint64_t), kBadArgument);
  AUDIO_REQUIRE((inDataSize % kRegisterSize) == 0, kBadArgument);
  AUDIO_REQUIRE(inDataSize > 0, kBadArgument);
  AUDIO_REQUIRE_PTR(inAddress, kBadArgument);
  AUDIO_REQUIRE_PTR(wordData, kBadArgument);
  std::memcpy(&start, inAddress, sizeof start);
  AUDIO_REQUIRE_AS(base::Fits(start, inDataSize, tw::kWindowSize),
                   "SOUTH_BRIDGE_AOP_AOP_TRELKW_AOP_TRELK_CAPACITY >= (startAddress + inDataSize)",
                   kBadArgument);
  return kOk;
}

Status TrelkDevice::_readRegister(const void* address, size_t addressSize, void* out, size_t size) {
  uint64_t start = 0;
  SPU_TRY(CheckAccess(address, addressSize, out, size, start));
  auto* bytes = static_cast<std::byte*>(out);
  for (size_t at = 0; at < size; at += kRegisterSize) {
    const uint32_t word = trelkWindow().read32(start + at);
    std::memcpy(bytes + at, &word, sizeof word);
  }
  return kOk;
}

Status TrelkDevice::_writeRegister(const void* address, size_t addressSize, const void* data,
                                   size_t size) {
  uint64_t start = 0;
  SPU_TRY(CheckAccess(address, addressSize, data, size, start));
  const auto* bytes = static_cast<const std::byte*>(data);
  for (size_t at = 0; at < size; at += kRegisterSize) {
    uint32_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    trelkWindow().write32(start + at, word);
  }
  return kOk;
}

// With the threshold at PreWarm0, kUpToPreWarm0 switches the block on, kUpToPreWarm1 finds
// enabled_ set and skips the switch, and kDownToIdle switches it off. The base class runs last,
// and not at all when the switch fails.
Status TrelkDevice::_performStateChange(uint32_t inTy, bool* outPending) {
  const bool atOrAbove = StateOrdinal(ChangeTarget(inTy)) >= StateOrdinal(thresholdState());
  if (atOrAbove && !enabled_) SPU_TRY(SwitchTrelk(inTy, true));
  if (!atOrAbove && enabled_) SPU_TRY(SwitchTrelk(inTy, false));
  AUDIO_EXPECT(super::_performStateChange(inTy, outPending));
  return kOk;
}

/// Between two profiling events; the flag follows only a change that succeeds.
Status TrelkDevice::SwitchTrelk(uint32_t type, bool enable) {
  // One number is shared by both events, so that a before and its after can be paired; the after
  // event is recorded on failure too and carries the status.
  const uint32_t sequence = profileSequence_++;
  RecordProfileEvent(kProfileBefore, getIdentifier(), sequence, ChangeOrigin(type),
                     ChangeTarget(type));
  const Status status = enable ? _enableTrelk() : _disableTrelk();
  RecordProfileEvent(kProfileAfter, getIdentifier(), sequence, 0, status);
  if (status != kOk) return AUDIO_FAIL(status);
  enabled_ = enable;
  return kOk;
}

Status TrelkDevice::_powerUp(bool* outPending) {
  *outPending = false;
  return _loadFirmware();
}

Status TrelkDevice::_loadFirmware() {
  AUDIO_REQUIRE_PTR(mFirmwareAsset, kNotReady);
  const auto* image_buffer = static_cast<const std::byte*>(mFirmwareAsset->getFirmwareData());
  const uint64_t image_size = mFirmwareAsset->getFirmwareSize();
  AUDIO_REQUIRE_PTR(image_buffer, kNotReady);
  AUDIO_REQUIRE(image_size > 0, kNotReady);
  AUDIO_REQUIRE_AS(MRL_dev_is_mapped(window_), "MRL_dev_is_mapped(gDev_AOP_TRELK)", kInternal);
  // The cluster is reset before the image is copied in, and its status is published once the load
  // has succeeded.
  AUDIO_MRL_EXPECT_AS(mTrelkCluster.reset(trelkWindow()), "mTrelkCluster.prepare()", kNoDevice);
  const std::span<const std::byte> trelk_firmware(image_buffer, image_size);
  AUDIO_MRL_EXPECT_AS(mTrelkCluster.loadFirmware(trelk_firmware, identity_),
                      "mTrelkCluster.loadFirmware(&trelk_firmware)", kBadData);
  setValue(tp::kClusterStatus, mTrelkCluster.status());
  return kOk;
}

Status TrelkManagerDevice::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_EXPECT(PMGRClkGenClock::getInstance(&mPMGRClkGenTrelkClk, mTrelkClkRegOffset));
  AUDIO_EXPECT(VelmoAOPAudioPMGR::getInstance(&mPMGRTrelk, AUD_PMGR_DEVICE_TRELK));
  AUDIO_EXPECT(VelmoAOPAudioNode::init(provider, runLoop));
  return kOk;
}

Status TrelkManagerDevice::_enableTrelkPS(bool enable) {
  AUDIO_REQUIRE_PTR(mPMGRTrelk, kNoDevice);
  if (enable) {
    AUDIO_EXPECT(mPMGRTrelk->enable(true));
    return kOk;
  }
  // Power-off goes through a reset pulse, asserted and then released, before the domain is
  // disabled.
  AUDIO_EXPECT(mPMGRTrelk->reset(true));
  AUDIO_EXPECT(mPMGRTrelk->reset(false));
  AUDIO_EXPECT(mPMGRTrelk->enable(false));
  return kOk;
}

/// A failure of the clock generator is returned, so that no load runs on a stopped clock.
Status TrelkManagerDevice::_enableTrelkClock(bool enable) {
  AUDIO_REQUIRE_PTR(mPMGRClkGenTrelkClk, kNoDevice);
  // The source and frequency are chosen before the clock is enabled; turning the clock off does
  // not set them.
  if (enable) AUDIO_EXPECT(mPMGRClkGenTrelkClk->setSource(mTrelkClkSrc, mTrelkClkFreq));
  AUDIO_EXPECT(mPMGRClkGenTrelkClk->enable(enable));
  return kOk;
}

Status TrelkManagerDeviceK4417::_enableTrelk() {
  AUDIO_EXPECT(_enableTrelkClock(true));
  AUDIO_EXPECT(_enableTrelkPS(true));
  // The mux is cleared before the firmware load and configured after it. Both pointers are needed,
  // so a node without a misc configuration or driver skips these steps.
  if (mConfigTrelkWMisc != nullptr && mDriverTrelkWMisc != nullptr)
    AUDIO_EXPECT(mDriverTrelkWMisc->reset());
  AUDIO_EXPECT(_loadFirmware());
  if (mConfigTrelkWMisc != nullptr && mDriverTrelkWMisc != nullptr) {
    AUDIO_EXPECT(mDriverTrelkWMisc->configure(mConfigTrelkWMisc));
    AUDIO_EXPECT(mDriverTrelkWMisc->enable(true));
  }
  // Comes last, once the firmware is loaded and the misc block is set up; an index of 2 addresses
  // the word 8 bytes past kPortEnable.
  if (release_.enabled) trelkWindow().write32(tw::kPortEnable + 4 * release_.index, release_.value);
  return kOk;
}

// Undoes the enable sequence in reverse: the frame generator stops while its registers still have
// power and clock, then power goes, then the clock.
Status TrelkManagerDeviceK4417::_disableTrelk() {
  if (mConfigTrelkWMisc != nullptr && mDriverTrelkWMisc != nullptr)
    AUDIO_EXPECT(mDriverTrelkWMisc->enable(false));
  AUDIO_EXPECT(_enableTrelkPS(false));
  AUDIO_EXPECT(_enableTrelkClock(false));
  return kOk;
}

}  // namespace audio
