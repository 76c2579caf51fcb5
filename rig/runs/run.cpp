/*
 * Turns a job's checks into a printed table and an exit status. `main` settles the options, builds
 * one `Run` and calls `Job`, which reports through `Run::Check` or through a `RowGroup` that
 * forwards to it. Rows gather in a string and come out once the job has returned or thrown. `Run`
 * keeps a pointer to the board being measured and two time marks, and each row shows the time
 * since those marks.
 */
#include "rig/runs/run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <CLI/CLI.hpp>
#include <unistd.h>

namespace rig {
namespace {

std::string Row(std::string_view image, std::string_view what, std::string_view measured,
                const std::string& virtual_time, const std::string& real_time,
                const char* verdict) {
  return Format("%-9s %-34s %-46s %10s %10s  %s\n", std::string(image).c_str(),
                std::string(what).c_str(), std::string(measured).c_str(), virtual_time.c_str(),
                real_time.c_str(), verdict);
}

/// An emulator ends with its parent, and the board's RAM has no name: nothing needs clearing up.
void OnInterrupt(int signal) {
  // Only `write` and `_exit` are used here, since stdio and normal exit handlers may not run
  // inside a signal handler. SIGINT, number 2, gives status 130; rows gathered so far are not
  // printed.
  constexpr std::string_view kMessage = "\nthe run was interrupted\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage.data(), kMessage.size());
  _exit(128 + signal);
}

}  // namespace

Run::Run(std::string image, Options options, std::string folder)
    : image_(std::move(image)), folder_(std::move(folder)), board_(std::move(options)) {}

std::string Run::OutputPath(std::string_view name) const {
  const std::filesystem::path folder = std::filesystem::path(folder_) / image_;
  std::filesystem::create_directories(folder);
  return folder / name;
}

// Keeps a pointer, so `board` must outlive its rows. The virtual mark restarts on the new board's
// clock, as a span across two boards would mean nothing; the real mark runs on, so the next row's
// real time includes booting a `RowGroup` board.
void Run::Measure(const Board& board) {
  measured_ = &board;
  virtual_mark_ = board.now();
}

void Run::Check(std::string_view what, std::string_view measured, bool right) {
  const auto real_now = std::chrono::steady_clock::now();
  const Duration real_span = real_now - std::exchange(real_mark_, real_now);
  const Time now = measured_->now();
  const Duration virtual_span = now - std::exchange(virtual_mark_, now);
  table_ += Row(image_, what, measured, ToString(virtual_span), ToString(real_span),
                right ? "ok" : "WRONG");
  all_right_ &= right;
}

RowGroup::RowGroup(Run& run, std::string label)
    : run_(run), label_(std::move(label)), board_(run.board().options()) {
  run_.Measure(board_);
}

// The body runs before `board_` is destroyed, so `run_` never points at a dead board.
RowGroup::~RowGroup() { run_.Measure(run_.board()); }

void RowGroup::Check(std::string_view what, std::string_view measured, bool right) {
  run_.Check(label_ + " " + std::string(what), measured, right);
}

bool Run::PrintTable(bool with_heading) const {
  if (with_heading)
    std::fputs(Row("image", "what", "result", "virtual", "real", "").c_str(), stdout);
  std::fputs(table_.c_str(), stdout);
  // A job that adds no row counts as failed.
  return all_right_ && !table_.empty();
}

}  // namespace rig

int main(int argc, char** argv) {
  // The program is bin/run_<image>.
  const std::string program = std::filesystem::path(argv[0]).filename();
  // "run_q6isp_stream" gives "q6isp_stream"; without an underscore, `npos + 1` wraps to 0 and the
  // whole name stays.
  const std::string image = program.substr(program.find('_') + 1);

  rig::Options options;
  std::string folder = "build/run";
  bool arm64 = false;
  bool no_heading = false;
  CLI::App app("Boots " + image + " on the rig and checks its main job");
  app.add_flag("--arm64", arm64, "Run the bare-metal image in the emulator");
  app.add_option("--seed", options.seed, "Varies latencies; a run depends on nothing else")
      ->envname("RIG_SEED");
  app.add_flag("--log", options.echo_log, "Show the firmware's log");
  app.add_flag("--gdb", options.gdb, "Let the emulator wait for a debugger");
  app.add_flag("--no-heading", no_heading, "Leave out the table's heading");
  app.add_option("--images", options.image_folder, "Take the image from this folder");
  app.add_option("--output", folder, "Leave files below this folder");
  // Fills the variables bound above, and returns from `main` on `--help` or a bad argument.
  CLI11_PARSE(app, argc, argv);
  if (arm64) options.core_kind = rig::CoreKind::kEmulated;
  // As the scenarios do: the boards' logs, to compare two runs of one seed.
  if (const char* const logs = std::getenv("RIG_LOG_FOLDER")) {
    std::filesystem::create_directories(logs);
    options.log_path =
        std::filesystem::path(logs) / (program + (arm64 ? ".arm64" : ".native") + ".log");
    std::filesystem::remove(options.log_path);
  }

  std::signal(SIGINT, rig::OnInterrupt);
  std::signal(SIGTERM, rig::OnInterrupt);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  rig::Run run(image, options, folder);
  std::string failure;
  try {
    rig::Job(run);
  } catch (const std::exception& error) {
    // Keeps the message so that the rows before the failure are still printed.
    failure = error.what();
  }
  const bool right = run.PrintTable(!no_heading);
  if (!failure.empty()) std::fprintf(stderr, "%s failed: %s\n", image.c_str(), failure.c_str());
  return right && failure.empty() ? EXIT_SUCCESS : EXIT_FAILURE;
}
