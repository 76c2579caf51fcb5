// The board file's modules in the capture stand-ins' records.
#include "q6isp/tests/isp_channels/channels_board.h"

#include <array>
#include <span>

#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/tests/support/synthetic_camera_modules.h"

namespace channels_test {
namespace {

namespace modules = synthetic_modules;
using graph_test::doubles::ChannelRecord;
using graph_test::doubles::ModuleAnswers;
using graph_test::doubles::PropertyDefault;

/// The capture properties that the controller writes and reads back, as they stand at boot.
constexpr PropertyDefault kProperties[] = {
    {.property = 0x507, .value = 1},
    {.property = 0x535, .value = 1},
    {.property = 0x5A6, .value = 1},
};

std::array<ModuleAnswers, modules::kModules> answers{};

// Gathers one module's answers mostly by reference: the pointers and the configuration span refer
// to the board file's tables, so those must live as long as the record.
ModuleAnswers AnswersOf(size_t module, std::span<const sCICConfigurationGet> configurations) {
  return {.hwInfo = &modules::HwInfo(module),
          .sensorInfo = &modules::SensorInfo(module),
          .configurations = configurations,
          .metaDataSize = modules::kMetaDataSize,
          .distortion = &modules::Distortion(module),
          .distortionCalibration = modules::DistortionCalibration(module),
          .distortionParameters = modules::DistortionParameters(module),
          .distortionExtrinsic = modules::DistortionExtrinsic(module),
          .powerSupply = &modules::PowerSupply(module),
          .projectorTemperature = &modules::ProjectorTemperature(module),
          .properties = kProperties,
          .focus = modules::kFocusAtBoot,
          .nativeFocusLow = modules::kNativeFocusLow,
          .nativeFocusHigh = modules::kNativeFocusHigh,
          .nativeFocusBits = modules::kNativeFocusBits};
}

// Describes a channel whose sensor stands at configuration 0, so `mode` has to be the first entry
// of the module's table. Width and height are narrowed to 16 bits.
ChannelRecord RecordOf(const sCICConfigurationGet& mode) {
  return {.sensorPresent = 1,
          .focusCapable = 1,
          .sensorKind = modules::kSensorType,
          .width = static_cast<uint16_t>(mode.width),
          .height = static_cast<uint16_t>(mode.height),
          .pixelFormat = 1,
          .configuration = 0,
          .afeBufferSize = mode.afeBufferSize};
}

}  // namespace

void InstallBoard() {
  graph_test::doubles::State& state = graph_test::doubles::Doubles();
  answers[modules::kWide] = AnswersOf(modules::kWide, modules::kWideModes);
  answers[modules::kTele] = AnswersOf(modules::kTele, modules::kTeleModes);
  // Clearing every record first leaves the channels without a module at the default record; only
  // the two set below report a sensor.
  state.channels = {};
  state.channels[modules::kWide] = RecordOf(modules::kWideModes[0]);
  state.channels[modules::kTele] = RecordOf(modules::kTeleModes[0]);
  for (size_t module = 0; module < modules::kModules; ++module) {
    // Steps such as dtsifr swap this pointer for a changed copy during a selection and then put it
    // back.
    state.modules[module] = &answers[module];
    // The kept state starts from the module's boot values. Properties are not copied: chprop looks
    // through the kept ones first and falls back to the module's defaults, so 0x507 reads 1 until
    // another value is kept.
    state.kept[module].focus = answers[module].focus;
    state.kept[module].nativeFocusLow = answers[module].nativeFocusLow;
    state.kept[module].nativeFocusHigh = answers[module].nativeFocusHigh;
    state.kept[module].nativeFocusBits = answers[module].nativeFocusBits;
  }
}

}  // namespace channels_test
