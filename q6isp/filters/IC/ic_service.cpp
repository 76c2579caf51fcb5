// The classic filter's service operations off the frame path: MIPI error recovery, the binned
// defect table, the host script commands and their line parser, the sensor-interface binning
// query, the channel reset, and the defaults of this concern's state.
#include <algorithm>
#include <new>

#include "hal/memory.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/ic_defect_binning.h"
#include "q6isp/filters/IC/ic_handler_args.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3";

using q6isp::capture::ArgumentAt;

/// Frames the main machine counts down after a MIPI recovery's restart.
constexpr uint32_t kMipiRecoveryFrames = 2;
/// CmdSensorSecureBootSeqSet's refusal.
constexpr int kScriptParametersInvalid = -2;
/// Streaming mode 7 takes the sensor interface's DMA input: no binning, mode word 3.
constexpr uint8_t kSifDmaStreamingMode = 7;
constexpr uint32_t kSifDmaBinningMode = 3;
/// What the channel reset writes before the reset: the wrappers' sync off, the sync mode free.
constexpr unsigned kChannelResetSync = 2;

}  // namespace

void CImageCaptureQ3::PropsDefaultsSet() {
  properties_ = {};
  commandSettings_ = {};
  zoomStaging_.Reset();
  blackLevel_ = {};
  frameSkip_ = {};
  busSelection_ = 0;
  storeReplay_ = {};
}

void CImageCaptureQ3::MipiErrorRecovery() {
  ++errorRecoveryCount_;
  VRN_ERROR("%s: Perform error recovery (%d), fc(%d).", NameGet(),
            static_cast<int>(errorRecoveryCount_), static_cast<int>(RvsyncCountGet()));
  // The previous and the current metadata buffer, then the raw and side buffers of the frame in
  // flight: the restart below forgets the raw-buffer slot.
  MetaBufferRelease();
  BuffersRelease();
  (void)CaptureDataStop(true);
  if (mipi_ != nullptr) (void)mipi_->ErrorRecover();
  // The out-of-sync recovery's restart, without its print and its final event.
  frame_.dualMode = 0;
  frame_.inProcessing = 0;
  frame_.frameSent = 0;
  lineState_.rawBuffer = nullptr;
  frame_.mipiRecoveryCountdown = kMipiRecoveryFrames;
  MetaBufferGet();
  (void)CaptureDataStartExecute(0, true);
  (void)StartStreaming();
}

void CImageCaptureQ3::UpdateDPCForSIFBinning(sCImageSensorStaticDefecTableInfo* table) {
  q6isp::DefectTableBin(table);
  if (table != nullptr && table->bytes != 0) {
    WriteBackDataCacheRange(hal::AddressOf(table->entries), table->bytes);
  }
}

int CImageCaptureQ3::CmdSensorSecureBootSeqSet(void* filter, int, size_t, const void* arguments) {
  auto& self = *static_cast<CImageCaptureQ3*>(filter);
  const uint32_t length = ArgumentAt<uint32_t>(arguments, 68);
  const uint32_t address = ArgumentAt<uint32_t>(arguments, 72);
  const uint64_t channel = ArgumentAt<uint64_t>(arguments, 52);
  // The sequence lies in host memory: only a span the processor can read is handed on.
  const auto sequence = q6isp::HostScriptSpan(address, length);
  if (!sequence) {
    CLogger::Print("%s ERROR: ch %lu, script parameters invalid %x %u\n",
                   "CmdSensorSecureBootSeqSet", static_cast<unsigned long>(channel), address,
                   length);
    return kScriptParametersInvalid;
  }
  if (self.sensor_ != nullptr) (void)self.sensor_->SecureBootSeqSet(sequence->data(), length);
  return 0;
}

int CImageCaptureQ3::CmdAFTestScriptSet(void*, int, size_t, const void*) {
  // The focus test script is accepted and not run.
  return 0;
}

int CImageCaptureQ3::ParseScriptCmd(char* line, void* out, int maxCount, int mode) {
  return q6isp::ParseScriptLine(line, out, maxCount, mode);
}

int CImageCaptureQ3::SifBinParamGet(unsigned int* horizontal, unsigned int* vertical) {
  unsigned int h = 0;
  unsigned int v = 0;
  if (streamingMode_ == kSifDmaStreamingMode) {
    lineState_.binningMode = kSifDmaBinningMode;
  } else {
    CTuningParamService* service = CTuningParamService::instance;
    CSensorTuningParam* tuning =
        service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(position_))
                           : nullptr;
    const sSIFBinningConfig* binning =
        tuning != nullptr
            ? tuning->IspConfigurationParamGet(static_cast<unsigned short>(capture_.configIndex))
            : nullptr;
    if (binning != nullptr) {
      h = binning->horizontalBinning;
      v = binning->verticalBinning;
      lineState_.binningMode = static_cast<uint8_t>(binning->binningMode);
    }
  }
  if (horizontal != nullptr) *horizontal = h;
  if (vertical != nullptr) *vertical = v;
  return 0;
}

const os::Semaphore* CImageCaptureQ3::SemaphoreListGet(unsigned int* count) const {
  const std::span<const os::Semaphore> list = WaitSemaphoresGet();
  if (count != nullptr) *count = static_cast<unsigned int>(list.size());
  return list.data();
}

int CImageCaptureQ3::ChannelReset() {
  (void)PropertyWrite(channel_, static_cast<unsigned>(q6isp::eICProperty::kMultiSync),
                      kChannelResetSync);
  (void)PropertyWrite(channel_, static_cast<unsigned>(q6isp::eICProperty::kSyncMode), 0);
  const int result = Reset(channel_, true);
  if (sensor_ != nullptr) sensor_->SetSyncMode(static_cast<eImageSensorMultiSync>(0));
  return result;
}
