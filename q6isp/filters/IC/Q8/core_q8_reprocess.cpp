// Raw reprocessing's steps of the core filter's Q8 layer: the frame's input source is only
// recorded, the sizes come from the record's input section, and the input source runs on the
// camera's register bank (1 unless the channel is 0 or 3).
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "vrn/buffer/CBuffer.h"

namespace {

constexpr eRegisterBank kNoSecondBank = 255;

}  // namespace

int CImageCaptureCoreQ8::RawImageProcessIOSetup() {
  if (reprocessMeta_ == nullptr) return -1;
  auto* const meta = base::View<q6isp::sMetaData>(reprocessMeta_->DataGet());
  if (meta == nullptr) return -1;
  meta->head.dataSource = static_cast<uint32_t>(replayInputSource_);
  return 0;
}

int CImageCaptureCoreQ8::RawImageProcessSizeSetup() {
  const int result = CImageCaptureCore::RawImageProcessSizeSetup();
  if (reprocessRecord_ != nullptr) ReprocessWindowsFromRecord(*reprocessRecord_);
  reprocessWindows_.output = cropWindow_;
  return result;
}

int CImageCaptureCoreQ8::RawInputTrigger() {
  if (CConfigDrv::instance == nullptr || replayInputSource_ < 0) return -1;
  const auto source = static_cast<eDataSource>(replayInputSource_);
  const eRegisterBank bank = channel_ != 0 && channel_ != 3 ? 1 : 0;
  return CConfigDrv::instance->SourceGo(source, bank, kNoSecondBank) != 0 ? 0 : -1;
}

int CImageCaptureCoreQ8::RawProcessingDone() {
  if (CConfigDrv::instance == nullptr || replayInputSource_ < 0) return -1;
  const auto source = static_cast<eDataSource>(replayInputSource_);
  const eRegisterBank bank = channel_ != 0 && channel_ != 3 ? 1 : 0;
  CConfigDrv::instance->DataDestinationConfig(source, q6isp::wire::kDestinationNone, bank);
  return CConfigDrv::instance->SourceGo(source, bank, kNoSecondBank) != 0 ? 0 : -1;
}
