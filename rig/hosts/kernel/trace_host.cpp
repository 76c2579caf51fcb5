// The host's side of endpoint 3.
#include "rig/hosts/kernel/trace_host.h"

#include <algorithm>
#include <cinttypes>

#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig {

using namespace kernel::wire::trace;
using kernel::wire::kTraceEndpoint;

/// Long enough for the firmware's work loop to act on a word that has no answer.
constexpr Duration kSettleTime = 200us;

TraceHost::TraceHost(MailboxLink& link, HostBuffers& buffers) : link_(link), buffers_(buffers) {
  link_.Listen(kTraceEndpoint, [this](uint64_t word) { OnWord(word); });
}

void TraceHost::Send(HostType type, uint64_t payload) {
  link_.Send(kTraceEndpoint, kType.of(type) | kPayload.of(payload));
}

HostBuffer TraceHost::FirmwareBuffer(uint64_t address, uint64_t size) const {
  return {address, link_.board().bus().Bytes(address, size)};
}

void TraceHost::OnWord(uint64_t word) {
  const uint64_t payload = kPayload.in(word);
  switch (kType.as<FirmwareType>(word)) {
    case FirmwareType::kRingWanted:
      ring_ = buffers_.Allocate(payload * sizeof(Record));
      return Send(HostType::kRing, ring_.address);
    case FirmwareType::kOwnRing:
      ring_ = FirmwareBuffer(own_ring::kPage.in(word)*own_ring::kPageSize,
                             own_ring::kRecordCount.in(word) * sizeof(Record));
      return;
    case FirmwareType::kOwnFilter:
      filter_ = FirmwareBuffer(payload, kFilterSize);
      return;
    case FirmwareType::kTimeType:
      time_type_ = payload;
      return;
    case FirmwareType::kAttention:
      ++calls_;
      if (drains_when_called_) Drain();
      return;
  }
  Fail("the firmware sent 0x%016" PRIx64 " on the trace endpoint", word);
}

void TraceHost::Start() {
  Reset();
  Send(HostType::kQuery);
  link_.board().RunUntil([this] { return static_cast<bool>(ring_); }, kReplyLimit,
                         "the trace ring");
  Send(HostType::kEnableNotifications);
  SetRecording(true);
}

const std::vector<Record>& TraceHost::Drain() {
  if (!ring_) Fail("the trace was not started");
  for (uint32_t left = ring_entries() - 1; left > 0; --left) {
    const auto record = *base::Load<Record>(ring_.bytes, read_index_ * sizeof(Record));
    if (record.time == 0) break;
    records_.push_back(record);
    read_index_ = (read_index_ + 1) % ring_entries();
  }
  Send(HostType::kConsumed, read_index_);
  return records_;
}

std::vector<Record> TraceHost::Drain(uint32_t code) {
  std::vector<Record> records = Drain();
  std::erase_if(records, [&](const Record& record) { return record.code != code; });
  return records;
}

void TraceHost::SetFilter(uint32_t code, bool passes) {
  if (!filter_) {
    filter_ = buffers_.Allocate(kFilterSize);
    std::ranges::fill(filter_.bytes, std::byte{0xFF});
    Send(HostType::kFilter, filter_.address);
  }
  const unsigned bit = kCodeClass.in(code);
  std::byte& byte = filter_.bytes[bit / 8];
  byte = std::byte{base::Bit{bit % 8}.with(std::to_integer<uint8_t>(byte), passes)};
  Send(HostType::kFilterChanged);
  link_.board().RunFor(kSettleTime);
}

void TraceHost::SetRecording(bool on) {
  Send(on ? HostType::kRecordingOn : HostType::kRecordingOff);
  link_.board().RunFor(kSettleTime);
}

void TraceHost::ResetRing() {
  Send(HostType::kReset);
  link_.board().RunFor(kSettleTime);
  read_index_ = 0;
}

void TraceHost::Reset() {
  ring_ = {};
  filter_ = {};
  read_index_ = 0;
}

}  // namespace rig
