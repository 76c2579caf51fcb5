// The AFE-processing filter's life, its command and its intake: frames and commands are queued,
// the state machine takes them up, and the unit's two interrupts only signal the filter's task.
#include "q6isp/filters/AFEProc/CAFEProc.h"

#include <algorithm>
#include <cstring>

#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CMsgQueue.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "CAFEProc";
constexpr size_t kEventRing = 8;
constexpr int kFsmDebugLevel = 10;
/// Status bits of the unit's interrupts.
constexpr unsigned kPipeDoneUnit0 = 9, kPipeDoneUnit1 = 10, kProcessingDone = 0;

/// The command's payload: the sensor description.
struct sAFEConfigSensorCommand {
  PDAF::Sensor sensor;
};
}  // namespace

/// The state machine's table (afe_states.cpp).
const sCFSMElem* AFEProcMachine();

CAFEProc::CAFEProc(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
                   size_t pools)
    : CFilter(name, parent, priority, inputs, outputs, pools) {}

CAFEProc::CAFEProc(const char* name, CObject* parent, int priority, size_t channel)
    : CFilter(name, parent, priority, kInputs, kOutputs, kPools), channel(channel) {
  recordPool = new CPool(static_cast<int>(kRecords), sizeof(sEntry), alignof(sEntry));
  cmdQueue = new CMsgQueue(recordPool, this, kQueueDepth);
  frameQueue = new CMsgQueue(recordPool, this, kQueueDepth);
  settings = new PDAF::ISP::AFEProc{};
  const vrn::Name fsmName = NameAppend("FSM");
  fsm =
      CFSM::instance->Create(AFEProcMachine(), fsmName, this, kInitial, kEventRing, kFsmDebugLevel);
  PostEvent(kSetUp);
  pipeIrqSem = CSemaphorePool::instance->Acquire();
  procIrqSem = CSemaphorePool::instance->Acquire();
  const os::Semaphore extra[] = {pipeIrqSem, procIrqSem};
  Spawn(kStackSize, extra);
}

CAFEProc::~CAFEProc() {
  EndTask();
  delete frameQueue;
  delete cmdQueue;
  delete recordPool;
  delete settings;
  if (fsm != nullptr) CFSM::instance->Delete(fsm);
}

void CAFEProc::PostEvent(Event event) {
  if (fsm != nullptr) (void)CFSM::PostCallback(fsm, event);
}

int CAFEProc::StateGet() const { return fsm != nullptr ? CFSM::Get(fsm) : kInitial; }

int CAFEProc::ConfigSensorSet(const PDAF::Sensor& description) {
  sAFEConfigSensorCommand command{description};
  return Call(kConfigSensorSetCode, command);
}

void CAFEProc::SetupExecute() { PostEvent(kSetUp); }
void CAFEProc::TearDownExecute() { PostEvent(kTearDown); }

void CAFEProc::Started() {
  lastAcceptedTime = 0;
  PostEvent(kStart);
}

void CAFEProc::Stopped() { PostEvent(kStop); }

int CAFEProc::CmdProcessor(int kind, size_t length, size_t reply, void* arguments) {
  if (kind < 0 || fsm == nullptr) return CFilter::CmdProcessor(kind, length, reply, arguments);
  if (kind != kConfigSensorSetCode) {
    VRN_ERROR("unexpected command with id = %zu\n", static_cast<size_t>(kind));
    return -1;
  }
  (void)cmdQueue->Put(kind, length, arguments, &CAFEProc::CmdConfigSensorSet);
  PostEvent(kCommandQueued);
  return 0;
}

void CAFEProc::CmdConfigSensorSet(void* owner, int, size_t length, const void* arguments) {
  auto* filter = static_cast<CAFEProc*>(owner);
  if (length >= sizeof(sAFEConfigSensorCommand)) {
    std::memcpy(&filter->sensor, arguments, sizeof filter->sensor);
  }
}

void CAFEProc::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                               std::span<std::byte> extra) {
  if (input == kFramePin && fsm != nullptr &&
      frameQueue->Put(input, buffers,
                      extra.first(std::min(extra.size(), sizeof(q6isp::wire::sFrameExtraInfo)))) ==
          0) {
    PostEvent(kFrameQueued);
    return;
  }
  CFilter::BufferProcessor(input, buffers, extra);
}

void CAFEProc::DataProcessor(size_t input, std::span<std::byte> payload) {
  if (input != kConfigPin || payload.size() < sizeof afeConfig) return;
  std::memcpy(&afeConfig, payload.data(), sizeof afeConfig);
}

int CAFEProc::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == pipeIrqSem) PostEvent(kProcDone);
  if (semaphore == procIrqSem) PostEvent(kDmaDone);
  return 0;
}

int CAFEProc::ISRAfePipeIRQ(void* context, unsigned int status, eQeltInterruptSource) {
  auto* filter = static_cast<CAFEProc*>(context);
  const int32_t active = filter->unit;
  if ((active == 0 && (status >> kPipeDoneUnit0 & 1) != 0) ||
      (active == 1 && (status >> kPipeDoneUnit1 & 1) != 0)) {
    os::SignalFromInterrupt(filter->pipeIrqSem);
  }
  return 1;
}

int CAFEProc::ISRAfeProcIRQ(void* context, unsigned int status, eQeltInterruptSource) {
  auto* filter = static_cast<CAFEProc*>(context);
  if ((status >> kProcessingDone & 1) != 0) os::SignalFromInterrupt(filter->procIrqSem);
  return 1;
}

int CAFEProc::Info() const { return CFilter::Info(); }
