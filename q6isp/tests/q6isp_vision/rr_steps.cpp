// Steps that call the camera services' doubles as a filter would, for their own scenarios.
//   rrroi (k, ts)      AddROI of kind k with an empty node stamped ts: its answer
//   rrroia (i)         the answer that AddROI call i got
//   rrwin (ch)         window 8's width for channel ch
//   rrmap (ch)         the width of a 10-wide rectangle mapped from domain 12 to 0 on channel ch
#include <array>

#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/vision_services_double.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

uint64_t AddRegion(uint64_t kind, uint64_t timestamp, uint64_t) {
  _sROIInfoNode node{};
  node.timestamp = timestamp;
  return static_cast<uint64_t>(
      static_cast<int64_t>(CROIService::instance->AddROI(static_cast<_eROIIndex>(kind), node)));
}

uint64_t RegionAnswer(uint64_t call, uint64_t, uint64_t) {
  const vision_services::RoiCall* kept = vision_services::RoiAt(call);
  return kept != nullptr ? static_cast<uint64_t>(static_cast<int64_t>(kept->answer)) : kNone;
}

uint64_t Window8Width(uint64_t channel, uint64_t, uint64_t) {
  const sProcWindowSize* size = CProcWindowService::instance->ProcWindowOutputSizeGet(
      static_cast<uint8_t>(channel), static_cast<eProcWindowSize>(vision_services::kWindow), 0);
  return size != nullptr ? size->width : kNone;
}

uint64_t MappedWidth(uint64_t channel, uint64_t, uint64_t) {
  const q6isp::wire::sBTRect in{.x = 1, .y = 2, .width = 10, .height = 4};
  q6isp::wire::sBTRect out{};
  (void)CProcWindowService::instance->MapAbsoluteRect(
      static_cast<uint8_t>(channel), vision_services::kFromDomain, vision_services::kToDomain, in,
      out, 0, false);
  return out.width.get();
}

constexpr std::array<DrvStep, 4> kRows{{
    {"rrroi", AddRegion},
    {"rrroia", RegionAnswer},
    {"rrwin", Window8Width},
    {"rrmap", MappedWidth},
}};

}  // namespace

DRV_STEPS(rr, kRows);
