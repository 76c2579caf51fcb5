#include "rig/fuzz/hostile_host.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>

#include <CLI/CLI.hpp>
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#endif

namespace rig {

ArenaConfinement::ArenaConfinement(Bus& bus, uint64_t arena, uint64_t arena_size, uint64_t view)
    : arena_(view + arena), arena_size_(arena_size) {
  for (const Bus::Region& region : bus.regions()) {
    if (region.ram == nullptr || !region.Holds(arena, arena_size)) continue;
    host_ = view + region.base;
    host_size_ = region.size;
  }
}

uint64_t ArenaConfinement::operator()(uint64_t address) const {
  if (address - host_ >= host_size_ || InArena(address)) return address;
  return arena_ + (address - host_) % arena_size_;
}

namespace {

/// Where the run is, for the report of a failure that ends the process.
struct Position {
  std::string image;
  uint64_t seed = 0;
  uint64_t message = 0;
  std::string way = "boot";
};
Position position;

void PrintPosition() {
  std::fprintf(stderr, "%s: finding at seed %llu, message %llu (%s); it replays with --seed %llu\n",
               position.image.c_str(), static_cast<unsigned long long>(position.seed),
               static_cast<unsigned long long>(position.message), position.way.c_str(),
               static_cast<unsigned long long>(position.seed));
}

/// An assertion of the standard library aborts without the sanitizer's report.
void OnAbort(int signal) {
#if __has_feature(address_sanitizer)
  __sanitizer_print_stack_trace();
#endif
  PrintPosition();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

struct Limits {
  uint64_t messages = 1'000'000;
  double seconds = 0;  ///< Of real time; 0 for no limit.
  uint64_t check_every = 4096;
  double progress_seconds = 30;  ///< Of real time between progress lines; 0 for none.
};

struct Tally {
  uint64_t sent = 0;
  std::map<std::string, uint64_t> ways;
  std::map<std::string, uint64_t> stops;
  /// The target's figures of the image once the last main job is done, with the messages it met
  /// since its last boot.
  std::map<std::string, double> figures;
};

/// The run's pace as a Google Benchmark report, which the bench reads beside its own: one run,
/// "Messages", whose counter is the messages sent a second of real time, boot and main jobs
/// included, with the target's figures of the image at the end as further counters.
bool WriteReport(const std::string& path, uint64_t messages, double seconds,
                 const std::map<std::string, double>& figures) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  const double rate = seconds > 0 ? static_cast<double>(messages) / seconds : 0;
  std::fprintf(file,
               "{\n  \"context\": {\"executable\": \"hostile_%s\"},\n  \"benchmarks\": [\n"
               "    {\"name\": \"Messages\", \"run_name\": \"Messages\", "
               "\"run_type\": \"iteration\", \"repetitions\": 1, \"repetition_index\": 0, "
               "\"threads\": 1, \"iterations\": %llu, \"real_time\": %.3f, "
               "\"cpu_time\": %.3f, \"time_unit\": \"s\", \"messages_per_second\": %.1f",
               position.image.c_str(), static_cast<unsigned long long>(messages), seconds, seconds,
               rate);
  // Task names are the image's own: a quote or a backslash in one is escaped.
  for (const auto& [name, value] : figures) {
    std::string key;
    for (const char c : name) {
      if (c == '"' || c == '\\') key += '\\';
      key += c;
    }
    std::fprintf(file, ", \"%s\": %.17g", key.c_str(), value);
  }
  std::fprintf(file, "}\n  ]\n}\n");
  return std::fclose(file) == 0;
}

const Way& PickWay(Mutator& mutator, const std::vector<Way>& ways, unsigned total_weight) {
  uint64_t pick = mutator.Below(total_weight);
  for (const Way& way : ways) {
    if (pick < way.weight) return way;
    pick -= way.weight;
  }
  return ways.back();
}

class Shaker {
 public:
  Shaker(const Options& options, const Limits& limits)
      : options_(options), limits_(limits), mutator_(options.seed) {}

  /// Sends the messages, booting the image afresh after each prescribed stop. Throws a Failure
  /// at a finding.
  void Run() {
    // A main job that ended in a prescribed stop is checked again on the image booted afresh,
    // before the messages go on, also when none are left; that one must not stop.
    bool main_job_owed = false;
    for (uint64_t boot = 0; !Done() || main_job_owed; ++boot) {
      Options options = options_;
      options.seed = options_.seed + boot;
      board_ = std::make_unique<Board>(options);
      std::unique_ptr<HostileTarget> target = MakeHostileTarget(*board_);
      const uint64_t booted_at = tally_.sent;
      bool checking_owed = false;
      try {
        // A boot may stop as prescribed too, where a target bends what the image meets at start.
        position.way = "boot";
        target->Boot();
        if (main_job_owed) {
          position.way = "main job";
          checking_owed = true;
          target->CheckMainJob();
          checking_owed = main_job_owed = false;
        }
        Shake(*target);
        position.way = "main job";
        target->CheckMainJob();
        tally_.figures = target->Figures();
        if (!tally_.figures.empty())
          tally_.figures["messages_since_boot"] = static_cast<double>(tally_.sent - booted_at);
        return;
      } catch (const Failure& failure) {
        const std::optional<std::string> stop =
            target->PrescribedStop(failure.what(), position.way);
        if (!stop || checking_owed) throw;
        ++tally_.stops[*stop + ", after a " + position.way];
        main_job_owed = position.way == "main job";
        // The message that the stop came after has been sent; the main job at the end comes
        // after the last one.
        if (!main_job_owed || !Done()) ++tally_.sent;
      }
    }
  }

  const Tally& tally() const { return tally_; }

 private:
  /// Now and then a line on how far the run is, so that a long run shows its pace.
  void ReportProgress() {
    if (limits_.progress_seconds <= 0 || tally_.sent % 256 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - last_progress_).count() < limits_.progress_seconds)
      return;
    last_progress_ = now;
    uint64_t stops = 0;
    for (const auto& [stop, count] : tally_.stops) stops += count;
    std::printf("%s: %llu messages, %llu prescribed stops, %.0f s\n", position.image.c_str(),
                static_cast<unsigned long long>(tally_.sent),
                static_cast<unsigned long long>(stops),
                std::chrono::duration<double>(now - start_).count());
  }

  /// The clock is read every 256 messages only.
  bool Done() const {
    if (tally_.sent >= limits_.messages) return true;
    return limits_.seconds > 0 && tally_.sent % 256 == 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() >
               limits_.seconds;
  }

  void Shake(HostileTarget& target) {
    const std::vector<Way> ways = target.Ways();
    unsigned total_weight = 0;
    for (const Way& way : ways) total_weight += way.weight;
    for (; !Done(); ++tally_.sent) {
      ReportProgress();
      const Way& way = PickWay(mutator_, ways, total_weight);
      position.message = tally_.sent;
      position.way = way.name;
      ++tally_.ways[way.name];
      way.send(mutator_);
      target.Settle();
      if ((tally_.sent + 1) % limits_.check_every == 0) {
        position.way = "main job";
        target.CheckMainJob();
      }
    }
  }

  Options options_;
  Limits limits_;
  Mutator mutator_;
  std::unique_ptr<Board> board_;
  Tally tally_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_progress_ = start_;
};

}  // namespace
}  // namespace rig

int main(int argc, char** argv) {
  using namespace rig;
  // The program is bin/hostile_<image>.
  const std::string program = std::filesystem::path(argv[0]).filename();
  position.image = program.substr(program.find('_') + 1);

  Options options;
  Limits limits;
  CLI::App app("Sends " + position.image + " mutations of valid traffic on each of its ways in");
  app.add_option("--seed", options.seed, "Chooses every mutation and latency");
  app.add_option("--messages", limits.messages, "How many mutated messages to send");
  app.add_option("--seconds", limits.seconds, "Stop sending after this much real time");
  app.add_option("--check-every", limits.check_every, "Messages between checks of the main job");
  app.add_option("--progress", limits.progress_seconds,
                 "Real seconds between progress lines; 0 for none");
  app.add_flag("--log", options.echo_log, "Show the firmware's log");
  app.add_option("--images", options.image_folder, "Take the image from this folder");
  bool arm64 = false;
  app.add_flag("--arm64", arm64, "Run the bare-metal image in the emulator");
  std::string report;
  app.add_option("--report", report,
                 "Write the messages a second to this file, as a Google Benchmark report");
  CLI11_PARSE(app, argc, argv);
  if (arm64) options.core_kind = CoreKind::kEmulated;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  position.seed = options.seed;
#if __has_feature(address_sanitizer)
  __sanitizer_set_death_callback(PrintPosition);
#endif
  std::signal(SIGABRT, OnAbort);

  const auto start = std::chrono::steady_clock::now();
  Shaker shaker(options, limits);
  const Tally& tally = shaker.tally();
  const auto print_stops = [&] {
    for (const auto& [stop, count] : tally.stops)
      std::printf("  stopped as prescribed, %llu times: %s\n",
                  static_cast<unsigned long long>(count), stop.c_str());
  };
  try {
    shaker.Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    print_stops();
    PrintPosition();
    return EXIT_FAILURE;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %llu messages from seed %llu in %.1f s, main job done after\n",
              position.image.c_str(), static_cast<unsigned long long>(tally.sent),
              static_cast<unsigned long long>(options.seed), seconds);
  if (!report.empty() && !WriteReport(report, tally.sent, seconds, tally.figures)) {
    std::fprintf(stderr, "cannot write %s\n", report.c_str());
    return EXIT_FAILURE;
  }
  for (const auto& [way, count] : tally.ways)
    std::printf("  %-24s %llu\n", way.c_str(), static_cast<unsigned long long>(count));
  print_stops();
  return EXIT_SUCCESS;
}
