#include "kernel/dev/wrapper_cpu.h"

#include "base/fourcc.h"
#include "kernel/arch/cpu.h"
#include "kernel/arch/exception.h"
#include "kernel/dev/support.h"
#include "kernel/dev/wire/wrapper.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/endpoints/management.h"
#include "kernel/power_state.h"

constinit kernel::WrapperCpuControl MRL_dev_obk;

namespace kernel {
namespace {

namespace reg = wire::cpu_control;

constexpr uint32_t kSectionTag = base::FourCc("CasC");
constexpr uint32_t kSectionVersion = 0x100;

/// The implementation-defined status of the last bus error.
constexpr hal::SystemRegister kErrorStatus{3, 3, 15, 8, 0};
constexpr base::Bit kAccessFault{2}, kFurtherFaults{4};

/// In the host's hello: it wants every bus error reported.
constexpr base::Bit kHostWantsBusErrors{0};

struct RegisterBit {
  uint32_t offset;
  base::Bit bit;
};

std::optional<RegisterBit> SettingD() {
  switch (_mrl_arch_cpu_model()) {
    case 2:
      return RegisterBit{reg::kGeneration2Options, reg::kGeneration2SettingD};
    case 6:
    case 7:
      return RegisterBit{reg::kGeneration6Options, reg::kGeneration6SettingD};
    default:
      return std::nullopt;
  }
}

std::span<const uint32_t> GenerationStateRegisters() {
  switch (_mrl_arch_cpu_model()) {
    case 2:
      return reg::kGeneration2State;
    case 6:
      return reg::kGeneration6State;
    default:
      return {};
  }
}

MRL_status ForgiveBusError(wire::RegisterFrame*, wire::ExceptionKind kind) {
  if (kind != wire::ExceptionKind::kSError) return MRL_ST_NOT_HANDLED;
  const uint64_t status = hal::Read<kErrorStatus>();
  if (!kAccessFault.in(status) || kFurtherFaults.in(status)) return MRL_ST_NOT_HANDLED;
  if (kHostWantsBusErrors.in(MRL_mgmt_host_flags())) return MRL_ST_NOT_HANDLED;
  hal::Write<kErrorStatus>(kAccessFault.with(status, false));
  return MRL_ST_HANDLED_RETRY;
}

size_t WriteSection(void* device, std::span<std::byte> space) {
  SectionPayload payload(space);
  payload.Append(static_cast<WrapperCpuControl*>(device)->ReadCpuState());
  return payload.size();
}

}  // namespace

void WrapperCpuControl::SetA(uint32_t value) {
  saved_.a = value != UINT32_MAX && (value & 1);
  UpdateRunControl(reg::kSettingA, saved_.a);
}

bool WrapperCpuControl::GetA() const {
  return reg::kSettingA.in(registers().read64(reg::kRunControl));
}

void WrapperCpuControl::SetB(uint32_t value) {
  saved_.b = value;
  registers().write32(reg::kSettingB, value);
}

uint32_t WrapperCpuControl::GetB() const { return registers().read32(reg::kSettingB); }

void WrapperCpuControl::SetC(uint32_t value) {
  saved_.c = value;
  registers().write32(reg::kSettingC, value);
}

uint32_t WrapperCpuControl::GetC() const { return registers().read32(reg::kSettingC); }

uint32_t WrapperCpuControl::SetD(bool on) {
  const std::optional<RegisterBit> setting = SettingD();
  if (!setting) return _mrl_arch_cpu_model();
  const GuardUnlessMasked<LockGuard> guard(lock_);
  saved_.d = on;
  registers().update64(setting->offset, setting->bit, on);
  return 0;
}

uint32_t WrapperCpuControl::GetD(bool& on) const {
  const std::optional<RegisterBit> setting = SettingD();
  if (!setting) return _mrl_arch_cpu_model();
  on = setting->bit.in(registers().read64(setting->offset));
  return 0;
}

WrapperCpuControl::CpuState WrapperCpuControl::ReadCpuState() const {
  CpuState state{};
  const std::span<const uint32_t> further = GenerationStateRegisters();
  if (further.empty()) return state;
  auto word = state.begin();
  for (const uint32_t offset : reg::kState) *word++ = registers().read64(offset);
  for (const uint32_t offset : further) *word++ = registers().read64(offset);
  return state;
}

MRL_status WrapperCpuControl::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                        mrl_argument) {
  // A platform without the block leaves the device without a window.
  if (!register_range().base) return IgnoreCommon(operation);
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_IDLE:
      if (IsDeep(argument.number<PowerState>())) Sleep();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      if (IsDeep(argument.number<PowerState>())) Wake();
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

MRL_status WrapperCpuControl::Init() {
  if (!is_mapped()) SetRegisterRange({register_range().base, reg::kWindowSize});
  MRL_TRY(MapRegisters());
  if (!has_hook_) {
    MRL_TRY(_mrl_exception_hook_add(ExceptionHookList::kDataAbortOrSError, ForgiveBusError));
    has_hook_ = true;
  }
  MRL_TRY(MRL_crashlog_register_handler(kSectionTag, kSectionVersion, WriteSection, this));

  saved_ = {.a = GetA(), .b = GetB(), .c = GetC()};
  GetD(saved_.d);
  SetA(1);
  UpdateRunControl(reg::kRunGateClosed, false);
  return MRL_ST_OK;
}

void WrapperCpuControl::Sleep() {
  UpdateRunControl(reg::kSettingA, false);
  UpdateRunControl(reg::kRunGateClosed, true);
}

void WrapperCpuControl::Wake() {
  _mrl_arch_cpu_tune();
  SetA(saved_.a);
  SetB(saved_.b);
  SetC(saved_.c);
  SetD(saved_.d);
  UpdateRunControl(reg::kRunGateClosed, false);
}

void WrapperCpuControl::UpdateRunControl(base::Bit bit, bool on) {
  const GuardUnlessMasked<LockGuard> guard(lock_);
  registers().update64(reg::kRunControl, bit, on);
}

mrl_method_table WrapperCpuControl::methods() const {
  using Self = WrapperCpuControl;
  static MRL_METHOD_TABLE kTable[12] = {
      [0] = kMethod<&Self::Control>,       [3] = kMethod<&Self::SetA>, [4] = kMethod<&Self::GetA>,
      [5] = kMethod<&Self::SetB>,          [6] = kMethod<&Self::GetB>, [7] = kMethod<&Self::SetC>,
      [8] = kMethod<&Self::GetC>,          [9] = kMethod<&Self::SetD>, [10] = kMethod<&Self::GetD>,
      [11] = kMethod<&Self::ReadCpuState>,
  };
  return kTable;
}

}  // namespace kernel
