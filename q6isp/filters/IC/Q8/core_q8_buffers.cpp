// The core Q8 layer's per-frame buffers and front-end hand-overs: the raw output's form that the
// shared component reads, the frame's raw request, the SIF binning pair, the compressed raw size
// in the host metadata, the AFE-processing route and the vision-resize hand-over.
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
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
/// The vision resize filter's output port, its answer's event and how long it may take.
constexpr size_t kPortVisionResize = q6isp::core::core_output::kVisionResize;
constexpr auto kVisionResizeEvent = q6isp::core::eCoreEvent::kHardware28;
constexpr os::Timeout kVisionResizeTicks = 3;
/// The channels with tuning parameters.
constexpr uint64_t kTunedChannels = 6;

}  // namespace

void CImageCaptureCoreQ8::LineStateRefresh() { lineState_.configIndex = configIndex_; }

int CImageCaptureCoreQ8::RawBufferRequest(bool request) {
  LineStateRefresh();
  return static_cast<int>(hw_.RawBufferRequest(request));
}

int CImageCaptureCoreQ8::SetOutputSize(const sCImageSensorConfig* /*config*/,
                                       unsigned short /*width*/, unsigned short /*height*/) {
  const sCImageSensorConfig* configured =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  if (configured == nullptr) return 0;
  lineState_.rawWidth = configured->width;
  lineState_.rawHeight = configured->height;
  return 0;
}

int CImageCaptureCoreQ8::SifBinParamGet(unsigned int* horizontal, unsigned int* vertical) {
  if (channel_ >= kTunedChannels) return -1;
  unsigned int h = 0;
  unsigned int v = 0;
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(channel_)) : nullptr;
  const sSIFBinningConfig* binning =
      tuning != nullptr
          ? tuning->IspConfigurationParamGet(static_cast<unsigned short>(configIndex_))
          : nullptr;
  if (binning != nullptr) {
    h = binning->horizontalBinning;
    v = binning->verticalBinning;
    lineState_.binningMode = static_cast<uint8_t>(binning->binningMode);
  }
  if (horizontal != nullptr) *horizontal = h;
  if (vertical != nullptr) *vertical = v;
  return 0;
}

int CImageCaptureCoreQ8::SifCompressedSizeProcess(CBuffer* hostMeta) {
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
int CImageCaptureCoreQ8::AFEProcSetup(const q6isp::sMetaData* meta) {
  if (meta == nullptr) return 0;
  hw_.AFEProcSetup(frameSifr_.afe);
  return 0;
}

int CImageCaptureCoreQ8::VisionResizeSetup() {
  CPipe* pipe = OutputPipeGet(kPortVisionResize);
  if (pipe == nullptr) return 0;
  // The message carries its own record, whose first semaphore is the one the receiver signals
  // once it has taken the frame.
  const os::Semaphore answer = EventGet(kVisionResizeEvent);
  q6isp::wire::sFrameExtraInfo handshake = frameInfo_;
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
