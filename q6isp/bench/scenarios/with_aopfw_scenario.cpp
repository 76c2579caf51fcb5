// How long ten seconds of motion take the rig with the camera beside the real aopfw on one board:
// the links placed as the host places them, the hub's samples flowing, the hub's fusion, both
// images and the motion world included; and what the camera spends on an I2C read through the
// hub, counted by callgrind over the reads alone; and, on the emulated core, what the camera's
// tasks used of their stacks after the links' busiest work: the links placed, motion flowing,
// channel 0 streaming and reads through the hub. The tests run only when asked for by name, as
// `q6isp_bench` does.
#include <chrono>

#include <valgrind/callgrind.h>

#include "q6isp/bench/scenarios/recorded_footprint.h"
#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/host_metadata_lens.h"

namespace {

using namespace std::chrono_literals;

class WithAopfw : public aop_test::AopScenario {};

TEST_F(WithAopfw, DISABLED_TenSecondsOfMotion) {
  PlaceLinks();
  AwaitMotion();
  const size_t before = Samples().size();
  const auto start = std::chrono::steady_clock::now();
  board.RunFor(10s);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  q6isp_bench::RecordFigure("wall_us", took.count());
  q6isp_bench::RecordFigure("samples", double(Samples().size() - before));
}

/// The property that reads a register of the hub's temperature chip, and its baseline register.
constexpr uint32_t kI2cReadProperty = 2309, kBaselineRegister = 0x0F;
constexpr int kCountedReads = 10;

/// The property write on channel 0 whole: its route through the controller, the request on the
/// control link, the wait and the reply.
TEST_F(WithAopfw, DISABLED_ReadsThroughTheHub) {
  PlaceLinks();
  StartSystem();
  q6isp::wire::sCIspCmdChProperty record{};
  record.property = kI2cReadProperty;
  record.value = kBaselineRegister;
  const auto read = [&] {
    return peers.client()
        .Channel(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, rig::CameraClient::ChannelWord(0), record)
        .status;
  };
  ASSERT_EQ(read(), q6isp::wire::Status::kDone);  // The first read's one-off work.
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < kCountedReads; ++i) ASSERT_EQ(read(), q6isp::wire::Status::kDone);
  CALLGRIND_STOP_INSTRUMENTATION;
  q6isp_bench::RecordFigure("reads", kCountedReads);
}

/// The camera's footprint after the links' work: motion beside channel 0's stream with its
/// stabiliser's section on, and reads through the hub meanwhile.
TEST_F(WithAopfw, DISABLED_FootprintAfterTheLinks) {
  PlaceLinks();
  AwaitMotion();
  StartSystem();
  StreamChannel0({q6isp::wire::kSectionOisLog});
  q6isp::wire::sCIspCmdChProperty record{};
  record.property = kI2cReadProperty;
  record.value = kBaselineRegister;
  for (int i = 0; i < kCountedReads; ++i) {
    ASSERT_EQ(peers.client()
                  .Channel(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE,
                           rig::CameraClient::ChannelWord(0), record)
                  .status,
              q6isp::wire::Status::kDone);
  }
  board.RunFor(1s);
  ASSERT_GT(Samples().size(), 0u);
  q6isp_bench::ImageFootprint footprint(peers.camera(), debug);
  q6isp_bench::RecordFootprint(footprint, emulated());
}

}  // namespace
