// The base layer's command families from the host: calibration with powered rails against the
// camera power model, and the capture filter's commands, replies and the channel record's state
// against the capture stand-ins' record and the synthetic board file.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/synthetic_camera_modules.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/exposure_ext_commands.h"
#include "q6isp/wire/lens_position_commands.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/platform_commands.h"

namespace {

using namespace q6isp::wire;
using q6isp::eCICCmd;
using rig::CameraClient;

constexpr uint32_t kWide = 0;
constexpr uint32_t kTele = 1;
constexpr uint64_t kSensorRail = 0;
constexpr uint64_t kFocusRail = 2;

/// A switch of the wide module's rails as the camera power model saw it, by the module's rail
/// group (board 174's wiring: the sensor's clock and enable lines are group 0, the focus-motor
/// supply on the expander group 2). A run of switches of one group in one direction counts once.
struct GroupSwitch {
  uint64_t group;
  bool on;
  bool operator==(const GroupSwitch&) const = default;
};

class BaseFamilies : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override {
    BootAndStart({.selection = channels_test::kStartWideAndTele, .prints = true});
  }

  static uint32_t Word(uint32_t channel, uint32_t mask = 0, bool master = false) {
    return CameraClient::ChannelWord(channel, mask, master);
  }
  uint64_t Rail(uint32_t channel, uint64_t rail, uint64_t what = 2) {
    return Step("fbrail", channel, rail, what);
  }
  /// The wide module's rail switches since the last ClearRailSwitches(), by group.
  std::vector<GroupSwitch> GroupSwitches() const;
};

/// A record of one value, as the host sends it.
template <typename T>
sCIspCmdChValue<T> Value(T value) {
  sCIspCmdChValue<T> record{};
  record.value = value;
  return record;
}

std::vector<GroupSwitch> BaseFamilies::GroupSwitches() const {
  const auto& rails = camera.rails();
  std::vector<GroupSwitch> groups;
  for (const RailSwitch& s : rail_switches()) {
    const uint64_t group = s.rail == rails.channel0_focus ? kFocusRail
                           : s.rail == rails.channel0_clock || s.rail == rails.channel0_enable
                               ? kSensorRail
                               : ~uint64_t{0};
    if (groups.empty() || groups.back() != GroupSwitch{group, s.on})
      groups.push_back({group, s.on});
  }
  return groups;
}

TEST_F(BaseFamilies, EndStopCalibrationPowersTheModuleForItsLengthAndOnlyWhenItWasOff) {
  ASSERT_EQ(Rail(kWide, kSensorRail, 0), 0u);
  ASSERT_EQ(Rail(kWide, kFocusRail, 0), 0u);
  ASSERT_FALSE(RailOn(camera.rails().channel0_clock));
  ASSERT_FALSE(RailOn(camera.rails().channel0_enable));
  ASSERT_FALSE(RailOn(camera.rails().channel0_focus));
  ClearRailSwitches();

  const auto answer = Command(CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION, Word(kWide),
                              sCIspCmdChTlrEndStopCalibration{});
  EXPECT_EQ(answer.status, Status::kDone);
  // The sensor's rails went on, then the focus supply; then off in the reverse order.
  EXPECT_EQ(GroupSwitches(), (std::vector<GroupSwitch>{
                                 {kSensorRail, true},
                                 {kFocusRail, true},
                                 {kFocusRail, false},
                                 {kSensorRail, false},
                             }));
  EXPECT_EQ(rail_switches().size(), 6u);
  EXPECT_FALSE(RailOn(camera.rails().channel0_clock));
  EXPECT_FALSE(RailOn(camera.rails().channel0_enable));
  EXPECT_FALSE(RailOn(camera.rails().channel0_focus));
  EXPECT_EQ(Rail(kWide, kSensorRail), 0u);
  EXPECT_EQ(Rail(kWide, kFocusRail), 0u);
  // The reply is the lens controller's own record.
  for (size_t at = 0; at < 60; at += 8) {
    EXPECT_EQ(answer.At<uint64_t>(12 + at) & (at + 8 <= 60 ? ~uint64_t{0} : 0xFFFF'FFFFu),
              Step("fbtlr", kWide, at) & (at + 8 <= 60 ? ~uint64_t{0} : 0xFFFF'FFFFu))
        << at;
  }

  // With both rails on, nothing is switched.
  ASSERT_EQ(Rail(kWide, kSensorRail, 1), 1u);
  ASSERT_EQ(Rail(kWide, kFocusRail, 1), 1u);
  ASSERT_TRUE(RailOn(camera.rails().channel0_focus));
  ClearRailSwitches();
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION, Word(kWide),
                    sCIspCmdChTlrEndStopCalibration{})
                .status,
            Status::kDone);
  EXPECT_TRUE(rail_switches().empty());
  EXPECT_TRUE(RailOn(camera.rails().channel0_clock));
  EXPECT_TRUE(RailOn(camera.rails().channel0_focus));
}

TEST_F(BaseFamilies, FieldCalibrationSetPowersTheFocusRailAlone) {
  ASSERT_EQ(Rail(kWide, kSensorRail, 0), 0u);
  ASSERT_EQ(Rail(kWide, kFocusRail, 0), 0u);
  ClearRailSwitches();
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION_SET, Word(kWide),
                    sCIspCmdChApsFieldCalibration{})
                .status,
            Status::kDone);
  EXPECT_EQ(GroupSwitches(), (std::vector<GroupSwitch>{{kFocusRail, true}, {kFocusRail, false}}));
  EXPECT_FALSE(RailOn(camera.rails().channel0_focus));
}

TEST_F(BaseFamilies, StabiliserCommandsOnAModuleWithoutOneFailWithNoLine) {
  sCIspCmdChPair<int32_t> position{};
  position.first = 256;
  position.second = -512;
  EXPECT_EQ(Command(CISP_CMD_CH_OIS_POSITION_SET, Word(kTele), position).status, Status::kFailed);
  EXPECT_FALSE(Logged("OIS POS SET"));
  // The wide module has one: the line shows the fractions.
  EXPECT_EQ(Command(CISP_CMD_CH_OIS_POSITION_SET, Word(kWide), position).status, Status::kDone);
  EXPECT_TRUE(Logged("OIS POS SET [1.000000, -2.000000] \n")) << log();
}

TEST_F(BaseFamilies, RunModesOutsideTheirRangeAreRefusedAndPrinted) {
  EXPECT_EQ(Command(CISP_CMD_CH_OIS_RUN_MODE_SET, Word(kWide), Value<uint32_t>(10)).status,
            Status::kFailed);
  EXPECT_TRUE(Logged("Set OIS run mode [10] --- FAILED!!!\n")) << log();
  // Flag A takes any mode below 10.
  EXPECT_EQ(Command(CISP_CMD_CH_APS_RUN_MODE_SET, Word(kWide), Value<uint32_t>(9)).status,
            Status::kDone);
  EXPECT_EQ(Command(CISP_CMD_CH_APS_RUN_MODE_SET, Word(kWide), Value<uint32_t>(10)).status,
            Status::kFailed);
  EXPECT_FALSE(Logged("Set APS run mode [10]"));
  // The tele module has no position sensor.
  EXPECT_EQ(Command(CISP_CMD_CH_APS_RUN_MODE_SET, Word(kTele), Value<uint32_t>(3)).status,
            Status::kFailed);
}

TEST_F(BaseFamilies, FocusRowsReachTheCaptureFilterWithTheModulesLimits) {
  sCIspCmdChPair<uint16_t> limits{};
  limits.first = 100;
  limits.second = 900;
  EXPECT_EQ(Command(CISP_CMD_CH_FOCUS_LIMITS_SET, Word(kWide), limits).status, Status::kDone);
  EXPECT_EQ(CaptureArgument(eCICCmd::FocusLimitsSet, kWide, 0), 100u);
  EXPECT_EQ(CaptureArgument(eCICCmd::FocusLimitsSet, kWide, 1), 900u);
  EXPECT_TRUE(Logged("Focus Limit Set [100, 900] \n")) << log();
  // The stand-in keeps the limits: the get answers them as one word.
  const auto get = Command(CISP_CMD_CH_FOCUS_LIMITS_GET, Word(kWide), Value<uint32_t>(0));
  EXPECT_EQ(get.At<uint32_t>(12), 100u | 900u << 16);

  // The native limits shifted by the host's bits, cut to 16 bits: 100..9000 by 2 and 3.
  ASSERT_EQ(Step("fbnative", kWide, 100, 9000), 0u);
  sCIspCmdChFocusCalBitShiftSet shifts{};
  shifts.lowShift = 2;
  shifts.highShift = 3;
  EXPECT_EQ(Command(CISP_CMD_CH_FOCUS_CAL_BITSHIFT_SET, Word(kWide), shifts).status, Status::kDone);
  EXPECT_EQ(CaptureArgument(eCICCmd::NativeFocusLimitsSet, kWide, 0), 400u);
  EXPECT_EQ(CaptureArgument(eCICCmd::NativeFocusLimitsSet, kWide, 1), (9000u << 3) & 0xFFFF);
}

TEST_F(BaseFamilies, TheIsoTableKeepsFourteenEntriesAndRefusesTheFifteenth) {
  sCIspCmdChIsoParams entry{};
  entry.index = 13;
  entry.first = 0x1234;
  entry.second = 0x5678;
  EXPECT_EQ(Command(CISP_CMD_CH_ISO_PARAMS_SET, Word(kWide), entry).status, Status::kDone);
  EXPECT_EQ(CaptureArgument(eCICCmd::ISOChareterizationSet, kWide, 0), 13u);
  sCIspCmdChIsoParams get{};
  get.index = 13;
  const auto answer = Command(CISP_CMD_CH_ISO_PARAMS_GET, Word(kWide), get);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.At<uint32_t>(16), 0x1234u);
  EXPECT_EQ(answer.At<uint32_t>(20), 0x5678u);

  const uint64_t before = CaptureCalls(eCICCmd::ISOChareterizationSet, kWide);
  entry.index = 14;
  EXPECT_EQ(Command(CISP_CMD_CH_ISO_PARAMS_SET, Word(kWide), entry).status, Status::kFailed);
  EXPECT_EQ(CaptureCalls(eCICCmd::ISOChareterizationSet, kWide), before);
  get.index = 14;
  EXPECT_EQ(Command(CISP_CMD_CH_ISO_PARAMS_GET, Word(kWide), get).status, Status::kFailed);
}

TEST_F(BaseFamilies, HostSizesAndCountsAreBoundedByTheRecord) {
  // A calibration of 64 bytes in a record that carries 16.
  struct Sized {
    sCIspCmdChSizedData head;
    std::byte data[16];
  } sized{};
  sized.head.size = 64;
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_ALIGNMENT_CAL_SET, Word(kWide), sized).status,
            Status::kFailed);
  EXPECT_EQ(CaptureCalls(eCICCmd::CameraAlignmentCalSet, kWide), 0u);
  sized.head.size = 16;
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_ALIGNMENT_CAL_SET, Word(kWide), sized).status,
            Status::kDone);
  EXPECT_EQ(CaptureCalls(eCICCmd::CameraAlignmentCalSet, kWide), 1u);

  // Non-volatile data into the record from byte 24: no further than its end.
  struct NvRead {
    sCIspCmdChNVStorageDataGet head;
    std::byte data[32];
  } nv{};
  nv.head.device = 1;
  nv.head.length = 33;
  EXPECT_EQ(Command(CISP_CMD_CH_NVSTORAGE_DATA_GET, Word(kWide), nv).status, Status::kFailed);
  nv.head.length = 32;
  EXPECT_EQ(Command(CISP_CMD_CH_NVSTORAGE_DATA_GET, Word(kWide), nv).status, Status::kDone);
  EXPECT_EQ(CaptureArgument(eCICCmd::DeviceNVMGet, kWide, 0), 5u);  // device + 4
  nv.head.device = 6;
  EXPECT_EQ(Command(CISP_CMD_CH_NVSTORAGE_DATA_GET, Word(kWide), nv).status, Status::kFailed);

  // An explicit list of agile frequencies longer than the record.
  struct Agile {
    sCIspCmdChCameraAgileFreqArraySet head;
    base::Le<uint32_t> frequencies[4];
  } agile{};
  agile.head.index = sCIspCmdChCameraAgileFreqArraySet::kExplicitList;
  agile.head.count = 5;
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_SET, Word(kWide), agile).status,
            Status::kFailed);
  EXPECT_EQ(CaptureCalls(eCICCmd::SensorCurrentAgileFreqArraySet, kWide), 0u);
}

/// The distortion data as text, by the generation that the extrinsic base's version names: the
/// board file's values in the fields that the two layouts place them in.
TEST_F(BaseFamilies, DistortionDataIsPrintedInTheLayoutOfItsGeneration) {
  struct Case {
    uint32_t channel;
    std::vector<std::string> lines;  ///< In this order.
    std::vector<std::string> absent;
  };
  const Case kCases[] = {
      {kWide,
       {"        Ext Base version = 0x9030\n", "        TELE_WIDE\n", "        transX = 1.500000\n",
        "        transY = -2.250000\n", "        rotZ = 2.000000\n",
        "        Cal data version = 0xc306\n", "        temperature = 25.500000\n",
        "        efl = 4.250000\n", "        oc_Y = 1500.250000\n",
        "        base[1] = 1.500000 order 2\n", "        base_inverse[3] = -3.000000 order 6\n",
        "        dynamic[2] = 0.500000 order 5\n",
        "        dynamic_inverse[7] = 0.875000 order 15\n", "        apsModelLinearM = 1.250000\n",
        "        apsModelLinearB = -3.500000\n", "        focusPFLChartMax = 900.000000\n",
        "        pixSize_um = 1.375000\n", "        Distortion params version = 0x201\n"},
       {"WIDE_SWIDE", "transX = 7.000000", "errReprojection"}},
      {kTele,
       {"        Cal data version = 0xc302\n", "        temperature = 31.000000\n",
        "        errReprojectionMean = 0.250000\n", "        errReprojectionMax = 1.500000\n",
        "        efl = 9.000000\n", "        dynamic_approx_inverse_coef_order_14 = 0.500000\n",
        "        base_approx_coef_order_4 = -0.062500\n", "        apsModelLinearM = 2.500000\n",
        "        apsOpticalOffset = 0.125000\n", "        Distortion params version = 0x101\n",
        "        transX = 10.500000\n", "        rotZ = -1.500000\n"},
       {"Ext Base version", "TELE_WIDE", "focusPFLChartMin"}},
  };
  for (const Case& c : kCases) {
    const size_t from = log().size();
    const auto answer =
        Command(CISP_CMD_CH_DISTORTION_DATA_GET, Word(c.channel), sCIspCmdChDistortionDataGet{});
    EXPECT_EQ(answer.status, Status::kDone) << c.channel;
    const std::string printed = log().substr(from);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = printed.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.channel << ": " << line << printed;
      if (found != std::string::npos) at = found + line.size();
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(printed.find(text), std::string::npos) << c.channel << ": " << text;
    }
    // The reply carries the records as the capture filter gave them.
    EXPECT_EQ(answer.At<uint32_t>(12), c.channel == kWide ? 0xC306u : 0xC302u);
    EXPECT_EQ(answer.At<uint32_t>(1776), c.channel == kWide ? 0x9030u : 0x9020u);
    EXPECT_EQ(answer.At<uint32_t>(2160), c.channel == kWide ? 0x0201u : 0x0101u);
  }
}

TEST_F(BaseFamilies, ShortRecordsAreRefusedBeforeAnythingRuns) {
  // The distortion areas end at byte 4,364.
  EXPECT_EQ(
      Command(CISP_CMD_CH_DISTORTION_DATA_GET, Word(kWide), sCIspCmdChDistortionDataGet{}, 4000)
          .status,
      Status::kFailed);
  EXPECT_EQ(CaptureCalls(eCICCmd::DistortionDataGet, kWide), 0u);
  // An output configuration without its buffer width keeps the host's bytes as they are.
  sCIspCmdChOutputConfigSet output{};
  output.width = 1280;
  output.height = 720;
  const auto answer = Command(CISP_CMD_CH_OUTPUT_CONFIG_SET, Word(kWide), output, 53);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.At<uint8_t>(52), 0u);
}

TEST_F(BaseFamilies, ChannelIndexesAndGroupsOutsideTheTablesNameNone) {
  // A master past the channels.
  EXPECT_EQ(Command(CISP_CMD_CH_MS_SELECT_MASTER, Word(kWide), Value<uint32_t>(7)).status,
            Status::kFailed);
  // A camera group of a channel in no session: nothing is set.
  ASSERT_EQ(Step("fbsession", kWide, 255, 0), 0u);
  EXPECT_EQ(
      Command(CISP_CMD_CH_MULTICAM_SLAVE_PROPERTY_SET, Word(kWide, 0, true), Value<uint16_t>(3))
          .status,
      Status::kDone);
  EXPECT_EQ(Step("fbgroup", kWide) & 0xFFFF, 0u);
  // Members named in the word: channels 0 and 2 take the value plus one; bit 14 names none.
  EXPECT_EQ(
      Command(
          CISP_CMD_CH_MULTICAM_CHRONEL_SET,
          Word(kWide, CameraClient::MaskOf(0) | CameraClient::MaskOf(2) | CameraClient::MaskOf(14),
               true),
          Value<uint16_t>(2))
          .status,
      Status::kDone);
  EXPECT_EQ(Step("fbgroup", 0) >> 32, 3u);
  EXPECT_EQ(Step("fbgroup", 2) >> 32, 3u);
  EXPECT_TRUE(Logged("maxNumActiveChronels 2 totalChInGroup 2\n")) << log();
}

TEST_F(BaseFamilies, CameraControlsAndPreviewStreamReachTheCaptureFilter) {
  sCIspCmdChProperty control{};
  control.property = 3;
  control.value = 0x77;
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_CONTROL, Word(kWide), control).status, Status::kDone);
  EXPECT_EQ(CaptureProperty(kWide, 0x571), 0x77u);
  control.property = 5;
  EXPECT_EQ(Command(CISP_CMD_CH_CAMERA_CONTROL, Word(kWide), control).status, Status::kDone);

  EXPECT_EQ(Command(CISP_CMD_CH_PREVIEW_STREAM_SET, Word(kWide), Value<uint32_t>(7)).status,
            Status::kDone);
  EXPECT_EQ(CaptureArgument(eCICCmd::PreviewStreamSet, kWide, 0), 1u);
  EXPECT_TRUE(Logged("Preview stream set = 7\n")) << log();
}

// The generation controller does not yet point the channel record at its noise-model table.
TEST_F(BaseFamilies, NoiseModelsComeBackInTheHostsWordOrder) {
  sCIspCmdVelmoChSensorNoiseModel model{};
  model.index = 12;
  for (uint32_t i = 0; i < 4; ++i) model.words[i] = 0x100 + i;
  EXPECT_EQ(Command(CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_SET, Word(kWide), model).status,
            Status::kDone);
  sCIspCmdVelmoChSensorNoiseModel get{};
  get.index = 12;
  const auto answer = Command(CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_GET, Word(kWide), get);
  EXPECT_EQ(answer.status, Status::kDone);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(answer.At<uint32_t>(16 + 4 * i), 0x100 + i) << i;
  get.index = 13;
  EXPECT_EQ(Command(CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_GET, Word(kWide), get).status,
            Status::kFailed);
}

TEST_F(BaseFamilies, PlatformInformationAnswersInTheHostsOrderAndOtherKindsAreDone) {
  sCIspCmdChProjectorTemperatureInfo request{};
  request.kind = sCIspCmdChPlatformInfoGet::kProjectorTemperatures;
  const auto answer = Command(CISP_CMD_CH_PLATFORM_INFO_GET, Word(kWide), request);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(CaptureCalls(eCICCmd::ProjectorTemperatureGet, kWide), 1u);

  sCIspCmdChPowerSupplyInfo other{};
  other.kind = 7;
  other.temperatures[0] = 0xABCD;
  const auto done = Command(CISP_CMD_CH_PLATFORM_INFO_GET, Word(kWide), other);
  EXPECT_EQ(done.status, Status::kDone);
  EXPECT_EQ(done.At<uint32_t>(20), 0xABCDu);
}

/// Commands whose answer is the controller's own: fixed answers, refused values and their lines.
TEST_F(BaseFamilies, OwnAnswersAndLines) {
  struct Case {
    uint16_t id;
    uint32_t value;  ///< At byte 12, as wide as the record below.
    size_t length;
    Status status;
    const char* line;  ///< Null: none expected.
  };
  const Case kCases[] = {
      {CISP_CMD_VELMO_CH_AWB_SCHEME_SET, 5, sizeof(sCIspCmdChValue<uint8_t>), Status::kFailed,
       nullptr},
      {CISP_CMD_VELMO_CH_AE_METERING_MODE_SET, 4, sizeof(sCIspCmdChValue<uint8_t>), Status::kDone,
       "AE Metering Mode Set [4] \n"},
      {CISP_CMD_VELMO_CH_CONTEXTSWITCH_SET, 9, sizeof(sCIspCmdChValue<uint16_t>), Status::kFailed,
       "Context Switch Mode Set [9]\n"},
      {CISP_CMD_CH_LTM_MODE_SET, 9, sizeof(sCIspCmdChValue<uint16_t>), Status::kDone,
       "LTM Mode Set [9] \n"},
      {CISP_CMD_CH_NVSTORAGE_DATA_SET, 2, sizeof(sCIspCmdChValue<uint32_t>), Status::kDone,
       nullptr},
      {CISP_CMD_CH_NVSTORAGE_DATA_SET, 6, sizeof(sCIspCmdChValue<uint32_t>), Status::kFailed,
       nullptr},
      {CISP_CMD_CH_APS_BETA_OVERWRITE, 0, sizeof(sCIspCmdChValue<uint32_t>), Status::kDone,
       nullptr},
      {CISP_CMD_CH_MS_SYNC_SET, 7, sizeof(sCIspCmdChValue<uint32_t>), Status::kDone,
       "MS_SYNC_SET mode [7] \n"},
      {CISP_CMD_CH_TONE_CURVE_CUSTOM_BRACKETING_SET, 0, sizeof(sCIspCmdChValue<uint32_t>),
       Status::kDone, nullptr},
      {CISP_CMD_CH_CAMERA_ERR_COUNT_GET, 9, sizeof(sCIspCmdChErrCountGet), Status::kFailed,
       nullptr},
  };
  for (const Case& c : kCases) {
    sCIspCmdChValue<uint32_t> record{};
    record.value = c.value;
    const auto answer = Command(c.id, Word(kWide), record, c.length);
    EXPECT_EQ(answer.status, c.status) << std::hex << c.id;
    if (c.line != nullptr) EXPECT_TRUE(Logged(c.line)) << std::hex << c.id << "\n" << log();
  }
  EXPECT_EQ(CaptureCalls(eCICCmd::ErrorCountGet, kWide), 0u);
  EXPECT_FALSE(Logged("CISP_CMD_CH_CAMERA_ERR_COUNT_GET ch "));
}

}  // namespace
