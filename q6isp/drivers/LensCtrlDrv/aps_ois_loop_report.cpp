// What the combined loop step reports after its control: the frame's status words, the lens
// service's stabiliser sample, the stabiliser log entry and the frame's statistics; and the
// thermal-shutdown detection that the step runs first.
#include <cmath>
#include <cstdlib>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"

namespace {

// LoopLogSample stores while the count is at most 509, so the last slot written is samples[509]
// and the count comes to rest at 510.
constexpr uint32_t kLogCapacity = 510;

double Seconds(uint64_t timeCode) {
  return static_cast<double>(timeCode) / static_cast<double>(IspTimestampFrequency());
}

/// The radius histogram's bin, µm: below 90, to 110, 130, 150, up to and with 175, above.
int RadiusBin(float r) {
  // The tests rely on their order, each one presuming that those above it failed: 90 gives 1,
  // 149.9 gives 3, and 175 still gives 4 because that edge alone is inclusive.
  if (r < 90) return 0;
  if (r < 110) return 1;
  if (r < 130) return 2;
  if (r < 150) return 3;
  if (r <= 175) return 4;
  return 5;
}

}  // namespace

/// The end stops, clamped in the modes that hold a motion target.
void CLensCtrlDrv::LoopHardStops(int& xMax, int& xMin, int& yMax, int& yMin) {
  // Mode 2 counts only while hostPositionSet is 0, the same condition under which
  // LoopOisControlStep copies the disturbance estimate into the target.
  const bool clamp = oisMode == kOisModeMotion || oisMode == kOisMode7 ||
                     oisMode == kOisModeMotionDegraded ||
                     (oisMode == kOisMode2 && hostPositionSet == 0);
  OisHardStopPosGet(&xMax, &xMin, &yMax, &yMin, clamp);
}

// Runs after the control step, so x, y, target and the step count are those the step left behind.
// The staging record and the lens service are each optional, and the log entry is attempted
// whether or not they exist.
void CLensCtrlDrv::LoopFrameStatus(int32_t x, int32_t y, int32_t px, int32_t py,
                                   const TilvarSample& reading, uint64_t now) {
  if (lensStaging != nullptr) {
    uint32_t status = lensStaging->frameStatus;
    // Bit 0 is rewritten each time, while bits 1 and 2 are only ever set here and stay set until
    // the word is changed elsewhere. A status of 3 with four read misses becomes 2.
    status = (status & ~1u) | (oisReadMisses < 4 ? 1u : 0u);
    int xMax = 0, xMin = 0, yMax = 0, yMin = 0;
    LoopHardStops(xMax, xMin, yMax, yMin);
    // The comparisons are strict, so a target lying exactly on a stop counts as outside and sets
    // bit 1.
    const bool inside =
        xMin < target[0] && target[0] < xMax && yMin < target[1] && target[1] < yMax;
    if (!inside) status |= 2;
    if (oisDevice->OisGetActuatorIsSaturated()) status |= 4;
    lensStaging->frameStatus = status;
    lensStaging->loopWord = boostMode != 0 ? 1u : 0u;
  }
  if (CLensService::instance != nullptr) {
    // This refers to the lasting lensSample, not a fresh local, so a field that is not assigned
    // below keeps its earlier value.
    _sLenPositionXY& s = lensSample;
    s.delayInput[0] = oisDelayInput[0];
    s.delayInput[1] = oisDelayInput[1];
    s.position[0] = x;
    s.position[1] = y;
    // The casts keep the 16-bit pattern: a reading of −1 is stored as 65535 and has to be read
    // back as signed.
    s.hall[0] = static_cast<uint16_t>(reading.hall[0]);
    s.hall[1] = static_cast<uint16_t>(reading.hall[1]);
    int16_t drive[2];
    // Asked of the device again after the control step; reading.drive was taken before the step
    // and is what the log entry records.
    oisDevice->OisGetRawActuatorValue(&drive[0], &drive[1]);
    s.drive[0] = static_cast<uint16_t>(drive[0]);
    s.drive[1] = static_cast<uint16_t>(drive[1]);
    s.disturbanceEst[0] = disturbanceEst[0];
    s.disturbanceEst[1] = disturbanceEst[1];
    s.trackErrSum[0] = oisTrackErrSum[0];
    s.trackErrSum[1] = oisTrackErrSum[1];
    s.stepCount = oisStepCount;
    s.spare = motionGapCount;
    s.boost = boostMode != 0 ? 1 : 0;
    s.temperature = static_cast<uint16_t>(oisDevice->OisLastTemperatureGet());
    s.tilvarCurrentMean = static_cast<uint16_t>(oisDevice->OisGetMeanTilvarCurrent());
    // Positions are integers in 1/256 µm, so 2560 becomes 10.0 here; position[] above keeps the
    // unscaled integers.
    s.x = static_cast<float>(x) / 256;
    s.y = static_cast<float>(y) / 256;
    s.words[0] = static_cast<float>(px) / 256;
    s.words[1] = static_cast<float>(py) / 256;
    s.timestamp = now;
    CLensService::instance->AddLenXYPos(channel, s);
  }
  LoopLogSample(x, y, reading, now);
}

void CLensCtrlDrv::LoopLogSample(int32_t x, int32_t y, const TilvarSample& reading, uint64_t now) {
  // A full log drops new samples and does not wrap, so it holds the earliest ones. This check has
  // to stay ahead of the indexing below.
  if (oisLog == nullptr || oisLogEnabled == 0 || oisLog->count > kLogCapacity - 1) return;
  q6isp::wire::sOisLogSample& entry = oisLog->samples[oisLog->count];
  entry.timeCode = now;
  entry.targetX = target[0];
  entry.targetY = target[1];
  entry.hall[0] = reading.hall[0];
  entry.hall[1] = reading.hall[1];
  entry.drive[0] = reading.drive[0];
  entry.drive[1] = reading.drive[1];
  entry.x = x;
  entry.y = y;
  entry.temperature = static_cast<uint16_t>(oisDevice->OisLastTemperatureGet());
  COisMetaDataSample internal{};
  oisDevice->OisInternalDataGet(&internal);
  // While a script runs, its injected disturbances replace words 6 to 9 of the device's own data,
  // so these words have two meanings depending on the script.
  if (ScriptActive()) {
    internal.word[6] = outputDisturbance[0];
    internal.word[7] = outputDisturbance[1];
    internal.word[8] = inputDisturbance[0];
    internal.word[9] = inputDisturbance[1];
  }
  for (int i = 0; i < 10; ++i) entry.internal[i] = static_cast<uint32_t>(internal.word[i]);
  uint16_t adc = 0;
  // All ones means no conversion is configured, and the entry then records 0. Otherwise the low
  // half is the first argument and the high half the second: 0x00020005 passes 5, then 2.
  if (adcReadParams != 0xFFFFFFFF && CPowerSupply::instance != nullptr) {
    adc = CPowerSupply::instance->ManualConversionRead(static_cast<uint16_t>(adcReadParams),
                                                       static_cast<uint16_t>(adcReadParams >> 16));
  }
  entry.adcReading = adc;
  oisLog->count = static_cast<uint16_t>(oisLog->count + 1);
  // Reached only for a sample that was stored, so this output ends when the log is full even with
  // the bit still set.
  if ((verbose & 8) != 0) {
    CLogger::Log("%s: t %8.8f, h1 %8.8d, h2 %8.8d, b1 %8.8d, b2 %8.8d x %f, y %f%s\n", NameGet(),
                 Seconds(now), reading.hall[0], reading.hall[1], reading.drive[0], reading.drive[1],
                 x / 256.0, y / 256.0, oisForcedOff != 0 ? " Bckup" : "");
  }
}

/// Running sums of the frame's stabiliser samples, µm.
void CLensCtrlDrv::LoopStatistics(int32_t x, int32_t y) {
  OisFrameAccumulators& a = oisAccum;
  const float X = static_cast<float>(x) / 256;
  const float Y = static_cast<float>(y) / 256;
  const float R = std::sqrt(X * X + Y * Y);
  const float tx = static_cast<float>(target[0]);
  const float ty = static_cast<float>(target[1]);
  const float T = std::sqrt(tx * tx + ty * ty) / 256;
  // Counted before the extremes below, whose first-sample test is count == 1.
  ++a.count;
  a.sumX += X;
  a.sumY += Y;
  a.sumR += R;
  a.sumX2 += X * X;
  a.sumY2 += Y * Y;
  a.sumR2 += R * R;
  // This is the difference of two radii, not the distance between two points: a target at (30, 0)
  // and a position at (0, 30) add 0.
  a.sumTR += T - R;
  a.sumTR2 += (T - R) * (T - R);
  // The first sample seeds both extremes; without that, a minimum starting from 0 could never rise
  // to the real one.
  if (a.count == 1 || R > a.maxR) a.maxR = R;
  if (a.count == 1 || R < a.minR) a.minR = R;
  a.maxAbsTR = std::max(a.maxAbsTR, std::fabs(T - R));
  float currents[2] = {0, 0};
  oisDevice->OisGetCurrentValue(&currents[0], &currents[1]);
  // The magnitude of the two coil currents, with no resistance in it: 30 and 40 give 50.
  const float power = std::sqrt(currents[0] * currents[0] + currents[1] * currents[1]);
  a.sumCurrent += power;
  int xMax = 0, xMin = 0, yMax = 0, yMin = 0;
  LoopHardStops(xMax, xMin, yMax, yMin);
  const float stops[4] = {xMax / 256.0f, xMin / 256.0f, yMax / 256.0f, yMin / 256.0f};
  // The distance to the nearer stop on each axis: X = 95 between −100 and 100 gives 5. Being
  // absolute, it grows again for a position beyond a stop.
  const float deltaX = std::min(std::fabs(X - stops[0]), std::fabs(X - stops[1]));
  const float deltaY = std::min(std::fabs(Y - stops[2]), std::fabs(Y - stops[3]));
  const float nearest = std::min(deltaX, deltaY);
  if (a.count == 1 || nearest < a.minStopDistance) a.minStopDistance = nearest;
  ++a.histogram[RadiusBin(R)];
  if (verbose == 0) return;
  CLogger::Print("OIS Raw:  x: %f  y: %f  r:  %f  acum_r:  %f  acum_r2: %f \n", X, Y, R, a.sumR,
                 a.sumR2);
  CLogger::Print("OIS Raw:  xtgt: %f ytgt: %f tgtR: %f\n", tx / 256, ty / 256, T);
  CLogger::Print("OIS RAW x: %f y: %f hardstopX[%f, %f] hardstopY[%f, %f]\n", X, Y, stops[1],
                 stops[0], stops[3], stops[2]);
  CLogger::Print("OIS RAW deltaX: %f deltaY: %f minDelta: %f\n", deltaX, deltaY, nearest);
  CLogger::Print("OIS Currents: B1: %d B2: %d B1_ma: %f B2_ma: %f AccuPower: %f\n", coilCurrent[0],
                 coilCurrent[1], currents[0], currents[1], a.sumCurrent);
  CLogger::Print("OIS RAW x: %f y: %f\n", X, Y);
}

// Returns 1 on a detection, upon which I2CEventApsOis enters the safe modes. The first call can
// only fill the history.
int CLensCtrlDrv::DetectTSDEvent() {
  if (afDevice == nullptr) return 0;
  const float t = afDevice->GetLensTemperture();
  sAFTSDDetectionVar& d = tsdDetection;
  // Focus pair first, then the stabiliser pair; reading and previousReading share this order.
  const uint16_t current[4] = {
      static_cast<uint16_t>(apsHallLatest[0]), static_cast<uint16_t>(apsHallLatest[1]),
      static_cast<uint16_t>(oisHallLatest[0]), static_cast<uint16_t>(oisHallLatest[1])};
  if (tsdUseDeviceStatus != 0) {
    for (int i = 0; i < 4; ++i) d.reading[i] = current[i];
    d.lensTemperature = t;
    // The device judges the new readings against the previous ones in d, so it is not asked until
    // a first call has stored some.
    if (d.historyValid != 0 && (afDevice->GetThermalShutdownStatus(&d) & 1) != 0) {
      d.flag = 1;
      CLogger::Log("%s: %s ************** TSD ************** All sensors zero\n", NameGet(),
                   "DetectTSDEvent");
      return 1;
    }
    d.historyValid = 1;
  } else if (d.historyValid == 0) {
    d.historyValid = 1;
  } else {
    // Every sensor reads 0; a focus device that senses no position adds none of its own.
    const bool stabiliserZero = oisHallLatest[0] == 0 && oisHallLatest[1] == 0;
    const bool focusZero =
        !afDevice->HasPositionSensor() || (apsHallLatest[0] == 0 && apsHallLatest[1] == 0);
    // The tests short-circuit, so the device's status is queried only once the sensors read zero.
    if (stabiliserZero && focusZero && afDevice->GetThermalShutdownStatus(nullptr) != 0) {
      d.flag = 1;
      CLogger::Log("%s: %s ************** TSD ************** All sensors zero\n", NameGet(),
                   "DetectTSDEvent");
      return 1;
    }
  }
  // Reached only without a detection, so the history keeps values from before the event. The
  // caller updates measuredPosition after this call, so what is saved is the position of the step
  // before; LoopEnterSafeModes starts from it.
  d.previousTemperature = t;
  for (int i = 0; i < 4; ++i) d.previousReading[i] = current[i];
  d.previousPositionX = measuredPosition[0];
  d.previousPositionY = measuredPosition[1];
  d.previousApsPosition = static_cast<uint32_t>(apsZ);
  return 0;
}
