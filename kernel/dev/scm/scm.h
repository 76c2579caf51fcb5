// A sensor control module: a sequencer in front of one SPI or I2C master. It runs its channels'
// programs and stores their samples in memory while the processor sleeps.
//
// The module owns power, interrupts and error recovery; `channel()` gives each user its channel.
// Claiming, releasing, sleep and wake are serialised by the module's lock.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/scm/channel.h"

// MRL_DEV_REINIT takes whether to leave the bus master as it is.
inline constexpr mrl_dev_operation MRL_SCM_CONFIGURE_CHANNEL = 20;  ///< (mrl_scm_channel_config*)
inline constexpr mrl_dev_operation MRL_SCM_SET_RUNNING = 21;        ///< (on)
inline constexpr mrl_dev_operation MRL_SCM_THAW = 22;               ///< (thaw, or else freeze)
inline constexpr mrl_dev_operation MRL_SCM_GLOBAL_DUMP_SIZE = 23;   ///< Answers the bytes.
inline constexpr mrl_dev_operation MRL_SCM_CHANNEL_DUMP_SIZE = 24;

enum class mrl_scm_bus_kind : uint32_t { kSpi = 0, kI2c = 1 };

struct mrl_scm_config {
  hal::BusAddress base;
  const char* name = nullptr;
  mrl_device* bus;
  mrl_scm_bus_kind bus_kind;
  uint32_t channel_count;
  mrl_interrupt_id type1_interrupt;
  mrl_interrupt_id data_interrupt;
  mrl_interrupt_id error_interrupt;
  bool auto_power = false;  ///< Stop the module while no channel is claimed.
  mrl_power_manager* power_manager = nullptr;
  uint32_t power_key = 0;
  base::Micros idle_timeout{};  ///< Zero means 10 ms.
  uint32_t configuration = 0;
  kernel::scm::Clocks clocks = {};
};

enum class mrl_scm_error_kind : uint32_t {
  kModuleError = 1,
  kSecondModuleError = 2,
  kRecoveredWithoutStatus = 3,
  kRecovered = 4,
};

class mrl_scm_device;

/// Runs in interrupt context. `detail` is the rest of the status for a module error, and the
/// failing program's bus address for kRecovered. A module error is fatal unless bit 0 of the answer
/// is set.
using mrl_scm_error_hook = uint32_t(mrl_scm_device* module, uint32_t channel, void* argument,
                                    mrl_scm_error_kind kind, MRL_status status, uint64_t detail);

class mrl_scm_device final : public mrl_device {
 public:
  constexpr explicit mrl_scm_device(const mrl_scm_config& config)
      : mrl_device({config.base, kernel::wire::scm::kWindowSize}), config_(config) {}

  /// Sets a channel up and claims it. MRL_ST_NOT_READY while the module sleeps.
  MRL_status ConfigureChannel(const mrl_scm_channel_config& config);
  MRL_status ReleaseChannel(uint32_t index);
  /// Null until the channel has been configured.
  mrl_scm_channel* channel(uint32_t index) const {
    return index < channels_.size() ? channels_[index] : nullptr;
  }

  MRL_status Reset(bool keep_bus = false);
  void SetRunning(bool on);
  void Freeze(bool on);
  /// Both answer MRL_ST_NOT_READY while no error is pending.
  MRL_status ErrorPending() const;
  MRL_status ReadStatus(uint64_t& status) const;
  void SetErrorHook(mrl_scm_error_hook* hook, void* argument);
  MRL_status RegisterCrashSection();

  /// What periods are counted in.
  uint32_t clock_hertz() const { return config_.clocks.module_hertz; }

  /// Calls a member of channel `index`. MRL_ST_BAD_ARGUMENT when there is no such channel.
  template <auto kMember, typename... Arguments>
  MRL_status OnChannel(uint32_t index, Arguments... arguments) {
    mrl_scm_channel* target = channel(index);
    return target != nullptr ? (target->*kMember)(arguments...) : MRL_ST_BAD_ARGUMENT;
  }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  mrl_method_table methods() const override;

  MRL_status Init();
  MRL_status Sleep();
  MRL_status Wake();
  MRL_status Start();
  MRL_status Stop();
  MRL_status SetDomainState(mrl_domain_state state);
  MRL_status CheckSpiSettings(const mrl_scm_channel_config& config,
                              kernel::wire::scm::BusDescriptor& descriptor) const;
  MRL_status CreateChannel(uint32_t index);
  MRL_status Claim(mrl_scm_channel& channel);

  void OnDataInterrupt();
  void OnType1Interrupt();
  void OnErrorInterrupt();
  void RecoverBus(MRL_status bus_error);
  void ForEachChannel(auto action);
  uint32_t LatestChannel() const;
  size_t WriteCrashSection(std::span<std::byte> space) const;

  const mrl_scm_config config_;
  std::array<mrl_scm_channel*, kernel::wire::scm::kMostChannels> channels_{};
  kernel::scm::DmaBuffer scratch_;  ///< A program that does nothing, and a ring for it.
  mrl_recursive_lock lock_;
  uint32_t claimed_count_ = 0;
  bool sleeping_ = false;
  bool started_ = false;
  mrl_scm_error_hook* error_hook_ = nullptr;
  void* error_hook_argument_ = nullptr;
};

// The channel calls by module and channel number.

/// Configures and claims `channel`, whatever channel `config` names.
MRL_status _mrl_scm_send_command(mrl_scm_device* module, uint32_t channel,
                                 mrl_scm_channel_config config);

inline MRL_status _mrl_scm_channel_configure(mrl_scm_device* module, uint32_t channel,
                                             std::span<const std::byte> program,
                                             uint32_t words_per_sample, uint32_t samples) {
  return module->OnChannel<&mrl_scm_channel::SetUp>(channel, program, words_per_sample, samples);
}

/// Configures, then sets the trigger mode and enables the channel.
MRL_status _mrl_scm_channel_load(mrl_scm_device* module, uint32_t channel,
                                 std::span<const std::byte> program, uint32_t words_per_sample,
                                 uint32_t samples, bool triggered = false, bool active_high = true);

inline MRL_status _mrl_scm_channel_use_program(mrl_scm_device* module, uint32_t channel,
                                               std::span<uint32_t> program, bool external = false) {
  return module->OnChannel<&mrl_scm_channel::UseProgram>(channel, program, external);
}

inline MRL_status _mrl_scm_channel_set_buffer(mrl_scm_device* module, uint32_t channel,
                                              std::span<uint32_t> buffer, uint32_t words_per_sample,
                                              uint32_t samples) {
  return module->OnChannel<&mrl_scm_channel::SetBuffer>(channel, buffer, words_per_sample, samples);
}

inline MRL_status _mrl_scm_channel_read(mrl_scm_device* module, uint32_t channel,
                                        std::span<std::byte> data,
                                        base::Ticks* timestamp = nullptr) {
  return module->OnChannel<&mrl_scm_channel::Read>(channel, data, timestamp);
}

inline MRL_status _mrl_scm_channel_stop(mrl_scm_device* module, uint32_t channel) {
  return module->OnChannel<&mrl_scm_channel::Stop>(channel);
}

inline void _mrl_scm_set_callback(mrl_scm_device* module, mrl_scm_error_hook* hook,
                                  void* argument) {
  module->SetErrorHook(hook, argument);
}

inline MRL_status _mrl_scm_register_crashlog(mrl_scm_device* module) {
  return module->RegisterCrashSection();
}
