// The graph's objects as the debug agent lists them: the graph-wide pools and the motion-capture
// pipes after the controller's set-up (Setup), and a channel's pipes and pools after its Init to
// Bind in the controller's order. Sizes are the graph's own figures, the mesh
// grid's computed here from the largest input.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"

namespace {

using GraphObjects = graph_test::GraphScenario;

/// The number after `key` in an object's description; nullopt when the key is not there.
std::optional<uint64_t> Field(const std::string& text, std::string_view key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return std::nullopt;
  uint64_t value = 0;
  const char* first = text.data() + at + key.size();
  if (std::from_chars(first, text.data() + text.size(), value).ec != std::errc{}) {
    return std::nullopt;
  }
  return value;
}

struct PoolShape {
  uint64_t buffers;
  uint64_t bytes;
  uint64_t stride;
};

TEST_F(GraphObjects, SetupMakesTheGraphWidePoolsAndTheMotionLinks) {
  Boot();
  // The largest input of board 174's configurator, 4224 × 3176: (8 ⌈W/32⌉ + 16)(⌈H/32⌉ + 2).
  constexpr uint64_t kWidth = 4224, kLines = 3176;
  constexpr uint64_t kMesh = (8 * ((kWidth + 31) / 32) + 16) * ((kLines + 31) / 32 + 2);
  static_assert(kMesh == 1'072 * 102);
  const struct {
    const char* name;
    PoolShape shape;
  } pools[] = {
      {"FlowZRMeta", {12, 10'752, 0}},
      {"FlowalgoBuf", {12, 120, 0}},
      {"FlowMeshGrid", {10, kMesh, 0}},
      {"FlowPCEAFDX", {1, 115'200, 576}},
  };
  for (const auto& pool : pools) {
    SCOPED_TRACE(pool.name);
    const std::string info = debug.Info(pool.name);
    EXPECT_EQ(Field(info, "total/max buffers = "), pool.shape.buffers);
    EXPECT_EQ(Field(info, "block[0] size = "), pool.shape.bytes);
    EXPECT_EQ(Field(info, "stride = "), pool.shape.stride);
  }
  for (int n = 0; n < 6; ++n) {
    EXPECT_NE(debug.Find("FlowMotionOut" + std::to_string(n)), std::nullopt) << n;
  }
  for (int n = 0; n < 4; ++n) {
    EXPECT_NE(debug.Find("FlowMotion2LensController" + std::to_string(n)), std::nullopt) << n;
  }
  EXPECT_EQ(debug.Find("FlowMotionOut6"), std::nullopt);
  EXPECT_EQ(debug.Find("FlowMotion2LensController4"), std::nullopt);
  EXPECT_EQ(debug.Find("FlowIRPDE"), std::nullopt) << "board 174 has no infrared depth pool";
  // Channels 0 and 2 report a sensor that cannot focus: no AFE processing filter anywhere.
  EXPECT_EQ(debug.Find("FlowAFEProc00"), std::nullopt);
  EXPECT_NE(debug.Find("FlowFEStat05"), std::nullopt);
}

TEST_F(GraphObjects, AChannelsSetUpMakesItsPipesAndTheSharedAFEPool) {
  Boot();
  EXPECT_EQ(debug.Find("AFECommonPool"), std::nullopt) << "no channel is set up yet";
  EXPECT_EQ(Step("gaup", 0), 0u);
  const struct {
    const char* name;
    uint64_t depth;
  } pipes[] = {
      {"FlowAlgoOutLTM00", 2},          {"FlowVFlowAlgDataOut00", 8}, {"FlowISPEngeVFlowACK00", 6},
      {"FlowChronelStripProcess00", 8}, {"FlowICOut00", 3},           {"FlowChronelOut00", 16},
  };
  for (const auto& pipe : pipes) {
    SCOPED_TRACE(pipe.name);
    EXPECT_EQ(Field(debug.Info(pipe.name), "pool messages = "), pipe.depth);
  }
  EXPECT_EQ(Field(debug.Info("AFECommonPool"), "total/max buffers = "), 5u);
  EXPECT_EQ(debug.Find("FlowBlurM00"), std::nullopt) << "channel 0 cannot focus";
  EXPECT_EQ(debug.Find("FlowBlurM2CAF00"), std::nullopt);
  EXPECT_EQ(debug.Find("FlowVFlowBlurMOut00"), std::nullopt);
  EXPECT_EQ(debug.Find("FlowIC2AFEProc00"), std::nullopt);
  EXPECT_EQ(Step("gacount"), 1u);
  EXPECT_EQ(Step("gastate", 0), 1u | 16u) << "inited, tables allocated, nothing optional";
}

/// The bracketed name on the line of `channel`'s block in the graph's description that starts
/// with `key`; empty when there is none.
std::string ChannelHandleName(const std::string& info, int channel, std::string_view key) {
  const std::string heading = "  Channel " + std::to_string(channel) + ":\n";
  size_t at = info.find(heading);
  if (at == std::string::npos) return {};
  const size_t end = info.find("  Channel ", at + heading.size());
  at = info.find(key, at);
  if (at == std::string::npos || at > end) return {};
  const size_t open = info.find('[', at), close = info.find("]\n", at);
  if (open == std::string::npos || close == std::string::npos) return {};
  return info.substr(open + 1, close - open - 1);
}

TEST_F(GraphObjects, TheGraphDescribesEachChannelsFiltersWithADashForNone) {
  Boot();
  const std::string info = debug.Info("Flow");
  EXPECT_NE(info.find("  Channels = 6\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  SINK = "), std::string::npos);
  // Exposure: rear on 0, 1, 4, 5, front colour on 2, infrared on 3; white balance: rear on 0, 1,
  // 4, front on 2, none on 3 and 5; the focus filter comes with each channel's Init.
  const struct {
    int channel;
    const char* ae;
    const char* awb;
  } rows[] = {
      {0, "FlowAE00", "FlowAWBBRGB00"}, {1, "FlowAE00", "FlowAWBBRGB00"},
      {2, "FlowAE02", "FlowAWBFRGB02"}, {3, "FlowAEIR03", "-"},
      {4, "FlowAE00", "FlowAWBBRGB00"}, {5, "FlowAE00", "-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.channel);
    EXPECT_EQ(ChannelHandleName(info, row.channel, "    AE = "), row.ae);
    EXPECT_EQ(ChannelHandleName(info, row.channel, "    AWB = "), row.awb);
    EXPECT_EQ(ChannelHandleName(info, row.channel, "    AF = "), "-");
    EXPECT_NE(ChannelHandleName(info, row.channel, "    IC = "), "-");
  }
  EXPECT_EQ(Step("gainit", 0), 0u);
  EXPECT_EQ(ChannelHandleName(debug.Info("Flow"), 0, "    AF = "), "FlowAFDualPrime");
}

TEST_F(GraphObjects, AlgorithmControlsPipesComeInTheSetUpsOrderAroundTheKeyPointPool) {
  Boot();
  EXPECT_EQ(Step("gaup", 0), 0u);
  const std::optional<rig::DebugClient::Object> graph = debug.Find("Flow");
  ASSERT_NE(graph, std::nullopt);
  const std::vector<rig::DebugClient::Object> children = debug.Children(graph->handle);
  const auto position = [&children](std::string_view name) {
    for (size_t n = 0; n < children.size(); ++n) {
      if (children[n].name == name) return static_cast<long>(n);
    }
    ADD_FAILURE() << name << " is not a child of the graph";
    return -1L;
  };
  // Pins 0 to 7 and 9 to 13 first, then the key-point pool, then pins 17, 14, 15, 16; the list
  // runs either way, so it is read against two objects whose order is not in question.
  const long last = position("FlowAlgo2PDE00");
  const long pool = position("FlowKey00keyPool");
  const long late = position("FlowAlgo2KEY00");
  const long dpm = position("FlowAlgo2DPM00");
  ASSERT_NE(last, pool);
  const bool forward = last < pool;
  EXPECT_EQ(forward, pool < late);
  EXPECT_EQ(forward, last < dpm);
  EXPECT_EQ(forward, dpm < pool) << "Algo2DPM is one of the pipes made before the pool";
}

TEST_F(GraphObjects, AChannelsSetUpTakesTheHeapOfItsOwnPoolsAndLittleMore) {
  Boot();
  // The buffers of the pools a set-up makes with memory (depth 3, no extra buffer): capture
  // metadata, flash record (the smaller one: channel 0's capture double has no attribute word),
  // white balance, focus, shading, depth histogram, tone curve, LTM, defect pixels, phase
  // detection, key points, depth QVN.
  constexpr uint64_t kD = 3;
  constexpr uint64_t kOwnPools = 30 * 10'752 + kD * 8'008 + (kD + 4) * 912 + kD * 1'152 +
                                 7 * 157'120 + 256 + kD * 4'644 + 12 * 96'208 + kD * 4'136 +
                                 kD * 30'320 + kD * 108 + kD * 32'768;
  static_assert(kOwnPools == 2'826'944);
  // Room for the pipes, the pool records and their buffers' descriptors, and each buffer's
  // rounding to its alignment.
  constexpr uint64_t kObjects = 192 * 1024;
  const auto heap = [this] { return Step("gaheap"); };
  // The engine's register spaces: the channel's engine client takes one for its own shadow.
  const auto spaces = [this] { return Field(debug.Info("IspQ8RegPool"), "available = "); };
  const std::optional<uint64_t> spacesBefore = spaces();
  ASSERT_NE(spacesBefore, std::nullopt);
  const uint64_t before = heap();
  EXPECT_EQ(Step("gainit", 0), 0u);
  const uint64_t afterInit = heap();
  EXPECT_EQ(spaces(), *spacesBefore - 1);
  EXPECT_EQ(Step("gawaithw", 0), 0u);
  EXPECT_EQ(Step("gamotion", 0), 0u);
  const uint64_t beforeSetup = heap();
  EXPECT_EQ(Step("gasetup", 0), 0u);
  const uint64_t afterSetup = heap();
  EXPECT_EQ(Step("gabind", 0), 0u);
  const uint64_t afterBind = heap();
  const uint64_t setup = afterSetup - beforeSetup;
  EXPECT_GE(setup, kOwnPools);
  EXPECT_LE(setup, kOwnPools + kObjects);
  std::printf(
      "register spaces free at boot %llu; channel 0 heap: Init %llu, set-up %llu, "
      "Bind %llu bytes\n",
      static_cast<unsigned long long>(*spacesBefore),
      static_cast<unsigned long long>(afterInit - before), static_cast<unsigned long long>(setup),
      static_cast<unsigned long long>(afterBind - afterSetup));
}

TEST_F(GraphObjects, AFocusCapableChannelGetsItsBlurMetric) {
  Boot();
  SetSensor(1, true, true);
  EXPECT_EQ(Step("gasensor", 1), 0u);
  EXPECT_EQ(Step("gaup", 1), 0u);
  EXPECT_NE(debug.Find("FlowBlurM01"), std::nullopt);
  EXPECT_EQ(Field(debug.Info("FlowBlurM2CAF01"), "pool messages = "), 3u);
  EXPECT_EQ(Field(debug.Info("FlowVFlowBlurMOut01"), "pool messages = "), 1u);
  // Its AFE processing filter would have come with Setup, which saw no sensor on channel 1.
  EXPECT_EQ(debug.Find("FlowIC2AFEProc01"), std::nullopt);
  EXPECT_EQ(Step("gastate", 1), 1u | 4u | 16u);
}

TEST_F(GraphObjects, TheAFEProcessingFilterAnswersItsBanksInterruptsAndDma) {
  Boot();
  // Bank 0: AFE pipe 59, processor 60, DMA 43; bank 1: 61, 62, 44.
  EXPECT_EQ(Step("gaafe", 0), 59u | 60u << 8 | 43u << 16);
  EXPECT_EQ(Step("gaafe", 1), 61u | 62u << 8 | 44u << 16);
}

TEST_F(GraphObjects, DeInitDeletesWhatInitMadeAndASecondRunOfEitherDoesNothing) {
  Boot();
  EXPECT_EQ(Step("gainit", 5), 0u);
  EXPECT_EQ(Step("gainit", 5), 0u) << "an initialised channel is left as it is";
  EXPECT_EQ(Step("gastate", 5), 1u | 8u) << "channel 5 alone has a depth histogram";
  for (const char* name :
       {"FlowLSC205", "FlowToneCurve05", "FlowDPC05", "FlowLTM05", "FlowDepthHist05",
        "FlowVisionRes05", "FlowAlgoCtrlFEStat05", "FlowIspEngClient05"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
  EXPECT_EQ(Step("gadeinit", 5), 0u);
  EXPECT_EQ(Step("gadeinit", 5), 0u);
  EXPECT_EQ(Step("gastate", 5), 0u);
  for (const char* name : {"FlowLSC205", "FlowDepthHist05", "FlowIspEngClient05"}) {
    EXPECT_EQ(debug.Find(name), std::nullopt) << name;
  }
  EXPECT_NE(debug.Find("FlowFEStat05"), std::nullopt) << "the statistics filter is the set-up's";
}

TEST_F(GraphObjects, TheControllersTearDownDeletesTheGraphWidePoolsLinksAndBackEnd) {
  Boot();
  EXPECT_EQ(Step("gainit", 0), 0u);
  EXPECT_EQ(Step("gadeinit", 0), 0u);
  EXPECT_EQ(Step("gaend"), 0u);
  for (const char* name :
       {"FlowZRMeta", "FlowPCEAFDX", "FlowMotionOut0", "FlowMotionIn", "Flow00MotionOut",
        "FlowFEStat00", "FlowChronel", "FlowPDAF", "FlowVFlow", "FlowSFlow", "AlgoCtrl",
        "FlowAFDualPrime", "FlowAE00", "FlowAWBBRGB00", "PDE", "FOD", "NCC"}) {
    EXPECT_EQ(debug.Find(name), std::nullopt) << name;
  }
  // The capture line, the lens controller and the motion-capture filter live as long as the graph.
  for (const char* name : {"ICWrapperMultiSyncCams", "ICWrapperDualFront", "FlowQ8LensController",
                           "FlowMotionCaptureAOP"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
}

/// The image on the classic rear capture line: boot argument 16 with bit 1 set.
class ClassicLine : public rig::Scenario {
 protected:
  static rig::VrnHost::Settings Settings() {
    rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
    settings.boot_arguments.at(16) = 1u << 1;
    return settings;
  }
  void Boot() {
    camera.Boot();
    client.AwaitReady();
    host.AwaitLog(graph_test::kReady);
    steps.FindHarness();
  }

  rig::CameraBoard camera{board, graph_test::kImageName, Settings()};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::DebugClient debug{host};
  rig::camera::IspWindow& isp_window = camera.isp_window();
  rig::camera::PeerRegisters& peer = camera.peer();
  rig::camera::PowerDomainUnit& pmu = camera.power_domains();
  drv_test::HarnessSteps steps{host, debug};
};

TEST_F(ClassicLine, TheRearChannelsComeFromTheTwoDualPrimeWrappers) {
  Boot();
  EXPECT_NE(debug.Find("ICWrapperDualPrime"), std::nullopt);
  EXPECT_NE(debug.Find("ICWrapperDualPrimeNew"), std::nullopt);
  EXPECT_NE(debug.Find("ICWrapperDualFront"), std::nullopt);
  EXPECT_EQ(debug.Find("ICWrapperMultiSyncCams"), std::nullopt);
  EXPECT_EQ(steps.Run("gaup", 0, 0, 0), 0u);
  EXPECT_EQ(steps.Run("gastate", 0, 0, 0), 1u | 16u);
}

TEST_F(GraphObjects, TheCoreLineHoldsTheRearCamerasInOneWrapper) {
  Boot();
  EXPECT_NE(debug.Find("ICWrapperMultiSyncCams"), std::nullopt);
  EXPECT_NE(debug.Find("ICWrapperDualFront"), std::nullopt);
  EXPECT_EQ(debug.Find("ICWrapperDualPrime"), std::nullopt);
  EXPECT_EQ(debug.Find("ICWrapperDualPrimeNew"), std::nullopt);
}

}  // namespace
