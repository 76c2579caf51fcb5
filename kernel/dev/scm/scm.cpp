// Power and channel bookkeeping of a sensor control module. Its interrupts, error recovery and
// crash-log section are in scm_events.cpp.
#include "kernel/dev/scm/scm.h"

#include <algorithm>
#include <new>

#include "kernel/dev/i2c.h"
#include "kernel/dev/support.h"
#include "kernel/dev/wrapper_icu.h"

namespace {

using namespace kernel::wire::scm;
using SleepGuard = kernel::GuardUnlessMasked<kernel::RecursiveLockGuard>;

constexpr base::Micros kDefaultIdleTimeout{10'000};
constexpr base::Micros kResetSettleTime{1};
constexpr size_t kScratchWords = 4096 / sizeof(uint32_t);

/// The slot of a channel's member: it takes the channel's number first.
template <auto kMember, typename... Arguments>
constexpr mrl_method kChannelMethod =
    kernel::kMethod<&mrl_scm_device::OnChannel<kMember, Arguments...>>;

}  // namespace

MRL_status mrl_scm_device::Init() {
  using Self = mrl_scm_device;
  using Handler = mrl_interrupt_handler;
  if (config_.channel_count > kMostChannels) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(MapRegisters());
  auto& icu = MRL_dev_wrapper_icu;
  MRL_TRY(icu.AttachAndEnable(config_.error_interrupt, Handler::To<&Self::OnErrorInterrupt>(this)));
  MRL_TRY(icu.AttachAndEnable(config_.data_interrupt, Handler::To<&Self::OnDataInterrupt>(this)));
  MRL_TRY(icu.AttachAndEnable(config_.type1_interrupt, Handler::To<&Self::OnType1Interrupt>(this)));
  if (config_.bus_kind == mrl_scm_bus_kind::kI2c) {
    MRL_TRY(scratch_.Allocate(kScratchWords));
    std::ranges::fill(scratch_.words(), 0);
    scratch_.Clean();
  }
  return Wake();
}

MRL_status mrl_scm_device::Sleep() {
  const SleepGuard guard(lock_);
  if (claimed_count_ != 0) return MRL_ST_NOT_READY;
  sleeping_ = true;
  return Stop();
}

MRL_status mrl_scm_device::Wake() {
  const SleepGuard guard(lock_);
  sleeping_ = false;
  return config_.auto_power ? MRL_ST_OK : Start();
}

MRL_status mrl_scm_device::SetDomainState(mrl_domain_state state) {
  if (config_.power_manager == nullptr) return MRL_ST_OK;
  return config_.power_manager->SetState(config_.power_key, state);
}

MRL_status mrl_scm_device::Start() {
  if (started_) return MRL_ST_OK;
  MRL_TRY(SetDomainState(mrl_domain_state::kOn));
  MRL_TRY(config_.bus->Control(MRL_DEV_WAKE));
  started_ = true;
  registers().write32(kConfiguration, config_.configuration);
  MRL_TRY(Reset());
  if (config_.bus_kind == mrl_scm_bus_kind::kI2c) {
    const auto recovery = mrl_callback<MRL_status>::To<&mrl_scm_device::RecoverBus>(this);
    MRL_TRY(config_.bus->Control(MRL_I2C_SET_BUS_ERROR_CALLBACK, recovery.function, this));
  }
  SetRunning(true);
  return MRL_ST_OK;
}

MRL_status mrl_scm_device::Stop() {
  if (!started_) return MRL_ST_OK;
  SetRunning(false);
  kernel::Poll([this] { return control::kIdle.in(registers().read32(kControl)); });
  started_ = false;
  MRL_TRY(config_.bus->Control(MRL_DEV_IDLE));
  return SetDomainState(mrl_domain_state::kOff);
}

MRL_status mrl_scm_device::Reset(bool keep_bus) {
  const hal::Window regs = registers();
  const uint32_t saved = regs.read32(kControl);
  const uint32_t halted = control::kRun.with(saved, false);
  regs.write32(kControl, control::kReset.with(halted, true));
  kernel::Poll([&] { return control::kReset.in(regs.read32(kControl)); });
  kernel::Poll([&] { return !control::kRun.in(regs.read32(kControl)); });
  _mrl_dev_spin_delay(kResetSettleTime);
  regs.write32(kControl, control::kReset.with(halted, false));
  _mrl_dev_spin_delay(kResetSettleTime);
  const MRL_status result = keep_bus ? MRL_ST_OK : config_.bus->Control(MRL_DEV_REINIT);
  regs.write32(kControl, saved);
  // An error interrupt has left its line disabled; the reset has removed the cause.
  MRL_interrupt_enable(config_.error_interrupt);
  return result;
}

void mrl_scm_device::SetRunning(bool on) {
  const kernel::InterruptsMasked masked;
  registers().update32(kControl, control::kRun, on);
}

void mrl_scm_device::Freeze(bool on) {
  const kernel::InterruptsMasked masked;
  const uint32_t thawed = registers().read32(kControl) & ~control::kFreeze;
  registers().write32(kControl, on ? thawed | control::kFreeze : thawed);
}

MRL_status mrl_scm_device::ConfigureChannel(const mrl_scm_channel_config& config) {
  if (config.channel >= config_.channel_count ||
      config.linked_count > channel::kLinkedCount.max()) {
    return MRL_ST_BAD_ARGUMENT;
  }
  // Checked first, so that a refused configuration leaves no claim behind.
  const bool spi = config_.bus_kind == mrl_scm_bus_kind::kSpi;
  BusDescriptor descriptor;
  if (spi) MRL_TRY(CheckSpiSettings(config, descriptor));

  MRL_TRY(CreateChannel(config.channel));
  mrl_scm_channel& target = *channels_[config.channel];
  if (!config.no_claim) MRL_TRY(Claim(target));
  if (!spi) {
    target.ConfigureI2c(config);
    return MRL_ST_OK;
  }
  for (const mrl_scm_chip_select& entry : config.used_chip_selects()) {
    registers().write32(kChipSelectPolarity, PolarityWord(entry.index, entry.active_high));
  }
  return target.ConfigureSpi(config, descriptor, clock_hertz());
}

MRL_status mrl_scm_device::CheckSpiSettings(const mrl_scm_channel_config& config,
                                            BusDescriptor& descriptor) const {
  if (config.chip_select_count > config.chip_selects.size()) return MRL_ST_BAD_ARGUMENT;
  for (const mrl_scm_chip_select& entry : config.used_chip_selects()) {
    if (entry.index >= config_.channel_count) return MRL_ST_BAD_ARGUMENT;
  }
  return kernel::scm::DescribeBus(config, config_.clocks, descriptor);
}

MRL_status mrl_scm_device::CreateChannel(uint32_t index) {
  if (channels_[index] != nullptr) return MRL_ST_OK;
  const base::Micros timeout =
      config_.idle_timeout != base::Micros() ? config_.idle_timeout : kDefaultIdleTimeout;
  channels_[index] = new (std::nothrow) mrl_scm_channel(index, registers().at(ChannelBlock(index)),
                                                        _mrl_timebase_us_to_ticks(timeout));
  return channels_[index] != nullptr ? MRL_ST_OK : MRL_ST_NO_MEMORY;
}

MRL_status mrl_scm_device::Claim(mrl_scm_channel& target) {
  const kernel::RecursiveLockGuard guard(lock_);
  if (sleeping_) return MRL_ST_NOT_READY;
  if (target.claimed_) return MRL_ST_OK;
  if (config_.auto_power && claimed_count_ == 0) MRL_TRY(Start());
  target.claimed_ = true;
  ++claimed_count_;
  return MRL_ST_OK;
}

MRL_status mrl_scm_device::ReleaseChannel(uint32_t index) {
  mrl_scm_channel* target = channel(index);
  if (target == nullptr) return MRL_ST_BAD_ARGUMENT;
  const kernel::RecursiveLockGuard guard(lock_);
  if (!target->claimed_) return MRL_ST_OK;
  target->claimed_ = false;
  return --claimed_count_ == 0 && config_.auto_power ? Stop() : MRL_ST_OK;
}

MRL_status mrl_scm_device::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                     mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_REINIT:
      return Reset(argument.flag());
    case MRL_DEV_IDLE:
      return Sleep();
    case MRL_DEV_WAKE:
      return Wake();
    case MRL_SCM_CONFIGURE_CHANNEL:
      return ConfigureChannel(*argument.pointer<const mrl_scm_channel_config>());
    case MRL_SCM_SET_RUNNING:
      SetRunning(argument.flag());
      return MRL_ST_OK;
    case MRL_SCM_THAW:
      Freeze(!argument.flag());
      return MRL_ST_OK;
    case MRL_SCM_GLOBAL_DUMP_SIZE:
      return MRL_status{CrashSection::kGlobalBytes};
    case MRL_SCM_CHANNEL_DUMP_SIZE:
      return MRL_status{CrashSection::kChannelBytes};
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_scm_device::methods() const {
  using kernel::kMethod;
  using Channel = mrl_scm_channel;
  using Self = mrl_scm_device;
  static MRL_METHOD_TABLE kTable[20] = {
      [0] = kMethod<&Self::Control>,
      [3] = kChannelMethod<&Channel::LoadProgram, hal::BusAddress, uint32_t, bool, uint32_t>,
      [4] = kChannelMethod<&Channel::SetBuffer, std::span<uint32_t>, uint32_t, uint32_t>,
      [5] = kChannelMethod<&Channel::SetPeriod, bool, uint32_t>,
      [6] = kChannelMethod<&Channel::Enable, bool>,
      [7] = kChannelMethod<&Channel::SetTrigger, bool, bool>,
      [8] = kChannelMethod<&Channel::RunOnce>,
      [9] = kChannelMethod<&Channel::SamplesAvailable, uint32_t&>,
      [10] = kChannelMethod<&Channel::Consume, uint32_t>,
      [11] = kChannelMethod<&Channel::SetWatermark, uint32_t>,
      [12] = kChannelMethod<&Channel::ResetBuffer, uint32_t*>,
      [13] = kChannelMethod<&Channel::SetCallback, mrl_scm_event, mrl_callback<>, uint32_t>,
      [14] = kChannelMethod<&Channel::EnableInterrupt, mrl_scm_event>,
      [15] = kChannelMethod<&Channel::DisableInterrupts>,
      [16] = kMethod<&Self::ReadStatus>,
      [17] = kMethod<&Self::ErrorPending>,
      [18] = kMethod<&Self::ReleaseChannel>,
  };
  return kTable;
}

MRL_status _mrl_scm_send_command(mrl_scm_device* module, uint32_t channel,
                                 mrl_scm_channel_config config) {
  config.channel = channel;
  return module->ConfigureChannel(config);
}

MRL_status _mrl_scm_channel_load(mrl_scm_device* module, uint32_t channel,
                                 std::span<const std::byte> program, uint32_t words_per_sample,
                                 uint32_t samples, bool triggered, bool active_high) {
  MRL_TRY(_mrl_scm_channel_configure(module, channel, program, words_per_sample, samples));
  MRL_TRY(module->channel(channel)->SetTrigger(triggered, active_high));
  return module->channel(channel)->Enable(true);
}
