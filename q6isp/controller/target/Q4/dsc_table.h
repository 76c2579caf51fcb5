// The dual-stream machine's table over its owner's actions. Every label and state procedure is
// empty: the machine only runs the owner's actions. A state's transitions follow its state row; an
// event that its state does not list is rejected and the state stays.
#pragma once

#include "q6isp/controller/target/Q4/dsc_machine.h"
#include "vrn/core/CFSM.h"

namespace dsc {

constexpr sCFSMElem StateRow(State state) { return fsm::State(state, ""); }
constexpr sCFSMElem On(Event event, State next, sCFSMElem::Action action) {
  return fsm::On(event, "", next, "", action);
}

/// `Owner` has the actions as members answering int: the controller, or a test's recorder.
template <typename Owner>
struct Table {
  static constexpr sCFSMElem rows[] = {
      fsm::Begin(""),
      StateRow(Idle),
      On(Ch0Start, R0, fsm::Action<&Owner::Ch0StartEvent>),
      On(Ch1Start, R1, fsm::Action<&Owner::Ch1StartEvent>),
      On(Ch0StartDMA, R0DMA, fsm::Action<&Owner::Ch0StartEventDMA>),
      On(Ch1StartDMA, R1DMA, fsm::Action<&Owner::Ch1StartEventDMA>),
      On(Ch0RawStart, Raw0, fsm::Action<&Owner::Ch0RawStartEvent>),
      On(Ch1RawStart, Raw1, fsm::Action<&Owner::Ch1RawStartEvent>),

      StateRow(Raw0),
      On(Ch0Stop, Idle, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0RawStop, Idle, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch1Start, Raw0R1, fsm::Action<&Owner::Ch1StartEventInRawCh0Event>),
      On(Ch1RawStart, Raw0Raw1, fsm::Action<&Owner::Ch1RawStartEvent>),

      StateRow(Raw1),
      On(Ch1Stop, Idle, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1RawStop, Idle, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch0Start, R0Raw1, fsm::Action<&Owner::Ch0StartEventInRawCh1Event>),
      On(Ch0RawStart, Raw0Raw1, fsm::Action<&Owner::Ch0RawStartEvent>),

      StateRow(R0),
      On(Ch0Stop, Idle, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0Standby, S0, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch1Start, Dual, fsm::Action<&Owner::Ch1StartEventDual>),
      On(Ch1StartDMA, Dual, fsm::Action<&Owner::Ch1StartEventDual>),
      On(Ch0ContextSwitch, R0, fsm::Action<&Owner::Ch0ContextSwitchEvent>),
      On(Ch1RawStart, R0Raw1, fsm::Action<&Owner::Ch1RawStartInCh0Event>),

      StateRow(R1),
      On(Ch1Stop, Idle, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1Standby, S1, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch0Start, Dual, fsm::Action<&Owner::Ch0StartEventDual>),
      On(Ch0StartDMA, Dual, fsm::Action<&Owner::Ch0StartEventDual>),
      On(Ch1ContextSwitch, R1, fsm::Action<&Owner::Ch1ContextSwitchEvent>),
      On(Ch0RawStart, Raw0R1, fsm::Action<&Owner::Ch0RawStartInCh1Event>),

      StateRow(R0DMA),
      On(Ch0Stop, Idle, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0Standby, S0, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch1Start, Dual, fsm::Action<&Owner::Ch1StartEventDual>),
      On(Ch1StartDMA, Dual, fsm::Action<&Owner::Ch1StartEventDual>),
      On(Ch0ContextSwitch, R0DMA, fsm::Action<&Owner::Ch0ContextSwitchEvent>),
      On(Ch1RawStart, R0Raw1, fsm::Action<&Owner::Ch1RawStartInCh0Event>),

      StateRow(R1DMA),
      On(Ch1Stop, Idle, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1Standby, S1, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch0Start, Dual, fsm::Action<&Owner::Ch0StartEventDual>),
      On(Ch0StartDMA, Dual, fsm::Action<&Owner::Ch0StartEventDual>),
      On(Ch1ContextSwitch, R1DMA, fsm::Action<&Owner::Ch1ContextSwitchEvent>),
      On(Ch0RawStart, Raw0R1, fsm::Action<&Owner::Ch0RawStartInCh1Event>),

      StateRow(S0),
      On(Ch0Stop, Idle, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0Start, R0, fsm::Action<&Owner::Ch0StartEvent>),
      On(Ch1Start, S0R1, fsm::Action<&Owner::Ch1StartEvent>),
      On(Ch0RawStart, Raw0, fsm::Action<&Owner::Ch0Standby2RawEvent>),
      On(Ch1RawStart, S0Raw1, fsm::Action<&Owner::Ch1RawStartInS0Event>),

      StateRow(S1),
      On(Ch1Stop, Idle, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1Start, R1, fsm::Action<&Owner::Ch1StartEvent>),
      On(Ch0Start, S1R0, fsm::Action<&Owner::Ch0StartEvent>),
      On(Ch1RawStart, Raw1, fsm::Action<&Owner::Ch1Standby2RawEvent>),
      On(Ch0RawStart, Raw0S1, fsm::Action<&Owner::Ch0RawStartInS1Event>),

      StateRow(Dual),
      On(Ch0Stop, R1, fsm::Action<&Owner::Ch0StopEventDual>),
      On(Ch1Stop, R0, fsm::Action<&Owner::Ch1StopEventDual>),
      On(Ch0ContextSwitch, Dual, fsm::Action<&Owner::Ch0ContextSwitchEvent>),
      On(Ch1ContextSwitch, Dual, fsm::Action<&Owner::Ch1ContextSwitchEvent>),
      On(Ch0Standby, S0R1, fsm::Action<&Owner::Ch0StopEventDual>),
      On(Ch1Standby, S1R0, fsm::Action<&Owner::Ch1StopEventDual>),

      StateRow(S0R1),
      On(Ch0Stop, R1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0Start, Dual, fsm::Action<&Owner::Ch0StartEventDual>),
      On(Ch0RawStart, Raw0R1, fsm::Action<&Owner::Ch0RawStartInS0R1Event>),
      On(Ch1Standby, S0S1, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1Stop, S0, fsm::Action<&Owner::Ch1StopEvent>),

      StateRow(S1R0),
      On(Ch1Stop, R0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1Start, Dual, fsm::Action<&Owner::Ch1StartEventDual>),
      On(Ch1RawStart, R0Raw1, fsm::Action<&Owner::Ch1RawStartInS1R0Event>),
      On(Ch0Standby, S0S1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0Stop, S1, fsm::Action<&Owner::Ch0StopEvent>),

      StateRow(S0S1),
      On(Ch0Stop, S1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch1Stop, S0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch0Start, S1R0, fsm::Action<&Owner::Ch0StartEvent>),
      On(Ch1Start, S0R1, fsm::Action<&Owner::Ch1StartEvent>),
      On(Ch0RawStart, Raw0S1, fsm::Action<&Owner::Ch0Standby2RawEvent>),
      On(Ch1RawStart, S0Raw1, fsm::Action<&Owner::Ch1Standby2RawEvent>),

      StateRow(Raw0R1),
      On(Ch0Stop, R1, fsm::Action<&Owner::Ch0StopEventDual>),
      On(Ch0RawStop, R1, fsm::Action<&Owner::Ch0StopEventDual>),
      On(Ch1Stop, Raw0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1Standby, Raw0S1, fsm::Action<&Owner::Ch1StopEvent>),

      StateRow(R0Raw1),
      On(Ch1Stop, R0, fsm::Action<&Owner::Ch1StopEventDual>),
      On(Ch1RawStop, R0, fsm::Action<&Owner::Ch1StopEventDual>),
      On(Ch0Stop, Raw1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0Standby, S0Raw1, fsm::Action<&Owner::Ch0StopEvent>),

      StateRow(Raw0S1),
      On(Ch0Stop, S1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0RawStop, S1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch1Start, Raw0R1, fsm::Action<&Owner::Ch1StartEventInRawCh0Event>),
      On(Ch1Stop, Raw0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1RawStart, Raw0Raw1, fsm::Action<&Owner::Ch1RawStartEvent>),

      StateRow(S0Raw1),
      On(Ch1Stop, S0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1RawStop, S0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch0Start, R0Raw1, fsm::Action<&Owner::Ch0StartEventInRawCh1Event>),
      On(Ch0Stop, Raw1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0RawStart, Raw0Raw1, fsm::Action<&Owner::Ch0RawStartEvent>),

      StateRow(Raw0Raw1),
      On(Ch0Stop, Raw1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch0RawStop, Raw1, fsm::Action<&Owner::Ch0StopEvent>),
      On(Ch1Stop, Raw0, fsm::Action<&Owner::Ch1StopEvent>),
      On(Ch1RawStop, Raw0, fsm::Action<&Owner::Ch1StopEvent>),

      fsm::End(),
  };
};

}  // namespace dsc
