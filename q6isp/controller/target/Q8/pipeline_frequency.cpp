// The ISP pipeline clock for the channels that stream: their loads read from the channel records,
// the choice of pipeline_clock.cpp, and the configurator's clock and dithering.
#include <array>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/pipeline_clock.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

/// Boot argument 5 set: the host keeps the pipeline clock.
constexpr size_t kClockBootArgument = 5;
constexpr uint32_t kHz = 1'000'000;

/// The configuration's binning flags: each halves the sensor interface's rate.
uint8_t SensorInterfaceHalvings(unsigned long channel, uint32_t configuration) {
  if (CTuningParamService::instance == nullptr || channel >= CTuningParamService::kChannels) {
    return 0;
  }
  CSensorTuningParam* tuning =
      CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(channel));
  if (tuning == nullptr) return 0;
  const sSIFBinningConfig* binning =
      tuning->IspConfigurationParamGet(static_cast<unsigned short>(configuration));
  if (binning == nullptr) return 0;
  return static_cast<uint8_t>((binning->horizontalBinning != 0) + (binning->verticalBinning != 0));
}

}  // namespace

void CDSControllerQ8::ChannelLoadGet(unsigned long channel, q8_clock::ChannelLoad& load) {
  const sDSCChannelInfo& info = *ChannelInfoGet(channel);
  const sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  const uint32_t master =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->MasterChannelGet(static_cast<uint32_t>(channel))
          : static_cast<uint32_t>(channel);
  const uint32_t divisor = master == channel ? 1 : life.skipRatio;
  const uint32_t f = base::DivideOrZero(info.config.frameRate >> 8, divisor);
  const q6isp::sDSCZoomGeometry& zoom = info.zoom;
  const q6isp::wire::sBTRect& backEnd = info.pools.outputs[0].window;
  load = {
      .framesPerSecond = f,
      .sensorWidth = zoom.sensorSize[0],
      .sensorHeight = zoom.sensorSize[1],
      .frontEndLines = channel != 2 && channel != 3,
      .pipeMode3 = info.config.pipeMode == 3,
      .frontEndHalving = static_cast<uint8_t>(info.config.sifrEnable ? 1 : 0),
      .backEndWidth = backEnd.width,
      .backEndHeight = backEnd.height,
      .dualRescale = static_cast<uint8_t>(life.dualRescale != 0),
      .fsclWidth = zoom.fsclOutputSize[0],
      .fsclHeight = zoom.fsclOutputSize[1],
      .sideBySide = static_cast<uint8_t>(zoom.sbsEnable ? 1 : 0),
      .hrStatistics = life.hrStatEnable != 0,
      .statLines = life.hrStatLines,
      .statPixels = life.hrStatPixels,
  };
  // 10^6 x width over the line time (µs) is the interface's pixels a second.
  CImageSensor* sensor =
      info.captureFilter != nullptr ? info.captureFilter->ImageSensorGet() : nullptr;
  if (sensor != nullptr && !load.pipeMode3) {
    const double perSecond =
        base::DivideOrZero(1e6 * zoom.sensorSize[0], static_cast<double>(sensor->LineTimeGet()));
    // A slave whose skip ratio is 0 gives no rate, as its frame rate gives none.
    load.sifPixelRate = base::DivideOrZero(base::SaturateCast<uint64_t>(perSecond), divisor);
    load.sifHalvings = SensorInterfaceHalvings(channel, info.config.sensorConfig);
  }
}

int CDSControllerQ8::PipelineFrequencyRequest(sDSCChannelInfo* info) {
  uint32_t hostClock = 0;
  if (CEnvironment::instance->BootArg(kClockBootArgument, &hostClock) == 0 && hostClock != 0) {
    return 0;
  }
  if (restore_ || CRPCClient::instance == nullptr || ChannelCountGet() == 0) return 0;
  // Each streaming channel's load is written in its place; only the first `started` are read.
  std::array<q8_clock::ChannelLoad, kMaxChannels> loads;
  size_t started = 0;
  for (unsigned long ch = 0; ch < ChannelCountGet() && ch < kMaxChannels; ++ch) {
    if (ChannelInfoGet(ch)->streaming) ChannelLoadGet(ch, loads[started++]);
  }
  if (started == 0) return 0;
  bool backEndOver = false;
  uint64_t backEndClock = 0;
  const uint64_t total =
      q8_clock::TotalRate(std::span(loads).first(started), &backEndClock, &backEndOver);
  if (backEndOver && DbgLevelGet() >= 20) {
    CLogger::Log("Required BE freq = %d is more than ISP_BE_PIPELINE_CLOCK = %d\n",
                 static_cast<int>(backEndClock), static_cast<int>(q8_clock::kBackEndPipelineClock));
  }
  if (total == 0) return 0;
  const q8_clock::Choice choice = q8_clock::Choose(
      total, info->config.frameRate >> 8, ChannelInfoQ4Get(info->channel)->lifecycle.maxClock != 0);
  if (choice.pipelineOverLimit) {
    CLogger::Log("Required FE/BE freq = %d is more than ISP_PIPELINE_CLOCK = %d\n",
                 static_cast<int>(base::SaturateCast<int32_t>(total)),
                 static_cast<int>(q8_clock::kPipelineClock));
  }
  CSystemConfigurator::instance->FreqDitherModeSet(static_cast<uint16_t>(choice.dither));
  const int mhz = choice.dither != 0 ? static_cast<int>(choice.clockHz / kHz) : 0;
  CSystemConfigurator::instance->DefaultISPClkControlSet(static_cast<uint8_t>(choice.level), mhz);
  return 0;
}
