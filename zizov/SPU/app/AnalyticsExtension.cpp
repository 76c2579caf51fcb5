#include "zizov/SPU/app/AnalyticsExtension.h"

#include <algorithm>
#include <new>

#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/spu.h"

namespace {

namespace analytics = spu::analytics;
using Record = analytics::Record;

/// Which record an opcode updates, and whether it sends at once.
struct Action {
  uint8_t kind;
  bool forced;
};

std::optional<Action> ActionOf(uint32_t opcode) {
  switch (opcode) {
    case analytics::kSetFlagNow:
      return Action{Record::kFlag, true};
    case analytics::kSetFlag:
      return Action{Record::kFlag, false};
    case analytics::kSetValueNow:
      return Action{Record::kValue, true};
    case analytics::kSetValue:
      return Action{Record::kValue, false};
    case analytics::kAddNow:
      return Action{Record::kSum, true};
    case analytics::kAdd:
      return Action{Record::kSum, false};
    case analytics::kCountNow:
      return Action{Record::kSeenOnce, true};
    case analytics::kCount:
      return Action{Record::kSeenOnce, false};
    default:
      return std::nullopt;
  }
}

bool IsOccurrence(uint8_t kind) { return kind >= Record::kSeenOnce && kind <= 254; }

}  // namespace

spu::Status AnalyticsExtension::handleCommand(uint32_t opcode, spu::Bytes in, spu::Reply&,
                                              spu::Context) {
  kernel::LockGuard guard(lock_);
  if (opcode == analytics::kFlush || opcode == analytics::kEnable) {
    if (opcode == analytics::kEnable) enabled_ = true;
    Flush(true);
    return spu::kOk;
  }
  const std::optional<Action> action = ActionOf(opcode);
  if (!action) return spu::kUnsupported;
  // The value may be left out of a flag's input.
  std::array<std::byte, sizeof(analytics::Update)> input{};
  std::copy_n(in.begin(), std::min(in.size(), input.size()), input.begin());
  Update(opcode, *base::Load<analytics::Update>(input));
  Flush(action->forced);
  return spu::kOk;
}

AnalyticsExtension::Record* AnalyticsExtension::Lookup(uint8_t kind, uint8_t key, uint32_t value) {
  for (Record& record : records_) {
    if (record.kind == Record::kFree) return &record;
    if (kind == Record::kSeenOnce
            ? IsOccurrence(record.kind) && record.key == key && record.value == value
            : record.kind == kind && record.key == key)
      return &record;
  }
  return nullptr;
}

void AnalyticsExtension::Update(uint32_t opcode, const spu::analytics::Update& update) {
  const uint8_t kind = ActionOf(opcode)->kind;
  const auto key = static_cast<uint8_t>(update.key);
  Record* record = Lookup(kind, key, update.value);
  if (record == nullptr) {
    if (kind != Record::kSeenOnce) SPU_FAIL(spu::kNoSpace);
    return;
  }
  const bool fresh = record->kind == Record::kFree;
  if (fresh) ++count_;
  if (kind == Record::kSum && !fresh) {
    record->value += update.value;
  } else if (kind == Record::kSeenOnce && !fresh) {
    ++record->kind;
  } else {
    *record = {.marker = Record::kMarker,
               .kind = kind,
               .key = key,
               .value = kind == Record::kFlag ? 0 : update.value};
  }
}

void AnalyticsExtension::Flush(bool forced) {
  if (!enabled_ || (!forced && count_ < kFlushThreshold)) return;
  for (size_t first = 0; first < count_; first += kRecordsPerMessage)
    SendGroup(first, std::min(kRecordsPerMessage, count_ - first));
  std::ranges::fill(records_, Record{});
  count_ = 0;
}

void AnalyticsExtension::SendGroup(size_t first, size_t count) {
  SPUEndpoint* endpoint = service()->endpoint();
  if (endpoint == nullptr) return;
  std::array<SPUReportHeader, kRecordsPerMessage> headers;
  std::array<spu::Bytes, 2 * kRecordsPerMessage> pieces;
  for (size_t i = 0; i < count; ++i) {
    headers[i] = SPU_report_header_init(spu::report_type::kAnalytics, sizeof(Record),
                                        spu::ReportClass::kData, static_cast<uint16_t>(first + i));
    pieces[2 * i] = base::BytesOf(headers[i]);
    pieces[2 * i + 1] = base::BytesOf(records_[first + i]);
  }
  endpoint->adapter().send(service()->descriptor(), 0, spu::report_flag::kBatchable,
                           std::span(pieces).first(2 * count));
}

namespace spu {

void AttachAnalyticsExtension(SPUService& service) {
  auto* extension = new (std::nothrow) AnalyticsExtension;
  if (extension != nullptr) service.addExtension(*extension);
}

}  // namespace spu
