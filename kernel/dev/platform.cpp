#include "kernel/dev/platform.h"

#include <initializer_list>

#include "hal/cpu.h"
#include "kernel/core/statistics.h"
#include "kernel/dev/decrementer.h"
#include "kernel/dev/mailbox.h"
#include "kernel/dev/timesync.h"
#include "kernel/dev/wrapper_config.h"
#include "kernel/dev/wrapper_cpu.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/endpoints/trace.h"
#include "kernel/image_config.h"

constinit kernel::Platform MRL_dev_platform;
// Read only from outside, after the halt: kept with its stores, though the image never reads it.
[[gnu::used]] constinit kernel::HaltCode _mrl_platform_halt_code = kernel::HaltCode::kNone;

namespace kernel {
namespace {

/// Trace codes; the argument is the power state.
constexpr uint32_t kTraceHibernate = 0x86FE0000;
constexpr uint32_t kTraceResume = 0x86FE0004;

MRL_METHOD_TABLE MRL_dev_obkwrap_v2_dispatch[3] = {kMethod<&Platform::Control>};

/// A window given with `MRL_dev_configure_mmio` before the start holds over the configuration's.
mrl_register_range Configured(const mrl_device& device, const mrl_register_range& fallback) {
  return device.register_range().base ? device.register_range() : fallback;
}

void PlaceDevices(const mrl_platform_config& config, const mrl_register_range& wrapper) {
  MRL_dev_obk_config.SetRegisterRange(wrapper);
  MRL_dev_obk_config.SetSettings(config.settings);
  MRL_dev_wrapper_icu.SetRegisterRange(wrapper);
  MRL_dev_timesync_0.SetConfig(config.timesync);
  for (Mailbox128* mailbox : {&MRL_dev_obk_inbox, &MRL_dev_obk_outbox}) {
    mailbox->SetRegisterRange({.base = wrapper.base + wire::wrapper::kMailboxBlock});
    mailbox->SetKeepState9(true);
  }
  MRL_dev_obk_outbox.SetDoorbellBlock(wrapper.base + wire::wrapper::kDoorbellBlock);
  MRL_dev_obk.SetRegisterRange(Configured(MRL_dev_obk, {.base = config.cpu_control}));
}

/// Stops at the first failure.
MRL_status ControlInOrder(std::initializer_list<mrl_device*> devices, mrl_dev_operation operation,
                          mrl_argument argument = {}) {
  for (mrl_device* device : devices) MRL_TRY(device->Control(operation, argument));
  return MRL_ST_OK;
}

MRL_status Sleep(PowerState state) {
  MRL_TRY(MRL_dev_timesync_0.Control(MRL_DEV_IDLE, state));
  if (IsDeep(state)) {
    MRL_TRY(MRL_dev_wrapper_icu.Control(MRL_DEV_IDLE, state));
    MRL_TRY(MRL_dev_obk_config.Control(MRL_DEV_IDLE));
  }
  return MRL_dev_obk.Control(MRL_DEV_IDLE, state);
}

MRL_status Wake(PowerState state) {
  MRL_TRY(MRL_dev_obk.Control(MRL_DEV_WAKE, state));
  if (IsDeep(state)) {
    MRL_TRY(MRL_dev_obk_config.Control(MRL_DEV_WAKE));
    MRL_TRY(MRL_dev_wrapper_icu.Control(MRL_DEV_WAKE, state));
  }
  return MRL_dev_timesync_0.Control(MRL_DEV_WAKE, state);
}

}  // namespace

MRL_status Platform::OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
    case MRL_DEV_REINIT:
      return Init(kImageConfig.platform);
    case MRL_DEV_IDLE:
      return Sleep(argument.number<PowerState>());
    case MRL_DEV_WAKE:
      return Wake(argument.number<PowerState>());
    default:
      return IgnoreCommon(operation);
  }
}

MRL_status Platform::Init(const mrl_platform_config& config) {
  const mrl_register_range wrapper = Configured(*this, config.wrapper);
  PlaceDevices(config, wrapper);
  if (MapWindows(config, wrapper) != MRL_ST_OK) return MRL_ST_TRANSFER_ERROR;
  MRL_TRY(ControlInOrder(
      {&MRL_dev_obk_config, &MRL_dev_wrapper_icu, &armv8_timebase, &armv8_decrementer,
       &MRL_dev_timesync_0, &MRL_dev_obk_inbox, &MRL_dev_obk_outbox, &MRL_dev_obk},
      MRL_DEV_INIT));
  MRL_TRY(_mrl_mbi_init());
  statistics::Start(armv8_timebase.Now(), kImageConfig.statistics.thread_channels);
  return MRL_ST_OK;
}

/// The wide range goes first, so that the windows inside it share its mapping.
MRL_status Platform::MapWindows(const mrl_platform_config& config,
                                const mrl_register_range& wrapper) {
  if (is_mapped()) return MRL_ST_OK;
  peripherals_.SetRegisterRange(config.peripherals);
  MRL_TRY(peripherals_.MapRegisters());
  SetRegisterRange(wrapper);
  return MapRegisters();
}

mrl_method_table Platform::methods() const { return MRL_dev_obkwrap_v2_dispatch; }

}  // namespace kernel

void MRL_platform_hibernate(kernel::PowerState state) {
  MRL_dev_platform.Control(MRL_DEV_IDLE, state);
  kernel::statistics::NoteSleep(armv8_timebase.Now());
  MRL_trace(kernel::kTraceHibernate, std::to_underlying(state));
}

void MRL_platform_resume(kernel::PowerState state) {
  MRL_dev_platform.Control(MRL_DEV_WAKE, state);
  MRL_trace(kernel::kTraceResume, std::to_underlying(state));
  kernel::statistics::NoteWake(armv8_timebase.Now());
}

void _mrl_platform_halt(kernel::HaltCode code) {
  hal::DisableInterrupts();
  _mrl_platform_halt_code = code;
  if (const auto hook = kernel::kImageConfig.hooks.halt) hook();
  hal::Stop();
}
