// The older statistics path (input 0): a statistics section, its 64-bin tile histograms folded to
// 32, handed with the frame to the driver's older entry. No driver of this system fills a buffer
// there (the entry answers -1), and an unfilled buffer is not posted: it goes back to the pool.
#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/3A/Q8/ltm_sections.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/Algorithm/3A/Q8/ltm_section_path";

namespace pin0 {
constexpr size_t kStatistics = 0;
constexpr size_t kMetaData = 1;
constexpr size_t kSection = 2;
constexpr size_t kAuxiliary = 3;
}  // namespace pin0

std::span<std::byte> DataOf(std::span<CBuffer*> buffers, size_t index) {
  if (index >= buffers.size() || buffers[index] == nullptr) return {};
  return buffers[index]->DataGet();
}

}  // namespace

CBuffer* CLTM::TakeOutputBuffer(bool logMissing) {
  CBufferPool* pool = BufferPoolGet(0);
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer != nullptr && buffer->DataGet().size() < sizeof(q6isp::sLTMMetaDataBuffer)) {
    buffer->Release();
    buffer = nullptr;
  }
  if (buffer == nullptr && logMissing) VRN_ERROR("Unable to get LTM buffer!\n");
  return buffer;
}

void CLTM::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  const bool processed = input == 0 && OutputGet(0) != nullptr && ProcessSections(buffers);
  CAFilterBase::BufferProcessor(input, buffers, extra);
  if (processed) KS_yield();
}

bool CLTM::ProcessSections(std::span<CBuffer*> buffers) {
  const std::span<std::byte> statistics = DataOf(buffers, pin0::kStatistics);
  const std::span<std::byte> metaBytes = DataOf(buffers, pin0::kMetaData);
  if (metaBytes.size() < sizeof(q6isp::sMetaData)) return false;
  const auto* meta = base::View<const q6isp::sMetaData>(metaBytes);
  const ltm_sections::Located located =
      ltm_sections::Locate(statistics, DataOf(buffers, pin0::kSection));
  if (located.section == nullptr) return false;
  ltm_sections::FoldTileHistograms(*located.section, located.bins);
  CBuffer* buffer = TakeOutputBuffer(false);
  if (buffer == nullptr) return false;
  KTraceMarker(KTRACE_EVENT_B_LTM);
  auto* record = base::View<q6isp::sLTMMetaDataBuffer>(buffer->DataGet());
  const std::span<std::byte> auxiliary = DataOf(buffers, pin0::kAuxiliary);
  const int32_t filled = driver != nullptr
                             ? driver->ProcessSections(meta, located.region[0], located.region[1],
                                                       located.section->format, auxiliary.data(),
                                                       located.section, record)
                             : -1;
  if (auxiliary.size() >= sizeof(uint32_t)) {
    uint32_t status = 0;
    std::memcpy(&status, auxiliary.data(), sizeof status);
    record->status = status;
  }
  buffer->PayloadSet(buffer->DataGet().size());
  buffer->WriteBack();
  if (filled == 0 && PostWanted()) {
    CBuffer* const posted[] = {buffer};
    if (OutputGet(0)->Post(vrnMsg::Buffers(NextMessageSequence(), posted), os::kNoWait) != 0) {
      VRN_ERROR("failed to send LTM buffer for frame=%d\n",
                static_cast<int>(uint32_t{record->frameNumber}));
    }
  }
  AcknowledgePending();
  buffer->Release();
  KTraceMarker(KTRACE_EVENT_E_LTM);
  return true;
}
