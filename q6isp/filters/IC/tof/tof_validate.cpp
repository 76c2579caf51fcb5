// Frame durations and the validation of every frame the sequencer takes: the frame-config time
// scale, the durations in seconds, and the correction of TE that keeps a minimum blanking
// (TP - TE) in every sub-frame. Validation never refuses a frame; it lowers TE in the host copy,
// from which the hardware copy is then built.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"

namespace q6isp::tof {
namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_validate";
constexpr double kClassicTimeScale = 50.0 / 51.0;
constexpr double kMs = 1000.0;
constexpr double kNsPerSecond = 1e9;

/// TE ticks that leave `minimumMs` of blanking in a (sub-)frame at `multiplier`.
uint32_t TeForBlanking(uint32_t tp, double multiplier, double tick, double minimumMs) {
  const double msPerTick = multiplier * tick * kMs;
  return base::SaturateCast<uint32_t>(
      base::DivideOrZero(static_cast<double>(tp) * msPerTick - minimumMs, msPerTick));
}

double Milliseconds(float seconds) { return static_cast<double>(seconds) * kMs; }

}  // namespace

double CTofSequencer::TickPeriod(bool baseClock) {
  if (baseClock) return TickSeconds(true, 0);
  if (traits_.statePllMultiplier) return TickSeconds(false, pllMultiplier_);
  CTOFSensor* sensor = host_->TofSensor();
  const auto multiplier = static_cast<uint16_t>(sensor != nullptr ? sensor->TofReservedGet() : 0);
  return TickSeconds(false, multiplier);
}

float CTofSequencer::TofGetFrameDuration(uint32_t ticks, const sCIspTofPriModulation* modulation,
                                         uint8_t rep, uint8_t index, bool baseClock) {
  return FrameDuration(ticks, *modulation, rep, index, TickPeriod(baseClock));
}

void CTofSequencer::ValidateFrameConfig(sCIspTofFrameSeqFrame* frame, bool scale) {
  sCIspTofFrameConfig& host = frame->host;
  const sCIspTofPriModulation& modulation = host.globalConfig.priModulation;
  const uint8_t rep = RepOf(host.globalConfig);
  const uint32_t originalTp = host.bankConfig.TP;
  const uint32_t originalTe = host.bankConfig.TE;
  uint32_t tp = originalTp;
  uint32_t te = originalTe;
  if (scale) {
    if (traits_.stateTimeScale) {
      tp = base::SaturateCast<uint32_t>(static_cast<float>(tp) * timeScale_);
      te = base::SaturateCast<uint32_t>(static_cast<float>(te) * timeScale_);
    } else {
      tp = base::SaturateCast<uint32_t>(tp * kClassicTimeScale);
      te = base::SaturateCast<uint32_t>(te * kClassicTimeScale);
    }
  }
  const double tick = TickSeconds(true, 0);
  frame->tpSeconds = FrameDuration(tp, modulation, rep, kAllSubFrames, tick);
  frame->teSeconds = FrameDuration(te, modulation, rep, kAllSubFrames, tick);
  // The original durations are logged only where scaling changed something.
  const bool logOriginal = scale && (!traits_.stateTimeScale || timeScale_ != 1.0F);
  const unsigned bank = frame->header.params.bank;
  const unsigned intensity = LaserIntensityOf(host.globalConfig);
  const unsigned number = host.bankConfig.frameNumber;

  if (rep == 0) {
    if (logOriginal) {
      CLogger::Print("ValidateFrameConfig ORIG TE=%f ORIG TP=%f\n",
                     Milliseconds(FrameDuration(originalTe, modulation, 0, kAllSubFrames, tick)),
                     Milliseconds(FrameDuration(originalTp, modulation, 0, kAllSubFrames, tick)));
    }
    const double period = base::DivideOrZero(static_cast<double>(frame->tpSeconds), double(tp));
    const char* format = traits_.logsFrameNumber
                             ? "ValidateFrameConfig V=%d OM=%d BNK=0x%x TE=%f TP=%f P=%f "
                               "INT=0x%x FNUM=%u\n"
                             : "ValidateFrameConfig V=%d OM=%d BNK=0x%x TE=%f TP=%f P=%f "
                               "INT=0x%x\n";
    CLogger::Print(format, host.V.get(), host.OM.get(), bank, Milliseconds(frame->teSeconds),
                   Milliseconds(frame->tpSeconds), period * kNsPerSecond, intensity, number);
    const double minimum = traits_.blankingMs[1];
    const double blanking = Milliseconds(frame->tpSeconds) - Milliseconds(frame->teSeconds);
    if (blanking < minimum) {
      TOF_WARNING("Blanking time too short: %f < %f", blanking, minimum);
      const size_t last = ModulationLastIndex(modulation);
      double sum = 0;
      for (size_t i = 0; i <= last; ++i) sum += ModulationMultiplier(modulation, i);
      te = TeForBlanking(tp, sum / static_cast<double>(last + 1), tick, minimum);
    }
  } else {
    const char* format = traits_.logsFrameNumber
                             ? "ValidateFrameConfig V=%d OM=%d BNK=0x%x INT=0x%x FNUM=%u\n"
                             : "ValidateFrameConfig V=%d OM=%d BNK=0x%x INT=0x%x\n";
    CLogger::Print(format, host.V.get(), host.OM.get(), bank, intensity, number);
    const size_t subFrames = std::min<size_t>(rep, sCIspTofPriModulation::kEntries);
    uint32_t failingMultiplier = 0;
    for (size_t k = 0; k < subFrames; ++k) {
      const auto index = static_cast<uint8_t>(k);
      const float tpK = FrameDuration(tp, modulation, rep, index, tick);
      const float teK = FrameDuration(te, modulation, rep, index, tick);
      if (logOriginal) {
        CLogger::Print("ValidateFrameConfig REP=%d ORIG TE=%f ORIG TP=%f\n", static_cast<int>(k),
                       Milliseconds(FrameDuration(originalTe, modulation, rep, index, tick)),
                       Milliseconds(FrameDuration(originalTp, modulation, rep, index, tick)));
      }
      CLogger::Print("ValidateFrameConfig REP=%d TE=%f TP=%f P=%f\n", static_cast<int>(k),
                     Milliseconds(teK), Milliseconds(tpK),
                     base::DivideOrZero(static_cast<double>(tpK), double(tp)) * kNsPerSecond);
      // The core's minima are for two sub-frames; later ones take the larger.
      const double minimum = traits_.blankingMs[std::min<size_t>(k, 1)];
      const double blanking = Milliseconds(tpK) - Milliseconds(teK);
      if (blanking >= minimum) continue;
      TOF_WARNING("Blanking time too short: %f < %f", blanking, minimum);
      const uint8_t multiplier = ModulationMultiplier(modulation, k);
      if (traits_.correctsEachSubFrame) {
        te = std::min(te, TeForBlanking(tp, multiplier, tick, minimum));
      } else if (failingMultiplier == 0 || multiplier < failingMultiplier) {
        failingMultiplier = multiplier;
      }
    }
    if (failingMultiplier != 0)
      te = TeForBlanking(tp, failingMultiplier, tick, traits_.blankingMs[0]);
  }
  host.bankConfig.TP = tp;
  host.bankConfig.TE = te;
}

}  // namespace q6isp::tof
