#include "zizov/SPU/app/PellumApp.h"

#include <algorithm>
#include <cstdio>

#include "hal/cpu.h"
#include "hal/system_registers.h"
#include "kernel/arch/power.h"
#include "kernel/core/thread.h"
#include "kernel/image_config.h"
#include "kernel/power_callback.h"
#include "zizov/SPU/board/ap_force_wake.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/board/wake_controls.h"
#include "zizov/SPU/service/DRAMRunLoopEventSource.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/hub_hooks.h"
#include "zizov/aopfw/services.h"

namespace {

namespace command = spu::app::command;
namespace property = spu::app::property;
using spu::Status;

constexpr uint32_t kPinConfiguration = 0x80B;
constexpr uint32_t kLongestDramHold = 9;
constexpr uint32_t kQuietConsoleReason = 1u << 2;

template <typename T>
std::optional<T> LoadAtLeast(spu::Bytes in) {
  return base::Load<T>(in);
}

}  // namespace

PellumApp::PellumApp() = default;

Status PellumApp::start(RunLoop& loop) {
  kernel::RegisterPowerCallback<&PellumApp::OnPowerChange>(this);
  wake_source_.init<&PellumApp::SendScheduledWake>(this);
  panic_source_.init([](void*) -> bool { MRL_abort("scheduled panic"); }, this);
  load_source_.init<&PellumApp::BusyWait>(this);
  dram_start_source_.init<&PellumApp::StartDramHold>(this);
  dram_end_source_.init<&PellumApp::EndDramHold>(this);
  for (RunLoopEventSource* source : std::array<RunLoopEventSource*, 4>{
           &wake_source_, &panic_source_, &dram_start_source_, &dram_end_source_})
    loop.addEventSource(*source);
  loop_ = &loop;
  load_service_ = nullptr;
  return spu::kOk;
}

void PellumApp::systemReady(RunLoop&) {
  haptics_ = SPU_service_find(12, 1);
  if (haptics_ == nullptr) {
    haptics_ = SPU_service_find_by_name("aop-haptics-audio");
    if (haptics_ != nullptr) SPU_INFO("PellumApp Haptics Audio Service Found");
  }
}

void PellumApp::dispatchCommand(SPUCommand& command) {
  if (command.opcode != spu::opcode::kAddEventSource &&
      command.opcode != spu::opcode::kRemoveEventSource)
    return SPUService::dispatchCommand(command);
  if (command.context.is_external()) return SPU_command_complete(&command, spu::kBadArgument);
  RunLoopEventSource* source = command.get<RunLoopEventSource*>();
  if (command.opcode == spu::opcode::kAddEventSource) {
    loop_->addEventSource(*source);
  } else {
    loop_->removeEventSource(*source);
  }
  SPU_command_complete(&command, spu::kOk);
}

// Properties.

Status PellumApp::getProperty(uint32_t key, Reply& reply, Context context) {
  switch (key) {
    case property::kVersion:
      return VersionText(reply);
    case property::kAudioIdentity:
      return AudioIdentities(reply);
    case property::kSummaries:
      return Summaries(reply);
    case property::kHapticsFirst + 2:
      if (haptics_ == nullptr) return SPU_FAIL(spu::kBadArgument);
      return SPU_service_get_property(haptics_, key, reply, context.ForwardedBy(this));
    case property::kUnsupported213:
    case property::kUnsupported220:
      return spu::kUnsupported;
    case property::kDrawlen: {
      SPUServiceDescriptor* drawlen = SPU_service_find_by_name("drawlen");
      if (drawlen == nullptr) return spu::kNotFound;
      return SPU_service_get_property(drawlen, key, reply, context.ForwardedBy(this));
    }
    case property::kForceWakeClients:
      return ForceWakeClients(reply);
    default:
      return SPUService::getProperty(key, reply, context);
  }
}

Status PellumApp::VersionText(Reply& reply) const {
  const spu::MutableBytes room = reply.buffer();
  if (room.empty()) return spu::kOk;
  char* const text = reinterpret_cast<char*>(room.data());
  const char* const build = kernel::kImageConfig.client_version;
  const int written =
      std::snprintf(text, room.size(), "Marlo: %s - Client: %s\nModules:\n    %s-%u\n\n%s",
                    spu::hooks::KernelVersion(), build, build, spu::hooks::kBuildNumber,
                    spu::hooks::WhatStrings());
  reply.SetLength(std::min<size_t>(std::max(written, 0), room.size() - 1));
  return spu::kOk;
}

Status PellumApp::AudioIdentities(Reply& reply) {
  constexpr size_t kSlot = sizeof(spu::wire::Identity);
  const spu::MutableBytes room = reply.buffer();
  if (room.size() < 2 * kSlot) return spu::kBadArgument;
  size_t offset = 0;
  for (const char* name : {"arc", "btmspk"}) {
    const spu::MutableBytes slot = room.subspan(offset, kSlot);
    std::ranges::fill(slot, std::byte{0});
    if (SPUServiceDescriptor* service = SPU_service_find_by_name(name)) {
      Reply part(slot);
      SPU_service_get_property(service, property::kAudioIdentity, part, this);
    }
    offset += kSlot;
  }
  reply.SetLength(2 * kSlot);
  return spu::kOk;
}

Status PellumApp::Summaries(Reply& reply) {
  constexpr size_t kRecord = 12;
  const spu::MutableBytes room = reply.buffer();
  size_t filled = 0;
  for (SPUServiceDescriptor* service : spu::ListedServices()) {
    if (service->object == this || filled + kRecord > room.size()) continue;
    std::array<std::byte, kRecord> record;
    Reply part(record);
    if (SPU_service_get_property(service, property::kSummaries, part, this) == spu::kOk &&
        part.length() == kRecord) {
      std::ranges::copy(record, room.begin() + filled);
      filled += kRecord;
    }
  }
  reply.SetLength(filled);
  return spu::kOk;
}

Status PellumApp::ForceWakeClients(Reply& reply) const {
  spu::PowerStateManager* manager = spu::SPU_ap_force_wake();
  if (manager == nullptr) return spu::kUnsupported;
  const uint64_t handed_out = manager->clientIds().handedOut();
  if (handed_out > reply.capacity()) {
    reply.SetLength(reply.capacity());
    return SPU_FAIL(spu::kBadArgument);
  }
  for (uint32_t client = 0; client < handed_out; ++client)
    reply.buffer()[client] = static_cast<std::byte>(manager->CountOf(client));
  reply.SetLength(handed_out);
  return spu::kOk;
}

Status PellumApp::setProperty(uint32_t key, Bytes data, Context context) {
  const Context forwarded = context.ForwardedBy(this);
  switch (key) {
    case property::kCpuPowerState:
      return SetCpuPowerState(data);
    case property::kAudioIdentity:
      for (const char* name : {"arc", "btmspk"})
        SPU_service_set_property(SPU_service_find_by_name(name), key, data, forwarded);
      return spu::kOk;
    case property::kForward70: {
      const std::optional<uint32_t> index = base::Load<uint32_t>(data);
      SPUServiceDescriptor* service = index ? SPU_service_find_by_index(*index) : nullptr;
      if (service == nullptr) return spu::kNoDevice;
      return SPU_service_set_property(service, key, data, forwarded);
    }
    case property::kSummaries:
      return SetSummaries(data, forwarded);
    case property::kRejected72:
      if (data.empty()) return SPU_FAIL(spu::kBadArgument);
      return spu::kUnsupported;
    case property::kDrawlen: {
      SPUServiceDescriptor* drawlen = SPU_service_find_by_name("drawlen");
      if (drawlen == nullptr) return spu::kNotFound;
      return SPU_service_set_property(drawlen, key, data, forwarded);
    }
    case property::kUnsupported220:
      return spu::kUnsupported;
    case property::kCpuPowerCount:
      return SetCpuPowerCount(data);
    case property::kBasebandLines: {
      const std::optional<uint32_t> bits = spu::LoadExactly<uint32_t>(data);
      if (!bits) return SPU_FAIL(spu::kBadArgument);
      return radio_set_baseband_gpio(*bits);
    }
    case property::kQuietConsole:
      return QuietConsole(data);
    default:
      if (key >= property::kHapticsFirst && key <= property::kHapticsLast) {
        if (haptics_ == nullptr) return SPU_FAIL(spu::kBadArgument);
        return SPU_service_set_property(haptics_, key, data, forwarded);
      }
      return SPUService::setProperty(key, data, context);
  }
}

Status PellumApp::SetCpuPowerState(Bytes data) {
  const std::optional<uint32_t> state = spu::LoadExactly<uint32_t>(data);
  if (!state || *state > 2) return spu::kBadArgument;
  if (*state == cpu_power_state_) return spu::kOk;
  if (*state == 2) return spu::kUnsupported;
  _mrl_power_hold_update(*state == 1);
  cpu_power_state_ = *state;
  return spu::kOk;
}

Status PellumApp::SetSummaries(Bytes data, Context context) {
  constexpr size_t kRecord = 12;
  for (size_t offset = 0; offset + kRecord <= data.size(); offset += kRecord) {
    const Bytes record = data.subspan(offset, kRecord);
    SPUServiceDescriptor* service = SPU_service_find_by_index(*base::Load<uint32_t>(record));
    if (service == nullptr) return SPU_FAIL(spu::kNoDevice);
    if (service->object == this) return SPU_FAIL(spu::kNotPrivileged);
    SPU_CHECK(SPU_service_set_property(service, property::kSummaries, record, context));
  }
  return spu::kOk;
}

Status PellumApp::SetCpuPowerCount(Bytes data) {
  struct Request {
    uint32_t kind;
    uint32_t on;
  };
  const std::optional<Request> request = base::Load<Request>(data);
  if (!request) return SPU_FAIL(spu::kBadArgument);
  if (request->kind != 1) return SPU_FAIL(spu::kBadArgument);
  if (request->on != 0) {
    ++cpu_power_count_;
    _mrl_power_hold_update(true);
  } else if (cpu_power_count_ > 0) {
    --cpu_power_count_;
    _mrl_power_hold_update(false);
  }
  SPU_INFO("Seting AOP_CPU power state: %d [count=%d]", static_cast<int>(request->on),
           static_cast<int>(cpu_power_count_));
  return spu::kOk;
}

Status PellumApp::QuietConsole(Bytes data) {
  const std::optional<uint32_t> value = base::Load<uint32_t>(data);
  if (!value) return SPU_FAIL(spu::kBadArgument);
  spu::hooks::SuspendSystickWatchdogs(kQuietConsoleReason, *value != 0);
  if (*value != 0) {
    RunLoop::pausePulse();
  } else {
    RunLoop::resumePulse();
  }
  return spu::kOk;
}

// Commands.

Status PellumApp::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  switch (opcode) {
    case command::kEcho:
      reply.SetLength(spu::Gather(std::array{in}, reply.buffer()));
      return spu::kOk;
    case command::kPanicAfter:
      return ArmSeconds(panic_source_, in);
    case command::kWakeAfter:
      return ArmSeconds(wake_source_, in);
    case command::kHoldDram:
      return HoldDram(in);
    case command::kDrivePin:
      return DrivePin(in, reply);
    case command::kReadPin:
      return ReadPin(in, reply);
    case command::kSleepAwake:
      spu::dram::RunWhenAvailable(SleepAwakeRoutine, this, /*auto_release=*/true);
      return spu::kOk;
    case command::kTestFlags:
      return TestFlags(in);
    case command::kForward:
      return Forward(in, reply);
    case command::kMeasureClock:
      return MeasureClock(reply);
    case command::kInjectLoad:
      return InjectLoad(in, reply);
    case command::kAcknowledge:
      if (in.empty()) return SPU_FAIL(spu::kBadArgument);
      return spu::kOk;
    case command::kPanic:
      Panic(in);
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

Status PellumApp::ArmSeconds(TimeoutEventSource& source, Bytes in) {
  const std::optional<uint32_t> seconds = LoadAtLeast<uint32_t>(in);
  if (!seconds) return SPU_FAIL(spu::kBadArgument);
  source.arm(base::Seconds(*seconds));
  return spu::kOk;
}

Status PellumApp::HoldDram(Bytes in) {
  struct Request {
    uint32_t delay;
    uint32_t hold;
  };
  const std::optional<Request> request = LoadAtLeast<Request>(in);
  if (!request || request->hold > kLongestDramHold) return spu::kBadArgument;
  dram_hold_seconds_ = request->hold;
  if (request->delay != 0) {
    dram_start_source_.arm(base::Seconds(request->delay));
  } else {
    StartDramHold();
  }
  return spu::kOk;
}

Status PellumApp::DrivePin(Bytes in, Reply& reply) {
  if (in.size() < 2) return SPU_FAIL(spu::kBadArgument);
  const auto pin = static_cast<uint16_t>(in[0]);
  mrl_gpio_controller& gpio = SPU_gpio_controller(0);
  if (MRL_ST_IS_ERROR(gpio.Configure(pin, kPinConfiguration))) return spu::kError;
  struct Stamps {
    uint64_t before;
    uint64_t after;
  };
  Stamps stamps{.before = SPU_get_current_timestamp().count()};
  gpio.SetLevel(pin, in[1] != std::byte{0});
  stamps.after = SPU_get_current_timestamp().count();
  return reply.Set(stamps);
}

Status PellumApp::ReadPin(Bytes in, Reply& reply) {
  if (in.empty()) return SPU_FAIL(spu::kBadArgument);
  bool level = false;
  SPU_gpio_controller(0).GetLevel(static_cast<uint16_t>(in[0]), level);
  return reply.Set(static_cast<uint8_t>(level));
}

Status PellumApp::TestFlags(Bytes in) {
  const std::optional<uint32_t> flags = LoadAtLeast<uint32_t>(in);
  if (!flags) return SPU_FAIL(spu::kBadArgument);
  for (uint32_t bit = 0; bit < test_flags_.size(); ++bit) {
    const uint32_t value = (*flags >> bit) & 1;
    if (value == test_flags_[bit]) continue;
    test_flags_[bit] = value;
    if (bit == 0) {
      const std::span<SPUServiceDescriptor* const> services = spu::ListedServices();
      const auto lock = [&](SPUServiceDescriptor* service) {
        SPU_service_set_property(service, spu::property::kLock, base::BytesOf(value), this);
      };
      if (value != 0) {
        std::ranges::for_each(services.rbegin(), services.rend(), lock);
      } else {
        std::ranges::for_each(services, lock);
      }
    } else if (bit == 1) {
      mrl_wake_gate& dram = spu::wake_control::Gate(spu::wake_control::kDram);
      if (value != 0) {
        MRL_dev_control(&dram, MRL_WAKE_SET_WATCHDOG, 0);
        spu::dram::RunWhenAvailable(HoldRoutine, this, /*auto_release=*/false);
      } else {
        spu::dram::ReleaseSharedSource();
        MRL_dev_control(&dram, MRL_WAKE_SET_WATCHDOG, 1);
      }
    } else {
      setProperty(property::kCpuPowerState, base::BytesOf(value), this);
    }
  }
  return spu::kOk;
}

Status PellumApp::Forward(Bytes in, Reply& reply) {
  struct Head {
    uint32_t index;
    uint32_t kind;
    uint32_t code;
  };
  const std::optional<Head> head = base::Load<Head>(in);
  if (!head) return spu::kBadArgument;
  SPUServiceDescriptor* service = SPU_service_find_by_index(head->index);
  if (service == nullptr) return spu::kNoDevice;
  const Bytes data = in.subspan(sizeof(Head));
  switch (head->kind) {
    case 0:
      return SPU_service_get_property(service, head->code, reply, this);
    case 1:
      return SPU_service_set_property(service, head->code, data, this);
    case 2:
      // The hub's own opcodes carry its pointers: the forwarder passes on only the public ones.
      if (head->code >= spu::opcode::kFirstInternal) return SPU_FAIL(spu::kBadArgument);
      return SPU_service_command(service, head->code, data, &reply, this);
    default:
      return spu::kBadArgument;
  }
}

Status PellumApp::MeasureClock(Reply& reply) {
  constexpr hal::SystemRegister kCycleControl0{3, 1, 15, 0, 0}, kCycleControl1{3, 1, 15, 1, 0};
  constexpr hal::SystemRegister kCycles{3, 2, 15, 0, 0};
  const kernel::InterruptsMasked masked;
  const uint64_t old0 = hal::Read<kCycleControl0>(), old1 = hal::Read<kCycleControl1>();
  hal::Write<kCycleControl0>(old0 | 1);
  hal::Write<kCycleControl1>(old1 | 1u << 16);
  const base::Ticks start = SPU_get_current_ticks();
  base::Ticks t0 = start;
  while ((t0 = SPU_get_current_ticks()) == start) hal::relax();
  const uint64_t c0 = hal::Read<kCycles>();
  const base::Ticks until = t0 + SPU_us_to_ticks(base::Micros(1000));
  base::Ticks t1 = t0;
  while ((t1 = SPU_get_current_ticks()) < until) hal::relax();
  const uint64_t c1 = hal::Read<kCycles>();
  hal::Write<kCycleControl0>(old0);
  hal::Write<kCycleControl1>(old1);
  const uint64_t micros = SPU_ticks_to_us(t1 - t0).count();
  return reply.Set(micros == 0 ? uint64_t{0} : (c1 - c0) * 1'000'000 / micros);
}

Status PellumApp::InjectLoad(Bytes in, Reply& reply) {
  struct Head {
    uint32_t period;
    uint32_t busy;
    uint32_t masked;
  };
  if (load_service_ != nullptr) {
    load_source_.cancel();
    load_source_.clearPending();
    const Status status = spu::RunCommand(load_service_, spu::opcode::kRemoveEventSource,
                                          static_cast<RunLoopEventSource*>(&load_source_));
    if (status != spu::kOk) return SPU_FAIL(status);
    load_service_ = nullptr;
  }
  const std::optional<Head> head = base::Load<Head>(in);
  if (!head) return SPU_FAIL(spu::kBadArgument);
  if (head->period == 0) return spu::kOk;
  const Bytes name_bytes = in.subspan(sizeof(Head));
  const auto end = std::ranges::find(name_bytes, std::byte{0});
  if (end == name_bytes.end()) return SPU_FAIL(spu::kBadArgument);
  const std::string_view name(reinterpret_cast<const char*>(name_bytes.data()),
                              static_cast<size_t>(end - name_bytes.begin()));
  load_service_ = SPU_service_find_by_name(name);
  if (load_service_ == nullptr) return SPU_FAIL(spu::kNotFound);
  const Status status = spu::RunCommand(load_service_, spu::opcode::kAddEventSource,
                                        static_cast<RunLoopEventSource*>(&load_source_));
  if (status != spu::kOk) {
    load_service_ = nullptr;
    reply.SetLength(0);
    return SPU_FAIL(status);
  }
  busy_length_ = base::Micros(head->busy);
  busy_masked_ = head->masked != 0;
  load_source_.arm({}, base::Micros(head->period));
  return spu::kOk;
}

void PellumApp::Panic(Bytes in) {
  const bool terminated = !in.empty() && in.back() == std::byte{0};
  MRL_abort("user panic: %s", terminated ? reinterpret_cast<const char*>(in.data()) : "<unknown>");
}

// Actions.

void PellumApp::SendScheduledWake() {
  SPUEndpoint* const host = endpoint();
  if (host == nullptr) return;
  static constexpr char kText[] = "scheduled wake";
  const uint8_t reason = 0;
  const SPUReportHeader header =
      SPU_report_header_init(spu::app::kScheduledWakeReport, 1 + sizeof(kText));
  const spu::Bytes pieces[] = {base::BytesOf(header), base::BytesOf(reason),
                               std::as_bytes(std::span(kText))};
  host->adapter().send(descriptor(), 1, spu::report_flag::kWake, pieces);
}

void PellumApp::HoldRoutine(void* app) {
  auto& self = *static_cast<PellumApp*>(app);
  if (self.dram_hold_seconds_ != 0) {
    self.dram_end_source_.arm(base::Seconds(self.dram_hold_seconds_));
  } else {
    spu::dram::ReleaseSharedSource();
  }
}

void PellumApp::StartDramHold() { spu::dram::RunWhenAvailable(HoldRoutine, this, false); }

void PellumApp::EndDramHold() { spu::dram::ReleaseSharedSource(); }

void PellumApp::SleepAwakeRoutine(void*) {
  RunLoop::pausePulse();
  {
    const kernel::PowerHold awake;
    MRL_thread_sleep(base::Milliseconds(1000));
  }
  RunLoop::resumePulse();
}

void PellumApp::BusyWait() {
  const auto wait = [this] {
    const base::Micros until = SPU_get_current_timestamp() + busy_length_;
    while (SPU_get_current_timestamp() < until) hal::relax();
  };
  if (!busy_masked_) return wait();
  const kernel::InterruptsMasked masked;
  wait();
}

void PellumApp::OnPowerChange(kernel::PowerState from, kernel::PowerState to) {
  const base::Micros now = SPU_get_current_timestamp();
  if (power_.last_change == base::Micros{}) power_.last_change = now;
  if (from == kernel::PowerState::kIdle) power_.idle_total += now - power_.last_change;
  if (from == kernel::PowerState::kRunning) power_.running_total += now - power_.last_change;
  if (to == power_.last_state) return;
  if (from == kernel::PowerState::kIdle) ++power_.idle_exits;
  if (from == kernel::PowerState::kRunning) ++power_.running_exits;
  power_.last_change = now;
  power_.last_state = to;
}

SPUService* aopfw::CreateAppService() { return spu::MakeStatic<PellumApp>(); }
