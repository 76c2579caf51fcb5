// The host-metadata directory that the classic capture filter starts with, on both ports: sections
// 0 to 10 and 29, with a power supply 33, and where a section switched on later lands.
#include "q6isp/filters/IC/capture_settings.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/host_metadata_fill.h"

namespace q6isp::capture {
namespace {

constexpr HostMetaDataLayout WithPowerSupply() {
  return HostMetaDataLayout::Initial({.powerSupply = true, .sizes = &kCaptureSectionSizes});
}

static_assert(WithPowerSupply().Offset(wire::kSectionInput) == sizeof(wire::sCIspMetaDataShared));
static_assert(WithPowerSupply().Size() == 17004 && WithPowerSupply().BufferSize() == 17024);
static_assert([] {
  HostMetaDataLayout layout = WithPowerSupply();
  if (!layout.Enable(wire::kSectionSyncHistory, true)) return false;
  return layout.Offset(wire::kSectionSyncHistory) == 17004 && layout.BufferSize() == 20864 &&
         layout.Offset(wire::kSectionPowerMeasurements) == WithPowerSupply().Offset(33);
}());
static_assert(StatisticsModeWord(0) == 2 && StatisticsModeWord(1) == 0 &&
              StatisticsModeWord(4) == 0);

}  // namespace
}  // namespace q6isp::capture
