// The interrupt path from the host's side: one receive interrupt takes at most eight entries of the
// mailbox and leaves the rest to the next, and a line that nobody serves stays masked.
#include "kernel/tests/image/wire/device_commands.h"
#include "kernel/tests/image/wire/endpoint_commands.h"
#include "kernel/tests/test_board.h"

namespace ktest {
namespace {

using namespace std::chrono_literals;

constexpr mrl_interrupt_id kReceiveEvent = kernel::wire::WrapperEvent(0);
constexpr uint32_t kOtherEndpoint = wire::kDataEndpoint + 1;

class Mailbox : public rig::Scenario {
 protected:
  TestBoard image{board, Config::kAop};
};

TEST_F(Mailbox, TenEntriesTakeTwoReceiveInterruptsAndKeepTheirOrder) {
  image.Boot();
  // The host answers the image's last words of the boot meanwhile.
  board.RunFor(10ms);
  const uint64_t taken_before = image.wrapper().TimesTaken(kReceiveEvent);
  // All ten are in the FIFO before the processor runs again.
  for (uint64_t word = 0; word < 10; ++word) {
    image.host().Send(word % 2 == 0 ? wire::kDataEndpoint : kOtherEndpoint, word);
  }
  board.RunFor(1ms);
  EXPECT_EQ(image.wrapper().TimesTaken(kReceiveEvent) - taken_before, 2u);
  for (uint64_t word = 0; word < 10; word += 2) {
    EXPECT_EQ(image.Run(wire::EndpointCommand::kReceive, 0), word);
  }
}

TEST_F(Mailbox, ALineWithoutAHandlerIsTakenOnceAndLeftMasked) {
  constexpr uint32_t kLine = 100;
  const mrl_interrupt_id id = kernel::wire::ExternalInterrupt(kLine);
  image.Boot();
  ASSERT_EQ(image.Run(wire::DeviceCommand::kOrphanLine, kLine), 0u);
  image.wrapper().SetLevel(id, true);
  board.RunFor(1ms);
  EXPECT_EQ(image.wrapper().TimesTaken(id), 1u);
  EXPECT_TRUE(image.wrapper().IsMasked(id));
  EXPECT_EQ(image.Run(wire::DeviceCommand::kGpioEvents), 0u);
}

}  // namespace
}  // namespace ktest
