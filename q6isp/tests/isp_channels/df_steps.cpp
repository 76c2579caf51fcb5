// The tone curve's start-up values: the defaults run against a tone curve that keeps the
// property writes it is given, with the tuning that dt_steps.cpp gives the channel; and the local
// tone mapping's RGB tone curve.
//   dfdef (ch)      runs the tone-curve defaults of channel ch with the recording tone curve in
//                   place of the channel's own; their result.
//   dfprop (n)      property write n of the last dfdef: id | value << 32; ~0 past the last.
//   dfheld (param)  the lux table and bias that the recording tone curve's engine holds for
//                   param: count | lux[1] << 16 | value[1] << 32 | bias mode << 48 | bias value
//                   << 56 (low bytes); ~0 when the filter does not answer.
//   dfltm (ch)      the RGB tone curve of channel ch's tone-mapping driver: 1 when it is made,
//                   | 0x100 while it runs; ~0 without the filter.
#include <array>
#include <cstring>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/wire/tone_curve.h"

namespace {

using LuxTable = q6isp::wire::sToneCurveLuxAdapationTable;
using LuxBias = q6isp::wire::sToneCurveLuxAdapationTableBias;
constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint32_t kParams = TONE_CURVE_PARAM_COUNT;

/// A tone curve that runs every command in its own task, as a channel's does, and keeps the
/// property writes it is given.
class RecordingToneCurve final : public CToneCurve {
 public:
  static constexpr size_t kMostWrites = 4;
  RecordingToneCurve() : CToneCurve("DfTone", nullptr, 60) {}

  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override {
    if (command->kind == kAFCmdPropertyWrite) {
      sAFCmdProperty property{};
      std::memcpy(&property, command->arguments, sizeof property);
      if (writes < kMostWrites) {
        written[writes] = uint64_t{property.id} | uint64_t{property.value} << 32;
      }
      ++writes;
    }
    return CToneCurve::Cmd(command, wait);
  }

  std::array<uint64_t, kMostWrites> written{};
  size_t writes = 0;
};

RecordingToneCurve* recorder = nullptr;

uint64_t RunToneDefaults(uint64_t channel, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  if (info == nullptr) return kNone;
  if (recorder == nullptr) recorder = new RecordingToneCurve;
  // The engine's own tables again, and no writes yet.
  (void)recorder->Reset(true);
  recorder->writes = 0;
  CToneCurve* own = info->toneCurveFilter;
  info->toneCurveFilter = recorder;
  const int result = controller->DefaultSetupToneCurve(channel);
  info->toneCurveFilter = own;
  return static_cast<uint32_t>(result);
}

uint64_t PropertyWritten(uint64_t n, uint64_t, uint64_t) {
  if (recorder == nullptr || n >= recorder->writes || n >= RecordingToneCurve::kMostWrites) {
    return kNone;
  }
  return recorder->written[n];
}

uint64_t HeldLuxTable(uint64_t param, uint64_t, uint64_t) {
  if (recorder == nullptr || param >= kParams) return kNone;
  LuxTable table{};
  LuxBias bias{};
  sToneCurveCmdLuxTable command{.bImmediate = 1,
                                .pad = {},
                                .param = static_cast<uint32_t>(param),
                                .table = &table,
                                .bias = &bias};
  if (recorder->Call(kToneCmdLuxAdaptationTableGet, command) != 0) return kNone;
  return uint64_t{table.count.get()} | uint64_t{table.lux[1].get()} << 16 |
         uint64_t{static_cast<uint16_t>(table.value[1].get())} << 32 |
         uint64_t{bias.mode.get() & 0xFFu} << 48 | uint64_t{bias.value.get() & 0xFFu} << 56;
}

uint64_t LtmToneCurve(uint64_t channel, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  const auto* ltm = info != nullptr ? static_cast<const CLTM*>(info->ltmFilter) : nullptr;
  const q6isp::CLTMDrv* driver = ltm != nullptr ? ltm->DriverGet() : nullptr;
  if (driver == nullptr) return kNone;
  return (driver->genRGBToneCurve ? 1u : 0u) | (driver->rgbToneCurveState != 0 ? 0x100u : 0u);
}

constexpr DrvStep kRows[] = {
    {"dfdef", &RunToneDefaults},
    {"dfprop", &PropertyWritten},
    {"dfheld", &HeldLuxTable},
    {"dfltm", &LtmToneCurve},
};

}  // namespace

DRV_STEPS(df, kRows);
