#include "zizov/SPU/profile/ProfileService.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/interrupts.h"
#include "kernel/power_callback.h"
#include "zizov/SPU/profile/profilers.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/aopfw/services.h"

namespace {

namespace profile = spu::profile;
namespace code = profile::code;
using spu::Status;
using Record = spu::profile::Record;
using ConfigureRecord = spu::profile::ConfigureRecord;

constexpr size_t kRecordSize = sizeof(Record);
constexpr size_t kHeapAlignment = 8;
constexpr size_t kMaxArguments = 6;
constexpr size_t kEntryRoom = 64;

/// Applied at system ready; entries marked '+' at init.
constexpr const char* kDefaultConfiguration =
    "7:5:1,7:6:1,6:0:1ff,6:1:1ff,6:2:1ff,0:5:1,c:0:ff,c:1:ff,c:2:ff,c:3:ff,d:0:ff";

constinit ProfileService* service_instance = nullptr;

/// A hexadecimal number, up to the first character that is not one.
uint32_t Hex(const char*& text) {
  uint32_t value = 0;
  for (;; ++text) {
    const char c = *text;
    if (c >= '0' && c <= '9') {
      value = value << 4 | static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value << 4 | static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return value;
    }
  }
}

}  // namespace

ProfileService::ProfileService() { service_instance = this; }

ProfileService* ProfileService::instance() { return service_instance; }

Profiler* ProfileService::profiler(uint32_t index) {
  if (service_instance == nullptr || index >= profile::kProfilerCount) return nullptr;
  return service_instance->profilers_[index];
}

void ProfileService::Register(Profiler& profiler) {
  if (profiler.index() < profilers_.size()) profilers_[profiler.index()] = &profiler;
}

base::Micros ProfileService::Clock() const {
  if (!clock_offset_active_) return SPU_get_current_timestamp();
  return SPU_ticks_to_us(SPU_get_current_ticks()) + clock_offset_;
}

void ProfileService::OnPower(kernel::PowerState, kernel::PowerState to) {
  if (to == kernel::PowerState::kRunning) {
    clock_offset_ = SPU_get_current_timestamp() - SPU_ticks_to_us(SPU_get_current_ticks());
    clock_offset_active_ = true;
  } else if (to == kernel::PowerState::kIdle) {
    clock_offset_active_ = false;
  }
}

// Producing.

void ProfileService::Push(const Record& record) {
  {
    const kernel::InterruptsMasked masked;
    ring_.write(&record, /*overwrite=*/true);
  }
  // A thread with interrupts masked, or an interrupt, leaves the drain to the next producer.
  if (queue_on_ && MRL_arch_in_thread_context() && MRL_are_interrupts_enabled() &&
      Fill() > threshold_)
    RequestDrain();
}

void ProfileService::RecordArguments(uint32_t record_code, base::Micros time,
                                     std::initializer_list<uint32_t> arguments) {
  RecordArguments(record_code, NextSequence(), time, arguments);
}

void ProfileService::RecordArguments(uint32_t record_code, uint32_t sequence, base::Micros time,
                                     std::initializer_list<uint32_t> arguments) {
  SPU_ASSERT_VALUE(arguments.size() <= kMaxArguments, arguments.size());
  Record record{.code = record_code,
                .sequence = sequence,
                .time = (time == base::Micros{} ? Clock() : time).count()};
  std::ranges::copy(arguments, record.body);
  Push(record);
}

void ProfileService::RecordData(uint32_t record_code, spu::Bytes data) {
  const uint32_t sequence = NextSequence();
  const uint64_t time = Clock().count();
  size_t offset = 0;
  do {
    const size_t length = std::min<size_t>(data.size() - offset, 24);
    Record record{.code = record_code, .sequence = sequence, .time = time};
    profile::DataChunk chunk{.total_length = static_cast<uint16_t>(data.size()),
                             .length = static_cast<uint16_t>(length),
                             .offset = static_cast<uint16_t>(offset)};
    std::copy_n(data.begin() + offset, length, chunk.data);
    std::memcpy(record.body, &chunk, sizeof(chunk));
    Push(record);
    offset += length;
  } while (offset < data.size());
}

uint32_t ProfileService::Fill() const {
  const kernel::InterruptsMasked masked;
  return ring_.fill();
}

// Life cycle.

Status ProfileService::init(RunLoop& loop) {
  drain_source_.setAction<&ProfileService::Drain>(this);
  loop.addEventSource(drain_source_);
  if (MRL_ST_IS_ERROR(kernel::RegisterPowerCallback<&ProfileService::OnPower>(this)))
    return spu::kError;
  if (heap_.buffer == nullptr) {
    if (heap_.fixed) SPU_assert_failed("profile_heap", 24, 0);
    heap_.buffer = static_cast<std::byte*>(aligned_alloc(kHeapAlignment, heap_.size));
    if (heap_.buffer == nullptr) SPU_assert_failed("profile_heap", 24, heap_.size);
  }
  for (Profiler* profiler : profilers_) {
    if (profiler != nullptr) SPU_TRY(profiler->init(loop, heap_));
  }
  SPU_TRY(TakeRing());
  max_threshold_ = threshold_ = static_cast<uint32_t>(ring_.capacityBytes() / (2 * kRecordSize));
  return ApplyText(kDefaultConfiguration, /*at_init=*/true);
}

/// The ring takes what the profilers left of the heap, less one word.
Status ProfileService::TakeRing() {
  const size_t remaining = heap_.remaining;
  const size_t usable = remaining > 8 ? remaining - 8 : 0;
  const size_t rounded = (usable + kHeapAlignment - 1) / kHeapAlignment * kHeapAlignment;
  if (rounded > remaining) SPU_assert_failed("profile_heap", 31, rounded);
  heap_.remaining -= rounded;
  std::byte* const storage = heap_.buffer + heap_.size - remaining;
  ring_ =
      CircularBuffer(spu::MutableBytes(storage, usable / kRecordSize * kRecordSize), kRecordSize);
  ring_.clear();
  return spu::kOk;
}

void ProfileService::systemReady(RunLoop& loop) {
  if (endpoint() != nullptr)
    SPU_service_unregister_data_callback(descriptor(), endpoint(), endpoint());
  size_t count = 0;
  for (Profiler* profiler : profilers_) {
    if (profiler == nullptr) continue;
    profiler->systemReady(loop, heap_);
    ++count;
  }
  SPU_INFO("ProfileService ready; num-profilers=%d [thr=%d, size=%d]", static_cast<int>(count),
           static_cast<int>(threshold_), static_cast<int>(ring_.capacityBytes()));
  SPU_INFO("ProfileService cfg=%s", kDefaultConfiguration);
  ApplyText(kDefaultConfiguration, /*at_init=*/false);
  deadline_timer_.init(
      [](void* service) {
        auto& self = *static_cast<ProfileService*>(service);
        self.deadline_ = base::Micros::max();
        self.FlushMarker();
        return false;
      },
      this);
  loop.addEventSource(deadline_timer_);
}

// Configuration text.

Status ProfileService::ApplyText(const char* text, bool at_init) {
  while (*text != '\0') {
    const char* const end = std::strchr(text, ',') ?: text + std::strlen(text);
    char entry[kEntryRoom] = {};
    std::memcpy(entry, text, std::min<size_t>(end - text, kEntryRoom - 1));
    if (const Status status = ApplyEntry(entry, at_init); status != spu::kOk) {
      SPU_FAIL(status);
      ClearAllMasks();
      return status;
    }
    text = *end == ',' ? end + 1 : end;
  }
  return spu::kOk;
}

Status ProfileService::ApplyEntry(const char* entry, bool at_init) {
  const bool marked = *entry == '+';
  if (marked) ++entry;
  const size_t colons = std::ranges::count(std::string_view(entry), ':');
  if (colons != 2) return SPU_FAIL(spu::kError);
  const char* const second = std::strchr(entry, ':') + 1;
  const char* const third = std::strchr(second, ':') + 1;
  const char* cursor = entry;
  const uint32_t profiler_index = Hex(cursor);
  cursor = second;
  const uint32_t event = Hex(cursor);
  cursor = third;
  const uint32_t mask = Hex(cursor);
  if (marked != at_init) return spu::kOk;
  Profiler* const target = profiler(profiler_index);
  if (target == nullptr) return spu::kOk;
  const Status status = target->configure({.profiler = profiler_index,
                                           .event = event,
                                           .operation = ConfigureRecord::kSetMask,
                                           .mask = mask});
  return status == spu::kOk ? status : SPU_FAIL(status);
}

void ProfileService::ClearAllMasks() {
  for (Profiler* target : profilers_) {
    if (target != nullptr)
      target->configure({.profiler = target->index(), .operation = ConfigureRecord::kClearAll});
  }
}

// Properties and commands.

Status ProfileService::getProperty(uint32_t key, Reply& reply, Context context) {
  const auto word = [&](uint32_t value) {
    return reply.capacity() < 4 ? SPU_FAIL(spu::kBadArgument) : reply.Set(value);
  };
  switch (key) {
    case profile::property::kConfiguration:
      return ListConfiguration(reply);
    case profile::property::kRecords:
      return ReadRecords(reply);
    case profile::property::kDeadline: {
      if (deadline_ == base::Micros::max()) return word(0);
      const base::Micros now = SPU_get_current_timestamp();
      return word(now >= deadline_ ? 0xFFFFFFFF : static_cast<uint32_t>((deadline_ - now).count()));
    }
    case profile::property::kQueue:
      return word(queue_on_);
    case profile::property::kHostFlag:
      return word(host_flag_);
    case profile::property::kLastSequence:
      return word(sequence_.load());
    default:
      return SPUService::getProperty(key, reply, context);
  }
}

Status ProfileService::ListConfiguration(Reply& reply) {
  const spu::MutableBytes room = reply.buffer();
  std::ranges::fill(room, std::byte{0});
  std::array<ConfigureRecord, spu::kMaxReplyLength / sizeof(ConfigureRecord)> records{};
  const size_t capacity = std::min(records.size(), room.size() / sizeof(ConfigureRecord));
  size_t count = 0;
  for (Profiler* target : profilers_) {
    if (target != nullptr) SPU_CHECK(target->list(std::span(records).first(capacity), count));
  }
  reply.SetLength(spu::Gather(std::array{std::as_bytes(std::span(records).first(count))}, room));
  return spu::kOk;
}

Status ProfileService::ReadRecords(Reply& reply) {
  if (reply.capacity() == 0) return SPU_FAIL(spu::kBadArgument);
  const size_t wanted = reply.capacity() / kRecordSize;
  if (Fill() != 0 && Fill() < wanted) FlushProfilers();
  size_t taken = 0;
  const kernel::InterruptsMasked masked;
  while (taken < wanted && ring_.fill() != 0) {
    ring_.read(reply.buffer().data() + taken * kRecordSize);
    ++taken;
  }
  reply.SetLength(taken * kRecordSize);
  return spu::kOk;
}

Status ProfileService::setProperty(uint32_t key, Bytes data, Context context) {
  switch (key) {
    case profile::property::kConfiguration:
      return Configure(data);
    case profile::property::kDeadline:
      return SetDeadline(data);
    case profile::property::kQueue:
      return SetQueue(data);
    case profile::property::kHostFlag: {
      const std::optional<uint32_t> value = spu::LoadExactly<uint32_t>(data);
      if (!value) return SPU_FAIL(spu::kBadArgument);
      host_flag_ = *value != 0;
      return spu::kOk;
    }
    default:
      return SPUService::setProperty(key, data, context);
  }
}

Status ProfileService::Configure(Bytes records) {
  const size_t count = records.size() / sizeof(ConfigureRecord);
  for (size_t i = 0; i < count; ++i) {
    const auto record = *base::Load<ConfigureRecord>(records, i * sizeof(ConfigureRecord));
    if (record.profiler > 13) return SPU_FAIL(spu::kBadArgument);
  }
  Status result = spu::kOk;
  for (size_t i = 0; i < count; ++i) {
    const auto record = *base::Load<ConfigureRecord>(records, i * sizeof(ConfigureRecord));
    Profiler* target = profiler(record.profiler);
    const Status status = target != nullptr ? target->configure(record) : spu::kUnsupported;
    if (status == spu::kUnsupported) {
      SPU_INFO("Configuring profiler %d failed", static_cast<int>(record.profiler));
      result = spu::kUnsupported;
    } else if (status != spu::kOk) {
      return status;
    }
  }
  return result;
}

Status ProfileService::SetDeadline(Bytes data) {
  const std::optional<uint32_t> value = spu::LoadExactly<uint32_t>(data);
  if (!value) return SPU_FAIL(spu::kBadArgument);
  if (*value == 0) {
    deadline_ = base::Micros::max();
    return spu::kOk;
  }
  deadline_ = SPU_get_current_timestamp() + base::Micros(*value);
  deadline_timer_.setInterval(base::Micros(*value));
  deadline_timer_.start();
  return spu::kOk;
}

Status ProfileService::SetQueue(Bytes data) {
  const std::optional<profile::QueueSetting> setting =
      spu::LoadExactly<profile::QueueSetting>(data);
  if (!setting) return SPU_FAIL(spu::kBadArgument);
  if (setting->enable == 0) {
    queue_.Unmap(true);
    deadline_ = base::Micros::max();
    deadline_timer_.stop();
    queue_on_ = false;
    return spu::kOk;
  }
  const uint64_t size = (uint64_t{setting->size} + 4095) / 4096 * 4096 & 0x1FFFFF000;
  if (queue_.Map(hal::BusAddress(setting->address), size) != spu::kOk) {
    queue_.Unmap(false);
    return SPU_FAIL(spu::kError);
  }
  queue_.Invalidate(profile::queue::kDataSize, sizeof(uint32_t));
  const uint32_t data_size = *base::Load<uint32_t>(queue_.bytes(), profile::queue::kDataSize);
  // The host's size is checked against what it mapped: whole records, after the control words.
  if (data_size == 0 || data_size % kRecordSize != 0 ||
      data_size > queue_.bytes().size() - profile::queue::kDataOffset) {
    queue_.Unmap(false);
    return SPU_FAIL(spu::kBadArgument);
  }
  queue_data_size_ = data_size;
  threshold_ = std::min<uint32_t>(max_threshold_, data_size / (2 * kRecordSize));
  queue_on_ = true;
  return spu::kOk;
}

Status ProfileService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  namespace command = profile::command;
  switch (opcode) {
    case command::kProfilerCommand: {
      const std::optional<uint32_t> index = base::Load<uint32_t>(in);
      if (!index || in.size() < 8 || *index > 13) return SPU_FAIL(spu::kBadArgument);
      Profiler* target = profiler(*index);
      if (target == nullptr) return spu::kNotFound;
      return target->command(in, reply);
    }
    case command::kReset:
      for (Profiler* target : profilers_) {
        if (target != nullptr) target->reset();
      }
      FlushMarker();
      return spu::kOk;
    case command::kFlush:
      FlushMarker();
      return spu::kOk;
    case command::kDrain:
      if (queue_on_) RequestDrain();
      return spu::kOk;
    case command::kConfigure:
      return Configure(in);
    case command::kApplyText: {
      // The text must end in its terminator, within the input.
      if (in.empty() || in.back() != std::byte{0}) return SPU_FAIL(spu::kBadArgument);
      ClearAllMasks();
      return ApplyText(reinterpret_cast<const char*>(in.data()), false) == spu::kOk ? spu::kOk
                                                                                    : spu::kError;
    }
    case command::kKeepNewest: {
      const std::optional<uint32_t> newest = spu::LoadExactly<uint32_t>(in);
      if (!newest) return SPU_FAIL(spu::kBadArgument);
      const kernel::InterruptsMasked masked;
      if (ring_.fill() > *newest) ring_.skip(ring_.fill() - *newest);
      return spu::kOk;
    }
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

// Flushing and draining.

void ProfileService::FlushProfilers() {
  for (Profiler* target : profilers_) {
    if (target != nullptr && target->enabled()) target->flush();
  }
}

void ProfileService::FlushMarker() {
  if (flag_word_ != 0) {
    const kernel::InterruptsMasked masked;
    ring_.clear();
  }
  Push({.code = code::kFlushMarker, .sequence = NextSequence(), .time = Clock().count()});
  if (queue_on_) RequestDrain();
}

void ProfileService::RequestDrain() { drain_source_.request(); }

bool ProfileService::Drain() {
  if (!queue_on_) return false;
  if (Fill() != 0) FlushProfilers();
  while (DrainRound()) {
  }
  NotifyHost();
  return false;
}

/// Copies the oldest run of records into the queue; true when it took all of a run.
bool ProfileService::DrainRound() {
  const kernel::InterruptsMasked masked;
  const spu::Bytes run = ring_.oldestRun();
  if (run.empty()) return false;
  const spu::MutableBytes area =
      queue_.bytes().subspan(profile::queue::kDataOffset, queue_data_size_);
  queue_.Invalidate(0, profile::queue::kDataOffset);
  const uint32_t read = *base::Load<uint32_t>(queue_.bytes(), profile::queue::kReadOffset);
  uint32_t write = *base::Load<uint32_t>(queue_.bytes(), profile::queue::kWriteOffset);
  if (read >= queue_data_size_ || read % kRecordSize != 0 || write >= queue_data_size_ ||
      write % kRecordSize != 0) {
    SPU_FAIL(spu::kBadArgument);
    return false;
  }
  size_t copied = 0;
  const auto full = [&] { return (write + kRecordSize) % queue_data_size_ == read; };
  while (copied < run.size() && !full()) {
    // One slot always stays free, so that a full queue does not look empty to the host.
    const uint32_t limit = write < read ? read - kRecordSize
                           : read == 0  ? queue_data_size_ - kRecordSize
                                        : queue_data_size_;
    const size_t count = std::min<size_t>(run.size() - copied, limit - write);
    std::copy_n(run.begin() + copied, count, area.begin() + write);
    copied += count;
    write = static_cast<uint32_t>((write + count) % queue_data_size_);
  }
  queue_.Clean(profile::queue::kDataOffset, queue_data_size_);
  (void)base::Store(queue_.bytes(), write, profile::queue::kWriteOffset);
  queue_.Clean(profile::queue::kWriteOffset, sizeof(uint32_t));
  ring_.skip(static_cast<uint32_t>(copied / kRecordSize));
  return copied == run.size();
}

void ProfileService::NotifyHost() {
  Record payload{.code = code::kQueueNotification, .time = Clock().count()};
  const SPUReportHeader header = SPU_report_header_init(profile::kQueueReport, sizeof(payload));
  const spu::Bytes pieces[] = {base::BytesOf(header), base::BytesOf(payload)};
  SPU_endpoint_send(endpoint(), descriptor(), pieces);
}

SPUService* aopfw::CreateProfileService() {
  ProfileService* service = spu::MakeStatic<ProfileService>();
  spu::profile::CreateProfilers();
  return service;
}
