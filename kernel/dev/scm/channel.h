// One channel of a sensor control module: a program that the module runs on request, on a trigger
// or periodically, and a ring that takes one sample from each run.
//
// A channel has one user. Its callbacks run in interrupt context, and each event switches its
// interrupt off: the user takes what there is and then calls `EnableInterrupt`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/time.h"
#include "kernel/dev/device.h"
#include "kernel/dev/scm/channel_config.h"
#include "kernel/dev/scm/dma_buffer.h"

/// A sample was read, but later ones have been lost: the ring was full.
inline constexpr MRL_status MRL_ST_SCM_OVERRUN{0x10000001};

enum class mrl_scm_event : uint32_t { kData = 0, kType1 = 1, kError = 2 };

/// Spreads elements of `element_bits` (8, 16 or 32) over program words, one to a word.
MRL_status _mrl_scm_pack_program(std::span<const std::byte> elements, uint32_t element_bits,
                                 std::span<uint32_t> words);

class mrl_scm_channel {
 public:
  mrl_scm_channel(uint32_t index, hal::Window registers, base::Ticks idle_timeout)
      : index_(index), registers_(registers), idle_timeout_(idle_timeout) {}

  // The program.

  /// Bit 0 of `options` is not supported.
  MRL_status LoadProgram(hal::BusAddress address, uint32_t words, bool external = false,
                         uint32_t options = 0);
  /// The words stay the caller's, who has cleaned them from the cache.
  MRL_status UseProgram(std::span<uint32_t> program, bool external = false);
  /// Packs `elements` into a program, and gives it a ring; both buffers are the driver's.
  MRL_status SetUp(std::span<const std::byte> elements, uint32_t words_per_sample,
                   uint32_t samples);

  // What starts a run.

  /// Disabling waits for a run that is under way.
  MRL_status Enable(bool on);
  MRL_status RunOnce();
  /// Runs every `period` + 1 module clocks.
  MRL_status SetPeriod(bool on, uint32_t period);
  MRL_status SetTrigger(bool on, bool active_high = true);
  /// Makes the period and the trigger start one run only.
  void SetOneShot(bool on);
  /// Disables the channel, its interrupts and its period, and frees the driver's buffers.
  MRL_status Stop();

  // The ring.

  /// Whether a time stamp precedes each sample. Off at first; choose before giving the buffer.
  void SetTimestamps(bool on);
  MRL_status SetBuffer(std::span<uint32_t> buffer, uint32_t words_per_sample, uint32_t samples);
  MRL_status ResetBuffer(uint32_t* samples_dropped = nullptr);
  MRL_status SamplesAvailable(uint32_t& count) const;
  /// The oldest sample in place, its time stamp included. For a user who then calls `Consume`.
  std::span<const uint32_t> NextSample() const;
  MRL_status Consume(uint32_t samples);
  /// Takes the oldest sample, as elements of the channel's width. MRL_ST_EMPTY when there is none.
  MRL_status Read(std::span<std::byte> data, base::Ticks* timestamp = nullptr);

  // Events.

  MRL_status SetWatermark(uint32_t samples);
  /// Also switches the event's interrupt on, or off for an empty callback. `watermark` is for
  /// kData.
  MRL_status SetCallback(mrl_scm_event event, mrl_callback<> callback, uint32_t watermark = 1);
  MRL_status EnableInterrupt(mrl_scm_event event);
  MRL_status DisableInterrupts();

 private:
  friend class mrl_scm_device;

  /// What a recovery of the bus disturbs.
  struct Suspended {
    uint32_t control;
    hal::BusAddress write_pointer;
    hal::BusAddress read_pointer;
    bool run_lost = false;
  };

  // For the module.
  void ConfigureI2c(const mrl_scm_channel_config& config);
  MRL_status ConfigureSpi(const mrl_scm_channel_config& config,
                          const kernel::wire::scm::BusDescriptor& descriptor,
                          uint32_t module_hertz);
  void OnDataEvent();
  void OnType1Event();
  uint64_t LastEventTime() const;
  void Suspend();
  /// Answers the address of the program that failed.
  hal::BusAddress NoteBusError();
  void FlushPendingRun(hal::BusAddress scratch);
  void Resume();
  void ReportRecovery();

  void WriteAddressing(const mrl_scm_channel_config& config);
  uint32_t control() const;
  void UpdateControl(auto part, auto value);
  void WaitUntil(auto done) const;
  void WaitForIdle() const;
  void LoadRing(hal::BusAddress address, uint32_t ring_words, uint32_t words_per_sample);
  void WriteAddress(uint32_t offset, hal::BusAddress address);
  hal::BusAddress ReadAddress(uint32_t offset) const;
  uint32_t WordsWaiting() const;
  uint32_t stride() const;
  uint32_t ring_words() const { return ring_.words().size(); }

  const uint32_t index_;
  const hal::Window registers_;
  const base::Ticks idle_timeout_;

  kernel::wire::scm::BusDescriptor descriptor_{};
  kernel::scm::DmaBuffer program_;
  kernel::scm::DmaBuffer ring_;
  hal::BusAddress ring_address_;
  uint32_t read_index_ = 0;  ///< In words.
  uint32_t words_per_sample_ = 0;
  uint32_t element_bits_ = 0;
  bool timestamps_ = false;

  mrl_callback<> on_data_;
  mrl_callback<> on_type1_;
  mrl_callback<> on_error_;

  bool claimed_ = false;
  uint32_t error_count_ = 0;  ///< Bus errors that this channel's programs have met.
  std::optional<Suspended> suspended_;
};
