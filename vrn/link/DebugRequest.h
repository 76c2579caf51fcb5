// One request to the debug agent while it is being served, and the commands that serve it. Each
// command works on a private copy of its record, and answers whether it succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CObject.h"
#include "vrn/wire/debug.h"

namespace vrn::debug {

class Request {
 public:
  /// `text_room` is all of the message behind the command's record.
  Request(const char* agent, const wire::sCDebugAgentCmdHdr& header, std::span<std::byte> text_room)
      : agent_(agent), header_(header), text_room_(text_room) {}

  const char* agent() const { return agent_; }
  unsigned code() const { return static_cast<unsigned>(header_.command); }
  bool verbose() const { return header_.verbose != 0; }

  /// Prints into the message, as far as `text_size` and the message allow; for 0, into the log.
  Outputter TextOutput(uint32_t text_size) const;
  /// The same, but into the log only if the request is verbose.
  Outputter QuietTextOutput(uint32_t text_size) const;

  /// Logs a line that begins with the agent's name, if the request is verbose.
  template <typename... Arguments>
  void Say(const char* format, Arguments... arguments) const {
    QuietTextOutput(0)(format, agent_, arguments...);
  }

  /// Has the object described in the log once the answer is on its way.
  void DescribeLater(uint32_t handle) { describe_later_ = handle; }
  uint32_t describe_later() const { return describe_later_; }

 private:
  static int Print(const char* format, ...);

  // An outputter is a plain function, so there is one text at a time.
  static inline char* debugBuffer = nullptr;
  static inline size_t debugBufferAvailable = 0;
  static inline size_t debugBufferFilled = 0;

  const char* const agent_;
  const wire::sCDebugAgentCmdHdr header_;
  const std::span<std::byte> text_room_;
  uint32_t describe_later_ = 0;
};

// The object tree and the state machines.
bool RootGet(Request& request, wire::DebugObject& record);
bool EnvironmentGet(Request& request, wire::DebugObject& record);
bool ObjectByName(Request& request, wire::DebugObjectByName& record);
bool ChildrenTotal(Request& request, wire::DebugHandleValue& record);
bool ChildByIndex(Request& request, wire::DebugChildByIndex& record);
bool ObjectList(Request& request, wire::DebugHandleText& record);
bool ObjectInfo(Request& request, wire::DebugHandleText& record);
bool ObjectInfoRecursive(Request& request, wire::DebugHandleText& record);
bool DebugLevelGet(Request& request, wire::DebugHandleValue& record);
bool DebugLevelSet(Request& request, wire::DebugHandleValue& record);
bool DebugLevelSetRecursive(Request& request, wire::DebugHandleValue& record);
bool SpecialFn(Request& request, wire::DebugSpecialFn& record);
bool FsmTotal(Request& request, wire::DebugFsmTotal& record);
bool FsmByIndex(Request& request, wire::DebugFsmByIndex& record);
bool FsmByName(Request& request, wire::DebugFsmByName& record);
bool FsmDebugLevelGet(Request& request, wire::DebugHandleValue& record);
bool FsmDebugLevelSet(Request& request, wire::DebugHandleValue& record);
bool FsmLog(Request& request, wire::DebugHandleText& record);

// The platform.
bool Configuration(Request& request, wire::DebugText& record);
bool KernelStatistics(Request& request, wire::DebugText& record);
bool TaskList(Request& request, wire::DebugText& record);
bool HeapStatistics(Request& request, wire::DebugText& record);
bool InterruptStatistics(Request& request, wire::DebugText& record);
bool KernelPools(Request& request, wire::DebugText& record);
bool MmuLog(Request& request, wire::DebugText& record);
bool PerformanceStart(Request& request, wire::DebugPerformanceStart& record);
bool PerformanceStop(Request& request, wire::DebugPerformanceStop& record);
bool UnitTestStatus(Request& request, wire::DebugUnitTestStatus& record);

}  // namespace vrn::debug
