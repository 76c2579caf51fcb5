// The work-task layer on the board: a queue of depth 3 takes three messages and holds the fourth
// sender until a receive, an empty queue answers at once, short messages keep the rest of their
// slot, checks print the layer's own wording and go on, a work task handles each message once
// however the sends fall, and tearing the tables down gives every kernel object back.
#include <string>

#include "ombrelfw/bryx/ssi/tests/ssi_probe.h"
#include "rig/devices/ombrel/engine.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

constexpr uint64_t kPmuBase = 0xD000'0000;

class WorkTaskLayer : public rig::Scenario {
 protected:
  const std::string& Run() {
    image.Boot();
    image.host().AwaitLog(ombrel::ssi_probe::kDone, 5s);
    log_ = image.host().log().text();
    return log_;
  }

  rig::MarloBoard image{board, vrn::wire::kNeuralEngineBoard, "ombrel_ssi_probe"};
  rig::ombrel::Engine engine{board, image.host_interface(), kPmuBase};

 private:
  std::string log_;
};

/// The line that a failed check prints, with the line number of its call left open.
std::string CheckLine(const std::string& path, const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (std::string("[]().*+?").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return path + "/[0-9]+ assertion failed: " + escaped + "\n";
}

TEST_F(WorkTaskLayer, AQueueOfDepthThreeHoldsTheFourthSenderUntilAReceive) {
  const std::string& log = Run();
  EXPECT_THAT(log, HasSubstr("queued before a receive: 3\n"));
  EXPECT_THAT(log, HasSubstr("first: answer 0 size 8 bytes 11 11 11 11 11 11 11 11\n"
                             "queued after a receive: 4\n"
                             "second: answer 0 size 8 bytes 22 22 22 22 22 22 22 22\n"
                             "third: answer 0 size 8 bytes 33 33 33 33 33 33 33 33\n"
                             "fourth: answer 0 size 8 bytes 44 44 44 44 44 44 44 44\n"));
  // Empty at once: the buffer and size are left alone.
  EXPECT_THAT(log, HasSubstr("empty: answer -1 size 8 bytes 00 00 00 00 00 00 00 00\n"));
  // Four slots for depth 3: the fifth message reuses the first's slot, and reads back whole.
  EXPECT_THAT(log, HasSubstr("short: answer 0 size 8 bytes aa bb 11 11 11 11 11 11\n"));
}

TEST_F(WorkTaskLayer, FailedChecksPrintTheirOwnWordingAndGoOn) {
  const std::string& log = Run();
  EXPECT_THAT(log,
              ContainsRegex("second init:\n" + CheckLine("bryx/ssi/src/rtxc/sema", "0 == inited") +
                            CheckLine("bryx/ssi/src/common/msgQ", "false == inited") +
                            "locks taken by a second init: 0\n"));
  EXPECT_THAT(log,
              ContainsRegex(CheckLine("bryx/ssi/src/common/msgQ", "msgSize <= msgQCb[msgQ].width") +
                            "too long: answer -1\n"));
  EXPECT_THAT(
      log, ContainsRegex(CheckLine("bryx/ssi/src/common/msgQ", "*pMsgSize >= msgQCb[msgQ].width") +
                         "small buffer: answer -1\n"));
  const std::string unused = CheckLine("bryx/ssi/src/common/msgQ", "true == msgQCb[msgQ].used");
  EXPECT_THAT(log, ContainsRegex(unused + "send to a deleted queue: answer -1\n" + unused +
                                 "receive from a deleted queue: answer -1\n"));
}

TEST_F(WorkTaskLayer, AWorkTaskHandlesEachMessageOnceHoweverTheSendsFall) {
  const std::string& log = Run();
  EXPECT_THAT(log, HasSubstr("sendMsg 1: answer 1\nsendMsg 2: answer 1\n"
                             "handled message 1 size 144\nhandled message 2 size 144\n"
                             "handled message 3 size 144\n"));
  EXPECT_THAT(log, Not(ContainsRegex("handled message [0-9] size 144\n(.|\n)*"
                                     "handled message [0-9] size 144\n(.|\n)*"
                                     "handled message [0-9] size 144\n(.|\n)*"
                                     "handled message [0-9] size 144\n")));
}

TEST_F(WorkTaskLayer, ALockGivenByATaskThatDoesNotHoldItStaysHeld) {
  const std::string& log = Run();
  EXPECT_THAT(log, HasSubstr("helper holds the lock while its owner does: 0\n"
                             "helper holds the lock once its owner gave it: 1\n"));
}

TEST_F(WorkTaskLayer, TearingDownGivesBackEverySemaphoreInUse) {
  const std::string& log = Run();
  EXPECT_THAT(log,
              HasSubstr("semaphores taken by five: 5\nsemaphores taken after semaDeInit: 0\n"));
  EXPECT_THAT(log, HasSubstr("semaphores short after teardown: 0\n"));
  EXPECT_THAT(log, HasSubstr("mutexes short after teardown: 0\n"));
}

TEST_F(WorkTaskLayer, AWorkTaskGivesBackEveryLockItTook) {
  const std::string& log = Run();
  EXPECT_THAT(log, HasSubstr("locks taken by a work task: 4\nlock check 4 size 144\n"
                             "locks kept by a deleted work task: 0\n"));
}

}  // namespace
