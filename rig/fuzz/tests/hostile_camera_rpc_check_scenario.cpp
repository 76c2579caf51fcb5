// The remote-procedure check, on board 174 with channel 0 streaming: the host names the
// procedure, and the image asks the host to run it on one buffer of 1,024 bytes. Named 4, 5 or 6,
// that is a file request without a file's information area; named 14, 15, 17 or 18, a pixel-engine
// or blur-metric request without its record and inputs. The host refuses either as a request with
// the wrong parameters (its model once failed the run on both); the image goes on answering.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;

class HostileCameraRpcCheck : public rig::HostileCameraFixture {};

TEST_F(HostileCameraRpcCheck, ARequestAskedForWithoutItsOwnBuffersIsRefused) {
  for (const uint32_t id : {kRPCFileInfo, kRPCFileRead, kRPCFileWrite, kRPCPixelEngineOneInput,
                            kRPCPixelEngineTwoInputs, kRPCPixelEngineFourInputs, kRPCBlurMetric}) {
    SCOPED_TRACE("procedure " + std::to_string(id));
    EXPECT_EQ(stream.client().Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = id}).status,
              Status::kDone);
    ExpectAnswering();
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
