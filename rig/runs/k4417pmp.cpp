// Boots the power-management image, hands it the shared region as the host's driver does, and
// checks what it publishes against the board's models.
#include <cstdio>
#include <fstream>

#include "k4417pmp/wire/message.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

namespace pw = k4417pmp::wire;

void Boot(Run& run, PmpBoard& pmp, uint64_t& hub_page) {
  pmp.Boot();
  const uint64_t answer = pmp.pmp().SetUp();
  hub_page = pw::kHubPage.in(answer);
  const bool right = pw::SubtypeOf(answer) == uint8_t(pw::SystemSubtype::kSetUpDone) &&
                     hub_page != 0 && pmp.hub_publish().Peek32(0) == hub_page;
  run.Check("boot, hello and set-up",
            Format("hub page 0x%llx, published 0x%x", static_cast<unsigned long long>(hub_page),
                   pmp.hub_publish().Peek32(0)),
            right);
}

void Echo(Run& run, PmpBoard& pmp) {
  const uint64_t answer = pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho));
  run.Check("echo", Format("0x%016llx", static_cast<unsigned long long>(answer)),
            answer == pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed));
}

}  // namespace

void Job(Run& run) {
  PmpBoard pmp(run.board());
  uint64_t hub_page = 0;
  Boot(run, pmp, hub_page);
  Echo(run, pmp);
  run.Check("log", "\"PMP started\"", pmp.host().syslog().Contains("PMP started"));
  std::ofstream log(run.OutputPath("log.txt"));
  for (const SyslogLine& line : pmp.host().syslog().lines()) log << line.text << '\n';
}

}  // namespace rig
