// A test image of the software engine alone: the master as the controller builds it, reductions of
// each element type on its workers, more jobs than its pool holds, and a job that breaks a rule.
// Each answer is logged for the scenario to check.
#include <array>
#include <atomic>

#include "ombrelfw/bryx/softwareEngine/COmbrelSwEngineMaster.h"
#include "ombrelfw/bryx/softwareEngine/tests/swe_probe_data.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

using ombrel::COmbrelSwEngineJob;
using ombrel::COmbrelSwEngineMaster;
namespace data = ombrel::swe_probe;
constexpr auto Print = CLogger::Print;

// Acquired in target_task before the first job goes out, because Completed signals it.
constinit os::Semaphore done = 0;
constinit std::atomic<uint32_t> completed{0}, refused{0}, wrongArguments{0};

// Runs once for each finished job, refused ones included. The counters are atomic so that
// callbacks on different tasks lose no update.
void Completed(int status, const COmbrelSwEngineJob::Callback* record, uint64_t first,
               uint64_t second) {
  if (status != 0) refused.fetch_add(1);
  if (record == nullptr || first != data::kFirstArgument || second != data::kSecondArgument)
    wrongArguments.fetch_add(1);
  // Counted after the other two, so whoever sees the full total also sees final values of
  // `refused` and `wrongArguments`. The signal comes last, so a woken waiter finds the new count.
  completed.fetch_add(1);
  os::Signal(done);
}

// The counter decides and the semaphore only cuts the wait short. Submit takes signals from the
// same semaphore, so counting signals here would come up short; the 10 ms limit makes the loop
// look again regardless.
void AwaitCompleted(uint32_t count) {
  while (completed.load() < count) (void)os::Wait(done, os::Milliseconds(10));
}

// Strides are in bytes. The rank comes from `dims` alone, so `strides` must list as many entries.
// The const_cast lets constant input tables share the descriptor type with outputs.
CBryxTensor Tensor(const void* bytes, uint16_t type, std::initializer_list<uint32_t> dims,
                   std::initializer_list<uint32_t> strides) {
  CBryxTensor tensor{};
  tensor.data = const_cast<void*>(bytes);
  tensor.type = type;
  tensor.rank = static_cast<uint16_t>(dims.size());
  uint32_t d = 0;
  for (const uint32_t size : dims) tensor.dims[d++] = size;
  d = 0;
  for (const uint32_t stride : strides) tensor.strides[d++] = stride;
  return tensor;
}

/// Takes a job, waiting while all are in use, and hands it to `worker`.
void Submit(COmbrelSwEngineMaster& master, uint32_t worker, const swe::ReduceParams& params,
            const CBryxTensor& input, const CBryxTensor& output) {
  COmbrelSwEngineJob* job = master.JobGet();
  while (job == nullptr) {
    (void)os::Wait(done, os::Milliseconds(10));
    // A signal says that some callback ran, not that a slot is free, so the request is repeated
    // until it yields a job.
    job = master.JobGet();
  }
  COmbrelSwEngineJob::Config& config = job->config();
  config.callback = {&Completed, data::kFirstArgument, data::kSecondArgument};
  config.opKind = COmbrelSwEngineJob::kReduce;
  // The tensor descriptors are copied into the job, but the parameters and the tensors' data are
  // only pointed to. Both must outlive the job, hence the namespace-scope constants and arrays
  // below.
  config.operation = {.params = &params, .numTensors = 2, .tensors = {input, output}};
  if (master.JobSubmit(*job, worker, os::kForever) != 0) Print("job not submitted\n");
}

template <typename T, size_t N>
void PrintAll(const char* label, const std::array<T, N>& values) {
  // The scenario searches the log for this exact layout, for example "signed axis 0: 1 0 3".
  Print("%s:", label);
  for (const T value : values) Print(" %u", static_cast<unsigned>(value));
  Print("\n");
}

constinit swe::ReduceParams kAxis0{.numAxes = 1, .axis = 0}, kAxis1{.numAxes = 1, .axis = 1},
    kAxis5{.numAxes = 1, .axis = 5};
// The refused job names this array as its output too, so the printed line also shows that the
// refusal left the answers alone.
constinit std::array<uint32_t, data::kRows> signedAxis0{};
constinit std::array<uint32_t, data::kColumns> signedAxis1{};
constinit std::array<float, data::kFloatLines> floatAxis1{};
constinit std::array<uint8_t, data::kColumnJobs * data::kColumnLength> columns{};
constinit std::array<uint32_t, data::kColumnJobs> columnAnswers{};

}  // namespace

void target_task() {
  done = os::AcquireSemaphore();
  // 304 jobs pass through these 8 slots, so slots have to be given back and used again.
  auto* master = new COmbrelSwEngineMaster({.numWorkers = 8, .pipeDepth = 8, .jobSlots = 8});
  using T = CBryxTensor;
  // Element (c, r) lies at byte c + 4 r.
  const CBryxTensor sbytes =
      Tensor(data::kSigned.data(), T::kInt8, {data::kColumns, data::kRows}, {1, data::kColumns});
  Submit(*master, 0, kAxis0, sbytes,
         Tensor(signedAxis0.data(), T::kUInt32, {1, data::kRows}, {4, 4}));
  Submit(*master, 1, kAxis1, sbytes,
         Tensor(signedAxis1.data(), T::kUInt32, {data::kColumns, 1}, {4, 4 * data::kColumns}));
  Submit(*master, 2, kAxis1,
         Tensor(data::kFloats.data(), T::kFloat32, {data::kFloatLines, data::kFloatLength},
                {4 * data::kFloatLength, 4}),
         Tensor(floatAxis1.data(), T::kFloat32, {data::kFloatLines, 1}, {4, 4}));
  // A rule broken: the axis lies beyond the input's rank.
  Submit(*master, 3, kAxis5, sbytes,
         Tensor(signedAxis0.data(), T::kUInt32, {1, data::kRows}, {4, 4}));
  // The columns are interleaved, row r of column c lying at r * 300 + c. All are filled before the
  // first of these jobs is submitted, since workers read the array from then on.
  for (uint32_t c = 0; c < data::kColumnJobs; ++c) {
    for (uint32_t r = 0; r < data::kColumnLength; ++r)
      columns[r * data::kColumnJobs + c] = data::ByteAt(c, r);
  }
  for (uint32_t c = 0; c < data::kColumnJobs; ++c) {
    // Each job starts at its own byte and steps 300 bytes per element; the last one ends at 299 +
    // 15 * 300 = 4799, the final byte of the array.
    Submit(*master, c % master->WorkerCount(), kAxis1,
           Tensor(&columns[c], T::kUInt8, {1, data::kColumnLength}, {1, data::kColumnJobs}),
           Tensor(&columnAnswers[c], T::kUInt32, {1, 1}, {4, 4}));
  }
  // The refused job is among the 4, as its callback runs too. Only after this wait are the answer
  // arrays no longer being written.
  AwaitCompleted(4 + data::kColumnJobs);

  PrintAll("signed axis 0", signedAxis0);
  PrintAll("signed axis 1", signedAxis1);
  Print("float axis 1:");
  // The index comes as a float and prints as "4.0", which the scenario matches with its " %u.0"
  // format.
  for (const float value : floatAxis1) Print(" %.1f", static_cast<double>(value));
  Print("\n");
  PrintAll("columns", columnAnswers);
  Print("completed %u refused %u wrong arguments %u jobs in use %u\n", completed.load(),
        refused.load(), wrongArguments.load(), master->JobsInUse());
  const CProfileUtility& profiler = COmbrelSwEngineMaster::Profiler();
  for (int node = 0; node < swe::kArgmaxPhases; ++node)
    Print("profile %s stops %u\n", profiler.name(node), profiler.node(node).stops);
  delete master;
  // Must stay the last line printed: the scenario takes the log as soon as it sees this text.
  Print("%s\n", data::kDone);
  os::Terminate(os::kThisTask);
}
