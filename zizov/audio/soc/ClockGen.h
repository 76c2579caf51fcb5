// The audio clock generators of the power manager and the sources they divide. A generator keeps
// a reference count like a power domain: only the first enable and the last disable touch the
// enable bit, so the enabled flag always tells whether the generator runs.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/dev/device.h"
#include "zizov/audio/soc/SoCComponent.h"

namespace audio {

/// One selectable input of a generator: the select value, the source and its divider.
struct DividedSource {
  uint32_t select;
  uint32_t source;
  uint32_t divider;
};

class PMGRClkGenSource {
 public:
  constexpr PMGRClkGenSource(uint32_t key, uint64_t hz) : key_(key), hz_(hz) {}
  virtual ~PMGRClkGenSource() = default;

  static Status getSourceFrequency(uint32_t source, uint64_t* outHz);
  virtual Status getFrequency(uint64_t* outHz);
  uint32_t key() const { return key_; }

 private:
  uint32_t key_;
  uint64_t hz_;
};

class PMGRClkGenClock {
 public:
  constexpr PMGRClkGenClock(mrl_register_window* regHandle, uint32_t offset,
                            std::span<const DividedSource> rows)
      : regHandle_(regHandle),
        offset_(offset),
        rowCount_(static_cast<uint32_t>(rows.size())),
        mDividedSources(rows) {}
  virtual ~PMGRClkGenClock() = default;

  static Status getInstance(PMGRClkGenClock** outClock, uint32_t offset);

  virtual Status getSource(uint32_t* outSource, uint64_t* outHz);
  virtual Status setSource(uint32_t source, uint64_t hz);
  virtual Status isEnabled(bool* outEnabled);
  virtual Status enable(bool enable);
  virtual Status enableACG(bool enable);
  virtual Status getSrcSelVal(uint32_t* outValue);
  virtual Status setSrcSelVal(uint32_t value);

  bool running() const { return enabled_ != 0; }
  uint32_t refCount() const { return refCount_; }

 private:
  hal::Window regs() const { return regHandle_->registers(); }
  uint32_t Read() const { return regs().read32(offset_); }
  void Write(uint32_t value) const { regs().write32(offset_, value); }
  /// Up to 101 reads until the generator has applied its change.
  void WaitWhileBusy() const;
  Status Switch(bool enable);

  mrl_register_window* regHandle_;
  uint32_t offset_;
  uint32_t rowCount_;
  uint32_t refCount_ = 0;
  uint8_t enabled_ = 0;
  std::span<const DividedSource> mDividedSources;
};

/// The clock-generator block's window.
mrl_register_window& AudioClockGenWindow();

}  // namespace audio
