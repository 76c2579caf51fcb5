// The test image's commands for the endpoint scenarios.
#include "kernel/tests/image/wire/endpoint_commands.h"

#include <algorithm>
#include <array>

#include "base/fourcc.h"
#include "hal/registers.h"
#include "kernel/abort.h"
#include "kernel/core/heap.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/workloop.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/console.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/endpoints/syslog.h"
#include "kernel/endpoints/trace.h"
#include "kernel/image_config.h"
#include "kernel/tests/image/commands.h"

namespace ktest {
namespace {

using namespace wire;
using Command = EndpointCommand;

/// Runs a function somewhere else than on the main thread, and waits for it.
class Errand {
 public:
  using Function = uint64_t (*)(uint64_t argument);

  uint64_t InInterrupt(Function function, uint64_t argument) {
    return Run(function, argument, [this] { MRL_timer_call_after(&timer_, base::Micros(10)); });
  }

  uint64_t OnWorkLoop(Function function, uint64_t argument) {
    MRL_workloop_add_event_source(_mrl_mbi_workloop(), &source_);
    return Run(function, argument, [this] { _mrl_event_source_signal(&source_); });
  }

 private:
  uint64_t Run(Function function, uint64_t argument, auto start) {
    function_ = function;
    value_ = argument;
    start();
    MRL_semaphore_wait(&done_);
    return value_;
  }

  static void Perform(void* errand) {
    auto& self = *static_cast<Errand*>(errand);
    self.value_ = self.function_(self.value_);
    MRL_semaphore_signal(&self.done_);
  }
  static bool PerformOnce(void* errand) {
    Perform(errand);
    return false;
  }

  Function function_ = nullptr;
  uint64_t value_ = 0;
  mrl_semaphore done_;
  _mrl_timer_call timer_{.callback = Perform, .argument = this};
  mrl_event_source source_{.action = PerformOnce, .argument = this};
};

constinit Errand errand;
constinit uint64_t sink_count = 0;
constinit uint64_t sink_batch = 0;
constinit uint64_t refreshes = 0;
constinit uint32_t traced = 0;

uint64_t Send(uint64_t timeout) {
  return MRL_mbi_endpoint_send_msg(kDataEndpoint, 0, base::Micros(timeout));
}

uint64_t SendSeries(uint64_t count) {
  for (uint64_t word = 0; word < count; ++word) {
    MRL_TRY(MRL_mbi_endpoint_send_msg(kDataEndpoint, word, MRL_WAIT_FOREVER));
  }
  return MRL_ST_OK;
}

uint64_t Receive(uint64_t timeout) {
  uint64_t word;
  MRL_TRY(MRL_mbi_endpoint_receive_msg(kDataEndpoint, &word, base::Micros(timeout)));
  return word;
}

bool Sink(void*, uint64_t word) {
  if (word == sink_count) ++sink_count;
  if (sink_batch != 0 && sink_count % sink_batch == 0) {
    MRL_mbi_endpoint_send_msg(kDataEndpoint, sink_count, MRL_NO_WAIT);
  }
  return true;
}

template <uint32_t kFlags = 0>
uint64_t Log(uint64_t count) {
  for (unsigned i = 0; i < count; ++i) MRL_SYSLOG(MRL_SYSLOG_INFO | kFlags, "line %u", i);
  return MRL_ST_OK;
}

void LogText(uint64_t length) {
  std::array<char, 128> text{};
  std::fill_n(text.begin(), std::min(length, text.size() - 1), 'x');
  MRL_syslog_printf(MRL_SYSLOG_ERROR, "0123456789abcdefghijKLMNOPQRSTUVWXYZ.cpp", 123, "%s",
                    text.data());
}

[[gnu::noinline]] void GiveUp(uint64_t value) {
  MRL_abort("gave up at %u", static_cast<unsigned>(value));
}

[[gnu::noinline]] void StoreToNull() {
  hal::Window(hal::Address(0)).write32(0, 1);
  MRL_abort("the store went through");
}

size_t WriteEndlessSection(void*, std::span<std::byte> space) {
  std::ranges::fill(space, std::byte{1});
  return SIZE_MAX;
}

size_t WriteCrashingSection(void*, std::span<std::byte>) { MRL_abort("in a section"); }

MRL_status AddStateChannel(uint32_t states) {
  const auto read = [](void*, uint32_t index, uint64_t* second_value) -> uint64_t {
    *second_value = 100 * index;
    return refreshes + index;
  };
  return MRL_ioreport_add_state_channel(
      {.id = kStateChannel, .group = "Probe", .subgroup = "States", .value_count = states}, read,
      nullptr);
}

MRL_status AddChannels() {
  MRL_TRY(MRL_ioreport_add_simple_channel(
      {.id = kSimpleChannel, .group = "A name of more than sixteen", .attributes = 7, .unit = 9},
      [](void*) { return ++refreshes; }, nullptr));
  MRL_TRY(AddStateChannel(3));
  return MRL_ioreport_add_array_channel(
      {.id = kArrayChannel, .group = "Probe", .subgroup = "Squares", .value_count = 4},
      [](void*, uint32_t index) -> uint64_t { return index * index; }, nullptr);
}

uint64_t FillReportBuffer() {
  uint64_t added = 0;
  const auto read = [](void*) -> uint64_t { return 1; };
  while (MRL_ioreport_add_simple_channel({.id = added}, read, nullptr) == MRL_ST_OK) ++added;
  return added;
}

class RecordingDevice final : public mrl_device {
 public:
  explicit RecordingDevice(mrl_dev_operation refused) : refused_(refused) {}
  uint64_t seen() const { return seen_; }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument first,
                       mrl_argument second) override {
    Note(operation);
    if (!second.flag()) Note(first.number());  // Not a callback.
    return operation == refused_ ? MRL_ST_BAD_REQUEST : MRL_ST_OK;
  }
  MRL_status TransferBlocking(mrl_transfer_kind, std::span<std::byte> text,
                              size_t& moved) override {
    Note(std::to_integer<uint8_t>(text.front()));
    moved = 1;
    return MRL_ST_OK;
  }
  void Note(uint8_t byte) { seen_ = seen_ << 8 | byte; }

  const mrl_dev_operation refused_;
  uint64_t seen_ = 0;
};

uint64_t UseConsole(mrl_dev_operation refused) {
  RecordingDevice device(refused);
  mrl_console console;
  MRL_TRY(MRL_console_set_input_device(&console, &device));
  MRL_TRY(MRL_console_add_output_device(&console, &device));
  MRL_TRY(MRL_console_write(&console, "ok"));
  free(console.outputs.data());
  return device.seen();
}

uint64_t RunCommand(uint8_t command, uint64_t argument) {
  static constexpr const char* kStateNames[] = {"OFF", "ON", "STANDBY-LONG"};
  switch (static_cast<Command>(command)) {
    case Command::kSend:
      return Send(argument);
    case Command::kSendTo:
      return MRL_mbi_endpoint_send_msg(base::Low32(argument), 0, MRL_NO_WAIT);
    case Command::kSendFromInterrupt:
      return errand.InInterrupt(Send, argument);
    case Command::kSendSeries:
      return SendSeries(argument);
    case Command::kReceive:
      return Receive(argument);
    case Command::kAttachSink:
      sink_batch = argument;
      return MRL_mbi_endpoint_attach(kDataEndpoint, Sink, nullptr);
    case Command::kDetachSink:
      return MRL_mbi_endpoint_detach(kDataEndpoint);
    case Command::kReplaySink:
      return MRL_mbi_endpoint_replay(kDataEndpoint);
    case Command::kSinkCount:
      return sink_count;
    case Command::kLog:
      return Log(argument);
    case Command::kLogWithoutWaiting:
      return Log<MRL_SYSLOG_NO_WAIT>(argument);
    case Command::kLogOnWorkLoop:
      return errand.OnWorkLoop(Log, argument);
    case Command::kLogFromInterrupt:
      return errand.InInterrupt(Log, argument);
    case Command::kLogText:
      LogText(argument);
      break;
    case Command::kLogAtLevel:
      MRL_SYSLOG(argument, "at level %u", base::Low32(argument));
      break;
    case Command::kFlushLog:
      MRL_syslog_flush();
      break;
    case Command::kAbort:
      GiveUp(argument);
      break;
    case Command::kStoreToNull:
      StoreToNull();
      break;
    case Command::kAddEndlessSection:
      return MRL_crashlog_register_handler(base::FourCc("Cend"), 1, WriteEndlessSection, nullptr);
    case Command::kAddCrashingSection:
      return MRL_crashlog_register_handler(base::FourCc("Cbad"), 1, WriteCrashingSection, nullptr);
    case Command::kSetCrashBuffer:
      return _mrl_crashlog_set_buffer({static_cast<std::byte*>(malloc(argument)), argument});
    case Command::kAddChannels:
      return AddChannels();
    case Command::kAddStateChannel:
      return AddStateChannel(argument);
    case Command::kFillReportBuffer:
      return FillReportBuffer();
    case Command::kNameStates:
      return _mrl_ioreport_set_values(kStateChannel, argument, kStateNames);
    case Command::kTrace:
      for (uint64_t i = 0; i < argument; ++i) MRL_trace(kTraceCode, traced++, 2, 3, 4);
      break;
    case Command::kTraceOtherClass:
      MRL_trace(kOtherTraceCode);
      break;
    case Command::kUseConsole:
      return UseConsole(argument);
    case Command::kFreeHeap:
      return MRL_heap_free();
  }
  return MRL_ST_OK;
}

void Start() {
  for (unsigned i = 0; i < kEarlyLines; ++i) MRL_SYSLOG(MRL_SYSLOG_INFO, "early %u", i);
  if (!MRL_mbi_endpoint_find("ktrace")) return;
  const MRL_status status = MRL_trace_init({
      .ring_entries = kTraceEntries,
      .notify_threshold = kTraceThreshold,
      .enabled = false,
      .time_type = 1,
      .overflow_code = kTraceOverflowCode,
      .owns_buffers = kernel::kImageConfig.endpoints.syslog.firmware_provides_buffer,
  });
  if (status != MRL_ST_OK) MRL_abort("trace: %x", status);
}

}  // namespace

constinit const CommandGroup kEndpointCommands{.start = Start, .run = RunCommand};

}  // namespace ktest
