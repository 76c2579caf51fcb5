// Slave camera exposure: the master's engine converts its result into the slave's settings and
// lengthens its own frame when the slave needs more time. The rules themselves are in
// slave_exposure.cpp; these operations carry the records in and out.
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/slave_exposure.h"

namespace {

using q6isp::ae::MasterExposure;
using q6isp::ae::SlaveExposure;
using q6isp::ae::SlaveSensorTiming;

// Serves master and slave descriptions alike, so the rules receive both sensors in one form. The
// initializers must stay in the declaration order of SlaveSensorTiming.
SlaveSensorTiming TimingOf(const q6isp::SensorConfigParams& description) {
  return {.sync = description.syncFlag != 0,
          .sensitivity = description.sensitivity,
          .lineLength = description.lineLength,
          .clockRate = description.clockRate,
          .granularity = description.granularity,
          .blankingLines = description.blankingLines,
          .integrationMargin = description.integrationMargin,
          .lineTime = description.lineTime,
          .minFrameTime = description.minFrameTime,
          .syncOffset = description.syncOffsetTime,
          .splitPDLineTime = description.splitPDLineTime,
          .splitPDMinFrameTime = description.splitPDMinFrameTime,
          .sifrOffset = description.sifrRDOffset};
}

// Reads the slave's present settings as the starting point of a calculation. Together with Store
// it forms a round trip: a field the rules do not change returns with its old value.
SlaveExposure ExposureOf(const q6isp::SlaveUpdateParams& update) {
  return {.frameLines = update.frameLength,
          .exposure = update.exposure,
          .analogGain = update.analogGain,
          .digitalGain = update.digitalGain,
          .extraGain = update.extraGain,
          .sifrExposure = update.sifrExposure,
          .sifrAnalogGain = update.sifrAnalogGain,
          .sifrDigitalGain = update.sifrDigitalGain,
          .sifrValue = update.sifrValue,
          .sifrRDOffset = update.sifrRDOffset,
          .sifrOn = update.sifrOn,
          .sifrSkip = update.sifrSkip,
          .eit = update.EIT};
}

// Must cover the same fields as ExposureOf. A field missing here would lose what the rules
// computed, and one missing only there would be overwritten with a default. The frame length and
// EIT merely change names on the way.
void Store(const SlaveExposure& exposure, q6isp::SlaveUpdateParams& update) {
  update.frameLength = exposure.frameLines;
  update.exposure = exposure.exposure;
  update.analogGain = exposure.analogGain;
  update.digitalGain = exposure.digitalGain;
  update.extraGain = exposure.extraGain;
  update.sifrExposure = exposure.sifrExposure;
  update.sifrAnalogGain = exposure.sifrAnalogGain;
  update.sifrDigitalGain = exposure.sifrDigitalGain;
  update.sifrValue = exposure.sifrValue;
  update.sifrRDOffset = exposure.sifrRDOffset;
  update.sifrOn = exposure.sifrOn;
  update.sifrSkip = exposure.sifrSkip;
  update.EIT = exposure.eit;
}

/// Bracketing modes whose slave frames have records of their own.
bool HasOwnSlaveRecords(uint8_t mode) {
  switch (mode) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 16:
    case 17:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Only returns the frame length in lines; neither the engine nor the descriptions are changed, so
// the caller has to apply the value.
uint32_t CAEAFE::AdjuastMasterFrameTime(uint32_t frameLines, bool splitPD,
                                        const q6isp::SensorConfigParams* master,
                                        const q6isp::SensorConfigParams* slave) {
  const q6isp::ae::SlaveExposureRules rules(flickerFreq, gainLimit, evMinusRatio);
  return rules.MasterFrameLines(frameLines, splitPD, TimingOf(*master), TimingOf(*slave));
}

// The master's result is only read. The slave's record is both input and output, so it must hold
// meaningful settings before the call.
void CAEAFE::SetSlaveExposure(const q6isp::sAEMetaDataExt* masterResult,
                              q6isp::SlaveUpdateParams* slaveUpdate,
                              const q6isp::SensorConfigParams* master,
                              const q6isp::SensorConfigParams* slave, uint32_t maxIntegrationUs,
                              uint32_t gainBudget, bool subtractMargin) {
  const q6isp::sAEMetaData& core = masterResult->core;
  // Most values come from the core record, but sifrValue comes from the extended one, which is why
  // the whole extended result is passed in.
  const MasterExposure result{.frameLines = core.vFrameSize,
                              .exposure = core.exposure,
                              .analogGain = core.analogGain,
                              .digitalGain = core.digitalGain,
                              .extraGain = core.extraGain,
                              .sifrOn = core.sifrOn,
                              .sifrSkip = core.sifrSkip,
                              .splitPD = core.splitPDOn != 0,
                              .sifrValue = masterResult->sifrValue};
  SlaveExposure exposure = ExposureOf(*slaveUpdate);
  // The rules object is built anew for each call, so it works with the flicker frequency, gain
  // limit and ratio the engine holds at that moment.
  const q6isp::ae::SlaveExposureRules rules(flickerFreq, gainLimit, evMinusRatio);
  rules.Follow(result, exposure, TimingOf(*master), TimingOf(*slave), maxIntegrationUs, gainBudget,
               subtractMargin);
  Store(exposure, *slaveUpdate);
}

// Takes no sensor descriptions, so limits and flicker period must already be in ticks. The gain
// from the rules goes back to the caller, while the changed exposure is stored in the slave's
// record.
float CAEAFE::SetSlaveSifrParam(q6isp::SlaveUpdateParams* slaveUpdate, float ratio,
                                uint32_t maxSifrTicks, uint64_t flickerPeriodTicks) {
  SlaveExposure exposure = ExposureOf(*slaveUpdate);
  const q6isp::ae::SlaveExposureRules rules(flickerFreq, gainLimit, evMinusRatio);
  const float gain = rules.FollowSifr(exposure, ratio, maxSifrTicks, flickerPeriodTicks);
  Store(exposure, *slaveUpdate);
  return gain;
}

void CAEAFE::SetSlaveExposureBKT(const q6isp::EITUpdateParams* masterRecord,
                                 q6isp::EITUpdateParams* slaveRecord,
                                 q6isp::SlaveUpdateParams* slaveUpdate,
                                 const q6isp::SensorConfigParams* master,
                                 const q6isp::SensorConfigParams* slave) {
  // The mode is read from the slave's record before it may be replaced. With mode 5 the record
  // keeps its own exposure; with mode 4 the master's frame overwrites it entirely, including the
  // mode field.
  if (!HasOwnSlaveRecords(slaveRecord->bracketingMode)) *slaveRecord = *masterRecord;
  SlaveExposure exposure = ExposureOf(*slaveUpdate);
  const q6isp::ae::SlaveExposureRules rules(flickerFreq, gainLimit, evMinusRatio);
  // These inputs come from the slave's record after the possible copy, so one call serves both
  // cases. The record supplies the frame's values, and the computed settings go to slaveUpdate.
  rules.FollowBracketFrame(slaveRecord->exposure, slaveRecord->sifrExposure,
                           slaveRecord->vFrameSize, slaveRecord->splitPDOn != 0, exposure,
                           TimingOf(*master), TimingOf(*slave));
  Store(exposure, *slaveUpdate);
}
