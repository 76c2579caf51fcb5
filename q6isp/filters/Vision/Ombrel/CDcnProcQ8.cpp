// Setting a built-in network up on the neural engine, and one call of it on a frame's buffers.
#include "q6isp/filters/Vision/Ombrel/CDcnProcQ8.h"

#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Vision/Ombrel/ombrel_model_contracts.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/core/CLogger.h"

namespace {

// Prepares a network once and then calls it for each frame through the shared client.
// NetInitialize must succeed first: it points the network record at the client's program block,
// and NetProcessor reads the buffer description from there at each call. Sizes and kinds come from
// that description, while addresses come from the frame's own lists, so both must agree on the
// order of the buffers.
constexpr char kLogSource[] = "q6isp/filters/Vision/Ombrel/CDcnProcQ8";
using ombrel::wire::ProgramRequest;
// Written into both ids before a load and looked for afterwards, which tells an answered load from
// one that left them alone.
constexpr uint32_t kNoId = 0xFFFF'FFFF;
constexpr uint16_t kCallCommand = static_cast<uint16_t>(ProgramRequest::kCall);

/// Where a buffer kind's largest size goes in the network record: kinds 0, 2 and 1 in that order.
constexpr size_t LargestSlotOf(uint32_t kind) { return kind == 0 ? 0 : (kind == 2 ? 1 : 2); }

/// The call's tag: the frame's low 16 bits and the context above them.
constexpr uint32_t TagOf(uint64_t frame, unsigned int context) {
  // Frame 70,000 with context 2 gives 4,464 + 131,072 = 135,536. Frames 65,536 apart share a tag
  // within one context.
  return static_cast<uint32_t>(frame & 0xFFFF) | context << 16;
}

/// The checked copy of a description's buffer count.
uint32_t BufferCount(const sOmbrelProgramDescription& description, uint32_t most) {
  // The count is read from the description, so it is bounded by the size of the array the caller
  // is about to index.
  return std::min<uint32_t>(description.numIoBuffers, most);
}

bool CheckVersion(const COmbrelModelInfo& network) {
  const uint32_t version = network.description->version;
  const auto expected = kOmbrelModelContracts::ExpectedVersion(network.programId);
  // A program without a known contract is refused as well, and the log then shows 0 as the
  // expected version.
  if (expected && version == *expected) return true;
  VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, vrn::prefix::kError,
             "model %u: version %#x, expected %#x\n", network.programId, version,
             expected.value_or(0));
  return false;
}

bool Load(COmbrelClient& client, COmbrelModelInfo& network) {
  // A first word of all ones asks for the program's ids.
  network.context->programId = kNoId;
  network.context->processId = kNoId;
  if (client.ProgramRequest(ProgramRequest::kLoad, network.procedureId, network.programId) != 0)
    return false;
  const uint32_t program = network.context->programId, process = network.context->processId;
  // A request that returns 0 does not yet mean a loaded program: both ids must also have been
  // replaced.
  if (program != kNoId && process != kNoId) return true;
  VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, vrn::prefix::kError,
             "model %u: load refused (ids %#x %#x)\n", network.programId, program, process);
  return false;
}

void KeepLargestSizes(COmbrelModelInfo& network) {
  // Kinds that the description does not contain keep size 0, and a repeated setup does not inherit
  // earlier maxima.
  std::ranges::fill(network.largestBuffer, 0);
  const sOmbrelProgramDescription& description = *network.description;
  const uint32_t count = BufferCount(description, ombrel::wire::maxOmbrelIpcProgCallBufNbr);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t kind = description.buffers[i].type;
    // LargestSlotOf would map an unknown kind to the slot of kind 1, so such buffers are passed
    // over here.
    if (kind > CDcnProcQ8::kScratch) continue;
    uint64_t& largest = network.largestBuffer[LargestSlotOf(kind)];
    // Inputs of 100 and 300 bytes and a scratch buffer of 50 leave 300, 50 and 0 in the first
    // three slots.
    largest = std::max<uint64_t>(largest, description.buffers[i].size);
  }
}

}  // namespace

int CDcnProcQ8::NetInitialize(COmbrelModelInfo* network, Completion done, void* context,
                              LinkDown down) {
  COmbrelClient* const client = COmbrelClient::inited ? COmbrelClient::instance : nullptr;
  if (client == nullptr || network == nullptr) return -1;
  if (client->RegisterProgram(network->procedureId, network->programId, done, down, context) != 0)
    return -1;
  ombrel::wire::ProgramBlock* const block = client->ProgramBlockOf(network->programId);
  if (block == nullptr) {
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, vrn::prefix::kError,
               "model %u: no program block\n", network->programId);
    return -1;
  }
  // These are pointers into the client's block, not copies. They are set before the steps below
  // can fail, so a non-null description does not prove a finished setup; callers have to heed the
  // result.
  network->description = &block->description;
  network->context = &block->context;
  // Evaluation stops at the first failure: the description is requested before its version is
  // read, and a network of another version is not loaded.
  if (client->ProgramRequest(ProgramRequest::kDescription, network->procedureId,
                             network->programId) != 0 ||
      !CheckVersion(*network) || !Load(*client, *network))
    return -1;
  KeepLargestSizes(*network);
  return 0;
}

int CDcnProcQ8::NetProcessor(FrameContext* frame, unsigned int contextIndex,
                             COmbrelModelInfo* network, void* sharedMemory, unsigned int slot) {
  COmbrelClient* const client = COmbrelClient::instance;
  if (client == nullptr) {
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, vrn::prefix::kError, "ombrelclient not ready\n");
    return -1;
  }
  // The slot is checked here, before it indexes the frame's array.
  if (frame == nullptr || network == nullptr || network->description == nullptr ||
      sharedMemory == nullptr || slot >= FrameContext::kSlots)
    return -1;
  FrameContext::Slot& entry = frame->slot[slot];
  const auto& shared = *static_cast<const COmbrelSharedMemoryHandle*>(sharedMemory);
  // Entries beyond this network's buffers would otherwise keep values from the slot's previous
  // call.
  entry.call = {};
  const sOmbrelProgramDescription& description = *network->description;
  const uint32_t count = BufferCount(description, FrameContext::kListSize);
  size_t inputs = 0, outputs = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t kind = description.buffers[i].type;
    uint64_t address = 0;
    // Inputs and outputs advance separately. Kinds 0, 1, 0 take inputs[0], outputs[0] and
    // inputs[1], which land in call entries 1, 2 and 3.
    if (kind == kInput && inputs < FrameContext::kListSize) address = entry.inputs[inputs++];
    if (kind == kOutput && outputs < FrameContext::kListSize) address = entry.outputs[outputs++];
    // Every scratch buffer of the description gets the same address. A kind outside the three
    // known ones keeps address 0.
    if (kind == kScratch) address = entry.shared;
    entry.call.address[i + 1] = address;
    entry.call.size[i + 1] = uint64_t{description.buffers[i].size.get()};
    // All buffers carry the index of the one shared block, so the addresses in the frame's lists
    // must belong to that block.
    entry.call.index[i + 1] = shared.deviceAddress;
  }
  // Entry 0 is counted too, though the loop leaves it zero: three described buffers make a count
  // of 4.
  entry.call.bufNbr = count + 1;
  ombrel::wire::sOmbrelIpcProgramMsg& message = entry.call.message;
  message.command = kCallCommand;
  message.procedure = network->procedureId;
  message.subPacketSize = sizeof message;
  message.programId = network->programId;
  message.tag = TagOf(frame->frameNumber, contextIndex);
  message.procedureIndex = 0;
  // Taken before the send, so the time is in place by the time the engine can answer.
  frame->callTime = IspTimeCodeGet();
  return client->CallProcedure(network->procedureId, ombrel::wire::kProgramEndpoint,
                               network->programId, &entry.call);
}
