#include "zizov/SPU/profile/Profiler.h"

#include <algorithm>

#include "zizov/SPU/profile/ProfileService.h"

Profiler::Profiler(uint32_t index, std::span<uint32_t> masks) : index_(index), masks_(masks) {
  std::ranges::fill(masks_, 0u);
  if (ProfileService* service = ProfileService::instance()) service->Register(*this);
}

void Profiler::reset() {
  std::ranges::fill(masks_, 0u);
  enabled_ = false;
}

void Profiler::UpdateEnabled() {
  enabled_ = std::ranges::any_of(masks_, [](uint32_t mask) { return mask != 0; });
}

spu::Status Profiler::configure(const ConfigureRecord& record) {
  if (record.profiler != index_) return SPU_FAIL(spu::kBadArgument);
  if (record.event >= masks_.size()) return SPU_FAIL(spu::kBadArgument);
  switch (record.operation) {
    case ConfigureRecord::kSetMask: {
      const uint32_t old = masks_[record.event];
      masks_[record.event] = record.mask;
      if (const spu::Status status = apply(record); status != spu::kOk) {
        masks_[record.event] = old;
        return SPU_FAIL(status);
      }
      break;
    }
    case ConfigureRecord::kClearEvent:
      SPU_CHECK(apply(record));
      masks_[record.event] = 0;
      break;
    case ConfigureRecord::kClearAll:
      SPU_CHECK(apply(record));
      std::ranges::fill(masks_, 0u);
      break;
    default:
      break;
  }
  UpdateEnabled();
  return spu::kOk;
}

spu::Status Profiler::list(std::span<ConfigureRecord> out, size_t& count) {
  for (uint32_t event = 0; event < masks_.size(); ++event) {
    if (masks_[event] == 0) continue;
    if (count == out.size()) return spu::kNoMemory;
    ConfigureRecord& record = out[count++];
    record = {.profiler = index_, .event = event, .operation = 0, .mask = masks_[event]};
    describe(record);
  }
  return spu::kOk;
}
