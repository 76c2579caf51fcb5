// The profile service's queue in host memory: the host places it and reads it, the drain fills it
// from the ring. One slot always stays free, so that a full queue does not look empty to the host.
#include <algorithm>

#include "kernel/interrupts.h"
#include "zizov/SPU/profile/ProfileService.h"
#include "zizov/SPU/service/SPUEndpoint.h"

namespace {

namespace profile = spu::profile;
namespace code = profile::code;
using spu::Status;
using Record = spu::profile::Record;

constexpr size_t kRecordSize = sizeof(Record);

}  // namespace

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
    // The queue that was set before is gone with it: nothing may drain into it.
    queue_.Unmap(false);
    queue_on_ = false;
    return SPU_FAIL(spu::kError);
  }
  queue_.Invalidate(profile::queue::kDataSize, sizeof(uint32_t));
  const uint32_t data_size = *base::Load<uint32_t>(queue_.bytes(), profile::queue::kDataSize);
  // The host's size is checked against what it mapped: whole records, after the control words.
  if (data_size == 0 || data_size % kRecordSize != 0 ||
      data_size > queue_.bytes().size() - profile::queue::kDataOffset) {
    queue_.Unmap(false);
    queue_on_ = false;
    return SPU_FAIL(spu::kBadArgument);
  }
  queue_data_size_ = data_size;
  threshold_ = std::min<uint32_t>(max_threshold_, data_size / (2 * kRecordSize));
  queue_on_ = true;
  return spu::kOk;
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
