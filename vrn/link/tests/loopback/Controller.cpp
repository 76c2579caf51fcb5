// The loopback image's controller.
#include <algorithm>
#include <optional>

#include "base/bits.h"
#include "base/fourcc.h"
#include "base/wire.h"
#include "vrn/core/CFSM.h"
#include "vrn/link/CBundle.h"
#include "vrn/link/CController.h"
#include "vrn/link/CIPSynchro.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/tests/loopback/BusUser.h"
#include "vrn/link/tests/loopback/Frames.h"
#include "vrn/link/tests/loopback/loopback.h"

namespace loopback {
namespace {

using vrn::ChannelRef;

constexpr char kLogSource[] = "loopback";
constexpr int kPriority = 56;
constexpr size_t kStackSize = 4096;
constexpr int kNotificationAttempts = 3;

/// Something for the debug agent to find.
constexpr sCFSMElem kIdleMachine[] = {
    fsm::Begin("Idler"),
    fsm::State(0, "Idle"),
    fsm::On(0, "Poke", 0, "Idle"),
    fsm::End(),
};

// Takes commands from IO and sends notifications on IO_T2H. CmdProcessor tries a record against
// its own commands, then those of Frames, then those of BusUser. Work that has to wait for a
// signal is finished in SignalProcessor.
class Controller final : public CController {
 public:
  Controller()
      : CController("LOOPBACK", CRoot::Instance(), kPriority, /*internal_first=*/true,
                    ChannelRef::Named("IO"), ChannelRef::Named("IO_T2H")) {
    // Spawn comes in the body because the members, these semaphores among them, are ready by then.
    // Their signals arrive in SignalProcessor.
    const os::Semaphore extra[] = {deferred_ready_, bus_arrival_};
    Spawn(kStackSize, extra);
  }

  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override {
    return function + a + b + c;
  }

  int Run(Increment& command) {
    ++command.value;
    return 0;
  }

  int Run(Notify& command) {
    NotificationPatienceSet(
        command.patience_ms < 0 ? os::kForever : os::Milliseconds(command.patience_ms),
        kNotificationAttempts);
    // The word goes out with the notification and is replaced by the host's answer: 200 comes back
    // as 201 if the host adds one.
    return PostCmdSynchronous(notification_, sizeof(command), command.word);
  }

  int Run(Flood& command) {
    for (uint32_t line = 0; line < command.lines; ++line) CLogger::Print("line %u\n", line);
    // The width comes from the argument, so 300 prints 300 zeros. A length of 0 leaves out the
    // error line.
    if (command.error_length) VRN_ERROR("%0*d", static_cast<int>(command.error_length), 0);
    return 0;
  }

  int Run(Malloc& command) {
    // A refused request shows as address 0, not as a result code, which stays 0.
    const hal::Address block = CSharedMemory::instance->Malloc(
        command.size, command.tag, &command.handle, static_cast<eCacheMode>(command.mode));
    command.address = base::Low32(block.value());
    return 0;
  }

  int Run(Free& command) {
    CSharedMemory::instance->Free(hal::Address(command.address));
    return 0;
  }

  int Run(PassToken&) {
    CIPSynchro::instance->TokenGet();
    CLogger::Print("token taken\n");
    CIPSynchro::instance->TokenGive();
    return 0;
  }

  int Run(Cadence& command) {
    ChannelRef::Named(command.commands ? "IO" : "BUF_T2H")
        .manager->DoorBellCadenceSet(command.microseconds);
    return 0;
  }

  int Run(Bundle& command) {
    // The previous bundle is kept up to this point, so that the host can read it after the answer
    // to its command.
    bundle_.reset();
    bundle_.emplace(command.directories, command.files, command.data_size, "loopback dump");
    command.address = base::Low32(bundle_->AddressGet().value());
    command.directory = bundle_->CreateDir("regs", 0);
    for (uint32_t number = 0; number < std::size(command.file); ++number) {
      const uint32_t size = command.file_sizes[number];
      const uint32_t file =
          bundle_->CreateFile(kBundleFileNames[number], size, command.directory, 7);
      command.file[number] = file;
      // In pieces, the last of which runs past the file's end.
      std::array<std::byte, 96> piece;
      // With a size of 200 the pieces start at 0, 96, 192 and 288: the third crosses the end and
      // the fourth lies wholly behind it. The pattern runs on over the pieces, since its index is
      // the offset in the file.
      for (uint32_t offset = 0; offset < size + 100; offset += piece.size()) {
        for (size_t i = 0; i < piece.size(); ++i) piece[i] = Pattern(number, offset + i);
        (void)bundle_->WriteFile(file, piece, offset, /*clean=*/number == 1);
      }
      (void)bundle_->SetTag(file, 15, 0xABCD0000 + number);
    }
    return 0;
  }

  int Run(Power& command) {
    if (command.on) {
      frames_.emplace(this, kPriority);
      bus_.emplace(this, kPriority - 2, bus_arrival_);
    } else {
      // Torn down in the reverse order of the set-up above. Both resets do nothing if power is
      // already off.
      bus_.reset();
      frames_.reset();
    }
    return 0;
  }

 private:
  /// Runs the command on `server` if it is one of `Bodies`.
  template <typename... Bodies, typename Server>
  static bool Serve(Server* server, std::span<std::byte> record) {
    // Works on a copy of the message, and body and result are written back together after Run. A
    // record that does not load as this message, or has another id, is passed on to the next body.
    const auto attempt = [&]<typename Body>(std::optional<Message<Body>> message) {
      if (!message || message->header.id != Body::kId) return false;
      message->header.result = server->Run(message->body);
      return base::Store(record, *message);
    };
    // The fold stops at the first body that serves the record. A null server, as with power off,
    // serves nothing.
    return server && (attempt(base::Load<Message<Bodies>>(record)) || ...);
  }

  void CmdInternalProcessor(uint32_t) override {
    notification_ = CSharedMemory::instance->Malloc(sizeof(Notify), base::FourCc("NOTE"));
    CFSM::instance->Create(kIdleMachine, NameAppend("FSM"), this, 0, 2, vrn::kErrorLevel);
    CLogger::Print("loopback ready\n");
  }

  int CmdProcessor(const vrn::HostCommand& command, uint32_t&) override {
    const std::optional<Header> header = base::Load<Header>(command.bytes);
    if (header && header->id == Deferred::kId) {
      // The address is stored before the signal, since SignalProcessor posts it. Returning 1
      // instead of 0 marks the command as not yet answered.
      deferred_ = command.address;
      os::Signal(deferred_ready_);
      return 1;
    }
    const bool served =
        Serve<Increment, Notify, Flood, Malloc, Free, PassToken, Cadence, Power, Bundle>(
            this, command.bytes) ||
        Serve<Produce, ReleaseHeld, Drop, DropDetached, Recycle, InFlight, HandOverNothing,
              Releases>(frames_ ? &*frames_ : nullptr, command.bytes) ||
        Serve<BusOpen, BusClose, BusState, BusPing, BusMalloc, BusFree, BusSend, BusReport>(
            bus_ ? &*bus_ : nullptr, command.bytes);
    // Reached by unknown ids and also by commands for Frames or BusUser while power is off. A
    // record too short for a header is left unchanged.
    if (header && !served) (void)base::Store(command.bytes, Header{header->id, kUnknownCommand});
    return 0;
  }

  int SignalProcessor(os::Semaphore semaphore) override {
    if (semaphore == deferred_ready_) Post(deferred_, sizeof(Header));
    // A signal may still be pending when Power{0} has removed the bus user, hence the check.
    if (semaphore == bus_arrival_ && bus_) bus_->ServeOne();
    return 0;
  }

  const os::Semaphore deferred_ready_ = os::AcquireSemaphore();
  const os::Semaphore bus_arrival_ = os::AcquireSemaphore();
  hal::Address deferred_;
  hal::Address notification_;
  // Empty until Power{1}, and again after Power{0}.
  std::optional<Frames> frames_;
  std::optional<BusUser> bus_;
  std::optional<CBundle> bundle_;
};

}  // namespace

// The controller is not deleted; it lives as long as the image runs.
void Start() { (new Controller)->CmdInternal(0); }

}  // namespace loopback
