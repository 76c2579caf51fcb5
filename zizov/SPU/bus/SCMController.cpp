#include "zizov/SPU/bus/SCMController.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/arch/cache.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/scm/dma_buffer.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/service/spu.h"

using spu::bus::kScmRunFailed;
using spu::bus::OpType;
using spu::bus::TransferOp;

using spu::bus::TransferList;
namespace {

constexpr base::Micros kTransferTimeout{50'000};
constexpr size_t kMostBufferBytes = 0xFFFF;
constexpr uint8_t kFillByte = 0xCC;
/// The pin configuration bit that hands its edges to the module's trigger.
constexpr uint32_t kScmTriggerPin = 0x800;
/// Any of these marks a failed transfer.
constexpr uint32_t kFailureBits = 0x90000000;
constexpr uint32_t kPending = 1;

uint64_t Now() { return SPU_get_current_timestamp().count(); }

/// The module's report of a run that failed, which the driver hears of as a capture.
void OnFailedCapture(void* argument) {
  auto& target = *static_cast<SCMTarget*>(argument);
  target.capture_pending = true;
  target.RecordError(kScmRunFailed, SPU_get_current_timestamp().count());
  target.completion();
}

/// The module's report of a capture, in interrupt context.
void OnCapture(void* argument) {
  auto& target = *static_cast<SCMTarget*>(argument);
  target.capture_pending = true;
  target.completion();
}

/// One synchronous run: whichever of completion, failure and time-out comes first decides.
struct TransferWait {
  std::atomic<uint32_t> status = kPending;
  mrl_semaphore done;
  _mrl_timer_call timer{
      .callback = [](void* self) { static_cast<TransferWait*>(self)->Finish(MRL_ST_TIMED_OUT); },
      .argument = this};

  TransferWait() { SPU_ASSERT_KERNEL(MRL_semaphore_init(&done)); }
  ~TransferWait() { (void)MRL_semaphore_uninit(&done); }
  void Finish(MRL_status result) {
    uint32_t expected = kPending;
    if (status.compare_exchange_strong(expected, result)) MRL_semaphore_signal(&done);
  }
  void Succeeded() { Finish(MRL_ST_OK); }
  void Failed() { Finish(kScmRunFailed); }
  MRL_status result() const { return MRL_status{status.load()}; }
};

std::span<uint32_t> Allocate(size_t bytes) {
  auto* block = static_cast<uint32_t*>(aligned_alloc(kernel::scm::DmaBuffer::Alignment(), bytes));
  SPU_ASSERT_VALUE(block != nullptr, bytes);
  return {block, bytes / sizeof(uint32_t)};
}

/// The caller's buffer when it has one, which must be large enough, or one of `bytes`.
std::span<uint32_t> BufferFor(std::span<uint32_t> given, size_t bytes, bool& owned) {
  SPU_ASSERT_VALUE(bytes <= kMostBufferBytes, bytes);
  owned = given.empty();
  if (owned) return Allocate(bytes);
  SPU_ASSERT_VALUE(given.size_bytes() >= bytes, bytes);
  return given;
}

void Fill(std::span<uint32_t> words) {
  std::memset(words.data(), kFillByte, words.size_bytes());
  MRL_cache_clean(words.data(), words.size_bytes());
}

}  // namespace

void spu::bus::SPU_check_op_type(const TransferOp& op) {
  SPU_ASSERT_VALUE(op.type <= kLastKnownType, op.type);
}

// Statistics.

void SCMTarget::RecordError(MRL_status status, uint64_t time) {
  const auto bump = [this](size_t index) {
    if (errors[index] != UINT8_MAX) ++errors[index];
  };
  bump(0);
  const auto* found = std::ranges::find(kCountedErrors, status);
  bump(found != std::end(kCountedErrors) ? 1 + (found - std::begin(kCountedErrors))
                                         : kErrorCounters - 1);
  Failure& failure = failures[failure_index];
  failure.program.fill(0);
  std::copy_n(program.begin(), std::min(program.size(), failure.program.size()),
              failure.program.begin());
  failure.time = time;
  failure_index ^= 1;
}

// Channels.

mrl_scm_channel& SCMController::Channel(const SCMTarget& target) const {
  mrl_scm_channel* channel = scm_.channel(target.channel);
  SPU_ASSERT_VALUE(channel != nullptr, target.channel);
  return *channel;
}

void SCMController::SendConfiguration(SCMTarget& target, const mrl_scm_channel_config& config) {
  SPU_ASSERT_KERNEL(_mrl_scm_send_command(&scm_, target.channel, config));
  if (!callback_installed_) {
    _mrl_scm_set_callback(&scm_, OnEvent, this);
    callback_installed_ = true;
  }
}

uint32_t SCMController::OnEvent(mrl_scm_device*, uint32_t channel, void* self,
                                mrl_scm_error_kind kind, MRL_status status, uint64_t detail) {
  auto& controller = *static_cast<SCMController*>(self);
  const uint32_t count = controller.events_.fetch_add(1, std::memory_order_relaxed);
  controller.recent_events_[count % controller.recent_events_.size()] = {
      .time = Now(),
      .channel = channel,
      .kind = static_cast<uint32_t>(kind) << 16 | status,
      .argument = detail};
  return 1;  // The hub recovers: the failed transfer is reported to its caller.
}

void SCMController::releaseChannel(SCMTarget& target) {
  SPU_ASSERT_KERNEL(scm_.ReleaseChannel(target.channel));
}

void SCMController::armTrigger(SCMTarget& target, bool active_high) {
  target.active_high = active_high;
  SPU_ASSERT_KERNEL(Channel(target).SetTrigger(true, active_high));
  if (target.gpio != nullptr) {
    SPU_ASSERT_KERNEL(
        target.gpio->Configure(target.pin, target.gpio_configuration | kScmTriggerPin));
  }
}

void SCMController::setBuffers(SCMTarget& target, std::span<uint32_t> program,
                               std::span<uint32_t> captures) {
  FreeOwnedBuffers(target);
  target.program = program;
  target.captures = captures;
}

void SCMController::FreeOwnedBuffers(SCMTarget& target) {
  if (target.program_owned) free(target.program.data());
  if (target.captures_owned) free(target.captures.data());
  if (target.program_owned) target.program = {};
  if (target.captures_owned) target.captures = {};
  target.program_owned = target.captures_owned = false;
}

// Programs.

void SCMController::LogList(const SCMTarget& target, TransferList list) const {
  constexpr const char* kName = "DumpSequence";
  const unsigned address_bits = target.format->address_bytes * 8;
  for (const TransferOp& op : list) {
    switch (op.kind()) {
      case OpType::kRead:
        SPU_INFO("%s: Read      [%02x]", kName, op.length);
        break;
      case OpType::kWrite: {
        const auto bytes = op.bytes();
        SPU_INFO("%s: Write     [%02x] %02x...", kName, op.length,
                 bytes.empty() ? 0u : static_cast<unsigned>(bytes[0]));
        break;
      }
      case OpType::kReadAddress:
        SPU_INFO("%s: ReadReg%02u [%02x]", kName, address_bits,
                 static_cast<unsigned>(op.data.value));
        break;
      case OpType::kWriteAddress:
        SPU_INFO("%s: WriteReg%02u[%02x]", kName, address_bits,
                 static_cast<unsigned>(op.data.value));
        break;
      default:
        break;
    }
  }
}

void SCMController::buildProgram(SCMTarget& target, TransferList list, uint32_t captures) {
  SPU_ASSERT(target.format != nullptr);
  if ((target.format->debug & 1) != 0) LogList(target, list);
  const size_t alignment = kernel::scm::DmaBuffer::Alignment();
  std::span<uint32_t> given_program = target.program_owned ? std::span<uint32_t>() : target.program;
  std::span<uint32_t> given_captures =
      target.captures_owned ? std::span<uint32_t>() : target.captures;
  FreeOwnedBuffers(target);

  const uint32_t words = programWords(target, list);
  const size_t program_bytes = base::AlignUp(size_t{words} * 4, alignment);
  target.program = BufferFor(given_program, program_bytes, target.program_owned);
  Fill(target.program);
  encode(target, list, target.program.first(words));
  MRL_cache_clean(target.program.data(), program_bytes);
  mrl_scm_channel& channel = Channel(target);
  SPU_ASSERT_KERNEL(channel.UseProgram(target.program.first(words)));

  const uint32_t capture_words = resultWords(target, list);
  const size_t capture_bytes = base::AlignUp((size_t{capture_words} * 4 + 8) * captures, alignment);
  target.captures = BufferFor(given_captures, capture_bytes, target.captures_owned);
  Fill(target.captures);
  channel.SetTimestamps(true);
  SPU_ASSERT_KERNEL(channel.SetBuffer(target.captures, capture_words, captures));

  target.program_bytes = words * 4;
  SPU_ASSERT_KERNEL(channel.SetCallback(mrl_scm_event::kData, {OnCapture, &target}));
}

void SCMController::prepare(SCMTarget& target, mrl_callback<> done, mrl_callback<> failed,
                            TransferList list) {
  installErrorCallback(target, failed);
  target.completion = done;
  buildProgram(target, list, 1);
  SPU_ASSERT_KERNEL(Channel(target).Enable(true));
  if (target.gpio != nullptr) enableTrigger(target, true);
}

void SCMController::prepareNotify(SCMTarget& target, mrl_callback<> callback, TransferList list) {
  prepare(target, callback, {OnFailedCapture, &target}, list);
}

void SCMController::startTriggered(SCMTarget& target, mrl_callback<> callback, TransferList list,
                                   uint32_t captures) {
  target.completion = callback;
  buildProgram(target, list, captures);
  target.enabled = true;
  mrl_scm_channel& channel = Channel(target);
  channel.SetOneShot(true);
  SPU_ASSERT_KERNEL(channel.SetTrigger(true, target.active_high));
  SPU_ASSERT_KERNEL(channel.Enable(true));
}

void SCMController::StartTimed(SCMTarget& target, mrl_callback<> callback, TransferList list,
                               uint32_t captures, base::Micros interval, bool periodic) {
  target.completion = callback;
  buildProgram(target, list, captures);
  target.enabled = true;
  mrl_scm_channel& channel = Channel(target);
  channel.SetOneShot(!periodic);
  const uint64_t ticks = uint64_t{scm_.clock_hertz()} * interval.count() / 1'000'000;
  SPU_ASSERT_VALUE(ticks >= 1 && ticks - 1 <= 0x3FFFFFFF, ticks);
  SPU_ASSERT_KERNEL(channel.SetPeriod(true, static_cast<uint32_t>(ticks - 1)));
  SPU_ASSERT_KERNEL(channel.Enable(true));
}

void SCMController::startPeriodic(SCMTarget& target, mrl_callback<> callback, TransferList list,
                                  uint32_t captures, base::Micros interval) {
  StartTimed(target, callback, list, captures, interval, true);
}

void SCMController::startPeriodicOnce(SCMTarget& target, mrl_callback<> callback, TransferList list,
                                      uint32_t captures, base::Micros interval) {
  StartTimed(target, callback, list, captures, interval, false);
}

void SCMController::startOnce(SCMTarget& target) { SPU_ASSERT_KERNEL(Channel(target).RunOnce()); }

void SCMController::enableTrigger(SCMTarget& target, bool on) {
  target.enabled = on;
  if (!on || !target.capture_pending) {
    SPU_ASSERT_KERNEL(Channel(target).SetTrigger(on, target.active_high));
  }
}

void SCMController::setTriggerEdge(SCMTarget& target, bool active_high) {
  target.active_high = active_high;
  SPU_ASSERT_KERNEL(Channel(target).SetTrigger(target.enabled, active_high));
}

// Synchronous transfers.

MRL_status SCMController::transfer(SCMTarget& target, TransferList list,
                                   std::span<std::byte> buffer) {
  if (target.format == nullptr) return MRL_ST_BAD_ARGUMENT;
  const kernel::LockGuard channel_guard(transfer_locks_[target.channel % transfer_locks_.size()]);
  TransferWait wait;
  prepare(target, mrl_callback<>::To<&TransferWait::Succeeded>(&wait),
          mrl_callback<>::To<&TransferWait::Failed>(&wait), list);
  MRL_status started = MRL_ST_OK;
  {
    const kernel::InterruptsMasked masked;
    started = Channel(target).RunOnce();
  }
  MRL_status status = started;
  if (!MRL_ST_IS_ERROR(started) && (started & 0x10000000) == 0) {
    MRL_timer_call_after(&wait.timer, kTransferTimeout);
    SPU_ASSERT_KERNEL(MRL_semaphore_wait(&wait.done));
    MRL_timer_cancel(&wait.timer);
    status = wait.result();
  }
  if (status == MRL_ST_TIMED_OUT && reset_on_timeout_) {
    (void)MRL_dev_control(&scm_, MRL_DEV_REINIT);
  }
  if ((status & kFailureBits) != 0) {
    target.RecordError(status, Now());
    std::ranges::fill(buffer, std::byte{0});
  } else if (!fetchCapture(target, list, buffer)) {
    std::ranges::fill(buffer, std::byte{0});
  }
  stop(target);
  installErrorCallback(target, {});
  FreeOwnedBuffers(target);
  return status;
}

// Captures.

bool SCMController::fetchCapture(SCMTarget& target, TransferList list, std::span<std::byte> buffer,
                                 base::Ticks* time) {
  ++fetches_;
  mrl_scm_channel& channel = Channel(target);
  uint32_t available = 0;
  if (MRL_ST_IS_ERROR(channel.SamplesAvailable(available)) || available == 0) return false;
  const std::span<const uint32_t> record = channel.NextSample();
  if (record.size() < kernel::wire::scm::kTimestampWords) return false;
  if (time != nullptr) {
    const auto stamp = *base::Load<kernel::wire::scm::Timestamp>(std::as_bytes(record));
    *time = base::Ticks(
        base::Join32(kernel::wire::scm::Timestamp::kHighBits.in(stamp.high), stamp.low));
  }
  const std::span<const uint32_t> words = record.subspan(kernel::wire::scm::kTimestampWords);
  target.last_capture.fill(0);
  std::copy_n(words.begin(), std::min(words.size(), target.last_capture.size()),
              target.last_capture.begin());
  decode(target, list, words, buffer);
  SPU_ASSERT_KERNEL(channel.Consume(1));
  return true;
}

size_t SCMController::captureBytes(const SCMTarget& target, TransferList list, uint32_t count,
                                   bool timestamps) const {
  return (timestamps ? 8 : 0) + size_t{count} * resultWords(target, list) * 4;
}

void SCMController::restart(SCMTarget& target) {
  if (target.enabled) SPU_ASSERT_KERNEL(Channel(target).SetTrigger(true, target.active_high));
}

void SCMController::acknowledgeCapture(SCMTarget& target) {
  {
    const kernel::InterruptsMasked masked;
    if (target.capture_pending) {
      SCMTarget::Timing& timing = target.timings[target.timing_index];
      timing.acknowledge_start = Now();
      target.capture_pending = false;
      restart(target);
      timing.acknowledge_end = Now();
      target.timing_index ^= 1;
    }
  }
  SPU_ASSERT_KERNEL(Channel(target).EnableInterrupt(mrl_scm_event::kData));
}

void SCMController::stop(SCMTarget& target) {
  target.enabled = false;
  mrl_scm_channel& channel = Channel(target);
  SPU_ASSERT_KERNEL(channel.Stop());
  SPU_ASSERT_KERNEL(channel.SetCallback(mrl_scm_event::kData, {}));
}
