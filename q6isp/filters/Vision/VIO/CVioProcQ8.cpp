// The VIO filter's life, its direct calls and its commands.
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"

#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/filters/Vision/VIO/vio_list.h"
#include "q6isp/wire/vio.h"
#include "q6isp/wire/vision_lists.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/pools.h"

namespace {

// Holds the per-channel state of the VIO filter and changes it in two ways. Sizes are stored
// directly in the caller's task, while lists, run-time parameters and enabling arrive as commands
// that CmdProcessor runs in the filter's task. A configuration list is measured entry by entry,
// copied to shared memory and then held by its channel until a newer list or the destructor frees
// it. The task is started only after the semaphores and channel defaults are in place, and ended
// before the lists are freed.
constexpr char kLogSource[] = "q6isp/filters/Vision/VIO/CVioProcQ8";
namespace wire = q6isp::wire;

constexpr uint32_t kOperationListTag = 0x4F50;  // "OP"
constexpr uint32_t kActionListTag = 0x41'4354;  // "ACT"
constexpr uint32_t kReserveExtra = 2048;
constexpr uint64_t kAlignment = 64;

/// Rounded up to a multiple of 64, held to the largest such 32-bit value.
uint32_t RoundUp64(uint64_t bytes) {
  // For example 100 becomes 163 / 64 = 2 blocks, or 128, while 0 and 64 stay as they are.
  // 0xFFFFFFFF would round to 2^32, which does not fit, and is held to 0xFFFFFFC0.
  const uint64_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  return static_cast<uint32_t>(std::min<uint64_t>(rounded, 0xFFFF'FFC0));
}

// Operation entries have one fixed size; 0 means that the remaining room cannot hold one.
size_t OperationEntryBytes(const std::byte*, size_t room) {
  return room >= sizeof(wire::sCIspVisionOperationEntry) ? sizeof(wire::sCIspVisionOperationEntry)
                                                         : 0;
}

/// An action entry up to its last buffer descriptor (at most seven of them).
size_t ActionEntryBytes(const std::byte* entry, size_t room) {
  constexpr size_t kCountEnd = offsetof(wire::sCIspVisionRunEntry, descriptorCount) + 4;
  // The count may be read only once the room is known to reach past it.
  if (room < kCountEnd) return 0;
  uint32_t count;
  // Copied out bytewise, so the entry needs no particular alignment.
  std::memcpy(&count, entry + offsetof(wire::sCIspVisionRunEntry, descriptorCount), sizeof count);
  // A count of 9 is measured as 7, the most descriptors an entry has; the size returned therefore
  // never exceeds a full entry.
  count = std::min<uint32_t>(count, wire::sCIspVisionRunEntry::kMaxDescriptors);
  const size_t bytes = offsetof(wire::sCIspVisionRunEntry, descriptors) +
                       size_t{count} * sizeof(wire::sCIspVisionBufferDescriptor);
  return room >= bytes ? bytes : 0;
}

}  // namespace

CVioProcQ8::CVioProcQ8(const char* name, CObject* parent, int priority, unsigned int value,
                       unsigned long channels)
    : CVioProc(name, parent, priority, value, channels, 1, 1, 1) {
  Initialization();
  constructed_ = true;
}

CVioProcQ8::~CVioProcQ8() {
  // The task goes first, because its commands replace the very lists that are freed below.
  EndTask();
  if (postInitialised_) (void)PostDeInit();
  for (unsigned channel = 0; channel < kMaxChannels; ++channel) {
    for (List* list : {&pOpListHdr[channel], &pActionListHdr[channel]}) {
      // The shared memory may already be gone at shutdown, in which case there is nothing to give
      // the lists back to.
      if (CSharedMemory::instance != nullptr) CSharedMemory::instance->Free(list->address);
      *list = {};
    }
  }
}

void CVioProcQ8::Initialization() {
  os::Semaphore extra[2];
  for (unsigned s = 0; s < 2; ++s) {
    (void)CSignalPool::instance->Acquire();
    completion_[s] = CSemaphorePool::instance->Acquire();
    extra[s] = completion_[s];
  }
  // Defaults are written before Spawn, so the task never sees a channel without them.
  for (unsigned channel = 0; channel < kMaxChannels; ++channel) {
    frameRate[channel] = kDefaultFrameRate;
    thresh[channel] = kNoThreshold;
  }
  Spawn(kStackBytes, extra);
  (void)Setup();
}

// Direct calls, in the caller's task: plain stores that frames read once each.

int CVioProcQ8::SetBlobSize(unsigned long channel, unsigned int size) {
  if (channel >= kMaxChannels) return -1;
  blobSize[channel] = RoundUp64(size);
  return 0;
}

int CVioProcQ8::SetReserveSize(unsigned long channel, unsigned int reserve, unsigned int dump) {
  if (channel >= kMaxChannels) return -1;
  // Added in 64 bits so that a reserve near the 32-bit limit cannot wrap to a small size. A
  // reserve of 1000 gives 3048, rounded up to 3072; a reserve of 0 still gives 2048.
  reserveSize[channel] = RoundUp64(uint64_t{reserve} + kReserveExtra);
  dumpSize[channel] = RoundUp64(dump);
  return 0;
}

unsigned int CVioProcQ8::GetOutputSize(unsigned long channel) {
  if (channel >= kMaxChannels) return 0;
  // Three 32-bit sizes can exceed 32 bits together, so the sum is made in 64 and held to the
  // largest 32-bit value. The blob offset counts even when no size has been set.
  const uint64_t total = uint64_t{blobSize[channel]} + reserveSize[channel] + dumpSize[channel] +
                         wire::kCIspVioBlobOffset;
  outputSize[channel] = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFF'FFFF));
  return outputSize[channel];
}

int CVioProcQ8::GetEnable(unsigned long channel) {
  return channel < kMaxChannels ? static_cast<int>(enable[channel]) : 0;
}

// Set-up and tear-down touch the engine client that frames use: they run in the filter's task.
int CVioProcQ8::SetEnable(unsigned long channel, unsigned int on) {
  // The channel is checked here because the command's handler passes it on to ApplyEnable
  // unchecked.
  if (channel >= kMaxChannels) return -1;
  sVioCmdSetEnable command{.channel = channel, .enable = on, .result = 0};
  if (Call(kVioCmdSetEnable, command) != 0) return -1;
  return command.result;
}

// Commands, in the filter's task.

int CVioProcQ8::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  switch (kind) {
    case kVioCmdSetConfig: {
      // `arguments` is the setter's own record, so its type must match the command number; the
      // result written here is what the setter returns.
      auto& command = *static_cast<sVioCmdSetConfig*>(arguments);
      command.result = CmdSetConfig(command);
      return command.result;
    }
    case kVioCmdSetParameters: {
      auto& command = *static_cast<sVioCmdSetParameters*>(arguments);
      command.result = CmdSetParameters(command);
      return command.result;
    }
    case kVioCmdPropertyWrite:
      static_cast<sVioCmdPropertyWrite*>(arguments)->result = 0;
      return 0;
    case kVioCmdSetEnable: {
      auto& command = *static_cast<sVioCmdSetEnable*>(arguments);
      ApplyEnable(command.channel, command.enable);
      command.result = 0;
      return 0;
    }
    default:
      return -1;
  }
}

int CVioProcQ8::CmdSetConfig(const sVioCmdSetConfig& command) {
  if (command.channel >= kMaxChannels) return -1;
  const bool operations = command.type == wire::kCIspVioConfigOperationList;
  // Other types succeed without their data being looked at.
  if (!operations && command.type != wire::kCIspVioConfigActionList) return 0;
  // The host's list is checked where it lies, copied, and only then replaces the old one.
  const vio::ListView view(command.data, command.size);
  if (!view.Valid(operations ? OperationEntryBytes : ActionEntryBytes)) {
    VRN_ERROR("Vio: list of type %u for channel %llu refused: %u bytes do not hold it\n",
              command.type, static_cast<unsigned long long>(command.channel), command.size);
    return -1;
  }
  if (CSharedMemory::instance == nullptr) return -1;
  const hal::Address copy = CSharedMemory::instance->Malloc(
      command.size, operations ? kOperationListTag : kActionListTag);
  // Also catches a failed allocation, since the copy is used only if its whole length resolves.
  const auto bytes = hal::Resolve(copy, command.size);
  if (!bytes) {
    VRN_ERROR("Vio: no memory for a list of %u bytes\n", command.size);
    CSharedMemory::instance->Free(copy);
    return -1;
  }
  std::memcpy(bytes->data(), command.data, command.size);
  List& held = operations ? pOpListHdr[command.channel] : pActionListHdr[command.channel];
  // The old list is released only now, with the new copy complete, so each refusal above leaves
  // the channel with the list it had.
  CSharedMemory::instance->Free(held.address);
  // `header` points into the copy, so it is valid only as long as `address` is held; the two must
  // be replaced together.
  held = {.address = copy,
          .header = reinterpret_cast<wire::sCIspCmdChGeneralProcessListHeader*>(bytes->data()),
          .size = command.size};
  return 0;
}

int CVioProcQ8::CmdSetParameters(const sVioCmdSetParameters& command) {
  if (command.channel >= kMaxChannels) return -1;
  // Each field is judged on its own: a frame rate of 30 with an all-ones threshold changes the
  // rate and keeps the old threshold.
  if (command.frameRate != wire::sCIspCmdChVioRunTimeParam::kUnchanged) {
    frameRate[command.channel] = command.frameRate;
  }
  if (command.thresh != wire::sCIspCmdChVioRunTimeParam::kUnchanged) {
    thresh[command.channel] = command.thresh;
  }
  return 0;
}

// Framework hooks.

void CVioProcQ8::Started() { (void)FilterStarted(); }
void CVioProcQ8::Stopped() { (void)FilterStopped(); }
int CVioProcQ8::FilterStarted() { return 0; }
int CVioProcQ8::FilterStopped() { return 0; }
int CVioProcQ8::SignalProcessor(os::Semaphore) { return 0; }
