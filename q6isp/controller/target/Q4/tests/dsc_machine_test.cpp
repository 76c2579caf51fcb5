// The dual-stream machine's table against the transitions of the two roles, written out here as
// the machine is meant to move: each state's accepted events and where they lead, and that every
// other event is rejected.
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/dsc_table.h"

namespace {

using namespace dsc;

/// The actions by name, so that the table can be read without the controller.
struct Actions {
// The table takes the addresses of these members, so each name must exist with this signature for
// Table<Actions> to compile. The test never calls them.
#define ACTION(name) \
  int name() { return 0; }
  ACTION(Ch0StartEvent);
  ACTION(Ch1StartEvent);
  ACTION(Ch0StartEventDMA);
  ACTION(Ch1StartEventDMA);
  ACTION(Ch0RawStartEvent);
  ACTION(Ch1RawStartEvent);
  ACTION(Ch1StartEventInRawCh0Event);
  ACTION(Ch0StartEventInRawCh1Event);
  ACTION(Ch1StartEventDual);
  ACTION(Ch0StartEventDual);
  ACTION(Ch0StopEvent);
  ACTION(Ch1StopEvent);
  ACTION(Ch0StopEventDual);
  ACTION(Ch1StopEventDual);
  ACTION(Ch0ContextSwitchEvent);
  ACTION(Ch1ContextSwitchEvent);
  ACTION(Ch1RawStartInCh0Event);
  ACTION(Ch0RawStartInCh1Event);
  ACTION(Ch0Standby2RawEvent);
  ACTION(Ch1Standby2RawEvent);
  ACTION(Ch1RawStartInS0Event);
  ACTION(Ch0RawStartInS1Event);
  ACTION(Ch0RawStartInS0R1Event);
  ACTION(Ch1RawStartInS1R0Event);
#undef ACTION
};

using Moves = std::map<std::pair<int, int>, int>;  // {state, event} -> next state

Moves Expected() {
  Moves m;
  // States and events are stored as plain integers, the form in which the table's rows carry them.
  // An event listed twice for one state would keep its last target.
  auto add = [&m](State from, std::initializer_list<std::pair<Event, State>> moves) {
    for (const auto& [event, to] : moves) m[{from, event}] = to;
  };
  add(Idle, {{Ch0Start, R0},
             {Ch1Start, R1},
             {Ch0StartDMA, R0DMA},
             {Ch1StartDMA, R1DMA},
             {Ch0RawStart, Raw0},
             {Ch1RawStart, Raw1}});
  // A raw channel may be ended by either its plain or its raw stop, and both lead to the same
  // state. This holds in every state with a raw channel.
  add(Raw0, {{Ch0Stop, Idle}, {Ch0RawStop, Idle}, {Ch1Start, Raw0R1}, {Ch1RawStart, Raw0Raw1}});
  add(Raw1, {{Ch1Stop, Idle}, {Ch1RawStop, Idle}, {Ch0Start, R0Raw1}, {Ch0RawStart, Raw0Raw1}});
  // The DMA variant moves exactly as the plain one, and a context switch leads back to the same
  // variant. The difference is lost in Dual: when channel 1 stops there the machine goes to R0,
  // even if it came from R0DMA.
  for (State r0 : {R0, R0DMA}) {
    add(r0, {{Ch0Stop, Idle},
             {Ch0Standby, S0},
             {Ch1Start, Dual},
             {Ch1StartDMA, Dual},
             {Ch0ContextSwitch, r0},
             {Ch1RawStart, R0Raw1}});
  }
  for (State r1 : {R1, R1DMA}) {
    add(r1, {{Ch1Stop, Idle},
             {Ch1Standby, S1},
             {Ch0Start, Dual},
             {Ch0StartDMA, Dual},
             {Ch1ContextSwitch, r1},
             {Ch0RawStart, Raw0R1}});
  }
  // Channel 0 restarts from here with its plain or its raw start only. Ch0StartDMA is not listed
  // and so must be rejected.
  add(S0, {{Ch0Stop, Idle},
           {Ch0Start, R0},
           {Ch1Start, S0R1},
           {Ch0RawStart, Raw0},
           {Ch1RawStart, S0Raw1}});
  add(S1, {{Ch1Stop, Idle},
           {Ch1Start, R1},
           {Ch0Start, S1R0},
           {Ch1RawStart, Raw1},
           {Ch0RawStart, Raw0S1}});
  // A context switch of either channel stays in Dual. No raw start is accepted until one of the
  // channels has stopped or gone to standby.
  add(Dual, {{Ch0Stop, R1},
             {Ch1Stop, R0},
             {Ch0ContextSwitch, Dual},
             {Ch1ContextSwitch, Dual},
             {Ch0Standby, S0R1},
             {Ch1Standby, S1R0}});
  // The context switch of the channel still running is not listed, so it is rejected while the
  // other stands by.
  add(S0R1,
      {{Ch0Stop, R1}, {Ch0Start, Dual}, {Ch0RawStart, Raw0R1}, {Ch1Standby, S0S1}, {Ch1Stop, S0}});
  add(S1R0,
      {{Ch1Stop, R0}, {Ch1Start, Dual}, {Ch1RawStart, R0Raw1}, {Ch0Standby, S0S1}, {Ch0Stop, S1}});
  add(S0S1, {{Ch0Stop, S1},
             {Ch1Stop, S0},
             {Ch0Start, S1R0},
             {Ch1Start, S0R1},
             {Ch0RawStart, Raw0S1},
             {Ch1RawStart, S0Raw1}});
  // Only the channel that is not raw can go to standby; no state accepts a standby from a raw
  // channel.
  add(Raw0R1, {{Ch0Stop, R1}, {Ch0RawStop, R1}, {Ch1Stop, Raw0}, {Ch1Standby, Raw0S1}});
  add(R0Raw1, {{Ch1Stop, R0}, {Ch1RawStop, R0}, {Ch0Stop, Raw1}, {Ch0Standby, S0Raw1}});
  add(Raw0S1, {{Ch0Stop, S1},
               {Ch0RawStop, S1},
               {Ch1Start, Raw0R1},
               {Ch1Stop, Raw0},
               {Ch1RawStart, Raw0Raw1}});
  add(S0Raw1, {{Ch1Stop, S0},
               {Ch1RawStop, S0},
               {Ch0Start, R0Raw1},
               {Ch0Stop, Raw1},
               {Ch0RawStart, Raw0Raw1}});
  // Both channels are raw, so stops are all that is accepted, and each leaves the other channel as
  // it was.
  add(Raw0Raw1, {{Ch0Stop, Raw1}, {Ch0RawStop, Raw1}, {Ch1Stop, Raw0}, {Ch1RawStop, Raw0}});
  return m;
}

TEST(DualStreamMachine, EveryStateMovesAsTheRolesDo) {
  Moves table;
  std::vector<int> stateOrder;
  int state = -1;
  const sCFSMElem* row = Table<Actions>::rows;
  // An ASSERT, because the walk below starts behind this row and would be meaningless if the table
  // began otherwise.
  ASSERT_EQ(row->kind, sCFSMElem::Kind::kBegin);
  // The rows carry no count: the walk ends at the kEnd row alone. A transition belongs to the last
  // state row before it, which is why the state is remembered between rows.
  for (++row; row->kind != sCFSMElem::Kind::kEnd; ++row) {
    if (row->kind == sCFSMElem::Kind::kState) {
      state = row->id;
      stateOrder.push_back(state);
      EXPECT_EQ(row->entry, nullptr);
      continue;
    }
    ASSERT_EQ(row->kind, sCFSMElem::Kind::kTransition);
    EXPECT_NE(row->action, nullptr) << state << " " << row->id;
    // The first row of an event in its state wins: a second one could never run.
    EXPECT_TRUE(table.emplace(std::pair{state, row->id}, row->destination).second)
        << state << " " << row->id;
  }
  // Comparing the whole maps catches both kinds of error: a missing or misdirected move, and an
  // extra one for an event that should be rejected.
  EXPECT_EQ(table, Expected());
  // The machine starts in Idle, its first state; then the states in the table's order.
  const std::vector<int> order = {Idle, Raw0, Raw1, R0,   R1,     R0DMA,  R1DMA,  S0,     S1,
                                  Dual, S0R1, S1R0, S0S1, Raw0R1, R0Raw1, Raw0S1, S0Raw1, Raw0Raw1};
  // The order also exposes a state listed twice, or one without transitions, which the map could
  // not show.
  EXPECT_EQ(stateOrder, order);
}

TEST(DualStreamMachine, RolesOfThePhysicalChannels) {
  EXPECT_TRUE(PlaysRole0(0));
  EXPECT_TRUE(PlaysRole0(3));
  // Role 0 belongs to channels 0 and 3; the others up to 5 must not claim it.
  for (unsigned long channel : {1ul, 2ul, 4ul, 5ul}) EXPECT_FALSE(PlaysRole0(channel));
}

}  // namespace
