// The hardware mailbox as the host fills it: one receive interrupt takes at most eight entries and
// leaves the rest to the next.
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

}  // namespace
}  // namespace ktest
