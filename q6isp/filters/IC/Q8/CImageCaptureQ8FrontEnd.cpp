// The classic Q8 layer's front-end hand-overs of a frame: the compressed raw size in the host
// metadata, the AFE-processing route and the vision-resize hand-over.
#include <cstring>

#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"

namespace {
/// The compressed raw size's word in section 1 of the host metadata.
constexpr size_t kCompressedSizeOffset = 4264;
}  // namespace

int CImageCaptureQ8::SifCompressedSizeProcess(CBuffer* hostMeta) {
  if (hostMeta == nullptr) return 0;
  const std::span<std::byte> record = hostMeta->DataGet();
  if (record.size() < sizeof(q6isp::wire::sCIspMetaDataShared)) return 0;
  q6isp::wire::sCIspMetaDataShared header;
  std::memcpy(&header, record.data(), sizeof(header));
  const uint32_t section = header.sectionOffset[q6isp::wire::kSectionHistogram];
  const size_t at = size_t{section} + kCompressedSizeOffset;
  if (section == 0 || at + sizeof(uint32_t) > record.size()) return 0;
  uint32_t size = 0;
  if (lineState_.rawCompression != 0 && sifOutputDma_ != nullptr) {
    size = sifOutputDma_->DMACmpTileOffsetGet();
  }
  const base::Le<uint32_t> word = size;
  std::memcpy(record.data() + at, &word, sizeof(word));
  return 0;
}

// The frame record carries no AFE-processing route, and the frame path hands this layer neither
// of the frame's metadata buffers: neither hand-over is made here.
int CImageCaptureQ8::AFEProcSetup(const q6isp::sMetaData* /*meta*/) { return 0; }

int CImageCaptureQ8::VisionResizeSetup() { return 0; }
