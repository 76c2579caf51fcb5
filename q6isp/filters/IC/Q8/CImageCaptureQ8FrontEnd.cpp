// The classic Q8 layer's front-end hand-overs of a frame: the compressed raw size in the host
// metadata, the AFE-processing route and the vision-resize hand-over.
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"
#include "q6isp/wire/frame_extra_info.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"

namespace {
/// The compressed raw size's word in section 1 of the host metadata.
constexpr size_t kCompressedSizeOffset = 4264;
/// The vision resize filter's output port, its answer's semaphore and how long it may take.
constexpr size_t kPortVisionResize = 8;
constexpr auto kVisionResizeSignal = q6isp::capture::eICSemaphore::kHardware28;
constexpr os::Timeout kVisionResizeTicks = 3;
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

// The route is the frame's: the AFE-processing filter writes it for each frame it takes.
int CImageCaptureQ8::AFEProcSetup(const q6isp::sMetaData* meta) {
  if (meta == nullptr) return 0;
  hw_.AFEProcSetup(frameSifr_.afe);
  return 0;
}

int CImageCaptureQ8::VisionResizeSetup() {
  CPipe* pipe = OutputPipeGet(kPortVisionResize);
  if (pipe == nullptr) return 0;
  // The receiver signals the hand-shake record's first semaphore once it has taken the frame.
  const os::Semaphore answer = SemaphoreGet(kVisionResizeSignal);
  q6isp::wire::sFrameExtraInfo handshake = *frameInfo_;
  handshake.semaphoreA = static_cast<uint64_t>(answer);
  handshake.semaphoreB = 0;
  CBuffer* const buffers[] = {held_.metadata, held_.hostMetadata, lineState_.rawBuffer};
  const vrnMsg message = vrnMsg::Buffers(NextMessageSequence(), buffers, vrn::BytesOf(handshake));
  if (pipe->Post(message, os::kNoWait) != 0) return 0;
  if (!os::Wait(answer, kVisionResizeTicks)) {
    CLogger::Print("%s %s vrnSemaWait timeout! %llu\n", NameGet(), "VisionResizeSetup",
                   static_cast<unsigned long long>(hal::Counter().count()));
  }
  return 0;
}
