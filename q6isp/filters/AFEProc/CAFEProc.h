// The AFE-processing filter of one camera channel: for each frame that the capture filter sends
// (its metadata record on input 0, the sender waiting on the frame's semaphore) it decides whether
// the frame gets phase-detection output, programs the unit through the driver of the frame's
// register bank, writes the outcome into the record's AFE section and signals the sender; once the
// unit's DMA and processing interrupts have both come, the record and the AFE output go to the
// phase-detection filter. Two frames can be in hand, one a bank. The subclass answers the unit's
// interrupt sources and real-time DMA client (CAFEProcQ8, the graph's).
//
// The interrupt handlers only signal semaphores; every state change, driver call and buffer
// operation runs on the filter's task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/core/CFilter.h"

class CAFEProcDrvQ8;
class CBuffer;
class CMsgQueue;
class CPool;
namespace q6isp {
struct sMetaData;
}
namespace fsm {
class Machine;
}

/// `sAFEProcTask`: a frame in hand.
struct sAFEProcTask {
  CBuffer* frame;  ///< The metadata buffer; null: no frame.
  q6isp::sMetaData* record;
  q6isp::wire::sFrameExtraInfo info;
  uint8_t procDone;
  uint8_t dmaDone;
  CBuffer* output;  ///< The AFE output buffer; null when none.
};
static_assert(sizeof(sAFEProcTask) == 72 && offsetof(sAFEProcTask, procDone) == 56 &&
              offsetof(sAFEProcTask, output) == 64);

/// The 20 bytes that the phase-detection filter sends on input 1.
struct sAFEConfig {
  std::array<uint8_t, 20> bytes;
};
static_assert(sizeof(sAFEConfig) == 20);

class CAFEProc : public CFilter {
 public:
  static constexpr size_t kInputs = 2, kOutputs = 1, kPools = 2;
  static constexpr size_t kFramePin = 0, kConfigPin = 1, kOutput = 0;
  static constexpr size_t kOutputPool = 0;  ///< `CAFEPROC_POOL_AFE`.
  static constexpr size_t kStackSize = 6144;
  static constexpr size_t kRecords = 16, kQueueDepth = 8;
  static constexpr int kConfigSensorSetCode = 0;
  /// The unit's data destinations.
  static constexpr uint32_t kDestinationUnit0 = 0x220, kDestinationUnit1 = 0x221;

  /// States of `fsmDef`.
  enum State : int {
    kInitial = 0,
    kStandby = 1,
    kReady = 2,
    kBusy = 3,
    kBusyStopping = 4,
    kBusyNext = 5,
    kBusyNextStopping = 6,
  };
  /// Events of `fsmDef`.
  enum Event : int {
    kSetUp = 0,
    kStart = 1,
    kStop = 2,
    kCommandQueued = 3,
    kFrameQueued = 4,
    kDmaDone = 5,
    kProcDone = 6,
    kFrameDone = 7,
    kTearDown = 8,
    kNextPrepared = 9,  ///< Internal: state 3's frame event found the next frame prepared.
  };

  ~CAFEProc() override;

  /// Command 0: waits until the filter's task has queued it; runs once the filter is ready.
  virtual int ConfigSensorSet(const PDAF::Sensor& description);

  // The unit's resources, answered by the generation.
  virtual eQeltInterruptSource PipeIRQSourceGet(uint32_t unit) const = 0;
  virtual eQeltInterruptSource ProcIRQSourceGet(uint32_t unit) const = 0;
  virtual uint32_t RTDmaClientGet(uint32_t unit) const = 0;

  // The interrupt handlers (interrupt context): `context` is the filter, `status` the status.
  static int ISRAfePipeIRQ(void* context, unsigned int status, eQeltInterruptSource source);
  static int ISRAfeProcIRQ(void* context, unsigned int status, eQeltInterruptSource source);

  int Info() const override;
  int StateGet() const;
  int32_t UnitGet() const { return unit; }

 protected:
  /// (name, parent, priority, channel): the graph's "AFEProc<channel>".
  CAFEProc(const char* name, CObject* parent, int priority, size_t channel);
  /// The frame alone (pins, no state machine or task), for a subclass that replaces the filter's
  /// processing: the graph's test images.
  CAFEProc(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
           size_t pools);

  void SetupExecute() override;
  void TearDownExecute() override;
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

  /// Prepares `task`'s frame: decides, programs the unit and writes the record's AFE section.
  void Prepare(sAFEProcTask& task);
  /// Regenerates `settings` from the frame's message and record.
  void SetParams(const q6isp::wire::sFrameExtraInfo& info, const q6isp::sMetaData& record,
                 bool flag);

 private:
  friend struct AFEProcStates;

  // The state machine's procedures and actions (afe_states.cpp).
  int FSMStandby(int repeat);
  int FSMReady(int repeat);
  int FSMStart();
  int FSMCmd();
  int FSMPrepare();
  int FSMPrepareNext();
  int FSMDrop();
  int FSMAFEDma();
  int FSMProcDone();
  int FSMDone();
  int FSMDoneNext();
  int FSMRestart();
  int FSMAbandon();
  static void CmdConfigSensorSet(void* owner, int kind, size_t length, const void* arguments);

  void PostEvent(Event event);
  bool TakeFrame(sAFEProcTask& task);
  bool RateLimitRefuses(const q6isp::sMetaData& record);
  void ReleaseTask(sAFEProcTask& task);
  void AbandonFrames();
  void UnitRelease();
  void FillInput(const q6isp::wire::sFrameExtraInfo& info, const q6isp::sMetaData& record,
                 bool flag, PDAF::ISP::AFEProc::Input& input) const;
  void GravityAngle(int32_t& angle, bool& valid) const;
  void LensInputs(const q6isp::sMetaData& record, int32_t angle, bool gravityValid,
                  PDAF::ISP::AFEProc::Input& input) const;

  uint64_t channel = 0;
  int32_t unit = -1;
  CPool* recordPool = nullptr;
  CMsgQueue* cmdQueue = nullptr;
  CMsgQueue* frameQueue = nullptr;
  fsm::Machine* fsm = nullptr;
  std::array<CAFEProcDrvQ8*, 2> drivers{};
  sAFEProcTask current{};
  sAFEProcTask next{};
  PDAF::Sensor sensor{};
  sAFEConfig afeConfig{};
  PDAF::ISP::AFEProc* settings = nullptr;  ///< 11,924 bytes, on the heap.
  uint64_t lastAcceptedTime = 0;           ///< Microseconds; 0: none since start.
  os::Semaphore pipeIrqSem = 0;
  os::Semaphore procIrqSem = 0;
  uint32_t pipeIrqHandle = 0;
  uint32_t procIrqHandle = 0;
};
