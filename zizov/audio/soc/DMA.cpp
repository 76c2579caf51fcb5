#include "zizov/audio/soc/DMA.h"

#include <algorithm>

#include "base/bits.h"
#include "kernel/dev/wire/shim.h"
#include "zizov/wire/audio_soc.h"

namespace audio {
namespace {

namespace df = spu::audio_soc::dma_fifo;

/// Field layouts of the two sides: side 1 low, side 0 high.
constexpr base::Field kLevel[] = {{.shift = 8, .width = 5}, {.shift = 0, .width = 5}};
constexpr base::Field kMode[] = {{.shift = 13, .width = 2}, {.shift = 5, .width = 2}};
constexpr base::Field kFill[] = {{.shift = 16, .width = 7}, {.shift = 0, .width = 7}};

/// The co-processor's pop word of FIFO n.
constexpr uint64_t CoprocessorPop(uint32_t fifo) { return 0xF00A00 + 8 * uint64_t{fifo}; }
constexpr uint32_t kMaxFlushEntries = 1000;
constexpr uint32_t kScratchBytes = 256;

/// Any kernel failure is an internal error of the audio driver. The _AS form names the call with
/// `text`, for a call whose C++ spelling differs from the kernel form the log has always carried.
#define AUDIO_KERNEL(call) AUDIO_KERNEL_AS(call, #call)
#define AUDIO_KERNEL_AS(call, text)                                                           \
  do {                                                                                        \
    if (MRL_ST_IS_ERROR(call))                                                                \
      return ::audio::ExpFailed(__FILE_NAME__, __LINE__, __func__, text, ::audio::kInternal); \
  } while (false)

}  // namespace

Status VelmoAOPAudioDMAComponentFIFO::configure(const void* config) {
  AUDIO_REQUIRE_PTR(config, kBadArgument);
  const auto* mFIFOConfig = static_cast<const DMAFIFOConfig*>(config);
  uint32_t word = regs().read32(df::kControl);
  word = kLevel[side_].with(word, mFIFOConfig->level & 0x1F);
  word = kMode[side_].with(word, mFIFOConfig->mode & 0x3);
  regs().write32(df::kControl, word);
  mConfigured = true;
  return kOk;
}

uint32_t VelmoAOPAudioDMAComponentFIFO::getLevel() {
  return static_cast<uint32_t>(kFill[side_].in(regs().read32(df::kFill)));
}

Status VelmoAOPAudioDMAComponentFIFOK4417::clearOneEntry() {
  if (side_ != 0) {
    coprocessor_.write32(CoprocessorPop(fifoNumber_), 0);
  } else {
    (void)regs().read32(df::kPop);
  }
  return kOk;
}

Status VelmoAOPAudioDMAComponentFIFOK4417::flush() {
  for (uint32_t entry = 0; entry < kMaxFlushEntries && getLevel() != 0; ++entry)
    AUDIO_EXPECT(clearOneEntry());
  return kOk;
}

bool VelmoAOPAudioDMAComponentShimChannel::Transmits() const {
  return mShimChannelInstance->direction() == mrl_shim_direction::kTransmit;
}

void VelmoAOPAudioDMAComponentShimChannel::OnData(void* self, uint32_t /*detail*/) {
  const Callback& callback = static_cast<VelmoAOPAudioDMAComponentShimChannel*>(self)->callback_;
  if (callback.function != nullptr) callback.function(callback.context);
}

Status VelmoAOPAudioDMAComponentShimChannel::configure(const void* shimConfig) {
  AUDIO_REQUIRE_PTR(shimConfig, kBadArgument);
  AUDIO_REQUIRE_PTR(mShimChannelInstance, kBadArgument);
  const auto* config = static_cast<const ShimChannelConfig*>(shimConfig);
  mShimChannelInstance->SetRouting(config->mode, config->channelSelector);
  AUDIO_KERNEL(MRL_dev_control(mShimChannelInstance, MRL_DEV_INIT, registerOffset_, 0));
  mConfigured = true;
  return kOk;
}

Status VelmoAOPAudioDMAComponentShimChannel::enable(bool enable) {
  if (enable) {
    const mrl_shim_data_callback callback{.function = OnData, .argument = this};
    AUDIO_KERNEL(MRL_dev_control(mShimChannelInstance, MRL_SHIM_SET_DATA_CALLBACK,
                                 callback.function, callback.argument));
  } else {
    AUDIO_KERNEL(MRL_dev_control(mShimChannelInstance, MRL_SHIM_CLEAR_DATA_CALLBACK));
  }
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioDMAComponentShimChannel::reset() {
  namespace fifo = kernel::wire::shim::fifo;
  setRegisters(
      mShimChannelInstance->registers().at(fifo::kRegisters.of(mShimChannelInstance->direction())));
  regs().write32(fifo::kEnable, 0);
  waitForValue(fifo::kEnable, 1, 0);
  regs().write32(fifo::kEnable, 1);
  waitForValue(fifo::kEnable, 1, 1);
  return kOk;
}

uint32_t VelmoAOPAudioDMAComponentShimChannel::getLevel() {
  uint32_t outShimBytes = 0;
  if (MRL_ST_IS_ERROR(
          MRL_dev_control(mShimChannelInstance, MRL_SHIM_GET_FIFO_LEVEL, &outShimBytes, 0)))
    return 0;
  return outShimBytes;
}

Status VelmoAOPAudioDMAComponentShimChannel::flush() {
  uint32_t outShimBytes = 0;
  AUDIO_KERNEL(
      MRL_dev_control(mShimChannelInstance, MRL_SHIM_GET_FIFO_LEVEL, (uintptr_t)&outShimBytes, 0));
  std::byte scratch[kScratchBytes];
  size_t count = 0;
  do {
    const std::span<std::byte> buf(scratch, std::min<size_t>(outShimBytes, kScratchBytes));
    AUDIO_KERNEL_AS(MRL_dev_transfer(mShimChannelInstance, MRL_XFER_DEV_TO_MEM, buf, count),
                    "MRL_dev_transfer(mShimChannelInstance, MRL_XFER_DEV_TO_MEM, buf, &count)");
  } while (count != 0);
  return kOk;
}

Status VelmoAOPAudioDMAComponentShimChannel::writeData(const void* buffer, uint32_t bytes) {
  if (!Transmits()) return kOk;
  size_t moved = 0;
  auto* data = static_cast<std::byte*>(const_cast<void*>(buffer));
  AUDIO_KERNEL(MRL_dev_transfer(mShimChannelInstance, MRL_XFER_MEM_TO_DEV,
                                std::span<std::byte>(data, bytes), moved));
  return kOk;
}

Status VelmoAOPAudioDMAComponentShimChannel::readData(void* buffer, uint32_t* inoutBytes) {
  if (Transmits()) return kOk;
  size_t moved = 0;
  AUDIO_KERNEL(MRL_dev_transfer(mShimChannelInstance, MRL_XFER_DEV_TO_MEM,
                                std::span<std::byte>(static_cast<std::byte*>(buffer), *inoutBytes),
                                moved));
  *inoutBytes = static_cast<uint32_t>(moved);
  return kOk;
}

bool VelmoAOPAudioDMAComponentShimChannel::isFull() {
  return getLevel() == mShimChannelInstance->size();
}

Status VelmoAOPAudioDMAComponentShim::configure(const void* /*config*/) {
  AUDIO_KERNEL(MRL_dev_control(mShimHandle, MRL_DEV_INIT, 0, 0));
  mConfigured = true;
  return kOk;
}

Status VelmoAOPAudioDMAComponentShim::enable(bool enable) {
  if (enable) {
    AUDIO_KERNEL(MRL_dev_control(mShimHandle, MRL_DEV_WAKE));
  } else {
    AUDIO_KERNEL(MRL_dev_control(mShimHandle, MRL_DEV_IDLE));
  }
  mEnabled = enable;
  return kOk;
}

Status VelmoAOPAudioDMAComponentShim::idle() {
  AUDIO_KERNEL(MRL_dev_control(mShimHandle, MRL_DEV_IDLE));
  return kOk;
}

}  // namespace audio
