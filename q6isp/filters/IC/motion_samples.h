// Section 21 of the host metadata: the motion records of the frame, each as the lens controller's
// 100-byte fixed-point sample. Both capture lines append to it from their motion pin.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wire.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_lens.h"

namespace q6isp::capture {

/// A section holding more samples than this takes no further one.
inline constexpr uint16_t kMotionFullAbove = 109;

/// Appends `record` as the next sample of the section at `offset` of `host` and counts it; nothing
/// when the section lies outside the buffer or is full.
inline void MotionSampleAppendTo(std::span<std::byte> host, size_t offset,
                                 const sMotionDataMeta& record) {
  auto* section =
      base::View<wire::sCIspMetaDataSharedMotion>(host.subspan(std::min(offset, host.size())));
  if (section == nullptr) return;
  const uint16_t count = section->count.get();
  if (count > kMotionFullAbove) return;
  auto* sample = reinterpret_cast<wire::sCIspMotionDataSample*>(&section->sample[count]);
  *sample = {};
  CLensCtrlDrv::MotionMetaDataUpdate(&record, sample);
  section->count = static_cast<uint16_t>(count + 1);
}

}  // namespace q6isp::capture
