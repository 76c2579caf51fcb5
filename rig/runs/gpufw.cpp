// Boots one of the four GPU images, hands it the init data, and drives its host link as the host's
// driver does: the log, a map request, device control on a kick, a counter-sampling set-up and a
// halt request with the wrong token; then a compute job and a graph of dependent jobs. The
// program's name chooses the image.
#include <cmath>
#include <cstring>
#include <random>
#include <span>

#include "gpufw/wire/board.h"
#include "kernel/wire/handoff.h"
#include "rig/hosts/gpu/gpu_board.h"
#include "rig/hosts/gpu/gpu_work.h"
#include "rig/hosts/gpu/power_profile.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

namespace wire = gpufw::wire;

bool Guarded(const Run& run) { return run.image().starts_with("gpufw_b"); }

void Boot(Run& run, GpuBoard& gpu) {
  gpu.Boot();
  gpu.driver().SendInit();
  gpu.driver().AwaitReady();
  const GpuDriver::LogLine banner = gpu.driver().AwaitLog("GFX OBK/Brisel FW cold booted!");
  gpu.driver().AwaitNotifications(0);
  run.Check("init word, ready word and banner",
            Format("log queue %u: \"%.30s\"", banner.queue, banner.text.c_str()),
            banner.queue == 1 && gpu.driver().control().firmware_ready == 1);
}

/// gpufw_a maps a page the host names and reads it through that mapping on the next kick;
/// gpufw_b flushes the context's range instead.
void MapRequest(Run& run, GpuBoard& gpu) {
  GpuDriver& driver = gpu.driver();
  const HostBuffer page = gpu.host().Allocate(wire::kMapPageSize);
  if (Guarded(run)) {
    auto& handoff = run.board().bus().At<ZmhHandoff>(driver.handoff_address());
    handoff.flushes[5] = {.state = ZmhHandoff::FlushEntry::kRequested, .address = 0, .size = 0};
    wire::GfxInitRegion row{};
    row.context = 5;
    driver.RequestMapping(row);
    run.board().RunUntil([&] { return driver.MapRingRead() == 1; }, kReplyLimit, "the flush");
    run.Check("map ring as a secure cache flush",
              Format("context 5: flush entry %u", handoff.flushes[5].state),
              handoff.flushes[5].state == ZmhHandoff::FlushEntry::kDone);
    return;
  }
  const uint64_t address = wire::board::kFirmwareView + 0x1'0000'0000;
  wire::GfxInitRegion row{};
  row.virtual_address = address;
  row.physical_units = static_cast<uint32_t>(page.address / wire::GfxInitRegion::kPhysicalUnit);
  row.pages = 1;
  row.flags = static_cast<uint16_t>(wire::GfxInitRegion::kMap.mask() |
                                    wire::GfxInitRegion::kCacheable.mask());
  driver.RequestMapping(row);
  run.board().RunUntil([&] { return driver.MapRingRead() == 1; }, kReplyLimit, "the mapping");
  // The firmware releases a dependency through the new page: its count lives there.
  run.board().bus().Write32(page.address + wire::kDependencyCountOffset, 2);
  wire::DependencyReleaseArguments release{};
  release.type = static_cast<uint32_t>(wire::DeviceControl::kDependencyRelease);
  release.data_master = 1;
  release.record = address;
  driver.DeviceControl(release);
  driver.AwaitRingDrained(wire::kDeviceControlRing);
  const uint32_t count = run.board().bus().Read32(page.address + wire::kDependencyCountOffset);
  run.Check("map request, then a use of the page", Format("dependency count 2 -> %u", count),
            count == 1);
}

void CacheClean(Run& run, GpuBoard& gpu) {
  GpuDriver& driver = gpu.driver();
  for (const auto type : {wire::DeviceControl::kIgnored18, wire::DeviceControl::kCacheClean,
                          wire::DeviceControl::kIgnored19}) {
    wire::ValueArguments entry{};
    entry.type = static_cast<uint32_t>(type);
    driver.DeviceControl(entry, 1);
  }
  driver.AwaitRingDrained(wire::kDeviceControlRing);
  run.Check("device control 18, 20, 19 on a kick",
            Format("ring read index %u, kick-busy %u", driver.RingRead(wire::kDeviceControlRing),
                   driver.control().kick_busy),
            driver.control().kick_busy == 0);
}

void Sampling(Run& run, GpuBoard& gpu) {
  GpuDriver& driver = gpu.driver();
  wire::SamplingBufferArguments buffer{};
  buffer.type = static_cast<uint32_t>(wire::DeviceControl::kSamplingBuffer);
  buffer.ring = driver.FirmwareAddress(driver.sample_ring());
  buffer.ring_size = static_cast<uint32_t>(driver.sample_ring().bytes.size());
  driver.DeviceControl(buffer);
  wire::SamplingModeArguments mode{};
  mode.type = static_cast<uint32_t>(wire::DeviceControl::kSamplingMode);
  mode.interval_us = 100;
  mode.mode = 4;
  mode.tracking = 2;
  mode.options = 4;
  driver.DeviceControl(mode);
  driver.AwaitRingDrained(wire::kDeviceControlRing);
  const wire::GfxRootRecord& root = driver.root();
  run.Check(
      "counter-sampling ring and mode",
      Format("ring %u bytes, mode %u, interval %u ticks", uint32_t{root.sample_ring_size},
             root.sampling_mode, uint32_t{root.sampling_interval}),
      root.sample_ring == buffer.ring && root.sampling_mode == 4 && root.sampling_interval == 2400);
}

void WrongHaltToken(Run& run, GpuBoard& gpu) {
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Halt(0x123));
  run.board().RunFor(1ms);
  run.Check("halt request with a wrong token", Format("fault state %u", gpu.driver().fault().state),
            gpu.driver().fault().state == 0);
}

/// A compute job on ring 2 and its kick: the stamp, the type-1 event with its bit, the read index.
void ComputeJob(Run& run, GpuBoard& gpu, GpuWork& work) {
  GpuWork::Channel& channel = work.AddChannel(2, 0, 3);
  const uint64_t notified = gpu.driver().notifications();
  work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 40}));
  work.Kick(channel);
  run.board().RunUntil([&] { return work.Stamp(3) == 1; }, kReplyLimit, "the job's stamp");
  gpu.driver().AwaitNotifications(notified);
  uint64_t bits = 0;
  for (const wire::GfxEvent& event : work.ReadEvents()) {
    if (event.type == wire::GfxEvent::kStamps)
      bits |= std::bit_cast<wire::GfxStampsEvent>(event).bits[0];
  }
  const auto& runs = gpu.gpu().data_masters().runs();
  run.Check("compute job: stamp, event, read index",
            Format("%zu run of %s, stamp bits %#llx, ring 2 read %u", runs.size(),
                   runs.empty() ? "-" : ToString(runs.back().end - runs.back().start).c_str(),
                   static_cast<unsigned long long>(bits), gpu.driver().RingRead(2)),
            runs.size() == 1 && bits == 1u << 3 && gpu.driver().RingRead(2) == 1);
}

/// One job of the graph: its channel, its stamp value, its number, and the job that it waits for
/// (~0u for none).
struct PlannedJob {
  uint32_t channel, value, tag, producer;
};

constexpr uint32_t kGraphChannels = 4, kGraphJobs = 400, kGraphFirstStamp = 8;
constexpr uint32_t kGraphTagBase = 1000;  // A job's tag in its work word is this plus its number.

/// Submits the graph's jobs, each on a channel picked by `random` and waiting on one of the 16
/// before it when that one ran on another channel; answers the plan. `last` is each channel's
/// last stamp value.
std::vector<PlannedJob> SubmitJobGraph(Run& run, GpuWork& work,
                                       std::span<GpuWork::Channel* const> channels,
                                       std::mt19937& random, std::vector<uint32_t>& last) {
  std::vector<PlannedJob> jobs;
  for (uint32_t j = 0; j < kGraphJobs; ++j) {
    const uint32_t c = random() % kGraphChannels;
    GpuWork::Channel& channel = *channels[c];
    PlannedJob planned{c, ++last[c], j, ~0u};
    run.board().RunUntil(
        [&] {
          work.ReadEvents();
          return work.InRing(channel) < 200 &&
                 planned.value - work.Stamp(kGraphFirstStamp + c) < 100;
        },
        kReplyLimit, "room for a job");
    if (j > 0) {
      const uint32_t producer = j - 1 - random() % std::min(j, 16u);
      if (jobs[producer].channel != c) {
        planned.producer = producer;
        work.Push(channel,
                  work.Barrier(channel, planned.value, kGraphFirstStamp + jobs[producer].channel,
                               jobs[producer].value, random() % 2 == 0));
      }
    }
    work.Push(channel, work.Compute(channel, {.value = planned.value,
                                              .work_us = 1 + static_cast<uint32_t>(random() % 30),
                                              .tag = kGraphTagBase + j}));
    work.Kick(channel);
    jobs.push_back(planned);
  }
  return jobs;
}

/// How the model's runs from `first` on kept to the plan.
struct GraphVerdict {
  uint32_t missing = 0;  ///< Jobs that never ran.
  uint32_t twice = 0;    ///< Jobs that ran more than once.
  uint32_t early = 0;    ///< Jobs that started before their producer ended.
};

GraphVerdict JudgeJobGraph(const std::vector<PlannedJob>& jobs,
                           const std::vector<DataMasters::Run>& runs, size_t first) {
  GraphVerdict verdict;
  std::vector<const DataMasters::Run*> run_of(kGraphJobs, nullptr);
  for (size_t i = first; i < runs.size(); ++i) {
    const uint32_t tag = static_cast<uint32_t>(runs[i].work >> 32) - kGraphTagBase;
    if (tag >= kGraphJobs) continue;
    if (run_of[tag] != nullptr) ++verdict.twice;
    run_of[tag] = &runs[i];
  }
  for (const PlannedJob& job : jobs) {
    const DataMasters::Run* mine = run_of[job.tag];
    if (mine == nullptr) {
      ++verdict.missing;
      continue;
    }
    if (job.producer != ~0u && run_of[job.producer] != nullptr &&
        mine->start < run_of[job.producer]->end)
      ++verdict.early;
  }
  return verdict;
}

/// 400 jobs on four channels, each waiting on a recent job of another: each runs once and after
/// the jobs it waits for, as the model logged them.
void JobGraph(Run& run, GpuBoard& gpu, GpuWork& work) {
  std::mt19937 random(static_cast<uint32_t>(run.board().options().seed));
  std::vector<GpuWork::Channel*> channels;
  for (uint32_t c = 0; c < kGraphChannels; ++c)
    channels.push_back(&work.AddChannel(2, c, kGraphFirstStamp + c));
  std::vector<uint32_t> last(kGraphChannels, 0);
  const size_t before = gpu.gpu().data_masters().runs().size();
  const std::vector<PlannedJob> jobs = SubmitJobGraph(run, work, channels, random, last);
  run.board().RunUntil(
      [&] {
        work.ReadEvents();
        for (uint32_t c = 0; c < kGraphChannels; ++c) {
          if (work.Stamp(kGraphFirstStamp + c) != last[c]) return false;
        }
        return true;
      },
      kReplyLimit, "every channel's last stamp");
  const GraphVerdict verdict = JudgeJobGraph(jobs, gpu.gpu().data_masters().runs(), before);
  run.Check("job graph on four channels",
            Format("%u jobs: %u missing, %u twice, %u before their producer", kGraphJobs,
                   verdict.missing, verdict.twice, verdict.early),
            verdict.missing == 0 && verdict.twice == 0 && verdict.early == 0);
}

/// The power states that the GPU entered from `from` on, as "1 0 1".
std::string StatesSince(GpuBoard& gpu, size_t from) {
  std::string text;
  const std::vector<uint32_t>& entered = gpu.gpu().power().entered();
  for (size_t i = from; i < entered.size(); ++i)
    text += Format("%s%u", text.empty() ? "" : " ", entered[i]);
  return text.empty() ? "none" : text;
}

/// The fault events and fault statistics that the firmware wrote since the last read.
struct FaultReport {
  std::vector<wire::GfxFaultEvent> events;
  uint32_t statistics = 0;
  uint32_t idle_lines = 0;  ///< The wait for idle says once per boot that it does nothing.
};
FaultReport ReadFaultReport(GpuBoard& gpu, GpuWork& work) {
  FaultReport report;
  for (const wire::GfxEvent& event : work.ReadEvents()) {
    if (event.type == wire::GfxEvent::kFault)
      report.events.push_back(std::bit_cast<wire::GfxFaultEvent>(event));
  }
  for (const wire::GfxStatsEntry& entry : gpu.driver().ReadStatistics()) {
    if (entry.type == 7) ++report.statistics;
  }
  for (const GpuDriver::LogLine& line : gpu.driver().ReadLog()) {
    if (line.text.contains("OrvHALWaitForIdle is NOT Implemented for Tz8")) ++report.idle_lines;
  }
  return report;
}

/// The host's recovery, once the firmware has reported the fault.
void Recover(Run& run, GpuBoard& gpu, GpuWork& work) {
  run.board().RunUntil([&] { return gpu.health().FaultReported(); }, kReplyLimit,
                       "the fault report");
  gpu.health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
}

/// A page fault on a long compute job while another channel waits: the fault is reported with
/// the job's command and context, the GPU goes off and on again, and both channels finish.
void PageFault(Run& run, GpuBoard& gpu, GpuWork& work) {
  constexpr uint32_t kFaulty = 40, kOther = 41, kContext = 5, kTag = 0x2A;
  constexpr uint32_t kComputeRequestor = 6;
  GpuDriver& driver = gpu.driver();
  Bus& bus = run.board().bus();
  driver.control().thread_reset = 1;
  GpuWork::Channel& faulty = work.AddChannel(2, 0, kFaulty);
  GpuWork::Channel& other = work.AddChannel(2, 1, kOther);
  bus.At<wire::WorkChannel>(faulty.record).context = kContext;
  const uint64_t job = work.Compute(faulty, {.value = 1, .work_us = 3000, .tag = 2000});
  DataMasters& masters = gpu.gpu().data_masters();
  const uint32_t running = masters.running();
  work.Push(faulty, job);
  work.Kick(faulty);
  run.board().RunUntil([&] { return masters.running() > running; }, kReplyLimit, "the long job");
  const uint32_t subqueue = gpu.gpu().main().Peek32(0x100F0) & 3;
  for (uint32_t value = 1; value <= 3; ++value)
    work.Push(other, work.Compute(other, {.value = value, .work_us = 20, .tag = 2000 + value}));
  work.Kick(other);
  const uint64_t token = gpu.health().map_ring().halt_token;
  const size_t states = gpu.gpu().power().entered().size();
  masters.PageFault(DataMasters::kCompute, subqueue, kComputeRequestor, kTag);
  run.board().RunUntil([&] { return gpu.health().FaultReported(); }, kReplyLimit,
                       "the fault report");
  const FaultReport report = ReadFaultReport(gpu, work);
  const wire::GfxFaultRecord& fault = driver.fault();
  const wire::GfxFaultEvent event =
      report.events.empty() ? wire::GfxFaultEvent{} : report.events[0];
  run.Check("page fault of a compute job",
            Format("state %u, data master %u sub-queue %u (ran on %u); %zu event: command %#x, "
                   "context %u, token %llu (was %llu); %u statistics, %u idle line",
                   fault.state, fault.data_master, fault.subqueue, subqueue, report.events.size(),
                   uint32_t{event.command}, uint32_t{event.context},
                   static_cast<unsigned long long>(event.halt_token),
                   static_cast<unsigned long long>(token), report.statistics, report.idle_lines),
            fault.state == 2 && fault.data_master_found == 1 && fault.data_master == 2 &&
                fault.subqueue_found == 1 && fault.subqueue == subqueue &&
                report.events.size() == 1 && event.command == kFaulty &&
                event.context == kContext && event.halt_token == token && report.statistics == 1 &&
                report.idle_lines == 1);
  gpu.health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  run.board().RunUntil([&] { return work.Stamp(kFaulty) == 1 && work.Stamp(kOther) == 3; },
                       kReplyLimit, "both channels' stamps");
  run.Check(
      "recovery from the page fault",
      Format("power states %s; stamps %u and %u; fault state %u, token %llu",
             StatesSince(gpu, states).c_str(), work.Stamp(kFaulty), work.Stamp(kOther), fault.state,
             static_cast<unsigned long long>(gpu.health().map_ring().halt_token)),
      StatesSince(gpu, states).starts_with("0 1") && fault.state == 0 &&
          gpu.health().map_ring().halt_token == token + 1);
}

/// A list that runs past its end and one that never yields, between good jobs of other
/// channels: each bad list ends through the fault path, and the other channels' work completes.
void BadLists(Run& run, GpuBoard& gpu, GpuWork& work) {
  constexpr uint32_t kSkip = 0, kJumpRelative = 31;
  uint32_t stamp = 42;
  for (const uint32_t word : {kSkip, kJumpRelative}) {
    const uint32_t bad_stamp = stamp++, good_stamp = stamp++;
    GpuWork::Channel& bad = work.AddChannel(2, 0, bad_stamp);
    GpuWork::Channel& good = work.AddChannel(2, 1, good_stamp);
    ControlList list;
    list.Word(word);
    const uint64_t token = gpu.health().map_ring().halt_token;
    work.Push(good, work.Compute(good, {.value = 1, .work_us = 200}));
    work.Kick(good);
    work.Push(bad, work.Compute(bad, {.value = 1, .work_us = 10, .list = &list}));
    work.Kick(bad);
    work.Push(good, work.Compute(good, {.value = 2, .work_us = 10}));
    work.Kick(good);
    Recover(run, gpu, work);
    const FaultReport report = ReadFaultReport(gpu, work);
    run.board().RunUntil([&] { return work.Stamp(good_stamp) == 2; }, kReplyLimit,
                         "the good channel's stamps");
    const uint32_t command = report.events.empty() ? 0 : uint32_t{report.events[0].command};
    run.Check(Format("control list %s", word == kSkip ? "past its end" : "without end"),
              Format("%zu fault event for command %#x, halt token +%llu, good channel's stamp %u",
                     report.events.size(), command,
                     static_cast<unsigned long long>(gpu.health().map_ring().halt_token - token),
                     work.Stamp(good_stamp)),
              report.events.size() == 1 && command == bad_stamp &&
                  gpu.health().map_ring().halt_token == token + 1);
  }
}

/// A halt request with the right token: the fault path runs, with no event and no statistics.
void HaltRequest(Run& run, GpuBoard& gpu, GpuWork& work) {
  const uint64_t token = gpu.health().map_ring().halt_token;
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Halt(token));
  Recover(run, gpu, work);
  const FaultReport report = ReadFaultReport(gpu, work);
  run.Check("halt request with its token",
            Format("%zu fault events, %u statistics, token +%llu", report.events.size(),
                   report.statistics,
                   static_cast<unsigned long long>(gpu.health().map_ring().halt_token - token)),
            report.events.empty() && report.statistics == 0 &&
                gpu.health().map_ring().halt_token == token + 1);
}

/// The periodic check on: a compute job whose counters freeze is found stalled, reported and
/// recovered, and runs again to its end.
void Hang(Run& run, GpuBoard& gpu, GpuWork& work) {
  constexpr uint32_t kStamp = 46;
  wire::GfxConfigRecord& config = gpu.driver().config();
  config.check_enabled = 1;
  config.check_period = 1;
  config.progress_checking = 1;
  config.progress_interval = 1'000;
  GpuWork::Channel& channel = work.AddChannel(2, 0, kStamp);
  DataMasters& masters = gpu.gpu().data_masters();
  const uint32_t running = masters.running();
  work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 50'000}));
  work.Kick(channel);
  run.board().RunUntil([&] { return masters.running() > running; }, kReplyLimit, "the job");
  const Time frozen = run.board().now();
  masters.Hang(DataMasters::kCompute);
  run.board().RunUntil([&] { return gpu.health().FaultReported(); }, kReplyLimit, "the stall");
  const Duration found = run.board().now() - frozen;
  const wire::GfxFaultRecord& fault = gpu.driver().fault();
  const FaultReport report = ReadFaultReport(gpu, work);
  const uint32_t verdict = run.board().bus().Read32(work.state_record(2) + 0xD54);
  run.Check("stalled compute work found",
            Format("after %s: verdict %u, state %u, hang %u on data master %u; %zu event",
                   ToString(found).c_str(), verdict, fault.state, fault.hang_found,
                   fault.data_master, report.events.size()),
            verdict == 2 && fault.state == 2 && fault.hang_found == 1 && fault.data_master == 2 &&
                report.events.size() == 1);
  gpu.health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  run.board().RunUntil([&] { return work.Stamp(kStamp) == 1; }, kReplyLimit, "the job's stamp");
  run.Check("stalled work recovered",
            Format("stamp %u, fault state %u", work.Stamp(kStamp), fault.state),
            work.Stamp(kStamp) == 1 && fault.state == 0);
  config.check_enabled = 0;
}

/// A cold boot of the same board, then an init word of the wrong type.
void WrongInitWord(Run& run, GpuBoard& gpu) {
  gpu.Boot();
  gpu.host().Send(wire::kMessagesEndpoint, 0x00A0'0000'0000'0000 | gpu.driver().InitWord());
  const std::string message = gpu.host().crash_log().AwaitCrash().message();
  run.Check("init word of type 0xA0", message, message == "Unable to grab init data from host");
}

/// The estimator words of the synthetic profile in long double, as the closed forms give them:
/// dynamic (core, second rail, scaled core) and leakage (second rail, core).
struct EstimatorTruth {
  long double core, rail, scaled, rail_leakage, core_leakage;
};
EstimatorTruth ExpectedEstimator(bool second_set) {
  namespace p = gpu_profile;
  const long double v1 = p::kCoreMv, v2 = p::kRailMv, k = p::kRailRatio, g = p::kLeakageWeight;
  const long double t = p::kDieCelsius, d = 0.013421773L, divisor = 0.004L;
  const long double c[2][6] = {
      {0.0374649502L, 0.00112830231L, 0.0278944727L, 0.0251375437L, 0.00140715879L, 0.0299456175L},
      {0.0379366316L, 0.00148175377L, 0.025037339L, 0.0331699997L, 0.00138200005L, 0.0271300003L}};
  const long double* set = c[second_set ? 1 : 0];
  const long double p1 = std::pow(v1 / 1000, 0.2L), p2 = std::pow(v2 / 1000, 0.2L);
  const long double rail_leak = p::kRailLeakage * set[3] * std::exp(set[4] * v2 + set[5] * t);
  return {.core = v1 * d * v1 * p1,
          .rail = (k - 1) * v2 * d * v2 * p2,
          .scaled = std::ldexp(1.0L, 15) * divisor / 1e7L * v1 * v1 * p1,
          .rail_leakage = g * rail_leak / v2 / divisor / (k - 1),
          .core_leakage =
              g * p::kCoreLeakage * set[0] * std::exp(set[1] * v1 + set[2] * t) / v1 / divisor};
}

/// A cold boot with power management on: the GPU is powered for a kick, its estimator holds
/// the power model's words, and once the host lets it go it is off until the next kick.
void PowerJob(Run& run, GpuBoard& gpu) {
  gpu.health().UseProfile();
  gpu.Boot();
  gpu.driver().SendInit();
  gpu.driver().AwaitReady();
  PowerController& harrow = gpu.gpu().power();
  gpu.driver().Kick(0);
  run.board().RunUntil([&] { return harrow.state() == 1; }, kReplyLimit, "the power-up");
  run.board().RunFor(1ms);
  run.Check("GPU powered up on a kick",
            Format("state %u, published %u", harrow.state(), gpu.driver().control().current_state),
            harrow.state() == 1 && gpu.driver().control().current_state == 1);

  const EstimatorTruth truth = ExpectedEstimator(run.image().ends_with("2"));
  const uint64_t dynamic = gpu.gpu().main().Peek64(0x10EC0);
  const uint64_t leakage = gpu.gpu().main().Peek64(0x10F70);
  const auto near = [](uint64_t word, long double expected) {
    return std::fabs(static_cast<long double>(word) - std::floor(expected)) <= 1;
  };
  run.Check("power model against its closed form",
            Format("dynamic %llu/%llu/%llu (%.1Lf/%.1Lf/%.1Lf), leakage %llu/%llu (%.1Lf/%.1Lf)",
                   static_cast<unsigned long long>(dynamic & 0xFFFF),
                   static_cast<unsigned long long>(dynamic >> 16 & 0xFFFF),
                   static_cast<unsigned long long>(dynamic >> 32), truth.core, truth.rail,
                   truth.scaled, static_cast<unsigned long long>(leakage >> 16),
                   static_cast<unsigned long long>(leakage & 0xFFFF), truth.rail_leakage,
                   truth.core_leakage),
            near(dynamic & 0xFFFF, truth.core) && near(dynamic >> 16 & 0xFFFF, truth.rail) &&
                near(dynamic >> 32, truth.scaled) && near(leakage >> 16, truth.rail_leakage) &&
                near(leakage & 0xFFFF, truth.core_leakage));

  wire::ValueArguments off{};
  off.type = static_cast<uint32_t>(wire::DeviceControl::kImmediatePowerDown);
  off.wide = 1;
  gpu.driver().DeviceControl(off);
  run.board().RunUntil([&] { return harrow.state() == 0; }, kReplyLimit, "the power-down");
  const uint32_t changes = harrow.changes();
  gpu.driver().Kick(0);
  run.board().RunUntil([&] { return harrow.changes() >= changes + 2 && harrow.state() == 0; },
                       kReplyLimit, "a power-up and power-down for the kick");
  run.Check(
      "GPU off when idle, on for a kick",
      Format("%u power-ups, %u changes, published %u", uint32_t{gpu.health().power().power_ups},
             harrow.changes(), gpu.driver().control().current_state),
      gpu.health().power().power_ups >= 2 && gpu.driver().control().current_state == 0);
}

}  // namespace

void Job(Run& run) {
  GpuBoard gpu(run.board(), run.image());
  GpuWork work(gpu);
  Boot(run, gpu);
  MapRequest(run, gpu);
  CacheClean(run, gpu);
  Sampling(run, gpu);
  ComputeJob(run, gpu, work);
  JobGraph(run, gpu, work);
  WrongHaltToken(run, gpu);
  WrongInitWord(run, gpu);
  PowerJob(run, gpu);
  PageFault(run, gpu, work);
  BadLists(run, gpu, work);
  HaltRequest(run, gpu, work);
  Hang(run, gpu, work);
}

}  // namespace rig
