// What the camera PMU test image and its scenario agree on.
#pragma once

#include <cstdint>
#include <iterator>

namespace pmu_test {

/// Boot argument kJobArgument selects the job.
enum class Job : uint32_t {
  kTransactions = 1,
  kLateAnswer,
  kAbsentSlave,
  kInterruptLines,
  kIspPins,
  kStrayLine,
  kPmuStart,
  kPmuOperations,
  kBridges,
  kOversizedRead,
  kBridgeCases,
  kBias,
  kBench,
  kPostedBatches,
  kBudget,
  kVectorOrder,
  kNackEdges,
  kDroppedPackets,
};
/// An interrupt line that is no SPMI bus's.
inline constexpr int kStrayLine = 40;
inline constexpr unsigned kJobArgument = 19;

/// The scenario lets the image go on to step n by writing n into this scratch register.
inline constexpr unsigned kStepRegister = 2;
/// The bench job answers each step there once it has done the step's operation.
inline constexpr unsigned kDoneRegister = 3;
/// What a bench step does; the bench writes it to the step register and raises kBenchLine.
enum class BenchOperation : uint32_t { kNothing = 1, kSpmiRead, kBridgeRead };
/// The slave lines of the bench: one wakes the bench job, the other a semaphore nobody waits on.
inline constexpr unsigned kBenchLine = 197, kIdleLine = 196;
/// The device behind "Smb10" that the bench reads.
inline constexpr uint16_t kBenchDevice = 0x30;

/// The camera PMU's SPMI slave id, and one that nobody answers.
inline constexpr uint8_t kPmuSlave = 9;
inline constexpr uint8_t kAbsentSlave = 7;
/// The slave line that the interrupt-line job binds, and the value the canary starts with.
inline constexpr unsigned kTestLine = 196;
inline constexpr uint8_t kCanary = 0xA5;
/// The two slave lines that the vector job leaves pending at once: words 0 and 7.
inline constexpr unsigned kLowLine = 3, kHighLine = 200;

/// One Trigger on "Smb5" while its bus is held: LP and HP bytes already sent and not played, then
/// a batch of one write of `batch` bytes, checked against a margin callback unless `marginUs` is 0.
struct TriggerCase {
  uint8_t heldLp;
  uint8_t heldHp;
  uint8_t batch;
  bool batchHp;
  uint32_t marginUs;
};
inline constexpr TriggerCase kTriggerCases[] = {
    {.heldLp = 0, .heldHp = 0, .batch = 193, .batchHp = false, .marginUs = 0},
    {.heldLp = 0, .heldHp = 0, .batch = 192, .batchHp = false, .marginUs = 0},
    {.heldLp = 150, .heldHp = 0, .batch = 42, .batchHp = false, .marginUs = 0},
    {.heldLp = 150, .heldHp = 0, .batch = 41, .batchHp = false, .marginUs = 0},
    {.heldLp = 0, .heldHp = 40, .batch = 30, .batchHp = true, .marginUs = 0},
    {.heldLp = 170, .heldHp = 40, .batch = 30, .batchHp = true, .marginUs = 0},
    {.heldLp = 0, .heldHp = 0, .batch = 59, .batchHp = false, .marginUs = 700},
    {.heldLp = 0, .heldHp = 0, .batch = 58, .batchHp = false, .marginUs = 700},
};
/// The NACK-edge job's write, left pending on "Smb5"'s held bus, and a command id that nothing
/// pending has.
inline constexpr uint8_t kUnpendingId = 42;
/// The dropped-packet job's three queued writes on the base revision's "Smb10" while its bus is
/// held, one byte each at registers kDroppedFirst onwards, and the synchronous write after the bus
/// is let go.
inline constexpr uint8_t kDroppedFirst = 0x10, kDroppedValues[] = {0xA1, 0xA2, 0xA3};
inline constexpr uint8_t kAfterDropped = 0x20, kAfterDroppedValue = 0xB0;
/// The steps of the bridge-case job after its Trigger cases.
inline constexpr uint32_t kErrorStep = std::size(kTriggerCases) + 1;
inline constexpr uint32_t kEmptyErrorStep = kErrorStep + 1;
inline constexpr uint32_t kReleasedStep = kEmptyErrorStep + 1;

}  // namespace pmu_test
