// The inert depth filter's commands: each carries the caller's record by address, and the task
// keeps what it is given.
#include "q6isp/filters/PDE/CPDEProc.h"

#include <algorithm>
#include <cstring>

#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/PDE/CPDEProc";

/// A command's arguments: the channel, a flag and the caller's record.
struct DepthCommand {
  uint64_t channel;
  // For kCmdUpdatePCEAlgo this is the processor's own address, which is kept; the other commands
  // copy what it points to.
  const void* in;
  void* out;
  bool flag;
  int32_t status;  ///< The task's answer.
};

constexpr CInertVisionFilter::Pins kPins{.channels = 1, .inputs = 6, .outputs = 7, .pools = 12};

}  // namespace

CPDEProc::CPDEProc(const char* name, CObject* parent, int priority, unsigned int)
    : CInertVisionFilter(name, parent, priority, kPins, {}) {
  // Members are initialised before the body runs, so the task finds `channels_` zeroed and
  // `pceAlgo_` null.
  Spawn(kStackSize);
}

// Ended in the body, while `channels_` and this class's CmdProcessor still exist for the task to
// use.
CPDEProc::~CPDEProc() { EndTask(); }

void CPDEProc::UpdatePCEAlgoPtr(CPCEAlgoProcessor* processor) {
  // The channel is left at zero and plays no part: the handler deals with this command before it
  // looks at the channel.
  DepthCommand command{.in = processor};
  (void)Call(kCmdUpdatePCEAlgo, command);
}

int CPDEProc::EnableOutOfBoundDepth(unsigned long channel, bool enable) {
  // Answers once the command is acknowledged, whatever its handler made of it.
  DepthCommand command{.channel = channel, .flag = enable};
  (void)Call(kCmdEnableOutOfBoundDepth, command);
  return 0;
}

int CPDEProc::CalDataGet(unsigned long channel, void* data) {
  // The status starts as -1 and counts only when Call returns 0, so a failed call and a refused
  // command both come back as -1.
  DepthCommand command{.channel = channel, .out = data, .status = -1};
  return Call(kCmdCalDataGet, command) == 0 ? command.status : -1;
}

// `data` must point to at least kCalDataSize readable bytes, as the handler copies that many
// whatever the record holds.
int CPDEProc::CalDataSet(unsigned long channel, const void* data) {
  DepthCommand command{.channel = channel, .in = data, .status = -1};
  return Call(kCmdCalDataSet, command) == 0 ? command.status : -1;
}

// The structure is copied into the channel, and the caller's pointer is not kept.
int CPDEProc::OutputConfig(unsigned long channel, const sOutputConfig* configuration) {
  DepthCommand command{.channel = channel, .in = configuration, .status = -1};
  return Call(kCmdOutputConfig, command) == 0 ? command.status : -1;
}

// The data files of the depth engine's calibration, reference and spot database are taken as they
// come: nothing here reads them.
int CPDEProc::HalvexSetCalib(const void*) { return 0; }
int CPDEProc::HalvexSetRef(const void*) { return 0; }
int CPDEProc::HalvexSetSpotDB(const void*) { return 0; }

bool CPDEProc::OutOfBoundDepth(unsigned long channel) const {
  // The range check comes first and short-circuits, so channel 6 and above read as false without
  // touching the array.
  return channel < kChannels && channels_[channel].outOfBoundDepth;
}

CPDEProc::sOutputConfig CPDEProc::OutputConfigOf(unsigned long channel) const {
  return channel < kChannels ? channels_[channel].outputConfig : sOutputConfig{};
}

int CPDEProc::CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) {
  // Kinds below the first own command belong to the base class and must leave before the cast,
  // which holds only for a DepthCommand.
  if (kind < kFirstOwnCommand)
    return CInertVisionFilter::CmdProcessor(kind, length, replyCapacity, arguments);
  auto& command = *static_cast<DepthCommand*>(arguments);
  if (kind == kCmdUpdatePCEAlgo) {
    // The cast undoes the const added by the `in` field; UpdatePCEAlgoPtr passed a non-const
    // pointer. The filter does not own the processor and never deletes it.
    pceAlgo_ = static_cast<CPCEAlgoProcessor*>(const_cast<void*>(command.in));
    return command.status = 0;
  }
  // Guards the indexing below for every command that follows. The result goes into the status as
  // well, because the wrappers read it from there.
  if (command.channel >= kChannels) {
    VRN_ERROR("command %d for channel %llu\n", kind,
              static_cast<unsigned long long>(command.channel));
    return command.status = -1;
  }
  Channel& channel = channels_[command.channel];
  switch (kind) {
    case kCmdEnableOutOfBoundDepth:
      channel.outOfBoundDepth = command.flag;
      break;
    case kCmdCalDataGet:
      if (command.out == nullptr) return command.status = -1;
      std::memcpy(command.out, channel.calData.data(), kCalDataSize);
      break;
    case kCmdCalDataSet:
      if (command.in == nullptr) return command.status = -1;
      std::memcpy(channel.calData.data(), command.in, kCalDataSize);
      break;
    case kCmdOutputConfig:
      if (command.in == nullptr) return command.status = -1;
      channel.outputConfig = *static_cast<const sOutputConfig*>(command.in);
      break;
    // kCmdHalvex has no case of its own and would end here with -1; the HalvexSet methods return 0
    // without sending it.
    default:
      VRN_ERROR("unsupported command=%d\n", kind);
      return command.status = -1;
  }
  return command.status = 0;
}

int CPDEProc::Info() const {
  int printed = CInertVisionFilter::Info();
  for (size_t ch = 0; ch < kChannels; ++ch) {
    // Only channels with the switch on print a line, and the returned sum includes what the base
    // class printed.
    if (channels_[ch].outOfBoundDepth)
      printed += CLogger::Log("  ch %zu out-of-bound depth on\n", ch);
  }
  return printed;
}
