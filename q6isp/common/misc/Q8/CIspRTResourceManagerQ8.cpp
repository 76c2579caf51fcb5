// The Q8 resource manager's drivers, its fixed assignment and its queries.
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"

#include <cstdio>
#include <iterator>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/Q8/CIspRTResourceManagerQ8";

constexpr uint32_t kFixedFEP[] = {0, 1, 2, 3, 3};  ///< Channels 0 to 4; 5 has none.
// Together with `PipeOf` this leaves two drivers in use: channels 0 and 3 share unit 0 pipe 0, and
// the other four share unit 1 pipe 1.
constexpr uint32_t kFixedStatsIndex[] = {0, 1, 1, 0, 1, 1};
constexpr uint32_t kInline = 0;
constexpr uint32_t kThroughAlgo = 1;
// Stored in signed words, so that "nothing requested" differs from a request for mode 0.
constexpr int32_t kNone = -1;

// Properties.
constexpr uint32_t kPropertyStatsMode = 1;
constexpr uint32_t kPropertyForceStatic = 0x6600;
constexpr uint32_t kPropertySifDebugLevel = 0x6601;

/// Channels 0 and 3 take pipe 0 of their unit or bank, the others pipe 1.
constexpr uint32_t PipeOf(uint32_t channel) { return channel == 0 || channel == 3 ? 0 : 1; }

/// The flow type of a channel's configuration, from its registered tuning; 0 without one.
uint32_t FlowTypeOf(uint32_t channel, uint32_t config) {
  // A missing service, tuning or record each ends in flow type 0. The configuration number is cut
  // to 16 bits for the lookup.
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning = service != nullptr ? service->ChannelTuningParams(channel) : nullptr;
  const sSensorConfigRecord* record =
      tuning != nullptr ? tuning->ConfigRecordGet(static_cast<unsigned short>(config)) : nullptr;
  return record != nullptr ? record->flowType : 0;
}

}  // namespace

// Makes no drivers, runs no `Reset` and leaves `q8Instance` alone.
CIspRTResourceManagerQ8::CIspRTResourceManagerQ8(const char* name, CObject* parent, StandIn)
    : CIspRTResourceManager(name, parent) {}

CIspRTResourceManagerQ8::CIspRTResourceManagerQ8(const char* name, CObject* parent)
    : CIspRTResourceManager(name, parent) {
  static constexpr const char* kAfeNames[kPipes] = {"AfeProcBank0Pipe", "AfeProcBank1Pipe"};
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    for (uint32_t pipe = 0; pipe < kPipes; ++pipe) {
      statsDrivers[unit][pipe] =
          new CFEStatsDrvQ8(NameAppend("Driver", static_cast<int>(unit)), this, unit, pipe);
      char afeName[vrn::kNameSize];
      (void)std::snprintf(afeName, sizeof afeName, "%s%u", kAfeNames[pipe], unit);
      afeProcDrivers[unit][pipe] = new CAFEProcDrvQ8(afeName, this, unit, pipe);
    }
  }
  // Runs once the drivers exist, since it resets them as well as filling the assignment tables.
  Reset();
  // Set here and not in `Reset`, so a value written through the property survives the end of a
  // session.
  forceStatic = false;
  sifDebugLevel = DbgLevelGet();
  // Published last, when the drivers and tables are complete.
  q8Instance = this;
}

CIspRTResourceManagerQ8::~CIspRTResourceManagerQ8() {
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    for (uint32_t pipe = 0; pipe < kPipes; ++pipe) {
      delete statsDrivers[unit][pipe];
      delete afeProcDrivers[unit][pipe];
      statsDrivers[unit][pipe] = nullptr;
      afeProcDrivers[unit][pipe] = nullptr;
    }
  }
  if (q8Instance == this) q8Instance = nullptr;
}

// Returns every channel to the fixed assignment and drops the stored requests. It serves both
// construction and the end of a session.
void CIspRTResourceManagerQ8::Reset() {
  for (uint32_t& index : statsIndex) index = 0;
  for (uint32_t& mode : statsMode) mode = kInline;
  for (uint32_t ch = 0; ch < kChannels; ++ch) {
    requestedStatsMode[ch] = kNone;
    sessionChannels[ch] = kNone;
    unusedWords[ch] = kNone;
  }
  // The fixed table has five entries, so the entry of channel 5 is not written here.
  for (uint32_t ch = 0; ch < std::size(kFixedFEP); ++ch)
    fepIndex[ch] = static_cast<int32_t>(kFixedFEP[ch]);
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    for (uint32_t pipe = 0; pipe < kPipes; ++pipe) {
      if (statsDrivers[unit][pipe] != nullptr) (void)statsDrivers[unit][pipe]->Reset();
      if (afeProcDrivers[unit][pipe] != nullptr) (void)afeProcDrivers[unit][pipe]->Reset();
    }
  }
  for (uint32_t sif = 0; sif < kSensorInterfaces; ++sif)
    CConfigDrv::Instance()->SensorInterfaceQChainSet(sif, 0);
  sessionChannelCount = 0;
  // From here `GetFEPIndex` answers from `kFixedFEP` and not from `fepIndex`.
  staticAssign = 1;
  for (uint32_t ch = 0; ch < kChannels; ++ch) statsIndex[ch] = kFixedStatsIndex[ch];
}

// The argument is ignored: the drivers and assignments of all channels are reset, not those of one
// session.
int CIspRTResourceManagerQ8::DestroySession(const void*) {
  Reset();
  return 0;
}

int CIspRTResourceManagerQ8::PropertyWrite(uint32_t channel, uint32_t id, uint32_t value) {
  if (id == kPropertySifDebugLevel) {
    sifDebugLevel = static_cast<int32_t>(value);
  } else if (id == kPropertyForceStatic) {
    forceStatic = value != 0;
  } else if (id == kPropertyStatsMode) {
    // Only stores the request; the mode changes when `GenerateStatsModeForConfigIndex` next runs
    // for the channel.
    requestedStatsMode[channel] = static_cast<int32_t>(value);
  }
  return 0;
}

int CIspRTResourceManagerQ8::PropertyRead(uint32_t channel, uint32_t id, uint32_t* value) {
  // Reads the mode in force on the channel's unit, not the channel's own request, so channels on
  // one unit read the same value. Another id leaves `*value` untouched.
  if (id == kPropertyStatsMode) *value = statsMode[GetStatsIndex(channel)];
  return 0;
}

// A channel without a processor is logged and gets 0, which is also the valid answer for channel
// 0, so the result alone does not show the error.
uint32_t CIspRTResourceManagerQ8::GetFEPIndex(uint32_t channel) {
  if (staticAssign == 0 && channel < kChannels)
    return static_cast<uint32_t>(fepIndex[channel]) & 0xFFFF;
  if (staticAssign != 0 && channel < std::size(kFixedFEP)) return kFixedFEP[channel];
  VRN_ERROR("Invalid channelId %d", static_cast<int>(channel));
  return 0;
}

uint32_t CIspRTResourceManagerQ8::GetStatsIndex(uint32_t channel) { return statsIndex[channel]; }

uint32_t CIspRTResourceManagerQ8::GetStatsMode(uint32_t unit) { return statsMode[unit]; }

uint32_t CIspRTResourceManagerQ8::GetAFEProcIndex(uint32_t channel) {
  if (channel < kUnits) return channel;
  VRN_ERROR("Invalid channelId %d", static_cast<int>(channel));
  return 0;
}

// The driver follows the current `statsIndex`, so a handle should be fetched after the mode is
// generated. Channel 1 normally gets unit 1 pipe 1, but unit 0 pipe 1 once its statistics go
// through the algorithm.
CFEStatsDrvQ8* CIspRTResourceManagerQ8::GetStatsDrvHandle(uint32_t channel) {
  return statsDrivers[GetStatsIndex(channel)][PipeOf(channel)];
}

// Fills two entries, the channel's own pipe first and the bank's other pipe second. Channel 1
// gives bank 1 with pipe 1, then pipe 0; channel 3 gives bank 3 with pipe 0 first.
uint32_t CIspRTResourceManagerQ8::GetAFEProcDrvHandle(uint32_t channel, CAFEProcDrvQ8** drivers) {
  const uint32_t bank = GetAFEProcIndex(channel);
  const uint32_t own = PipeOf(channel);
  drivers[0] = afeProcDrivers[bank][own];
  drivers[1] = afeProcDrivers[bank][1 - own];
  return bank;
}

// Chooses the mode from the stored request and the configuration's flow type, then records it for
// the unit. Under the fixed assignment it may also move the channel to another unit.
uint32_t CIspRTResourceManagerQ8::GenerateStatsModeForConfigIndex(uint32_t channel,
                                                                  uint32_t config) {
  const uint32_t flow = FlowTypeOf(channel, config);
  const int32_t requested = requestedStatsMode[channel];
  uint32_t mode = kInline;
  uint32_t unit = 0;
  if (staticAssign != 0) {
    // Computed afresh on each call, so a channel that an earlier configuration moved to unit 0
    // returns to its usual unit.
    unit = PipeOf(channel) == 0 ? 0 : 1;
    statsIndex[channel] = unit;
    // A request of 0 outranks the flow type; a request of 3 does the opposite and forces the other
    // mode. With any other value the flow type decides.
    if (requested == 0) {
      mode = kInline;
    } else if (requested != 3 && flow != kFlowTypeStatsThroughAlgo) {
      mode = kInline;
    } else {
      mode = kThroughAlgo;
      // Through-algorithm statistics use unit 0, whatever the channel. Both variables must change:
      // `statsIndex` steers later driver lookups, and `unit` selects the mode word written at the
      // end.
      unit = 0;
      statsIndex[channel] = 0;
    }
  } else {
    unit = statsIndex[channel];
    const uint32_t current = statsMode[unit];
    if (requested == kNone) {
      // Without a request the flow type can turn the mode on but not off: another flow type keeps
      // what the unit already has.
      mode = flow == kFlowTypeStatsThroughAlgo ? kThroughAlgo : current;
    } else if (requested == 3) {
      mode = kThroughAlgo;
    } else {
      // A request other than 3 cannot take a unit out of through-algorithm mode, as the unit may
      // serve other channels; it is logged and the current mode stays.
      if (current == kThroughAlgo) {
        VRN_ERROR("With given session channels: tot %d can not force M2M mod for ch %d",
                  static_cast<int>(sessionChannelCount), static_cast<int>(channel));
      }
      mode = current;
    }
  }
  // The mode belongs to the unit, so the latest call sets it for every channel assigned there.
  statsMode[unit] = mode;
  return mode;
}
