// The core capture filter's command processor in an image of its own, on each core.
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Boots a camera board with the command processor's image and judges the run from the host's log
// alone. The image runs its cases by itself; the test sends nothing after boot, waits for the
// closing line and then searches the text for what each case must have printed.
class CoreCommands : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_core_cmd_image"};
};

TEST_F(CoreCommands, QueueRowsPropertiesAndWindows) {
  camera.Boot();
  // The searches below look at the log once, so they must follow this wait of up to 20 s.
  camera.host().AwaitLog("self-test done", 20s);
  const std::string& log = camera.host().log().text();
  EXPECT_THAT(log, Not(HasSubstr("FAILED")));
  EXPECT_THAT(log, HasSubstr("case debug functions\n"));
  EXPECT_THAT(log, HasSubstr("case projector requests\n"));
  EXPECT_THAT(log, HasSubstr("CoreTask: disable brevant window"));
  EXPECT_THAT(log, HasSubstr("CoreTask: enable brevant window"));
  EXPECT_THAT(log, HasSubstr("Got mipiError!"));
  EXPECT_THAT(log, HasSubstr("case pulse report\nafter none\n"));
  EXPECT_THAT(log, HasSubstr("pulse index: 16, "));
  // An accepted request's text is also part of a refusal's, so 0101 and 0102 tell the two apart.
  EXPECT_THAT(log, HasSubstr("Cannot allow on projector. 0101  2a 1500\n"));
  EXPECT_THAT(log, HasSubstr("allow on projector. 0102  2a 1500\n"));
  for (const char* code : {"id 44", "id 96", "id 178", "id 212", "id 214"}) {
    EXPECT_THAT(log, HasSubstr(std::string("Unknown command - ch 0 ") + code));
  }
  EXPECT_THAT(log, HasSubstr("Property not supported: 0x533"));
  EXPECT_THAT(log, HasSubstr("CoreCmd: There is no nonvolatile storage serial number device"));
  EXPECT_THAT(log, HasSubstr("CoreCmd: There is no sensor"));
  // The projector page refusals put a command name after the prefix, so they cannot satisfy this
  // match.
  EXPECT_THAT(log, HasSubstr("CoreCmd: There is no device"));
  EXPECT_THAT(log, HasSubstr("CoreCmd: no bus controller 16; keeping the current one"));
  // Offsets run from 0 to 255, so 256 is the first one refused.
  EXPECT_THAT(
      log,
      HasSubstr("CoreCmd: Offset(256) is out of range, which is bigger than nvmDataSize(256)"));
  // No newline separates the messages, so this needs two refusals back to back, directly after the
  // case's title.
  EXPECT_THAT(log, HasSubstr("case projector pages\nCoreCmd: CIC_CMD_PROJECTOR_CHANGE_OTP_PAGE - "
                             "There is no deviceCoreCmd: CIC_CMD_PROJECTOR_CHANGE_OTP_PAGE - "
                             "There is no device"));
  EXPECT_THAT(log, HasSubstr("CoreCmd ERROR: ch 0, script parameters invalid 0 64\n"));
  EXPECT_THAT(
      log, HasSubstr("CmdSensorSecureBootSeqSet ERROR: ch 0, script parameters invalid 10 64\n"));
}

}  // namespace
