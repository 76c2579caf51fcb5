// A tuning made here for a channel, with tone-curve tables and an exposure-ratio pair of its own,
// for the tone curve's start-up values (df_steps.cpp), and what a channel's exposure filter holds.
//   dtuse (kind, ch)   gives channel ch the test tuning of `kind` (0: lux tables, biases and a
//                      ratio pair; 1: the tables without biases and no pair); kind 2 gives the
//                      channel its own tuning again. 0, or ~0 without the tuning service.
//   dtflash (ch, n)    word n of the main-flash parameters that channel ch's exposure filter
//                      holds; ~0 without the filter or when it does not answer.
//   dtsifr (on)        selects configuration 0 of the wide module (channel 0) as the board file
//                      gives it but with its SIFR byte = on, then gives the module its own
//                      configurations again; the channel's SIFR switch after the selection.
//   dtstrobe (rate)    selects configuration 0 of the wide module as dtsifr does, but with a
//                      strobe and the hardware information's 32-bit rate = rate, then gives the
//                      module its own answers again; the flash frame count (main-flash word 3)
//                      that the exposure filter holds after the selection.
//   dtflashfail ()     selects configuration 0 of the wide module with an exposure filter that
//                      answers every command but refuses the main-flash parameters; the
//                      selection's result.
#include <cstring>
#include <iterator>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/wire/tone_curve.h"

namespace {

using LuxTable = q6isp::wire::sToneCurveLuxAdapationTable;
using LuxBias = q6isp::wire::sToneCurveLuxAdapationTableBias;
constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint32_t kParams = 5;

/// A tuning with tables of its own: parameter p has two points, (0, 10p + 1) and (100 + p,
/// 20p + 2), and the bias {add to the result, p + 3}; its exposure-ratio pair is (384, 1536).
class TableTuning final : public CSensorTuningParam {
 public:
  explicit TableTuning(bool complete)
      : CSensorTuningParam("DfTuning", nullptr), complete_(complete) {
    for (uint32_t p = 0; p < kParams; ++p) {
      LuxTable table{};
      table.count = 2;
      table.lux[0] = 0;
      table.lux[1] = static_cast<uint16_t>(100 + p);
      table.value[0] = static_cast<int16_t>(10 * p + 1);
      table.value[1] = static_cast<int16_t>(20 * p + 2);
      const LuxBias bias{.mode = q6isp::wire::kBiasAddResult,
                         .value = static_cast<uint16_t>(p + 3),
                         .reserved = 0};
      std::memcpy(tables_.bytes + sizeof(LuxTable) * p, &table, sizeof table);
      std::memcpy(biases_.bytes + sizeof(LuxBias) * p, &bias, sizeof bias);
    }
  }
  const sToneCurveLuxAdaptationTable* ToneCurveLuxAdapationTable() override { return &tables_; }
  const sToneCurveLuxAdaptationBias* ToneCurveLuxAdaptationTableBias() override {
    return complete_ ? &biases_ : nullptr;
  }
  int ExposureLimit(int* minimum, int* maximum) override {
    if (!complete_) return -1;
    *minimum = 384;
    *maximum = 1536;
    return 0;
  }

 private:
  bool complete_;
  sToneCurveLuxAdaptationTable tables_{};
  sToneCurveLuxAdaptationBias biases_{};
};

CSensorTuningParam* own = nullptr;
bool replaced = false;

uint64_t UseTuning(uint64_t kind, uint64_t channel, uint64_t) {
  CTuningParamService* service = CTuningParamService::instance;
  if (service == nullptr || kind > 2) return kNone;
  static TableTuning* tunings[2] = {new TableTuning(true), new TableTuning(false)};
  const auto c = static_cast<uint32_t>(channel);
  if (kind == 2) {
    if (replaced) service->TuningParamRegister(c, own);
    replaced = false;
    return 0;
  }
  if (!replaced) own = service->ChannelTuningParams(c);
  replaced = true;
  service->TuningParamRegister(c, tunings[kind]);
  return 0;
}

uint64_t MainFlashWord(uint64_t channel, uint64_t n, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  auto* ae = info != nullptr ? static_cast<CAEBase*>(info->aeFilter) : nullptr;
  sAEMainFlashParams params{};
  if (ae == nullptr || n >= std::size(params.words) ||
      ae->MainFlashParamsGet(channel, &params) != 0)
    return kNone;
  return params.words[n];
}

uint64_t SifrSelection(uint64_t on, uint64_t, uint64_t) {
  constexpr size_t kWide = 0;
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kWide) : nullptr;
  auto& modules = graph_test::doubles::Doubles().modules;
  const graph_test::doubles::ModuleAnswers* own = modules[kWide];
  if (info == nullptr || own == nullptr || own->configurations.empty()) return kNone;
  static sCICConfigurationGet mode{};
  static graph_test::doubles::ModuleAnswers answers{};
  mode = own->configurations[0];
  mode.bytes156[0] = static_cast<uint8_t>(on);
  answers = *own;
  answers.configurations = std::span(&mode, 1);
  modules[kWide] = &answers;
  (void)controller->ChannelConfigSelect(kWide, 0, false, 0);
  modules[kWide] = own;
  return info->config.sifrEnable ? 1 : 0;
}

uint64_t StrobeSelection(uint64_t rate, uint64_t, uint64_t) {
  constexpr size_t kWide = 0;
  constexpr uint64_t kFlashFrames = 3;
  CDSControllerBase* controller = channels_test::ChannelController();
  auto& modules = graph_test::doubles::Doubles().modules;
  const graph_test::doubles::ModuleAnswers* own = modules[kWide];
  if (controller == nullptr || own == nullptr || own->hwInfo == nullptr) return kNone;
  static q6isp::sCICHwInfo hw{};
  static graph_test::doubles::ModuleAnswers answers{};
  hw = *own->hwInfo;
  hw.strobePresent = 1;
  hw.moduleF = static_cast<uint32_t>(rate);
  answers = *own;
  answers.hwInfo = &hw;
  modules[kWide] = &answers;
  (void)controller->ChannelConfigSelect(kWide, 0, false, 0);
  modules[kWide] = own;
  return MainFlashWord(kWide, kFlashFrames, 0);
}

/// An exposure filter without a task: every command is answered at once with success, but the
/// main-flash parameters, which it refuses as a receiver refuses a command.
class FlashRefusingExposure final : public CAEBase {
 public:
  FlashRefusingExposure() : CAEBase("DtAE", nullptr, 60, 6) {}

  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait&) override {
    if (command->kind == kAEMainFlashParamsSet) {
      s3ACmdHead head{};
      std::memcpy(&head, command->arguments, sizeof head);
      head.status = -1;
      std::memcpy(command->arguments, &head, sizeof head);
    }
    return 0;
  }
  CmdHandler HandlerFor(int) const override { return nullptr; }
};

uint64_t RefusedFlashSelection(uint64_t, uint64_t, uint64_t) {
  constexpr size_t kWide = 0;
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kWide) : nullptr;
  if (info == nullptr) return kNone;
  static FlashRefusingExposure* refusing = new FlashRefusingExposure;
  CAMFBase* own = info->aeFilter;
  info->aeFilter = refusing;
  const int result = controller->ChannelConfigSelect(kWide, 0, false, 0);
  info->aeFilter = own;
  return static_cast<uint32_t>(result);
}

constexpr DrvStep kRows[] = {
    {"dtuse", &UseTuning},
    {"dtflash", &MainFlashWord},
    {"dtsifr", &SifrSelection},
    {"dtstrobe", &StrobeSelection},
    {"dtflashfail", &RefusedFlashSelection},
};

}  // namespace

DRV_STEPS(dt, kRows);
