// The "cfafe" steps: they play the capture filter for AFE processing on its own
// (cf_afe_fixture.h), sending each frame's metadata and waiting on semaphore A.
#include <array>
#include <cstdint>
#include <cstring>

#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/tests/cf_afe_fixture.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace flow_test {
namespace {

constexpr uint64_t kNone = 0xFFFF'FFFF;
/// (kind, stamp): a frame's metadata record with its message on input 0, semaphore A the
/// steps' own; 1 when posted.
uint64_t Frame(uint64_t kind, uint64_t stamp, uint64_t) {
  AFEFixture* f = AFEBuilt();
  if (f == nullptr) return kNone;
  CBuffer* meta = f->records->Get(os::kNoWait);
  if (meta == nullptr) return 0;
  auto& record = *reinterpret_cast<q6isp::sMetaData*>(meta->DataGet(0).data());
  std::memset(&record, 0, sizeof record);
  record.head.timestamp = stamp;
  // A value the filter must overwrite.
  record.afe.destination = 0xDEAD;
  record.afe.prepared = 0xAA;
  q6isp::wire::sFrameExtraInfo info{};
  info.width = 64;
  info.height = 8;
  info.frameKind = static_cast<uint8_t>(kind);
  info.semaphoreA = static_cast<uint64_t>(f->semaphoreA);
  if (f->last != nullptr) f->last->Release();
  meta->Retain();
  f->last = meta;
  CBuffer* const buffers[] = {meta};
  const bool done =
      f->frames->Post(vrnMsg::Buffers(0, buffers, vrn::BytesOf(info)), os::kNoWait) == 0;
  meta->Release();
  return done ? 1 : 0;
}

/// 1 when semaphore A was signalled since the last call.
uint64_t Signalled(uint64_t, uint64_t, uint64_t) {
  return AFEBuilt() != nullptr && os::Wait(AFEBuilt()->semaphoreA, os::kNoWait) ? 1 : 0;
}

/// The last record's AFE section: prepared | set up << 8 | destination << 16.
uint64_t Section(uint64_t, uint64_t, uint64_t) {
  const AFEFixture* built = AFEBuilt();
  if (built == nullptr || built->last == nullptr) return kNone;
  q6isp::sMetaDataAFE afe{};
  std::memcpy(&afe, built->last->DataGet(0).data() + offsetof(q6isp::sMetaData, afe), sizeof afe);
  return uint64_t{afe.prepared} | uint64_t{afe.setUp} << 8 | uint64_t{afe.destination} << 16;
}

/// The filter's state | the records back in their pool << 8 (the kept one not counted).
uint64_t State(uint64_t, uint64_t, uint64_t) {
  const AFEFixture* built = AFEBuilt();
  if (built == nullptr) return kNone;
  return static_cast<uint64_t>(built->filter->StateGet()) |
         uint64_t{built->records->BufferInPoolGet()} << 8;
}

uint64_t Start(uint64_t, uint64_t, uint64_t) {
  return AFEBuilt() != nullptr ? static_cast<uint32_t>(AFEBuilt()->filter->Start()) : kNone;
}

uint64_t Stop(uint64_t, uint64_t, uint64_t) {
  return AFEBuilt() != nullptr ? static_cast<uint32_t>(AFEBuilt()->filter->Stop()) : kNone;
}

constexpr std::array<DrvStep, 6> kRows{{
    {"cfafefrm", Frame},
    {"cfafesig", Signalled},
    {"cfafesec", Section},
    {"cfafest", State},
    {"cfafego", Start},
    {"cfafestp", Stop},
}};

}  // namespace
}  // namespace flow_test

DRV_STEPS(cf_afe, flow_test::kRows);
