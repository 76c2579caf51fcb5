// The controller's clients on the test boards. They run at start-up, on threads of their own, on
// the chip at 0x50 of bus 2, and log each answer of the controller with the bytes it read: "i2c
// client <what>: <status> [bytes]".
#include "zizov/SPU/bus/tests/i2c_clients.h"

#include <array>
#include <cstdio>
#include <span>

#include "base/bits.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/thread.h"
#include "kernel/dev/wire/i2c.h"
#include "kernel/patchbay.h"
#include "zizov/SPU/bus/tests/controller_board.h"
#include "zizov/SPU/service/log.h"

namespace i2c_clients {
namespace {

constexpr kernel::Patch<uint32_t> kSetting{"tI2C"};
constexpr base::Field kCase{.shift = 0, .width = 8};
constexpr base::Field kClients{.shift = 8, .width = 8};

namespace command = kernel::wire::i2c::command;
constexpr uint32_t kStart = command::kStart.mask(), kStop = command::kStop.mask(),
                   kRead = command::kRead.mask();
/// The chip's 8-bit address byte, with START.
constexpr uint32_t kWriteAddress = kStart | 0xA0, kReadAddress = kStart | 0xA1;

constexpr size_t kStackBytes = 4096;
/// The clients that run at once are started by a thread above them, and run above "i2c_worker"
/// (21): every one of them has queued its transaction before the first completion is handled.
constexpr unsigned kRunnerPriority = 23, kClientPriority = 22;
constexpr size_t kMaxClients = 32;

struct Client {
  uint32_t index;
  std::array<uint32_t, 4> words;
};
constinit std::array<Client, kMaxClients> clients{};
/// Never signalled: the image reclaims no threads, so a client that is done waits here.
constinit mrl_semaphore parked{};

[[noreturn]] void Park() {
  while (true) (void)MRL_semaphore_wait(&parked);
}

void Log(const char* what, spu::Status status, std::span<const uint8_t> read) {
  char bytes[3 * I2CController::kMaxRead + 1] = "";
  for (size_t i = 0; i < read.size() && status == spu::kOk; ++i)
    snprintf(bytes + 3 * i, sizeof(bytes) - 3 * i, " %02x", read[i]);
  SPU_INFO("i2c client %s: %x%s", what, static_cast<unsigned>(status), bytes);
}

void Run(const char* what, std::span<const uint32_t> words, std::span<uint8_t> read) {
  const spu::Status status = BoardMasterController().execute(
      I2CController::kAnySlot, {.words = words.data(), .count = words.size()}, read);
  Log(what, status, read);
}

void MalformedLists() {
  const uint32_t unstopped[] = {kWriteAddress, 0x10, kReadAddress, kRead | 2};
  const uint32_t unstarted[] = {kWriteAddress, 0x10 | kStop, 0x11 | kStop};
  const uint32_t high_bits[] = {kWriteAddress, 0x0100'0010, kReadAddress, kRead | kStop | 2};
  const uint32_t overread[] = {kWriteAddress, 0x10, kReadAddress, kRead | kStop | 3};
  std::array<uint8_t, 2> read{};
  Run("unstopped", unstopped, read);
  Run("unstarted", unstarted, {});
  Run("high bits", high_bits, read);
  Run("overread", overread, read);
}

void ReadCountRun() {
  const uint32_t words[] = {kWriteAddress, 0x10, kReadAddress, kRead | kStop | 2,
                            kWriteAddress, 0x20, kReadAddress, kRead | kStop | 3};
  std::array<uint8_t, 5> read{};
  Run("two reads", words, read);
}

void WriteRuns() {
  const uint32_t writes[] = {kWriteAddress, 0x30, 0x11,        kStop | 0x22,
                             kWriteAddress, 0x40, kStop | 0x33};
  const uint32_t read_then_write[] = {kWriteAddress, 0x10, kReadAddress, kRead | kStop | 2,
                                      kWriteAddress, 0x50, kStop | 0x44};
  std::array<uint8_t, 2> read{};
  Run("two writes", writes, {});
  Run("read then write", read_then_write, read);
}

/// Each client reads the register of its own number.
void ReadOwnRegister(void* argument) {
  Client& client = *static_cast<Client*>(argument);
  client.words = {kWriteAddress, client.index, kReadAddress, kRead | kStop | 1};
  std::array<uint8_t, 1> read{};
  const spu::Status status = BoardMasterController().execute(
      I2CController::kAnySlot, {.words = client.words.data(), .count = client.words.size()}, read);
  char name[16];
  snprintf(name, sizeof(name), "reader %u", static_cast<unsigned>(client.index));
  Log(name, status, read);
  Park();
}

void ClientsAtOnce(uint32_t count) {
  for (uint32_t i = 0; i < count && i < kMaxClients; ++i) {
    clients[i].index = i;
    SPU_ASSERT(MRL_thread_create("i2c_client", ReadOwnRegister, &clients[i], nullptr, kStackBytes,
                                 kClientPriority) != nullptr);
  }
}

void RunCase(void* argument) {
  const auto setting = reinterpret_cast<uintptr_t>(argument);
  switch (kCase.in(setting)) {
    case kMalformedLists:
      MalformedLists();
      break;
    case kReadCountRun:
      ReadCountRun();
      break;
    case kWriteRuns:
      WriteRuns();
      break;
    case kClientsAtOnce:
      ClientsAtOnce(kClients.in(setting));
      break;
    default:
      break;
  }
  Park();
}

}  // namespace

void Start() {
  const uint32_t setting = kSetting.Read();
  if (kCase.in(setting) == kNone) return;
  SPU_ASSERT_KERNEL(MRL_semaphore_init(&parked));
  SPU_ASSERT(MRL_thread_create("i2c_clients", RunCase, reinterpret_cast<void*>(uintptr_t{setting}),
                               nullptr, kStackBytes, kRunnerPriority) != nullptr);
}

}  // namespace i2c_clients
