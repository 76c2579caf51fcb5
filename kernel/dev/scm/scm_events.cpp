// Interrupts of a sensor control module, its recovery from I2C errors, and its crash-log section.
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/dev/scm/scm.h"
#include "kernel/dev/support.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/endpoints/crashlog.h"

namespace {

using namespace kernel::wire::scm;

/// In the answer of the error hook.
constexpr base::Bit kErrorHandled{0};

bool DumpRegisters(hal::Window block, uint32_t bytes, kernel::SectionPayload& payload) {
  if (payload.rest().size() < bytes) {
    _mrl_crashlog_mark_truncated();
    return false;
  }
  for (uint32_t offset = 0; offset < bytes; offset += sizeof(uint32_t)) {
    payload.Append(block.read32(offset));
  }
  return true;
}

}  // namespace

void mrl_scm_device::ForEachChannel(auto action) {
  for (mrl_scm_channel* each : channels_) {
    if (each != nullptr) action(*each);
  }
}

void mrl_scm_device::OnDataInterrupt() {
  const uint32_t events = registers().read32(kDataEvents);
  ForEachChannel([&](mrl_scm_channel& each) {
    if (EventOf(each.index_).in(events)) each.OnDataEvent();
  });
}

void mrl_scm_device::OnType1Interrupt() {
  const uint32_t events = registers().read32(kType1Events);
  ForEachChannel([&](mrl_scm_channel& each) {
    if (EventOf(each.index_).in(events)) each.OnType1Event();
  });
}

MRL_status mrl_scm_device::ErrorPending() const {
  return kErrorPending.in(registers().read32(kErrorState)) ? MRL_ST_OK : MRL_ST_NOT_READY;
}

MRL_status mrl_scm_device::ReadStatus(uint64_t& status) const {
  status = 0;
  MRL_TRY(ErrorPending());
  const uint32_t low = registers().read32(kStatusLow);
  status = base::Join32(registers().read32(kStatusHigh), low);
  return MRL_ST_OK;
}

/// The channel that ran last is the one that failed.
uint32_t mrl_scm_device::LatestChannel() const {
  uint32_t latest = 0;
  uint64_t latest_time = 0;
  for (const mrl_scm_channel* each : channels_) {
    const uint64_t time = each != nullptr ? each->LastEventTime() : 0;
    if (time <= latest_time) continue;
    latest = each->index_;
    latest_time = time;
  }
  return latest;
}

void mrl_scm_device::SetErrorHook(mrl_scm_error_hook* hook, void* argument) {
  const kernel::LineDisabled quiet(config_.error_interrupt);
  error_hook_argument_ = argument;
  error_hook_ = hook;
}

void mrl_scm_device::OnErrorInterrupt() {
  SetRunning(false);
  MRL_interrupt_disable(config_.error_interrupt);
  uint64_t word;
  ReadStatus(word);
  const uint32_t failing = LatestChannel();
  if (error_hook_ != nullptr) {
    const auto kind = status::kSecondKind.in(word) ? mrl_scm_error_kind::kSecondModuleError
                                                   : mrl_scm_error_kind::kModuleError;
    const MRL_status cause = status::kBusError.in(word) ? MRL_ST_TRANSFER_ERROR : MRL_ST_TIMED_OUT;
    const uint64_t rest = word & ~(status::kBusError.mask() | status::kSecondKind.mask());
    if (kErrorHandled.in(error_hook_(this, failing, error_hook_argument_, kind, cause, rest)))
      return;
  }
  MRL_abort("SCMErr:0x%llx,%u", static_cast<unsigned long long>(word), failing);
}

void mrl_scm_device::RecoverBus(MRL_status) {
  uint64_t word;
  const bool has_status = ReadStatus(word) == MRL_ST_OK;
  const uint32_t failing = LatestChannel();
  ForEachChannel([](mrl_scm_channel& each) { each.Suspend(); });
  uint64_t program = 0;
  if (mrl_scm_channel* culprit = channel(failing)) {
    const hal::BusAddress failed = culprit->NoteBusError();
    if (has_status) program = failed.value();
  }

  Reset(/*keep_bus=*/true);
  Freeze(true);
  config_.bus->Control(MRL_DEV_REINIT);
  Freeze(false);
  if (error_hook_ != nullptr) {
    const auto kind =
        has_status ? mrl_scm_error_kind::kRecovered : mrl_scm_error_kind::kRecoveredWithoutStatus;
    error_hook_(this, failing, error_hook_argument_, kind, MRL_ST_TRANSFER_ERROR, program);
  }

  const hal::BusAddress scratch = *hal::BusAddressOf(scratch_.words().data());
  ForEachChannel([&](mrl_scm_channel& each) { each.FlushPendingRun(scratch); });
  ForEachChannel([](mrl_scm_channel& each) { each.Resume(); });
  ForEachChannel([](mrl_scm_channel& each) { each.ReportRecovery(); });
}

MRL_status mrl_scm_device::RegisterCrashSection() {
  const auto writer = [](void* self, std::span<std::byte> space) {
    return static_cast<mrl_scm_device*>(self)->WriteCrashSection(space);
  };
  return MRL_crashlog_register_handler(CrashSection::kTag, CrashSection::kVersion, writer, this);
}

size_t mrl_scm_device::WriteCrashSection(std::span<std::byte> space) const {
  // The registers of a module without power do not answer.
  if (!started_) return 0;
  kernel::SectionPayload payload(space);
  CrashSection header{};
  if (!payload.Append(header)) return 0;

  kernel::NameDevice(header.name, config_.name, this);
  uint64_t word;
  const bool has_status = ReadStatus(word) == MRL_ST_OK;
  header.error_status = base::Low32(word);
  bool complete = DumpRegisters(registers(), CrashSection::kGlobalBytes, payload);
  while (complete && header.channels < config_.channel_count) {
    complete = DumpRegisters(registers().at(ChannelBlock(header.channels)),
                             CrashSection::kChannelBytes, payload);
    if (complete) ++header.channels;
  }
  header.flags =
      CrashSection::kDumpFailed.of(!complete) | CrashSection::kNoErrorStatus.of(!has_status);
  return base::Store(space, header) ? payload.size() : 0;
}
