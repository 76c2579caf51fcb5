/*
 * Turns each counter step, distribution sample and flush into one command to the attached service.
 * Until Attach has supplied a service, the calls return without sending. Failures are logged, and
 * only Flush also hands the status to its caller.
 */
#include "zizov/proximity/BrevantStatistics.h"

#include "base/arithmetic.h"
#include "base/wire.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/wire/analytics.h"

namespace proximity {
namespace {

struct Sample {
  uint32_t key;
  int32_t value;
};

}  // namespace

void BrevantStatistics::Increment(uint32_t key) {
  if (service_ == nullptr) return;
  const spu::analytics::Update update{.key = key, .value = 1};
  const spu::Status status =
      SPU_service_command(service_, spu::analytics::kAdd, base::BytesOf(update));
  if (status != spu::kOk) SPU_ERROR("Tlyx increment failed : 0x%X", status);
}

void BrevantStatistics::Distribution(uint32_t key, float value) {
  // 16.16 fixed point: 1.5 is sent as 98,304, and values from 32,768 upward all give the largest
  // int32_t.
  if (service_ == nullptr) return;
  // Saturating, as the processor's conversion is: an overflow gives the nearest end.
  const Sample sample{.key = key, .value = base::SaturateCast<int32_t>(value * 65536.0f)};
  const spu::Status status =
      SPU_service_command(service_, spu::analytics::kCount, base::BytesOf(sample));
  if (status != spu::kOk) SPU_ERROR("Tlyx push distribution failed : 0x%X", status);
}

spu::Status BrevantStatistics::Flush() {
  // With no service there is nothing to flush, which counts as success.
  if (service_ == nullptr) return spu::kOk;
  const spu::Status status = SPU_service_command(service_, spu::analytics::kFlush);
  if (status != spu::kOk) SPU_ERROR("Tlyx flush failed : 0x%X", status);
  return status;
}

}  // namespace proximity
