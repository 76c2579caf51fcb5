// Setting the AI camera's resources up and releasing them: the semaphores, the CV pipe, the five
// networks on the neural engine, the output tables and containers, and the one shared block.
#include <algorithm>
#include <cstring>

#include "base/fourcc.h"
#include "hal/memory.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/filters/Vision/Ombrel/CAllocatorLinear.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CObjectTree.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/resource_setup";

constexpr unsigned kAlign = 64;
constexpr uint32_t kMiscTag = base::FourCc("MISC");
constexpr uint64_t kDetectionInputLayout =
    uint64_t{AcFrameInput::kDetWidth} * AcFrameInput::kDetHeight * 4;  ///< 1,089,536.

/// Detection outputs: size, offset (bytes), in the detection node's numbering.
constexpr uint32_t kDetectionOutputs[kAcDetNumOutputs][2] = {
    {501760, 901120}, {125440, 573440},  {62720, 393216},   {31360, 2048000}, {22400, 212992},
    {6720, 311296},   {286720, 1409024}, {71680, 704512},   {35840, 458752},  {17920, 2080768},
    {12800, 245760},  {3840, 327680},    {172032, 1785856}, {43008, 819200},  {21504, 524288},
    {10752, 2129920}, {7680, 278528},    {2304, 360448},    {71680, 1966080}, {17920, 868352},
    {8960, 557056},   {4480, 2146304},   {3200, 294912},    {960, 376832},    {71680, 1703936},
    {17920, 0},       {8960, 32768},     {4480, 81920},     {2560, 98304},    {1280, 114688},
    {640, 131072},    {17920, 786432},   {8960, 147456},    {4480, 163840},   {2560, 180224},
    {1280, 196608},   {8960, 507904},    {4480, 49152},     {2560, 65536},    {4480, 2113536},
    {3200, 262144},   {960, 344064},
};

/// Largest kind sizes as the network record keeps them: kinds 0, 2, 1.
uint64_t Largest(const COmbrelModelInfo& network, uint32_t kind) {
  static constexpr size_t kSlotOfKind[3] = {0, 2, 1};
  return kind < 3 ? network.largestBuffer[kSlotOfKind[kind]] : 0;
}

sCIspSymbolBuffer* NewTable() {
  auto* table = static_cast<sCIspSymbolBuffer*>(_vrnMalloc(sizeof(sCIspSymbolBuffer)));
  if (table != nullptr) std::memset(table, 0, sizeof(*table));
  return table;
}

}  // namespace

int CAICamProcDervo2::Resource::Initialize(void* callbackContext, ControlBlock* const* controls,
                                           uint32_t debugLevel) {
  client = COmbrelClient::inited ? COmbrelClient::instance : nullptr;
  if (client == nullptr) {
    VRN_LOG_AT(debugLevel, 10, vrn::prefix::kError, "IPC: ombrelclient not found");
    return -1;
  }
  debug = CDebugUtility::instance;
  signalTaken = CSignalPool::instance != nullptr && CSignalPool::instance->Acquire();
  detection.done = CSemaphorePool::instance->Acquire();
  trkAttrDone = CSemaphorePool::instance->Acquire();
  saliency.done = CSemaphorePool::instance->Acquire();
  attributes.done = CSemaphorePool::instance->Acquire();

  profile = new CProfileUtility();
  unsigned int packetBytes = 0, reservedBytes = 0;
  CIspOperationCvPipeQ8::GetPIOMemroySize(&packetBytes, &reservedBytes);
  const uint32_t pioBytes = packetBytes + reservedBytes;
  const hal::Address pio = CSharedMemory::instance != nullptr
                               ? CSharedMemory::instance->Malloc(pioBytes, kMiscTag)
                               : hal::Address{};
  const auto pioSpan = vrn::ResolveHostMemory(pio, pioBytes);
  cvPio = pioSpan ? pioSpan->data() : nullptr;
  CIspOperationCvPipeQ8::resetConfig(cvConfig);
  cvOp = new CIspOperationCvPipeQ8("CVOp", CRoot::Instance(), nullptr, cvPio, pioBytes);
  cvRuntime = new CIspOperationCvPipeQ8::RunTimeResource();
  (void)cvRuntime->Acquire();
  contextPool = new CIndexPool(1);

  if (!InitializeNetworks(callbackContext)) {
    Release();
    return -1;
  }
  CreateTables(controls);
  RequestBuffers(controls);
  profile->startNode(2, "IpcMalloc");
  const int allocated = allocator->allocate();
  profile->stopNode(2);
  if (allocated != 0) {
    VRN_LOG_AT(debugLevel, vrn::kErrorLevel, vrn::prefix::kError, "AICam: shared block refused");
    Release();
    return -1;
  }
  // The detection input is the first request: it lies at the block's start.
  blockAddress = context.detInput;
  shared = {reinterpret_cast<uint64_t>(allocator->cpuAddress()), allocator->totalSize(),
            static_cast<uint32_t>(allocator->deviceAddress())};
  PlaceBuffers(controls);
  // Every other container shares container 0's attribute and crop buffers.
  for (uint32_t ch = 1; ch < channelCount; ++ch) {
    containers[ch]->AttrBufferPointers().input = containers[0]->AttrBufferPointers().input;
    containers[ch]->AttrBufferPointers().output = containers[0]->AttrBufferPointers().output;
    if (controls[ch]->enableTrk != 0) {
      containers[ch]->TrkBufferPointers().searchCrops =
          containers[0]->TrkBufferPointers().searchCrops;
      containers[ch]->TrkBufferPointers().exemplarCrops =
          containers[0]->TrkBufferPointers().exemplarCrops;
    }
  }
  detection.scratch = saliency.scratch = attributes.scratch = trkScratch;
  resourceInitialised = 1;
  return 0;
}

// Each network: flag, program, procedure, context word of ones, then the client's set-up.
bool CAICamProcDervo2::Resource::InitializeNetworks(void* callbackContext) {
  for (size_t i = 0; i < kAcNetworks; ++i) networks[i].flags |= kNetworkFlag;
  for (size_t i = 0; i < kAcNetworks; ++i) {
    COmbrelModelInfo& network = networks[i];
    if ((network.flags & kNetworkFlag) == 0) {
      VRN_LOG_AT(CDebugUtility::InstanceDbgLevel(), 40, vrn::prefix::kError, "Skip model[%d]",
                 static_cast<int>(i));
      continue;
    }
    network.programId = static_cast<uint16_t>(ModelIndexs[i]);
    network.procedureId = kProcedureAcam;
    if (network.context != nullptr) {
      network.context->programId = 0xFFFFFFFF;
      network.context->processId = 0xFFFFFFFF;
    }
    profile->startNode(3, "NetInit");
    const int status = CDcnProcQ8::NetInitialize(&network, &CAICamProcDervo2::NetProcDone,
                                                 callbackContext, &CAICamProcDervo2::IpcDownCb);
    profile->stopNode(3);
    if (status != 0) return false;
  }
  return true;
}

void CAICamProcDervo2::Resource::CreateTables(ControlBlock* const* controls) {
  const uint64_t detectionOutput = Largest(networks[kAcNetDetection], 1);
  const uint64_t saliencyOutput = Largest(networks[kAcNetSaliency], 1);
  for (uint32_t ch = 0; ch < channelCount; ++ch) {
    sCIspSymbolBuffer* det = detection.tables[ch] = NewTable();
    det->totalSize = static_cast<uint32_t>(detectionOutput);
    det->count = kAcDetNumOutputs;
    for (uint32_t k = 0; k < kAcDetNumOutputs; ++k) {
      det->entries[k].size = kDetectionOutputs[k][0];
      det->entries[k].offset = kDetectionOutputs[k][1];
    }
    sCIspSymbolBuffer* sal = saliency.tables[ch] = NewTable();
    sal->totalSize = static_cast<uint32_t>(saliencyOutput);
    sal->count = 1;
    sal->entries[0].size = kSaliencyOutputSize;
    attributes.tables[ch] = NewTable();
    containers[ch] = new AcAlgorithmContainer(controls[ch]->enableDaOnly != 0);
    (void)containers[ch]->StartDet();
    (void)containers[ch]->StartTrk();
    (void)containers[ch]->StartAttr();
    containers[ch]->DetSetOffset(*det, *sal);
  }
}

uint64_t CAICamProcDervo2::Resource::BufferSize(
    uint64_t layout, std::initializer_list<std::pair<AcNetwork, unsigned>> users) const {
  uint64_t size = layout;
  for (const auto& [network, position] : users) {
    const auto* description = networks[network].description;
    if (description != nullptr && position < description->numIoBuffers) {
      size = std::max<uint64_t>(size, description->buffers[position].size);
    }
  }
  return size;
}

// Call positions: detection (scratch, input, output), saliency (scratch, input, output), exemplar
// (scratch, crops, kernels), cross-correlation (scratch, kernels, crops, score maps), attributes
// (scratch, batch in, batch out).
void CAICamProcDervo2::Resource::RequestBuffers(ControlBlock* const* controls) {
  allocator = new CAllocatorLinear(0, CAllocatorLinear::kNeuralEngineShared);
  context.busy = 0;
  allocator->request(&context.detInput,
                     BufferSize(kDetectionInputLayout, {{kAcNetDetection, 1}, {kAcNetSaliency, 1}}),
                     kAlign);
  allocator->request(&context.detOutput,
                     BufferSize(Largest(networks[kAcNetDetection], 1), {{kAcNetDetection, 2}}),
                     kAlign);
  allocator->request(&context.salOutput, BufferSize(kSaliencyOutputSize, {{kAcNetSaliency, 2}}),
                     kAlign);
  allocator->request(&trkScratch,
                     BufferSize(Largest(networks[kAcNetXcorr], 2), {{kAcNetDetection, 0},
                                                                    {kAcNetSaliency, 0},
                                                                    {kAcNetExemplar, 0},
                                                                    {kAcNetXcorr, 0},
                                                                    {kAcNetAttributes, 0}}),
                     kAlign);
  for (uint32_t ch = 0; ch < channelCount; ++ch) {
    controls[ch]->attrBatchMask = ControlBlock::kAllBatches;
    controls[ch]->trkBatchMask = ControlBlock::kAllBatches;
    if (controls[ch]->enableTrk == 0) continue;
    const AcTrkParams& params = containers[ch]->TrkParams();
    AcTrkNetBufferPointers& pointers = containers[ch]->TrkBufferPointers();
    pointers.kernels.size = static_cast<uint32_t>(
        BufferSize(params.kernelSize, {{kAcNetExemplar, 2}, {kAcNetXcorr, 1}}));
    pointers.scoreMaps.size =
        static_cast<uint32_t>(BufferSize(params.scoreMapSize, {{kAcNetXcorr, 3}}));
    allocator->request(&placed.kernels[ch], pointers.kernels.size, kAlign);
    allocator->request(&placed.scoreMaps[ch], pointers.scoreMaps.size, kAlign);
  }
  AcAlgorithmContainer& first = *containers[0];
  const AcTrkParams& params = first.TrkParams();
  AcTrkNetBufferPointers& crops = first.TrkBufferPointers();
  crops.searchCrops.size =
      static_cast<uint32_t>(BufferSize(params.searchInputSize, {{kAcNetXcorr, 2}}));
  crops.exemplarCrops.size =
      static_cast<uint32_t>(BufferSize(params.exemplarInputSize, {{kAcNetExemplar, 1}}));
  allocator->request(&placed.searchCrops, crops.searchCrops.size, kAlign);
  allocator->request(&placed.exemplarCrops, crops.exemplarCrops.size, kAlign);
  AcAttrNetBufferPointers& attr = first.AttrBufferPointers();
  // The batches at the node's input layout and the outputs' layout at the largest batch size.
  attr.output.size = static_cast<uint32_t>(Largest(networks[kAcNetAttributes], 1));
  attr.input.size =
      static_cast<uint32_t>(BufferSize(first.AttrParams().inputBatchSize, {{kAcNetAttributes, 1}}));
  attr.output.size = static_cast<uint32_t>(
      BufferSize(std::max(attr.output.size, AttrOutputLayout()), {{kAcNetAttributes, 2}}));
  allocator->request(&placed.attrInput, attr.input.size, kAlign);
  allocator->request(&placed.attrOutput, attr.output.size, kAlign);
}

// The allocator fills aligned words of addresses; the containers keep packed regions of the
// CPU's pointers.
void CAICamProcDervo2::Resource::PlaceBuffers(ControlBlock* const* controls) {
  for (uint32_t ch = 0; ch < channelCount; ++ch) {
    if (controls[ch]->enableTrk == 0) continue;
    containers[ch]->TrkBufferPointers().kernels.address = CpuWord(placed.kernels[ch]);
    containers[ch]->TrkBufferPointers().scoreMaps.address = CpuWord(placed.scoreMaps[ch]);
  }
  containers[0]->TrkBufferPointers().searchCrops.address = CpuWord(placed.searchCrops);
  containers[0]->TrkBufferPointers().exemplarCrops.address = CpuWord(placed.exemplarCrops);
  containers[0]->AttrBufferPointers().input.address = CpuWord(placed.attrInput);
  containers[0]->AttrBufferPointers().output.address = CpuWord(placed.attrOutput);
}

void CAICamProcDervo2::Resource::ForgetSharedBlock() {
  shared = {};
  blockAddress = 0;
  detection.scratch = saliency.scratch = attributes.scratch = trkScratch = 0;
}

void CAICamProcDervo2::Resource::Release() {
  delete profile;
  profile = nullptr;
  for (uint32_t ch = 0; ch < channelCount; ++ch) {
    if (containers[ch] != nullptr) {
      (void)containers[ch]->StopTrk();
      (void)containers[ch]->StopDet();
      (void)containers[ch]->StopAttr();
      delete containers[ch];
      containers[ch] = nullptr;
    }
    for (NetRecord* record : {&detection, &saliency, &attributes}) {
      if (record->tables[ch] != nullptr) _vrnFree(record->tables[ch]);
      record->tables[ch] = nullptr;
    }
  }
  delete contextPool;
  contextPool = nullptr;
  if (allocator != nullptr && shared.base != 0) allocator->deallocate();
  ForgetSharedBlock();
  delete allocator;
  allocator = nullptr;
  if (cvRuntime != nullptr) (void)cvRuntime->Release();
  delete cvRuntime;
  cvRuntime = nullptr;
  delete cvOp;
  cvOp = nullptr;
  if (cvPio != nullptr && CSharedMemory::instance != nullptr) {
    CSharedMemory::instance->Free(hal::AddressOf(cvPio));
  }
  cvPio = nullptr;
  // The program blocks are the client's: after a lost link they are gone, so nothing may still
  // point into them when the networks are set up again.
  for (COmbrelModelInfo& network : networks) network = {};
  if (signalTaken) CSignalPool::instance->Return();
  signalTaken = false;
  for (intptr_t* semaphore : {&detection.done, &trkAttrDone, &saliency.done, &attributes.done}) {
    if (*semaphore != 0) (void)CSemaphorePool::instance->Return(*semaphore);
    *semaphore = 0;
  }
  resourceInitialised = 0;
}
