// Boots the sensor hub, shakes hands on each of its host endpoints, and drives what its core
// serves: the announcements, an echo, the host's sleep with a scheduled wake, and the profiler.
// Leaves the log behind.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "rig/hosts/aop/aop_board.h"
#include "rig/runs/run.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"

namespace rig {
namespace {

constexpr uint32_t kAppKey = 0;  // "SPUApp" on "misc".

std::string Name(const AopHost::Report& report) {
  const auto announcement = base::Load<spu::wire::Announcement>(report.payload);
  return announcement ? std::string(announcement->name, strnlen(announcement->name, 32)) : "";
}

void Boot(Run& run, AopBoard& aop) {
  aop.Boot();
  const size_t ready = aop.hub().ready_count();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  run.Check("boot and 20 endpoint handshakes", Format("%zu endpoints ready, hub ready", ready),
            ready == 20);
}

void Announcements(Run& run, AopBoard& aop) {
  std::set<std::string> names;
  for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
    for (const AopHost::Report& report : aop.hub().TakeReports(known.name)) {
      if (report.type == spu::report_type::kAnnouncement) names.insert(Name(report));
    }
  }
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
  run.Check("announcements of bound services", listed, names.count("wakehint") == 1);
}

void Echo(Run& run, AopBoard& aop) {
  const std::string text = "echo from the host";
  const AopHost::Reply reply =
      aop.hub().Call("misc", kAppKey, spu::opcode::kPing, std::as_bytes(std::span(text)));
  const std::string back(reinterpret_cast<const char*>(reply.payload.data()), reply.payload.size());
  run.Check("\"misc\" key 0 opcode 0", Format("status %#x, \"%s\"", reply.status, back.c_str()),
            reply.status == 0 && back == text);
}

void ScheduledWake(Run& run, AopBoard& aop) {
  AopHost& hub = aop.hub();
  const uint32_t seconds = 2;
  const AopHost::Reply armed = hub.Call("misc", kAppKey, 33, base::BytesOf(seconds));
  hub.HostOff("misc");
  AopHost::Endpoint& misc = hub.endpoint("misc");
  const size_t doorbells = misc.doorbells.size();
  const Time asleep = run.board().now();
  run.board().RunUntil([&] { return misc.doorbells.size() > doorbells; }, 3s, "the wake doorbell");
  const double after = InSeconds(run.board().now() - asleep);
  const uint64_t reason = misc.doorbells.back();
  const bool forced = aop.peripherals().HostForcedAwake();
  run.Check("host asleep, wake after 2 s",
            Format("doorbell %llu after %.2f s, host forced awake: %s",
                   static_cast<unsigned long long>(reason), after, forced ? "yes" : "no"),
            armed.status == 0 && reason == 1 && forced && after > 1.9 && after < 2.1);

  hub.HostOn("misc");
  const AopHost::Report wake = hub.AwaitReport("misc", 208);
  const std::string text(reinterpret_cast<const char*>(wake.payload.data()) + 1);
  const bool released = !aop.peripherals().HostForcedAwake();
  run.Check("host on: the waking report",
            Format("type %u \"%s\", woke host %s, released %s", wake.type, text.c_str(),
                   wake.flags & 0x80 ? "yes" : "no", released ? "yes" : "no"),
            text == "scheduled wake" && released && misc.host_on_acks == 1);
}

}  // namespace

void Job(Run& run) {
  AopBoard aop(run.board());
  Boot(run, aop);
  Announcements(run, aop);
  Echo(run, aop);
  ScheduledWake(run, aop);
  std::ofstream log(run.OutputPath("log.txt"));
  for (const SyslogLine& line : aop.host().syslog().lines())
    log << line.origin << ": " << line.text << '\n';
}

}  // namespace rig
