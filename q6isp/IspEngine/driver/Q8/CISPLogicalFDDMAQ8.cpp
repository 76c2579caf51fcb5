// The face-detection DMAs' direct register writes. Ids 1 and 2 share one stride register, half
// each, so each writes its half alone.
#include "q6isp/IspEngine/driver/Q8/CISPLogicalFDDMAQ8.h"

#include "base/bits.h"
#include "q6isp/IspEngine/wire/dma_map.h"

namespace {
namespace wire = q6isp::wire;
constexpr base::Field kLowHalf{.shift = 0, .width = 16}, kHighHalf{.shift = 16, .width = 16};
}  // namespace

CISPLogicalFDDMAQ8::CISPLogicalFDDMAQ8(const char* name, CObject* parent, uint32_t id,
                                       hal::Window isp)
    : CISPLogicalDMA(name, parent, 0), dmaId(id), isp_(isp) {}

void CISPLogicalFDDMAQ8::WriteToHW(uint32_t bank) {
  if (dmaId >= wire::kFaceDetectionDmas.size()) return;
  const wire::FaceDetectionDma& row = wire::kFaceDetectionDmas[dmaId];
  const uint32_t shift = row.banked && bank == 1 ? wire::kFaceDetectionBank1 : 0;
  isp_.write32(row.address + shift, static_cast<uint32_t>(address));
  if (row.stride != 0) {
    if (dmaId == 1) {
      isp_.update32(row.stride, kLowHalf, stride);
    } else if (dmaId == 2) {
      isp_.update32(row.stride, kHighHalf, stride);
    } else {
      isp_.write32(row.stride + shift, stride);
    }
  }
  if (row.format != 0) isp_.write32(row.format, pixelFormat);
}
