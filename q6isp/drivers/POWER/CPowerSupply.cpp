// The power supply's life, its task and the command messages between callers and the task.
//
// A command message is a pipe command whose command word carries the code in bits 0-14 and, in
// bit 15, that its sender waits; the two arguments follow packed, and the message's last byte
// names the sender's reply semaphore. The task handles one message at a time and signals that
// semaphore when the sender waits; the handlers' results stay on the task.
#include "q6isp/drivers/POWER/CPowerSupply.h"

#include <cstring>
#include <iterator>

#include "base/bits.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

namespace command_word {
inline constexpr base::Field kCode{.shift = 0, .width = 15};
inline constexpr base::Bit kSenderWaits{15};
}  // namespace command_word

/// Where a waiting sender's reply-semaphore index travels.
constexpr size_t kReplyIndexByte = vrn::kMessageBodySize - 1;
/// Cmd's `wait` for a sender that blocks until its command is handled.
constexpr int kWaitForReply = -1;

}  // namespace

struct [[gnu::packed]] CPowerSupply::sCommandArguments {
  uint64_t first;
  uint64_t second;
};

CPowerSupply::CPowerSupply(const char* name, CObject* parent, unsigned long)
    : CDeviceDriver(name, parent, hal::Window(hal::Address(kRegisterBase))) {
  cameraPowerBitEnable = 0;
  for (SEMA& semaphore : replySemaphores) {
    (void)CSignalPool::instance->Acquire();
    semaphore = CSemaphorePool::instance->Acquire();
  }
  (void)CSignalPool::instance->Acquire();
  readySemaphore = CSemaphorePool::instance->Acquire();
  cmdPipe = new CPipe(kPipeName, this, kPipeDepth);
  cmdPipe->AttachFilter(CPipe::AnonymousConsumer());
  for (auto& devices : registeredDevices) {
    for (CDeviceDriverPeripheral*& device : devices) device = nullptr;
  }
  for (auto& flags : railOn) {
    for (uint8_t& flag : flags) flag = 0;
  }
  for (uint64_t& timeCode : powerOnTimeCodes) timeCode = kNotPowered;
}

CPowerSupply::~CPowerSupply() {
  // Everything queued before runs first.
  (void)Send(kCmdWaitHWReady, 0, 0, kWaitForReply);
  vrnMsg left;
  while (cmdPipe->Pend(&left, os::kNoWait) == 0) {
  }
  // The task waits on the pipe's queue: it ends before the pipe does.
  CTaskPool::instance->Terminate(taskHandle);
  cmdPipe->AttachFilter(nullptr);
  delete cmdPipe;
  cmdPipe = nullptr;
  for (SEMA semaphore : replySemaphores) {
    KS_pend(semaphore);
    (void)CSemaphorePool::instance->Return(semaphore);
    CSignalPool::instance->Return();
  }
  KS_pend(readySemaphore);
  (void)CSemaphorePool::instance->Return(readySemaphore);
  CSignalPool::instance->Return();
  deinit();
  if (instance == this) instance = nullptr;
}

void CPowerSupply::operator delete(CPowerSupply* supply, std::destroying_delete_t) {
  // The destructors of the board class come first and take its command handlers with them: the
  // task must be done with what was queued while they are all there.
  (void)supply->Send(kCmdWaitHWReady, 0, 0, kWaitForReply);
  supply->~CPowerSupply();
  ::operator delete(static_cast<void*>(supply));
}

void CPowerSupply::Run() {
  taskHandle =
      CTaskPool::instance->Spawn(kTaskName, kTaskPriority, kTaskStack, &TaskEntry, this, true);
}

void CPowerSupply::TaskEntry() {
  static_cast<CPowerSupply*>(CTaskPool::instance->InqTaskArg())->TaskLoop();
  CTaskPool::instance->Terminate(0);
}

void CPowerSupply::TaskLoop() {
  KS_signal(readySemaphore);
  instance = this;
  for (;;) {
    vrnMsg message;
    if (cmdPipe->Pend(&message, os::kForever) != 0) continue;
    const auto word = static_cast<uint32_t>(message.command.kind);
    sCommandArguments arguments;
    std::memcpy(&arguments, message.command.arguments, sizeof arguments);
    Handle(command_word::kCode.as<uint32_t>(word), arguments);
    if (command_word::kSenderWaits.in(word)) {
      const auto index = static_cast<unsigned>(message.data[kReplyIndexByte]);
      if (index < kReplySemaphores) KS_signal(replySemaphores[index]);
    }
  }
}

void CPowerSupply::Handle(uint32_t command, const sCommandArguments& arguments) {
  using Handler = void (*)(CPowerSupply&, const sCommandArguments&);
  // By command code.
  static constexpr Handler kHandlers[] = {
      // kCmdWaitHWReady
      [](CPowerSupply&, const sCommandArguments&) {},
      // kCmdInit
      [](CPowerSupply& supply, const sCommandArguments&) { supply.CmdInit(false); },
      // kCmdReset
      [](CPowerSupply& supply, const sCommandArguments&) {
        for (uint64_t& timeCode : supply.powerOnTimeCodes) timeCode = kNotPowered;
        for (auto& flags : supply.railOn) {
          for (uint8_t& flag : flags) flag = 0;
        }
        supply.cameraPowerBitEnable = 0;
        supply.CmdInit(true);
      },
      // kCmdTurnOnPower
      [](CPowerSupply& supply, const sCommandArguments& a) {
        (void)supply.CmdTurnOnPower(a.first, static_cast<ePowerRail>(a.second));
      },
      // kCmdTurnOnDevicePower
      [](CPowerSupply& supply, const sCommandArguments& a) {
        (void)supply.CmdTurnOnDevicePower(static_cast<uint32_t>(a.first));
      },
      // kCmdTurnOffPower
      [](CPowerSupply& supply, const sCommandArguments& a) {
        (void)supply.CmdTurnOffPower(a.first, static_cast<ePowerRail>(a.second));
      },
      // kCmdTurnOffDevicePower
      [](CPowerSupply& supply, const sCommandArguments& a) {
        (void)supply.CmdTurnOffDevicePower(static_cast<uint32_t>(a.first));
      },
      // kCmdTurnOnAllRail
      [](CPowerSupply& supply, const sCommandArguments&) { (void)supply.CmdTurnOnAllRail(); },
      // kCmdTurnOffSelRail
      [](CPowerSupply& supply, const sCommandArguments& a) {
        (void)supply.CmdTurnOffSelRail(static_cast<uint32_t>(a.first), a.second);
      },
      // kCmdTurnOffAllRail
      [](CPowerSupply& supply, const sCommandArguments&) { (void)supply.CmdTurnOffAllRail(); },
  };
  static_assert(std::size(kHandlers) == kCmdTurnOffAllRail + 1);
  if (command < std::size(kHandlers)) kHandlers[command](*this, arguments);
}

int CPowerSupply::Send(eCommand command, uint64_t first, uint64_t second, int wait) {
  const sCommandArguments arguments{.first = first, .second = second};
  vrnMsg message = vrnMsg::Command(sequence++, static_cast<int>(command), vrn::BytesOf(arguments));
  return Cmd(&message, wait);
}

int CPowerSupply::Cmd(vrnMsg* message, int wait) {
  if (wait != kWaitForReply) return cmdPipe->Post(message, os::kForever);
  const auto word = static_cast<uint32_t>(message->command.kind);
  message->command.kind = static_cast<int32_t>(command_word::kSenderWaits.with(word, true));
  const unsigned index = ReplySemaphoreTake();
  message->data[kReplyIndexByte] = static_cast<std::byte>(index);
  (void)cmdPipe->Post(message, os::kForever);
  const KSRC status = KS_wait(replySemaphores[index]);
  ReplySemaphoreGive(index);
  return status;
}

unsigned CPowerSupply::ReplySemaphoreTake() {
  for (;;) {
    {
      const os::InterruptsMasked masked;
      for (unsigned index = 0; index < kReplySemaphores; ++index) {
        const bool marked = base::Bit{index}.in(replyTaken);
        if (!marked && KS_inqsema(replySemaphores[index]) == SEMA_PENDING) {
          replyTaken = base::Bit{index}.with(replyTaken, true);
          return index;
        }
      }
    }
    // Eight senders wait already: this one waits for the first of them to be answered.
    KS_delay(SELFTASK, 1);
  }
}

void CPowerSupply::ReplySemaphoreGive(unsigned index) {
  const os::InterruptsMasked masked;
  replyTaken = base::Bit{index}.with(replyTaken, false);
}

void CPowerSupply::WaitTaskReady() {
  (void)KS_wait(readySemaphore);
  // Stays signalled for whoever asks next.
  KS_signal(readySemaphore);
}

int CPowerSupply::Info() const {
  int printed = CDeviceDriver::Info();
  printed += InfoPrint("  Class: CPowerSupply\n");
  return printed + InfoPrint("   cameraPowerBitEnable = %08x\n", cameraPowerBitEnable);
}
