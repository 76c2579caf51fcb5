// Exposure for a selected configuration (its integration-time limits and virtual frame sizes),
// the host's frame-rate limits as virtual frame sizes, and the exposure, white-balance and focus
// switches of a channel.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/ae_records.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/tuning_access.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/exposure_commands.h"
#include "vrn/os/environment.h"

namespace {

// Returned by GetAEMaxGain when the channel has no tuning parameters, and the value that
// MaxGainCap starts from.
constexpr uint32_t kDefaultMaxGain = 4096;
/// Sensors whose frame-rate limits follow their own timing.
constexpr uint32_t kFrameLengthSensor = 4496;
// Both conditions must hold for the halving: one of these sensors, and the configuration below
// selected. AEMinMaxFrameRateSet tests them together.
constexpr uint32_t kHalvedTimingSensors[] = {771, 787};
constexpr uint32_t kHalvedTimingConfiguration = 7;
/// Above 120 frames a second (8.8) the exposure filter takes property 264 = 14.
constexpr uint32_t kFastFrameRate = 30721;
constexpr uint32_t kFastProperty = 264;
constexpr uint32_t kFastValue = 14;
/// The exposure filter's tables: every one but the host's kept table goes back to its built-in
/// form (source 0) when a configuration is selected.
constexpr uint32_t kExposureTables = 15;
/// The boot argument that keeps a context-switching sensor out of context switching.
constexpr size_t kContextSwitchBootArg = 5;
/// The sensor that switches context on its own, and the one whose filter is told only once.
constexpr uint32_t kContextSwitchSensor = 356;
constexpr uint32_t kSingleContextSensor = 329;
// The value of contextSwitchConfig that marks a configuration without context switching;
// AEConfigure then sets mode 0 whatever the sensor or boot argument.
constexpr uint16_t kNoContextConfiguration = 0xFFFF;

// May be null, since a channel can run without an exposure filter. Callers test the result before
// use, except ExposureTablesReset, which AEConfigure calls only after its own test.
CAEBase* AeOf(const sDSCChannelInfo* info) { return static_cast<CAEBase*>(info->aeFilter); }

// Null when the service does not exist yet as well as when it returns no parameters for the
// channel. The functions below treat both cases alike, as nothing to read or write.
CSensorTuningParam* TuningOf(uint32_t channel) {
  CTuningParamService* service = CTuningParamService::instance;
  return service != nullptr ? service->ChannelTuningParams(channel) : nullptr;
}

/// The exposure filter's tables back to their built-in forms, but for the host's kept type-4
/// table, which is given again; the filter's last result.
int ExposureTablesReset(const sDSCChannelInfo& info) {
  using Table = q6isp::wire::sCIspCmdChAEIntegrationTable;
  const size_t c = static_cast<size_t>(info.channel);
  CAEBase* ae = AeOf(&info);
  for (uint32_t type = 0; type < kExposureTables; ++type) {
    // The kept type is left out here because it is set once after the loop, with the host's
    // entries instead of none.
    if (type == Table::kKeptType) continue;
    (void)ae->ExpGainTableSet(c, static_cast<eCAETableType>(type), 0, nullptr, 0, true);
  }
  // The host's type-4 table, kept as its record, is given again as the host gave it.
  Table kept{};
  // The channel keeps the record as raw bytes, so it is copied into a Table before its fields are
  // read. The length is that of the stored bytes, so Table must not be smaller than they are.
  std::memcpy(&kept, info.commands.aeTableType4, sizeof info.commands.aeTableType4);
  sCAEExpGainEntry entries[Table::kMostEntries]{};
  uint16_t count = 0;
  uint8_t flag = 0;
  // A stored record of any other type holds no table from the host: count and flag stay 0, and the
  // call below passes no entries.
  if (kept.type == Table::kKeptType) {
    // The count comes from the host, so it is capped at the size of the local array before the
    // loop and the filter use it.
    count = std::min(uint16_t{kept.count}, Table::kMostEntries);
    flag = kept.flag;
    // Entries are copied only under flag 1. With another flag the count is still passed on, and
    // the entries stay zero.
    for (size_t n = 0; flag == 1 && n < count; ++n) {
      entries[n].eitNs = kept.entries[n].exposureNs;
      entries[n].gain = kept.entries[n].gain;
    }
  }
  return ae->ExpGainTableSet(c, static_cast<eCAETableType>(Table::kKeptType), count,
                             count != 0 ? entries : nullptr, flag, true);
}

}  // namespace

// Without tuning parameters the write is dropped and the caller is not told.
void q6isp::controller::TuningPropertyWrite(uint32_t channel, uint32_t id, uint32_t value) {
  if (CSensorTuningParam* tuning = TuningOf(channel)) tuning->PropertyWrite(id, value);
}

// Without tuning parameters *value is left as it was, so the caller should set a default before
// the call.
void q6isp::controller::TuningPropertyRead(uint32_t channel, uint32_t id, uint32_t* value) {
  if (CSensorTuningParam* tuning = TuningOf(channel)) tuning->PropertyRead(id, value);
}

// Hands out pointers into the tuning object's own tables, not copies, so they are good only as
// long as those tables are. *out is written only when both tables exist; on false it keeps its old
// contents.
bool q6isp::controller::ToneCurveLuxTablesGet(uint32_t channel, ToneCurveLuxTables* out) {
  CSensorTuningParam* tuning = TuningOf(channel);
  if (tuning == nullptr) return false;
  const sToneCurveLuxAdaptationTable* tables = tuning->ToneCurveLuxAdapationTable();
  const sToneCurveLuxAdaptationBias* biases = tuning->ToneCurveLuxAdaptationTableBias();
  if (tables == nullptr || biases == nullptr) return false;
  *out = {.tables = reinterpret_cast<const std::byte*>(tables->bytes),
          .tablesSize = sizeof(tables->bytes),
          .biases = reinterpret_cast<const std::byte*>(biases->bytes),
          .biasesSize = sizeof(biases->bytes)};
  return true;
}

// False means either no tuning parameters or a non-zero status from ExposureLimit; the two limits
// should be used only after true.
bool q6isp::controller::ExposureRatioLimitsGet(uint32_t channel, int* lowest, int* highest) {
  CSensorTuningParam* tuning = TuningOf(channel);
  return tuning != nullptr && tuning->ExposureLimit(lowest, highest) == 0;
}

uint32_t CDSControllerBase::GetAEMaxGain(sDSCChannelInfo* info, uint32_t configuration) {
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(info->channel))
                         : nullptr;
  unsigned int gain = kDefaultMaxGain;
  // The status can be ignored because gain already holds the default, which stands unless the call
  // writes another value.
  if (tuning != nullptr) (void)tuning->MaxGainCap(static_cast<int>(configuration), &gain);
  return gain;
}

// Refreshes the channel's exposure switches, then passes the new configuration to the exposure
// filter. The switches are updated even when there is no filter, in which case the result is 0.
int CDSControllerBase::AEConfigure(sDSCChannelInfo* info, int configuration,
                                   const sCICConfigurationGet* config) {
  const size_t c = static_cast<size_t>(info->channel);
  CAEBase* ae = AeOf(info);
  info->switches.aeMaxGain = GetAEMaxGain(info, info->config.currentConfig);
  const uint32_t lines = config->frameSizeWords[1];
  // The configuration's own line count is the shortest frame and twice that the longest, so
  // exposure may slow the sensor to half its rate. With 3000 lines the range is 3000 to 6000.
  info->switches.minVirtualFrameSize = lines;
  info->switches.maxVirtualFrameSize = 2 * lines;
  if (ae == nullptr) return 0;
  sEITParams eit{};
  eit.configuration = static_cast<uint32_t>(configuration);
  eit.virtFrmWidth = config->frameSizeWords[0];
  eit.virtFrmHeight = lines;
  eit.maxVirtFrmHeight = 2 * lines;
  eit.maxAGC = info->switches.aeMaxGain;
  eit.maxFrameRate = config->maxFrameRate;
  eit.modeWord = 3 | 0x80000000u;
  eit.kind = 4;
  int result = ae->EITBoundariesSet(c, eContextSwitchConfiguration{0}, &eit, true);
  result = ae->EITBoundariesUpdate(c, eContextSwitchConfiguration{0}, true);
  // Stays 0 when there is no environment or the argument is not supplied, and 0 is the value that
  // lets the sensor switch context.
  uint32_t bootArgument = 0;
  if (CEnvironment::instance != nullptr) {
    (void)CEnvironment::instance->BootArg(kContextSwitchBootArg, &bootArgument);
  }
  result = ExposureTablesReset(*info);
  // Rates are 8.8 fixed point: exactly 120 frames a second is 120 x 256 = 30720 and does not
  // qualify, while 30721 is the first that does.
  if (info->config.frameRate >= kFastFrameRate) {
    result = ae->PropertyWrite(c, kFastProperty, kFastValue, -1);
  }
  const uint32_t sensor = info->config.sensorId;
  if (config->contextSwitchConfig == kNoContextConfiguration) {
    result = ae->ContextSwitchConfig(c, eContextSwitchMode{0}, true);
    info->switches.contextSwitch = 0;
    if (sensor != kSingleContextSensor) {
      result = ae->ContextSwitchConfig(c, eContextSwitchMode{0}, true);
    }
    return result;
  }
  // Context switching needs all three: the one sensor, a zero boot argument and configuration 0.
  // ImageCaptureInit later reads this switch to choose its starting capture size.
  info->switches.contextSwitch =
      sensor == kContextSwitchSensor && bootArgument == 0 && configuration == 0 ? 1 : 0;
  result = ae->ContextSwitchConfig(c, static_cast<eContextSwitchMode>(info->switches.contextSwitch),
                                   true);
  if (sensor != kSingleContextSensor) {
    result = ae->ContextSwitchConfig(c, eContextSwitchMode{0}, true);
  }
  return result;
}

// Converts an 8.8 frame rate to lines per frame. A higher rate means a shorter frame, so the
// maximum rate sets the minimum virtual frame size and the minimum rate sets the maximum one.
int CDSControllerBase::AEMinMaxFrameRateSet(sDSCChannelInfo* info, uint32_t frameRate,
                                            bool maximum) {
  const size_t c = static_cast<size_t>(info->channel);
  CAEBase* ae = AeOf(info);
  if (ae == nullptr || info->captureFilter == nullptr) return -1;
  // Zeroed first because the status of the query is ignored; if nothing is filled in, the
  // divisions below yield 0.
  sCICConfigurationGet config{};
  (void)info->captureFilter->ConfigurationGet(c, info->config.currentConfig, &config,
                                              static_cast<eContextSwitchConfiguration>(-1));
  sAEControlParam control{};
  (void)ae->ControlParamGet(c, &control);
  const uint64_t w0 = config.frameSizeWords[0];
  const uint32_t w1 = config.frameSizeWords[1];
  const uint32_t w2 = config.frameSizeWords[2];
  // Lines per second in 8.8. The product is taken in 64 bits because w2 x 256 passes 32 bits once
  // w2 reaches 2^24. With w2 = 480000000 and w0 = 4000 it is 30720000.
  uint64_t timing = base::DivideOrZero(uint64_t{w2} * 256, w0);
  const uint32_t sensor = info->config.sensorId;
  if (std::ranges::find(kHalvedTimingSensors, sensor) != std::end(kHalvedTimingSensors) &&
      info->config.currentConfig == kHalvedTimingConfiguration) {
    timing /= 2;
  }
  // The one excepted sensor keeps the configuration's own line count whatever rate was asked for.
  uint32_t size = w1;
  if (sensor != kFrameLengthSensor) {
    // A limit of 0 is no limit: the configuration's own range holds.
    const uint64_t wanted = base::DivideOrZero(timing, uint64_t{frameRate});
    const uint64_t slowest = base::DivideOrZero(timing, uint64_t{config.minFrameRate});
    const uint64_t fastest = base::DivideOrZero(timing, uint64_t{config.maxFrameRate});
    // With timing 30720000 and a configuration range of 15 to 60 frames a second, slowest is 8000
    // lines and fastest 2000. A request for 30 (7680) gives 4000, one for 10 is cut from 12000 to
    // 8000, and one for 120 is raised from 1000 to 2000.
    const uint64_t limited = frameRate == 0 ? slowest : std::min(wanted, slowest);
    size = base::SaturateCast<uint32_t>(std::max(limited, fastest));
  }
  q6isp::sDSC3ASwitches& switches = info->switches;
  if (maximum) {
    // Only the minimum is stored. If it exceeds the stored maximum, the filter is given a raised
    // maximum for this call, so its range is never inverted.
    switches.minVirtualFrameSize = size;
    return ae->VirtualFrameSizeSet(c, control.virtFrmWidth, size,
                                   std::max(switches.maxVirtualFrameSize, size), w2, true);
  }
  // The mirror case: the filter's minimum is lowered to the new maximum when needed, and the
  // stored minimum stays as it was.
  switches.maxVirtualFrameSize = size;
  return ae->VirtualFrameSizeSet(c, control.virtFrmWidth,
                                 std::min(size, switches.minVirtualFrameSize), size, w2, true);
}

// Works back from the frame sizes that the filter now holds, not from the channel's switches. A
// configuration of 2000 lines at 30 frames a second (7680) stretched to 4000 lines reads as 3840,
// or 15. The result is 0 without an exposure or capture filter.
uint32_t CDSControllerBase::AEMinMaxFrameRateGet(sDSCChannelInfo* info, bool maximum) {
  const size_t c = static_cast<size_t>(info->channel);
  CAEBase* ae = AeOf(info);
  if (ae == nullptr || info->captureFilter == nullptr) return 0;
  sCICConfigurationGet config{};
  (void)info->captureFilter->ConfigurationGet(c, info->config.currentConfig, &config,
                                              static_cast<eContextSwitchConfiguration>(-1));
  sAEControlParam control{};
  (void)ae->ControlParamGet(c, &control);
  const uint32_t divisor = maximum ? control.virtFrmHeight : control.maxVirtFrmHeight;
  return static_cast<uint32_t>(base::DivideOrZero(
      uint64_t{config.frameSizeWords[1]} * info->config.frameRate, uint64_t{divisor}));
}

// The switch is recorded even without an exposure filter, because AFOneShot reads it; only an
// unknown channel fails.
int CDSControllerBase::AEEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  info->switches.aeEnabled = enable;
  if (CAEBase* ae = AeOf(info)) {
    if (enable) {
      ae->ChannelStart(channel);
    } else {
      ae->ChannelStop(channel, -1);
    }
  }
  return 0;
}

// Follows AEEnable: the switch is recorded first, and a channel without a white-balance filter
// still reports success.
int CDSControllerBase::AWBEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  info->switches.awbEnabled = enable;
  if (info->awbFilter != nullptr) {
    if (enable) {
      info->awbFilter->ChannelStart(channel);
    } else {
      info->awbFilter->ChannelStop(channel, -1);
    }
  }
  return 0;
}

int CDSControllerBase::AFEnable(unsigned long, bool) { return 0; }

int CDSControllerBase::AFOneShot(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  // While exposure is enabled the capture filter gets the channel's suspended flag; while it is
  // disabled it gets true.
  const bool restore = info->switches.aeEnabled ? info->switches.aeSuspended : true;
  if (info->captureFilter != nullptr)
    (void)info->captureFilter->HighFPSAFRestoreAEEnable(channel, restore);
  // The cast relies on AFGet returning a CAFBase. A channel without a focus filter makes the
  // one-shot a successful no-op.
  CAFBase* af =
      imageFlow_ != nullptr ? reinterpret_cast<CAFBase*>(imageFlow_->AFGet(channel)) : nullptr;
  return af != nullptr ? af->OneShot(channel, true) : 0;
}
