#include "zizov/audio/trelk/TrelkThreads.h"

#include "zizov/wire/trelk.h"

namespace audio {
namespace {

namespace tw = spu::trelk;

/// Side 0's FIFOs are popped twelve words further on.
constexpr uint32_t kSide0PopOffset = 12;
constexpr uint32_t kDrainMicros = 20;

bool AtOrAbove(uint32_t type, FourCC threshold) {
  return StateOrdinal(ChangeTarget(type)) >= StateOrdinal(threshold);
}

}  // namespace

void EnableTrelkPort(mrl_register_window& window, uint32_t port, bool enable) {
  const hal::Window regs = window.registers();
  if (!enable) (void)regs.read32(tw::PortWord(port));
  regs.write32(tw::PortWord(port), enable ? 1 : 0);
}

TrelkThreadDevice::TrelkThreadDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                     mrl_register_window* window, uint32_t port)
    : VelmoAOPAudioNode(identifier, kTrelkThreadClass, table, false),
      window_(window),
      port_(port) {}

Status TrelkThreadDevice::_enablePort(bool enable) {
  AUDIO_REQUIRE_PTR(window_, kNoDevice);
  EnableTrelkPort(*window_, port_, enable);
  return kOk;
}

Status TrelkThreadDevice::_performStateChange(uint32_t type, bool* outPending) {
  const bool atOrAbove = AtOrAbove(type, thresholdState());
  if (atOrAbove && !enabled_) {
    AUDIO_EXPECT(_enableThread(true));
    enabled_ = true;
  } else if (!atOrAbove && enabled_) {
    AUDIO_EXPECT(_enableThread(false));
    enabled_ = false;
  }
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

TrelkDataThreadDevice::TrelkDataThreadDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                             mrl_register_window* window, uint32_t port,
                                             uint32_t fifoNumber, uint8_t side, const Fifos& fifos)
    : TrelkThreadDevice(identifier, table, window, port),
      mFIFONum(fifoNumber),
      mFIFOConfig(fifos.fifoConfig),
      mFIFODriver(fifos.fifoDriver),
      mTrelkFIFOConfig(fifos.trelkFifoConfig),
      mTrelkFIFODriver(fifos.trelkFifoDriver),
      side_(side) {}

Status TrelkDataThreadDevice::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_REQUIRE_PTR(mFIFOConfig, kBadArgument);
  AUDIO_REQUIRE_PTR(mFIFODriver, kBadArgument);
  AUDIO_REQUIRE_PTR(mTrelkFIFOConfig, kBadArgument);
  AUDIO_REQUIRE_PTR(mTrelkFIFODriver, kBadArgument);
  return TrelkThreadDevice::init(provider, runLoop);
}

Status TrelkDataThreadDevice::_enableThread(bool enable) {
  if (enable) {
    AUDIO_EXPECT(mTrelkFIFODriver->configure(mTrelkFIFOConfig));
    AUDIO_EXPECT(mTrelkFIFODriver->enable(true));
    AUDIO_EXPECT(_enablePort(true));
    return kOk;
  }
  AUDIO_EXPECT(_enablePort(false));
  SleepMicros(kDrainMicros);
  AUDIO_EXPECT(mTrelkFIFODriver->enable(false));
  AUDIO_EXPECT(mFIFODriver->flush());
  const uint32_t pop = mFIFONum + (side_ == 0 ? kSide0PopOffset : 0);
  window()->registers().write32(tw::FifoPopWord(pop), 0);
  return kOk;
}

/// The DMA FIFO is configured on each rise through "pw1 "; nothing is undone below it.
Status TrelkDataThreadDevice::_performStateChange(uint32_t type, bool* outPending) {
  if (AtOrAbove(type, fifoThresholdState())) {
    if (!configured_) {
      AUDIO_EXPECT(mFIFODriver->configure(mFIFOConfig));
      configured_ = true;
    }
  } else {
    configured_ = false;
  }
  return TrelkThreadDevice::_performStateChange(type, outPending);
}

}  // namespace audio
