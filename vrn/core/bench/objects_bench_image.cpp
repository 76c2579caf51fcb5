// Does batches of the job that its boot arguments name.
#include "vrn/bsp/startup.h"
#include "vrn/core/CIOObject.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/bench/objects_jobs.h"
#include "vrn/os/platform.h"

using namespace objects_bench;

namespace {

constexpr int kEchoPriority = 60;
constexpr size_t kStack = 1024;
constexpr int kEchoCommand = 1;
constexpr os::Timeout kPatience = 1000;

/// Answers every command at once.
class Echo final : public CIOObject {
 public:
  Echo() : CIOObject("Echo", nullptr, kEchoPriority) { Spawn(kStack); }
  ~Echo() override { EndTask(); }

  int Timed() {
    sCIOObjectCmd command(NextCommandSequence(), kEchoCommand);
    return Cmd(&command, kPatience);
  }
};

void RunBatch(Job job, Echo& echo, CPipe& pipe) {
  const vrnMsg message = vrnMsg::Data(0, {});
  vrnMsg taken;
  for (uint32_t done = 0; done < kBatch; ++done) {
    bool failed = false;
    switch (job) {
      case Job::kCommand:
        failed = echo.Call(kEchoCommand) != 0;
        break;
      case Job::kTimedCommand:
        failed = echo.Timed() != 0;
        break;
      case Job::kPipe:
        failed = pipe.Post(message, os::kNoWait) != 0 || pipe.Pend(&taken, os::kNoWait) != 0;
        break;
    }
    if (failed) hal::Stop();
  }
}

}  // namespace

void target_task() {
  uint32_t job;
  CEnvironment::instance->BootArg(kJobArgument, &job);
  Echo echo;
  CPipe pipe("Pipe", nullptr, 4);
  pipe.AttachFilter(CPipe::AnonymousConsumer());

  CGPIOManager& scratch = *CGPIOManager::instance;
  for (;;) {
    while (scratch.Read(kBatchRegister) == 0) hal::relax();
    RunBatch(static_cast<Job>(job), echo, pipe);
    scratch.Write(kBatchRegister, 0);
  }
}
