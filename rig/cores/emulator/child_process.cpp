/*
 * Runs a command as a child that does not outlive its owner: the destructor kills and collects it,
 * and the kernel kills it if the parent dies first. The constructor does not learn whether the
 * command could be executed; a failure there shows as the child's early exit.
 */
#include "rig/cores/emulator/child_process.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "rig/cores/emulator/system_call.h"

namespace rig::emulator {
namespace {

/// Renumbers by way of copies above the wanted range, since the two sets may overlap.
void Inherit(std::vector<int> descriptors) {
  // Were the first descriptor 3, passing {4, 3} would make copies at 5 or above, then put them at
  // 3 and 4. Copying 4 straight to 3 would overwrite the second one. The copies close on exec,
  // while dup2 leaves its results open.
  const int end = ChildProcess::kFirstDescriptor + static_cast<int>(descriptors.size());
  for (int& descriptor : descriptors) descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, end);
  int wanted = ChildProcess::kFirstDescriptor;
  for (const int descriptor : descriptors) dup2(descriptor, wanted++);
}

[[noreturn]] void BecomeChild(const ChildProcess::Options& options, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(EXIT_FAILURE);  // Too late for the signal.
  if (!options.interactive) {
    // In a process group of its own, the child does not get the terminal's Ctrl-C.
    setpgid(0, 0);
    dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
  }
  Inherit(options.descriptors);

  std::vector<char*> arguments;
  for (const std::string& word : options.command) {
    arguments.push_back(const_cast<char*>(word.c_str()));
  }
  arguments.push_back(nullptr);
  execvp(arguments[0], arguments.data());
  std::perror(arguments[0]);
  // Unlike exit, this neither runs the parent's exit handlers nor flushes its buffered output a
  // second time.
  _exit(EXIT_FAILURE);
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) {
  const pid_t parent = getpid();
  id_ = Checked(fork(), "fork");
  if (id_ == 0) BecomeChild(options, parent);
}

ChildProcess::~ChildProcess() {
  kill(id_, SIGKILL);
  TEMP_FAILURE_RETRY(waitpid(id_, nullptr, 0));
}

void ChildProcess::Wait() const {
  siginfo_t ending;  // Left to be collected, so that its id stays ours until the destructor.
  TEMP_FAILURE_RETRY(waitid(P_PID, id_, &ending, WEXITED | WNOWAIT));
}

std::chrono::nanoseconds ChildProcess::ProcessorTime() const {
  clockid_t clock;
  timespec used{};
  // Without a clock for the child the result is zero.
  if (clock_getcpuclockid(id_, &clock) == 0) clock_gettime(clock, &used);
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

}  // namespace rig::emulator
