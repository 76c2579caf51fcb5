// The Trelk-W misc block's two kinds of component: one of its fourteen FIFOs between the
// co-processor and the always-on processor (each register holds two FIFOs, side 0 in the low
// half and side 1 in the high half), and the block's frame generator with its mux.
#pragma once

#include <cstdint>

#include "kernel/dev/device.h"
#include "zizov/audio/soc/SoCComponent.h"

namespace audio {

/// Interrupt kinds of a FIFO, as flags.
inline constexpr uint32_t kTrelkFifoKind1 = 1, kTrelkFifoKind2 = 2, kTrelkFifoKind4 = 4;

struct TrelkFIFOConfig {
  uint32_t depth;  ///< In entries.
};

struct TrelkFIFOCallBackConfig {
  void (*callBackFunc)(void* context, uint32_t kinds);
  void* context;
  uint32_t mask;  ///< The kinds handed to the callback.
};

class VelmoAOPAudioTrelkFIFOComponent : public VelmoAOPAudioSoCComponent {
 public:
  static constexpr uint32_t kMaxFifo = 13;

  VelmoAOPAudioTrelkFIFOComponent(mrl_register_window* miscHandle, uint8_t side, uint32_t fifoNum,
                                  uint32_t interrupt)
      : mTrelkWMiscHandle(miscHandle), side_(side), mFIFONum(fifoNum), interrupt_(interrupt) {}

  Status configure(const void* config) override;
  Status enable(bool enable) override;
  virtual Status enableInterrupts(bool enable, uint32_t kinds);
  virtual uint32_t getInterruptStatus();
  virtual Status clearInterruptStatus(uint32_t kinds);
  virtual Status registerIntCallBack(bool enable, const TrelkFIFOCallBackConfig* config);
  virtual bool interruptPending();
  virtual void handleInterrupt();

 private:
  static void InterruptEntry(void* component);
  hal::Window misc() const { return mTrelkWMiscHandle->registers(); }
  uint32_t KindBits(uint32_t kinds) const;
  uint32_t KindsOf(uint32_t bits) const;
  uint32_t SideBits() const { return side_ != 0 ? 0x38 : 0x07; }
  uint32_t ControlShift() const { return side_ != 0 ? 16 : 0; }

  mrl_register_window* mTrelkWMiscHandle;
  uint8_t side_;
  uint32_t mFIFONum;
  uint32_t interrupt_;
  TrelkFIFOCallBackConfig callback_{};
};

struct TrelkWMiscConfig {
  uint32_t frameGenConfig;  ///< Its low 17 bits.
  uint16_t frameGenTiming16;
  uint8_t frameGenTiming8;
  uint32_t numFrameGenMuxWrites;
  const uint32_t* FrameGenMuxNum;
  const uint32_t* FrameGenMuxVal;
};

/// The frame generator's four parameters, written while it is enabled.
struct TrelkFrameParameters {
  uint16_t a;
  uint16_t b;
  uint8_t c;
  uint8_t d;
};

class VelmoAOPAudioTrelkWMiscComponent : public VelmoAOPAudioSoCComponent {
 public:
  VelmoAOPAudioTrelkWMiscComponent(mrl_register_window* miscHandle, TrelkFrameParameters frame)
      : mTrelkWMiscHandle(miscHandle), frame_(frame) {}

  Status configure(const void* config) override;
  Status enable(bool enable) override;
  Status reset() override;

 private:
  mrl_register_window* mTrelkWMiscHandle;
  TrelkFrameParameters frame_;
};

}  // namespace audio
