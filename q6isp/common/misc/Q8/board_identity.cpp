// The board number and the boot arguments that select the board's tables, from the environment.
#include "q6isp/common/misc/Q8/board_tables.h"
#include "vrn/os/environment.h"

namespace board_tables {
namespace {

constexpr uint32_t kBootArgTestWord = 0;
constexpr uint32_t kBootArgRevision = 12;
constexpr uint32_t kBootArgCard = 13;

int32_t BootArg(uint32_t index, int32_t absent) {
  uint32_t value = 0;
  if (CEnvironment::instance == nullptr || CEnvironment::instance->BootArg(index, &value) != 0) {
    return absent;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

sBoardIdentity sBoardIdentity::Current() {
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  return {.board = board,
          .testWord = BootArg(kBootArgTestWord, 0),
          .revision = BootArg(kBootArgRevision, kNoBootArg),
          .card = BootArg(kBootArgCard, kNoBootArg)};
}

}  // namespace board_tables
