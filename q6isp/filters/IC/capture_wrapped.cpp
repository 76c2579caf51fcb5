// The classic filter's slave starts: a sensor that streams as a sync slave, at a rate the group
// chose or at the rate of a frame length the group matched.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/frame_record.h"
#include "rtxc/rtxc.h"

namespace {

/// watchdog frames × (256,000 / rate) ms; 0 ms for a rate of 0.
TICKS WatchdogTicks(uint32_t frames, uint32_t frameRate) {
  const auto ms = static_cast<int>(frames * base::DivideOrZero(256000u, frameRate));
  return static_cast<TICKS>(os::Milliseconds(ms));
}

/// The capture line's words of an exposure record, which lie in its reserved bytes.
q6isp::capture::sAECaptureBlock BlockOf(const q6isp::sAEMetaData& record) {
  q6isp::capture::sAECaptureBlock block;
  std::memcpy(&block, record.reserved, sizeof(block));
  return block;
}
void BlockSet(q6isp::sAEMetaData& record, const q6isp::capture::sAECaptureBlock& block) {
  std::memcpy(record.reserved, &block, sizeof(block));
}

}  // namespace

void CImageCaptureQ3::UpdaetAEParameters(q6isp::sAEMetaData* destination,
                                         const q6isp::sAEMetaData* source) {
  if (destination == nullptr || source == nullptr) return;
  // Exposure in ticks and µs, the frame length, the four gains (analogue, ISP, sensor digital,
  // compensation) and three further words: exposure mode, compensation bookkeeping, flicker.
  const q6isp::capture::sAECaptureBlock from = BlockOf(*source);
  q6isp::capture::sAECaptureBlock to = BlockOf(*destination);
  destination->exposure = source->exposure;
  to.exposureUs = from.exposureUs;
  destination->vFrameSize = source->vFrameSize;
  destination->analogGain = source->analogGain;
  destination->digitalGain = source->digitalGain;
  to.sensorDigitalGain = from.sensorDigitalGain;
  destination->intermediateGain = source->intermediateGain;
  destination->manualValue = source->manualValue;
  destination->intermediateEIT = source->intermediateEIT;
  destination->flickerFreq = source->flickerFreq;
  BlockSet(*destination, to);
}

int CImageCaptureQ3::StartStreamingSlaveVUpdate(uint32_t frameRate) {
  capture_.frameRate = frameRate;
  if (currentMeta_ != nullptr) currentMeta_->head.frameRate = static_cast<uint16_t>(frameRate);
  if (sensor_ == nullptr) return -1;
  (void)sensor_->FrameRateSet(static_cast<unsigned short>(frameRate));
  uint32_t exposure = 0;
  uint16_t gain = 0;
  if (currentMeta_ != nullptr) {
    const q6isp::sAEMetaData working = q6isp::AERecordOf(currentMeta_->exposure);
    exposure = working.exposure;
    gain = working.analogGain;
  }
  const int result = StartDeviceStreaming(sensor_->TotalVSizeGet(), exposure, gain);
  if (captureNowCount_ == 0) {
    KS_restart_timer(frameDoneTimer_, WatchdogTicks(watchdogFrames_, frameRate), 0);
  }
  return result;
}

int CImageCaptureQ3::StartStreamingSlave(unsigned int frameLength, unsigned int exposure,
                                         unsigned int gain) {
  if (sensor_ == nullptr) return -1;
  const sCImageSensorConfig* const config =
      sensor_->ConfigGet(static_cast<unsigned long>(capture_.configIndex));
  const uint64_t clock = config != nullptr ? config->pixelClock : 0;
  const uint64_t lineLength = config != nullptr ? config->lineLength : 0;
  const auto rate = static_cast<uint32_t>(base::DivideOrZero(clock << 8, lineLength * frameLength));
  capture_.frameRate = rate;
  capture_.lastStartFrameRate = rate;
  if (currentMeta_ != nullptr) {
    currentMeta_->head.frameRate = static_cast<uint16_t>(rate);
    q6isp::sAEMetaData working = q6isp::AERecordOf(currentMeta_->exposure);
    working.exposure = exposure;
    working.analogGain = static_cast<uint16_t>(gain);
    working.vFrameSize = frameLength;
    q6isp::AERecordSet(currentMeta_->exposure, working);
    q6isp::capture::sAECaptureBlock block = q6isp::capture::CaptureExposureOf(*currentMeta_);
    block.exposureUs =
        static_cast<uint32_t>(base::DivideOrZero(uint64_t{exposure} * 1'000'000, clock));
    q6isp::capture::CaptureExposureSet(*currentMeta_, block);
  }
  const int result = StartDeviceStreaming(frameLength, exposure, static_cast<uint16_t>(gain));
  (void)CFSM::PostCallback(fsm_,
                           result == 0 ? ic_fsm::kStreamingStarted : ic_fsm::kStreamingStartFailed);
  // A simulated sensor starts its own frames; a real one answers 0.
  (void)sensor_->StreamingStartSimulate();
  KS_restart_timer(frameDoneTimer_, WatchdogTicks(watchdogFrames_, rate), 0);
  return result;
}
