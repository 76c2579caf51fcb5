// The trace points that the firmware posts to the host in its trace batches (`TraceRecord`). A
// point is its group, which the host's trace mask enables or not, and a code within the group; the
// four arguments of each are those named beside it, 0 where none is named.
#pragma once

#include <cstdint>

namespace ombrel::wire {

struct TracePoint {
  uint32_t type;  ///< The group: bit `type` of the trace mask enables it.
  uint32_t code;
};

namespace trace {

// Group 0: the controller.
/// At power on, and when a channel is set up.
inline constexpr TracePoint kControllerReady{0, 0};
inline constexpr TracePoint kStartReceived{0, 1}, kStartProcessed{0, 2};

// Group 1: the host's program and endpoint commands.
inline constexpr TracePoint kLoad{1, 0};               ///< Mode.
inline constexpr TracePoint kLoaded{1, 1};             ///< Program id, or none.
inline constexpr TracePoint kUnload{1, 2};             ///< Program id.
inline constexpr TracePoint kUnloaded{1, 3};           ///< Program id.
inline constexpr TracePoint kCreateProcess{1, 4};      ///< Program id.
inline constexpr TracePoint kProcessCreated{1, 5};     ///< Program id, process id.
inline constexpr TracePoint kTerminateProcess{1, 6};   ///< Program id, process id.
inline constexpr TracePoint kProcessTerminated{1, 7};  ///< Program id, process id.
inline constexpr TracePoint kProcedureCall{1, 8};      ///< Program, process, high, low uuid.
inline constexpr TracePoint kCallQueued{1, 9};         ///< Program, process, low uuid.
inline constexpr TracePoint kEndpointSet{1, 10};       ///< Read ring, write ring, door-bell.
inline constexpr TracePoint kEndpointSetDone{1, 11};
inline constexpr TracePoint kEndpointUnset{1, 12};  ///< Read ring, write ring, door-bell.
inline constexpr TracePoint kEndpointUnsetDone{1, 13};

// Group 2: the execution loop.
inline constexpr TracePoint kRequestIntake{2, 0};  ///< Priority, priority queue.
inline constexpr TracePoint kEngineEvent{2, 1};    ///< Before each entry of the event buffer.
inline constexpr TracePoint kHwRequestBegin{2, 2}, kHwRequestEnd{2, 3};
inline constexpr TracePoint kAbortRequestBegin{2, 4}, kAbortRequestEnd{2, 5};

// Group 2 also: the program manager.
inline constexpr TracePoint kManagerConstructed{2, 16}, kManagerDestroyed{2, 17};
/// Program id; the end adds the process id.
inline constexpr TracePoint kCreateProcessBegin{2, 18}, kCreateProcessEnd{2, 19};
/// Program id, process id.
inline constexpr TracePoint kTerminateProcessBegin{2, 20}, kTerminateProcessEnd{2, 21};
/// The end gives the program id.
inline constexpr TracePoint kAddProgramBegin{2, 22}, kAddProgramEnd{2, 23};
/// Program id.
inline constexpr TracePoint kDeleteProgramBegin{2, 24}, kDeleteProgramEnd{2, 25};
/// Program id, process id: a host's call, and a built-in program's.
inline constexpr TracePoint kRunProcBegin{2, 26}, kRunProcEnd{2, 27};
inline constexpr TracePoint kRunProc2Begin{2, 28}, kRunProc2End{2, 29};
/// Program id, process id, the engine's event.
inline constexpr TracePoint kCompletionBegin{2, 30}, kCompletionEnd{2, 31};

// Group 2 also: each program object, made and deleted with the program manager. The manager makes
// its objects at start-up, before any host can enable the group, and keeps them while the image
// runs, so a host sees these only from an object made or deleted after it enabled the group.
inline constexpr TracePoint kProgramConstructed{2, 48}, kProgramDestroyed{2, 49};

// Group 3: the built-in program server; the first argument is the built-in program's id.
inline constexpr TracePoint kServerConstructed{3, 0}, kServerDestroyed{3, 1};
/// The end adds the number of buffers.
inline constexpr TracePoint kDescriptionBegin{3, 2}, kDescriptionEnd{3, 3};
/// The end adds the program and process ids.
inline constexpr TracePoint kServerLoadBegin{3, 4}, kServerLoadEnd{3, 5};
/// The begin adds the program and process ids.
inline constexpr TracePoint kServerUnloadBegin{3, 6}, kServerUnloadEnd{3, 7};
/// Program id, process id, number of buffers.
inline constexpr TracePoint kServerCall{3, 10};
/// The access point and the buffer number of the camera's message.
inline constexpr TracePoint kServerRequest{3, 11};
/// The end adds the program and process ids.
inline constexpr TracePoint kProgramSetupBegin{3, 12}, kProgramSetupEnd{3, 13};

}  // namespace trace
}  // namespace ombrel::wire
