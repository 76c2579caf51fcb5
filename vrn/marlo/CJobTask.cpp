// A slot names the job that is being run, for whoever looks at a stuck task.
#include "vrn/marlo/CJobTask.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CJobTask";
constexpr size_t kJobInput = 0;

}  // namespace

void CJob::Done(int status) {
  if (completion_) completion_(data_, this, length_, status);
}

CJobTask::CJobTask(const char* name, CObject* parent, int priority, int pipe_depth,
                   size_t slot_count, size_t stack_size)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0),
      input_("DCNPipeIn", this, pipe_depth),
      slots_(slot_count),
      free_slots_(slot_count) {
  for (Slot& slot : slots_) free_slots_.Put(&slot);
  Spawn(stack_size);
  Setup();
  Start();
  BindInput(kJobInput, &input_);
}

CJobTask::~CJobTask() {
  Stop();
  BindInput(kJobInput, nullptr);
  EndTask();
}

int CJobTask::Submit(CJob* job, os::Timeout wait) {
  return input_.Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(job)), wait);
}

void CJobTask::DataProcessor(size_t input, std::span<std::byte> payload) {
  CJob* const job =
      payload.size() >= sizeof(CJob*) ? vrn::RecordAt<CJob*>(payload.data()) : nullptr;
  if (!job) {
    VRN_ERROR("JobTask Got Null Job\n");
    return;
  }
  if (input != kJobInput) return job->Done(0);
  auto* const slot = static_cast<Slot*>(free_slots_.Get());
  if (!slot) return job->Done(-1);

  *slot = {.state = Slot::State::kRunning, .job = job};
  BeforeStartJob(job);
  job->Processor();
  AfterJobProcessed(job);
  free_slots_.Put(slot);
  job->Done(0);
}
