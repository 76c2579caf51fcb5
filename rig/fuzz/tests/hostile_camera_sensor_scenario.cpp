// Channel 0's sensor taken away by the host, on board 174 with channel 0 streaming. An install of
// a sensor id deletes the sensor found at power-on and puts what the id names in its place, and
// id 0 brings nothing back: the image finds its sensors only when it powers on. So the main job,
// finding channel 0 without the sensor it had after boot, powers the camera down for a fresh
// boot, where it once started a channel that had no sensor and waited for its frames.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/board/failure.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraStream;
using testing::HasSubstr;

class HostileCameraSensor : public rig::HostileCameraFixture,
                            public testing::WithParamInterface<uint32_t> {};

// 1 is no simulated sensor's id: channel 0 is left with none. 0xBEEF puts the dummy sensor in the
// real one's place.
TEST_P(HostileCameraSensor, ASensorTakenAwayHasTheCameraPoweredDownForAFreshBoot) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_SENSOR_INSTALL, GetParam()), Status::kDone);
  ExpectAnswering();
  try {
    stream.CheckMainJob();
    ADD_FAILURE() << "the main job streamed channel 0 without its sensor";
  } catch (const rig::Failure& failure) {
    const std::string what = failure.what();
    EXPECT_THAT(what.substr(0, what.find('\n')), HasSubstr(CameraStream::kPoweredDownForTheSensor));
  }
  EXPECT_TRUE(camera.host().stopped());
}

INSTANTIATE_TEST_SUITE_P(Ids, HostileCameraSensor, testing::Values(1u, 0xBEEFu),
                         [](const testing::TestParamInfo<uint32_t>& id) {
                           return id.param == 1 ? std::string("NoSensor")
                                                : std::string("DummySensor");
                         });

}  // namespace
