// A frame's hand-overs beside its outputs, for both lines: the compressed raw size in section 1 of
// its host metadata, and the frame's three buffers to the vision resize filter, whose answer is
// waited for a few ticks.
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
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
/// The vision resize filter's output port and how long its answer may take.
constexpr size_t kPortVisionResize = 8;
constexpr os::Timeout kVisionResizeTicks = 3;
}  // namespace

void CCaptureHardware::SifCompressedSizeProcess(CBuffer* hostMeta) {
  if (hostMeta == nullptr) return;
  const std::span<std::byte> record = hostMeta->DataGet();
  if (record.size() < sizeof(q6isp::wire::sCIspMetaDataShared)) return;
  q6isp::wire::sCIspMetaDataShared header;
  std::memcpy(&header, record.data(), sizeof(header));
  const uint32_t section = header.sectionOffset[q6isp::wire::kSectionHistogram];
  const size_t at = size_t{section} + kCompressedSizeOffset;
  if (section == 0 || at + sizeof(uint32_t) > record.size()) return;
  uint32_t size = 0;
  if (line_.rawCompression != 0 && rawOutputDma_ != nullptr) {
    size = rawOutputDma_->DMACmpTileOffsetGet();
  }
  const base::Le<uint32_t> word = size;
  std::memcpy(record.data() + at, &word, sizeof(word));
}

void CCaptureHardware::VisionResizeSetup(CBuffer* metadata, CBuffer* hostMeta,
                                         const q6isp::wire::sFrameExtraInfo& record, SEMA answer,
                                         size_t sequence) {
  CPipe* pipe = filter_.OutputPipeGet(kPortVisionResize);
  if (pipe == nullptr) return;
  // The message carries its own record, whose first semaphore the receiver signals once it has
  // taken the frame.
  q6isp::wire::sFrameExtraInfo handshake = record;
  handshake.semaphoreA = static_cast<uint64_t>(answer);
  handshake.semaphoreB = 0;
  CBuffer* const buffers[] = {metadata, hostMeta, line_.rawBuffer};
  const vrnMsg message = vrnMsg::Buffers(sequence, buffers, vrn::BytesOf(handshake));
  if (pipe->Post(message, os::kNoWait) != 0) return;
  if (!os::Wait(answer, kVisionResizeTicks)) {
    CLogger::Print("%s %s vrnSemaWait timeout! %llu\n", filter_.FilterObjectGet()->NameGet(),
                   "VisionResizeSetup", static_cast<unsigned long long>(hal::Counter().count()));
  }
}
