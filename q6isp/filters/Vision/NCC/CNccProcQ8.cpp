// The NCC filter's life, its resource block and its commands.
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"

#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"

namespace {

enum eNccCmd : int { kNccCmdPropertyWrite = 0, kNccCmdOne = 1 };

/// The fields of a property command, as the VIO filter's.
struct sNccCmdPropertyWrite {
  uint64_t channel;
  uint8_t flag;
  uint32_t property;
  uint32_t value;
};

// Returns an empty address when there is no shared-memory instance. The block is cleared only if
// it resolves for its full length.
hal::Address Shared(size_t bytes, uint32_t tag) {
  if (CSharedMemory::instance == nullptr) return {};
  const hal::Address block = CSharedMemory::instance->Malloc(bytes, tag);
  if (const auto span = hal::Resolve(block, bytes)) std::memset(span->data(), 0, bytes);
  return block;
}

// The caller's address is reset in every case, so no stale handle stays behind in the resource
// block.
void FreeShared(hal::Address& block) {
  if (CSharedMemory::instance != nullptr) CSharedMemory::instance->Free(block);
  block = {};
}

// Gives null when the address does not resolve for the whole length.
void* Pointer(hal::Address block, size_t bytes) {
  const auto span = hal::Resolve(block, bytes);
  return span ? span->data() : nullptr;
}

}  // namespace

CNccProc::CNccProc(const char* name, CObject* parent, int priority, unsigned int value,
                   size_t channels, size_t inputPins, size_t outputPins, size_t poolPins)
    : CMultiFilter(name, parent, priority, channels, channels, 1, 1, inputPins, outputPins,
                   poolPins),
      value_(value) {}

CNccProcQ8::CNccProcQ8(const char* name, CObject* parent, int priority, unsigned int value,
                       unsigned long channels)
    : CNccProc(name, parent, priority, value, channels, 1, 1, 1) {
  Spawn(kStackBytes);
  (void)Setup();
  pCb = new ControlBlock{};
  pRes = new Resource{};
  (void)pRes->Initialize(this, DbgLevelGet());
  initialised_ = true;
}

// The task is ended before the resources and the control block are deleted. Release runs only on
// an initialised block; deleting a null pointer does nothing.
CNccProcQ8::~CNccProcQ8() {
  EndTask();
  if (pRes != nullptr && pRes->IsInitialised()) pRes->Release();
  delete pRes;
  delete pCb;
}

int CNccProcQ8::Resource::Initialize(CObject* owner, int debugLevel) {
  profile = new CProfileUtility();
  // Borrowed from the singleton, so Release leaves it alone, whereas the profile object above is
  // owned and deleted there.
  debug = CDebugUtility::instance;
  const uint32_t keyBytes = CIspOperationResKeyQ8::sharedMemorySize();
  keyPio = Shared(keyBytes, kSharedTag);
  CIspOperationResKeyQ8::resetConfig(keyConfig);
  (void)keyRuntime.Acquire(CIspOperationResKeyQ8::ISRKeyProcDone);
  // The operation is given a raw pointer into keyPio, so the block has to be allocated first and
  // must outlive the operation.
  keyOp = new CIspOperationResKeyQ8("VisSDetOp", CRoot::Instance(), nullptr,
                                    Pointer(keyPio, keyBytes), keyBytes);
  (void)keyOp->DbgLevelSet(debugLevel);
  const uint32_t nccBytes = CIspOperationNccQ8::sharedMemorySize();
  nccPio = Shared(nccBytes, kSharedTag);
  CIspOperationNccQ8::resetConfig(nccConfig);
  (void)nccRuntime.Acquire(CIspOperationNccQ8::ISRNccProcDone);
  nccOp = new CIspOperationNccQ8("NccOp", CRoot::Instance(), nullptr, Pointer(nccPio, nccBytes),
                                 nccBytes);
  (void)nccOp->DbgLevelSet(debugLevel);
  ransac = new CRANSAC("RANSAC", owner, kMaxPoints, kGeomTransformAffine);
  keyPointWords = Shared(kKeyPointBytes, kSharedTag);
  // Results, coordinates and the RANSAC object share the limit kMaxPoints, so a change to it
  // resizes them together.
  nccResults = Shared(kMaxPoints * sizeof(sNccResult), kSharedTag);
  for (hal::Address* array : {&keyX, &keyY, &matchX, &matchY}) {
    *array = Shared(kMaxPoints * sizeof(int32_t), kSharedTag);
  }
  resultBlock = Shared(kResultBlockBytes, kSharedTag);
  initialised = true;
  return 0;
}

void CNccProcQ8::Resource::Release() {
  delete profile;
  profile = nullptr;
  delete ransac;
  ransac = nullptr;
  for (hal::Address* array :
       {&keyPointWords, &nccResults, &keyX, &keyY, &matchX, &matchY, &resultBlock}) {
    FreeShared(*array);
  }
  (void)keyRuntime.Release();
  (void)nccRuntime.Release();
  // The operations go before the shared blocks they were constructed on, which are freed last.
  delete keyOp;
  delete nccOp;
  keyOp = nullptr;
  nccOp = nullptr;
  FreeShared(keyPio);
  FreeShared(nccPio);
  initialised = false;
}

// The two size arguments are ignored. For a property write, arguments must point to a
// sNccCmdPropertyWrite; the other commands never read it.
int CNccProcQ8::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  switch (kind) {
    case kNccCmdPropertyWrite: {
      const auto& command = *static_cast<const sNccCmdPropertyWrite*>(arguments);
      // Other properties are accepted without effect and still return 0. Only the value 1 switches
      // the test on; 0 or 2 switches it off.
      if (command.property == kBitPerfectProperty && pCb != nullptr) {
        pCb->bitPerfectTest = command.value == 1;
        CLogger::Print("\t bitperfectTest %d\n", pCb->bitPerfectTest ? 1 : 0);
      }
      return 0;
    }
    // Accepted as a valid command but changes nothing, unlike an unknown kind, which is logged and
    // returns -1.
    case kNccCmdOne:
      return 0;
    default:
      CLogger::Print("NccProc unrecognized cmd %zu\n", static_cast<size_t>(kind));
      return -1;
  }
}
