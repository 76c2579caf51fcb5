// The networks' calls: filling a call block, choosing a batch size, the attribute output table,
// and the client's completion and link-down callbacks.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/resource_calls";

constexpr uint16_t kCallProcedure = 3;
constexpr uint32_t kSubPacketSize = 64;

/// Attribute outputs in the network's order (smile, blinks, pitch, yaw, roll, eye): offset, and
/// size per batch entry.
constexpr uint32_t kAttrOutputTable[CAICamProcDervo2::Resource::kAttrOutputs][2] = {
    {81920, 128}, {16384, 192}, {49152, 192}, {32768, 256}, {98304, 640}, {65536, 640}, {0, 256},
};

}  // namespace

uint32_t AcCallTag(uint32_t frameNumber, unsigned int contextIndex) {
  return (frameNumber & 0xFFFFu) | contextIndex << 16;
}

void AcTrkNetProcessor(const uint64_t* buffers, sOmbrelIpcProgramCallParam* block,
                       const COmbrelModelInfo& network, const COmbrelSharedMemoryHandle& shared,
                       unsigned int procedureIndex, unsigned int contextIndex,
                       uint32_t frameNumber) {
  COmbrelClient* client = COmbrelClient::instance;
  if (client == nullptr) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "ombrelclient not ready");
    return;
  }
  std::memset(block, 0, sizeof(*block));
  const uint32_t count =
      network.description != nullptr ? network.description->numIoBuffers.get() : 0u;
  block->bufNbr = count + 1;
  for (uint32_t i = 0; i < count && i < 7; ++i) {
    block->address[i + 1] = buffers[i];
    block->size[i + 1] = uint64_t{network.description->buffers[i].size.get()};
    block->index[i + 1] = shared.deviceAddress;
  }
  block->message.command = kCallProcedure;
  block->message.procedure = network.procedureId;
  block->message.subPacketSize = kSubPacketSize;
  block->message.programId = network.programId;
  block->message.tag = AcCallTag(frameNumber, contextIndex);
  block->message.procedureIndex = static_cast<uint8_t>(procedureIndex);
  (void)client->CallProcedure(network.procedureId, 0, network.programId, block);
}

uint32_t CAICamProcDervo2::Resource::AttrOutputLayout() {
  uint32_t end = 0;
  for (const auto& [offset, size] : kAttrOutputTable) {
    end = std::max(end, offset + size * kMaxBatch);
  }
  return end;
}

unsigned int CAICamProcDervo2::Resource::AttrSetNetOutputSym(ControlBlock& control, uint32_t faces,
                                                             uint32_t channel) {
  const unsigned batch = BatchSize(control.attrBatchMask, faces);
  sCIspSymbolBuffer* table = attributes.tables[channel];
  std::memset(table, 0, sizeof(*table));
  table->totalSize = containers[0]->AttrBufferPointers().output.size;
  table->count = kAttrOutputs;
  for (size_t k = 0; k < kAttrOutputs; ++k) {
    table->entries[k].offset = kAttrOutputTable[k][0];
    table->entries[k].size = kAttrOutputTable[k][1] * batch;
  }
  containers[channel]->AttrSetOffset(*table);
  return batch - 1;
}

void CAICamProcDervo2::ExpectReply(uint32_t program, uint32_t frameNumber) {
  awaitedTag_ = AcCallTag(frameNumber, 0);
  awaitedProgram_ = program;
}

// On the client's task: only a reply to the awaited call signals; any other is dropped.
void CAICamProcDervo2::NetProcDone(const sOmbrelIpcProgramCallParam* block, size_t, void* context) {
  auto* filter = static_cast<CAICamProcDervo2*>(context);
  if (filter == nullptr || block == nullptr) return;
  const uint32_t program = block->message.programId;
  const uint32_t tag = block->message.tag;
  if (program < 9 || program > 13 || program != filter->awaitedProgram_ ||
      tag != filter->awaitedTag_) {
    return;
  }
  Resource* resource = filter->resource_;
  if (resource == nullptr) return;
  filter->awaitedProgram_ = 0;
  if (program == 9 || program == 13 || program == 14) {
    if ((tag >> 16) == 0) resource->context.frame.doneTime = IspTimeCodeGet();
  }
  if (program == 9) {
    os::Signal(resource->detection.done);
  } else if (program == 13) {
    os::Signal(resource->saliency.done);
  } else {
    os::Signal(resource->trkAttrDone);
  }
}

// On the client's task: the frame that may be using the shared block ends first.
void CAICamProcDervo2::IpcDownCb(void* context) {
  auto* filter = static_cast<CAICamProcDervo2*>(context);
  if (filter == nullptr || filter->resource_ == nullptr) return;
  Resource& resource = *filter->resource_;
  filter->connectionLost_ = 1;
  filter->awaitedProgram_ = 0;
  for (intptr_t semaphore :
       {resource.detection.done, resource.saliency.done, resource.trkAttrDone}) {
    if (semaphore != 0) os::Signal(semaphore);
  }
  os::Lock(filter->frameLock_);
  resource.ForgetSharedBlock();
  os::Unlock(filter->frameLock_);
}
