/*
 * Drives a three-row table through an event state machine and checks that rows sharing a state and
 * an event are tried in table order, that a guard can read the owner, and that post returns the
 * action's value, or 0 when no action ran.
 */
#include <gtest/gtest.h>

#include "zizov/motion/events/TZStateMachine.h"

namespace tz {
namespace {

enum : uint8_t { kIdle, kArmed, kFired };
enum : uint8_t { kArm, kTrigger };

struct Owner {
  bool allow = false;
  int actions = 0;
};

bool Allowed(TZStateMachine& machine, const void*) { return machine.owner<Owner>().allow; }
int Count(TZStateMachine& machine, const void* argument) {
  // Dereferences the argument, so a trigger that can reach this action must carry an int; the
  // arming row has no action and is posted without one.
  machine.owner<Owner>().actions += *static_cast<const int*>(argument);
  return 7;
}

constexpr TZStateMachine::Row kRows[] = {
    {.from = kIdle, .event = kArm, .to = kArmed},
    {.from = kArmed, .event = kTrigger, .to = kFired, .guard = Allowed, .action = Count},
    {.from = kArmed, .event = kTrigger, .to = kIdle},
};

TEST(StateMachine, TheFirstRowWhoseGuardAgreesIsTaken) {
  Owner owner;
  TZStateMachine machine(kRows, kIdle, 1, &owner);
  const int two = 2;
  EXPECT_EQ(machine.post(kTrigger, &two), 0);  // No row leaves idle on a trigger.
  EXPECT_EQ(machine.state(), kIdle);
  machine.post(kArm);
  ASSERT_EQ(machine.state(), kArmed);
  EXPECT_EQ(machine.post(kTrigger, &two), 0);  // Refused by the guard: the next row disarms.
  EXPECT_EQ(machine.state(), kIdle);
  EXPECT_EQ(owner.actions, 0);
  owner.allow = true;
  machine.post(kArm);
  EXPECT_EQ(machine.post(kTrigger, &two), 7);
  EXPECT_EQ(machine.state(), kFired);
  EXPECT_EQ(owner.actions, 2);
}

}  // namespace
}  // namespace tz
