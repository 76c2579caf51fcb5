#include "kernel/dev/device.h"

#include <algorithm>

#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/core/vm.h"
#include "kernel/dev/timebase.h"

void _mrl_dev_bad_method(const mrl_device* device) {
  MRL_abort("!Mthd:%p", static_cast<const void*>(device));
}

MRL_status mrl_device::Control(mrl_dev_operation operation, mrl_argument argument,
                               mrl_argument out) {
  if (operation != MRL_DEV_LOOKUP_METHOD) return OnControl(operation, argument, out);
  const mrl_method_table table = methods();
  const auto slot = argument.number<size_t>();
  *out.pointer<mrl_method>() = slot < table.size() ? table[slot] : kernel::kBadMethod;
  return MRL_ST_OK;
}

MRL_status mrl_device::Transfer(mrl_transfer_kind, std::span<std::byte>, size_t&) {
  _mrl_dev_bad_method(this);
}

MRL_status mrl_device::TransferBlocking(mrl_transfer_kind, std::span<std::byte>, size_t&) {
  _mrl_dev_bad_method(this);
}

mrl_method_table mrl_device::methods() const {
  static MRL_METHOD_TABLE kControlOnly[] = {kernel::kMethod<&mrl_device::Control>};
  return kControlOnly;
}

MRL_status mrl_device::MapRegisters() {
  if (!mapped_ && range_.base) {
    mapped_base_ = MRL_vm_map_device(range_.base, std::max<uint64_t>(range_.size, 1));
    if (!mapped_base_) return MRL_ST_NO_MEMORY;
  }
  mapped_ = true;
  return MRL_ST_OK;
}

MRL_status mrl_register_window::OnControl(mrl_dev_operation, mrl_argument, mrl_argument) {
  _mrl_dev_bad_method(this);
}

mrl_method_table mrl_register_window::methods() const { return {}; }

MRL_status MRL_dev_gpr::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  if (operation == MRL_DEV_INIT || operation == MRL_DEV_REINIT) return MapRegisters();
  return IgnoreCommon(operation);
}

void _mrl_dev_spin_delay(base::Micros delay) {
  if (delay == base::Micros(0) || kernel::IsNegative(delay)) return;
  const base::Micros start = MRL_timebase_get_time();
  while (MRL_timebase_get_time() - start <= delay) hal::relax();
}
