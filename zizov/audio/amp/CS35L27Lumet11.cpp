#include "zizov/audio/amp/CS35L27Lumet11.h"

#include <algorithm>
#include <cstring>

#include "zizov/SPU/links/smc.h"
#include "zizov/wire/speaker_amp.h"

namespace audio {
namespace {

namespace amp = VelmoAOPAudioAmpDeviceProperties;
namespace chip = spu::speaker_amp;

constexpr uint32_t kGpioFailureLimit = 5, kInitAttemptLimit = 5;
constexpr uint32_t kGpioRetryMicros = 50'000, kGpioDoneToInitMicros = 2'000,
                   kInitRetryMicros = 500'000;
constexpr uint32_t kStepMicros = 1, kBulkStepMicros = 100;
/// The remote GPIOs that the amplifiers' handshakes use.
constexpr uint32_t kLastAmpGpio = 2;
constexpr uint32_t kFinalFlag = 1u << 8;
constexpr uint32_t kBulkStepBytes = 80;
constexpr std::byte kSilence[kBulkStepBytes]{};
/// No data in the clip.
constexpr Status kEmptyResource = static_cast<Status>(0xE00002D1);

/// Load states (property 203).
enum LoadState : uint32_t {
  kLock = 1,
  kConfigure = 2,
  kPrepareData = 3,
  kWriteData = 4,
  kPrepareSilence = 5,
  kWriteSilence = 6,
  kEnable = 7,
};

/// The internal packet of the PCM asset manager's property 201.
struct InternalDataPacket {
  uint32_t mChecksum;
  uint32_t reserved;
  uint64_t mDataSize;
};
static_assert(sizeof(InternalDataPacket) == 16);

}  // namespace

CS35L27Lumet11::CS35L27Lumet11(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                               uint32_t busNumber, VelmoAOPAudioPCMAssetManager& resourceManager,
                               uint32_t resourceId)
    : CS35L27Amp(identifier, table, busNumber),
      mResourceManager(resourceManager),
      mMemoryPlaybackPCMResourceID(resourceId) {}

Status CS35L27Lumet11::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  SPU_TRY(CS35L27Amp::init(provider, runLoop));
  AUDIO_REQUIRE_PTR(runLoop, kBadArgument);
  gpioTimer_.init<&CS35L27Lumet11::_handleRemoteGPIOTimeout>(this);
  initTimer_.init<&CS35L27Lumet11::_handleHarwareInitTimeout>(this);
  playbackStartTimer_.init<&CS35L27Lumet11::_handleStartMemoryPlaybackTimeout>(this);
  playbackLoadTimer_.init<&CS35L27Lumet11::_handleLoadMemoryPlaybackResourceTimeout>(this);
  for (TimerEventSource* timer :
       {&gpioTimer_, &initTimer_, &playbackStartTimer_, &playbackLoadTimer_}) {
    timer->disable();
    runLoop->addEventSource(*timer);
  }
  return kOk;
}

void CS35L27Lumet11::Arm(TimerEventSource& timer, uint32_t micros) {
  timer.setInterval(base::Micros(micros));
  timer.start();
}

Status CS35L27Lumet11::_handleReadyInternal() {
  if (isSpeakerAmp()) {
    gpioRequest_ = {
        .gpio = getIdentifier() == Code("arc ") ? 0u : 2u, .level = 1, .final = 0, .owner = this};
    setValue(amp::kBringUpProgress, bring_up::kInProgress);
    Arm(gpioTimer_, 0);
  } else {
    Arm(initTimer_, 0);
  }
  return kOk;
}

void CS35L27Lumet11::_handleRemoteGPIOTimeout() {
  kernel::RecursiveLockGuard guard(lock());
  const uint32_t value = gpioRequest_.level | (gpioRequest_.final != 0 ? kFinalFlag : 0);
  AOP_set_remote_gpio(static_cast<uint16_t>(gpioRequest_.gpio), value, notifyRemoteGPIOCallback,
                      &gpioRequest_);
}

void CS35L27Lumet11::notifyRemoteGPIOCallback(void* refcon, Status error, const std::byte*,
                                              uint64_t) {
  const auto* request = static_cast<const RemoteGPIORequest*>(refcon);
  if (request == nullptr || request->gpio > kLastAmpGpio || request->owner == nullptr) return;
  request->owner->OnRemoteGPIOResult(*request, error);
}

void CS35L27Lumet11::OnRemoteGPIOResult(const RemoteGPIORequest& request, Status error) {
  kernel::RecursiveLockGuard guard(lock());
  if (error != kOk) {
    const uint32_t failuresBefore = gpioFailures_++;
    if (failuresBefore > kGpioFailureLimit) {
      AUDIO_LOG("%s::%s(remoteGPIO=%d, State=0x%x) failed. Aborting [errorCode: 0x%x, retry=%u/%u]",
                getName(), "notifyRemoteGPIOCallback", static_cast<int>(request.gpio),
                request.level, error, gpioFailures_ - 1, kGpioFailureLimit);
      setValue(amp::kBringUpProgress, bring_up::kError);
      return;
    }
    Arm(gpioTimer_, kGpioRetryMicros);
    return;
  }
  gpioFailures_ = 0;
  if (request.final != 0) {
    setValue(amp::kBringUpProgress, bring_up::kDone);
    Arm(initTimer_, kGpioDoneToInitMicros);
    return;
  }
  // "arc " raises GPIO 0, then 1, then 0 again as the final step; "btm " raises 2 twice.
  if (request.gpio == 0)
    gpioRequest_ = {.gpio = 1, .level = 1, .final = 0, .owner = this};
  else if (request.gpio == 1)
    gpioRequest_ = {.gpio = 0, .level = 1, .final = 1, .owner = this};
  else
    gpioRequest_ = {.gpio = 2, .level = 1, .final = 1, .owner = this};
  Arm(gpioTimer_, 0);
}

void CS35L27Lumet11::_handleHarwareInitTimeout() {
  kernel::RecursiveLockGuard guard(lock());
  if (deviceIsReady()) return;
  const Status result = miscHardwareInit();
  setDeviceIsReady(result == kOk);
  if (result != kOk) {
    const uint32_t attemptsBefore = initAttempts_++;
    if (attemptsBefore > kInitAttemptLimit) {
      AUDIO_LOG("%s::%s() miscHardwareInit failed. Aborting [errorCode: 0x%x, retry=%u/%u",
                getName(), __func__, result, initAttempts_ - 1, kInitAttemptLimit);
      return;
    }
    Arm(initTimer_, kInitRetryMicros);
    return;
  }
  Arm(playbackStartTimer_, 0);
  if (initAttempts_ > 0)
    AUDIO_LOG("%s::%s() miscHardwareInit succeeded after %u attempts. [errorCode: 0x%x]", getName(),
              __func__, initAttempts_, kOk);
}

void CS35L27Lumet11::_handleStartMemoryPlaybackTimeout() {
  kernel::RecursiveLockGuard guard(lock());
  if (!deviceIsReady()) return;
  setValue(amp::kPlaybackLoadState, kLock);
  Arm(playbackLoadTimer_, 0);
}

void CS35L27Lumet11::_handleLoadMemoryPlaybackResourceTimeout() {
  kernel::RecursiveLockGuard guard(lock());
  const uint32_t state = value(amp::kPlaybackLoadState);
  bool advanced = false;
  if (const Status status = LoadStep(state, advanced); status != kOk) {
    AUDIO_LOG("%s::%s() Failed to load MPB (State=%d) [errorCode: 0x%x]", getName(), __func__,
              static_cast<int>(state), status);
    EndLoad();
    return;
  }
  if (state == kEnable) {
    EndLoad();
    return;
  }
  if (advanced) setValue(amp::kPlaybackLoadState, state + 1);
  Arm(playbackLoadTimer_, advanced ? kStepMicros : kBulkStepMicros);
}

Status CS35L27Lumet11::LoadStep(uint32_t state, bool& advanced) {
  VelmoAOPAudioPCMResource* pcmResource = mResourceManager.getAsset(mMemoryPlaybackPCMResourceID);
  AUDIO_REQUIRE_PTR(pcmResource, kNotFound);
  advanced = true;
  const auto size = static_cast<uint32_t>(pcmResource->getBufferSize());
  const uint32_t bytesPerSample = pcmResource->fields().sampleDepth / 8;
  switch (state) {
    case kLock:
      AUDIO_EXPECT_AS(mResourceManager.lockWriteAccess(mMemoryPlaybackPCMResourceID, true),
                      "mResourceManager->lockResourceForID(mMemoryPlaybackPCMResourceID, true)");
      lockedResource_ = pcmResource;
      AUDIO_REQUIRE(mResourceManager.getAsset(mMemoryPlaybackPCMResourceID) == lockedResource_,
                    kError);
      AUDIO_REQUIRE(pcmResource->getBufferSize() > 0, kEmptyResource);
      return kOk;
    case kConfigure:
      AUDIO_EXPECT(_configureGPIMemoryPlayback(pcmResource, true));
      return kOk;
    case kPrepareData:
      bulk_ = {.start = chip::kSharedMemory + 4 * mpbStartWord(),
               .stride = 4,
               .total = size & ~3u,
               .done = 0,
               .source = static_cast<const std::byte*>(pcmResource->dataPointer()),
               .sourceRepeats = false,
               .finished = false};
      return kOk;
    case kWriteData:
      AUDIO_EXPECT(BulkWriteStep());
      advanced = bulk_.finished;
      if (advanced && size % 4 != 0) {
        uint32_t last = 0;
        std::memcpy(&last, bulk_.source + bulk_.total, size % 4);
        SPU_TRY(write(bulk_.start + bulk_.total, last));
      }
      return kOk;
    case kPrepareSilence: {
      const uint32_t dataWords = (size + 3) / 4;
      bulk_ = {.start = chip::kSharedMemory + 4 * (mpbStartWord() + dataWords),
               .stride = 4,
               .total = static_cast<uint32_t>(pcmResource->fields().postSilence * bytesPerSample),
               .done = 0,
               .source = kSilence,
               .sourceRepeats = true,
               .finished = false};
      return kOk;
    }
    case kWriteSilence:
      AUDIO_EXPECT(BulkWriteStep());
      advanced = bulk_.finished;
      return kOk;
    case kEnable:
      AUDIO_EXPECT_AS(_enableGPIMemoryPlayback(), "_enableGPIMemoryPlayback(true)");
      return kOk;
    default:
      return AUDIO_FAIL(kInternal);
  }
}

Status CS35L27Lumet11::BulkWriteStep() {
  const uint32_t taken = std::min(kBulkStepBytes, bulk_.total - bulk_.done);
  const uint32_t words = taken / 4;
  if (words > 0) {
    uint32_t buffer[kBulkStepBytes / 4];
    const std::byte* from = bulk_.sourceRepeats ? bulk_.source : bulk_.source + bulk_.done;
    std::memcpy(buffer, from, 4 * words);
    SPU_TRY(writeWords(bulk_.start + bulk_.stride * (bulk_.done / 4), buffer, words, true));
  }
  bulk_.done += taken;
  bulk_.finished = bulk_.done >= bulk_.total;
  return kOk;
}

void CS35L27Lumet11::EndLoad() {
  playbackLoadTimer_.stop();
  if (lockedResource_ == nullptr) return;
  lockedResource_ = nullptr;
  (void)mResourceManager.lockWriteAccess(mMemoryPlaybackPCMResourceID, false);
}

Status CS35L27Lumet11::propertyChanged(FourCC ownerId, uint32_t id, const void* data, size_t size) {
  if (ownerId != mResourceManager.getIdentifier() || id != pcm_property::kAssetLoad) return kOk;
  return propertyChangeNotification(data, size);
}

Status CS35L27Lumet11::propertyChangeNotification(const void* data, size_t size) {
  AUDIO_REQUIRE_AS(data != nullptr, "internalDataPacket", kBadArgument);
  // The manager has checked the packet before telling its listeners; its length is held to the
  // bytes given all the same.
  AUDIO_REQUIRE(size >= sizeof(InternalDataPacket), kBadArgument);
  InternalDataPacket internalDataPacket;
  std::memcpy(&internalDataPacket, data, sizeof internalDataPacket);
  AUDIO_REQUIRE(internalDataPacket.mDataSize <= size - sizeof internalDataPacket, kBadArgument);
  const auto* mData = static_cast<const std::byte*>(data) + sizeof internalDataPacket;
  uint32_t checksum = 0;
  for (uint64_t i = 0; i < internalDataPacket.mDataSize; ++i)
    checksum ^= static_cast<uint8_t>(mData[i]);
  if (checksum != internalDataPacket.mChecksum) return kOk;
  VelmoAOPAudioPCMResource pcmResource;
  AUDIO_EXPECT_AS(
      pcmResource.updateWithResource(static_cast<size_t>(internalDataPacket.mDataSize), mData),
      "pcmResource.updateWithResource(internalDataPacket->mDataSize, internalDataPacket->mData)");
  // No node lock here: the host's thread must not wait out a bring-up step on the audio loop.
  if (mResourceManager.getAsset(pcmResource.header().assetIndex) ==
      mResourceManager.getAsset(mMemoryPlaybackPCMResourceID))
    Arm(playbackStartTimer_, 0);
  return kOk;
}

}  // namespace audio
