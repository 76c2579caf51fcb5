/*
 * Puts the probe's image on a board and plays the device it talks to. Start clears the last
 * results and resets the core into a job; Finish runs the board until the job writes kDone, then
 * answers what Write gathered from kReport. The two timers and the device's own work meet in
 * SetPending, which drives the core's one IRQ input.
 */
#include "hal/tests/probe_board.h"

#include <utility>

namespace probe {
namespace {

constexpr rig::Duration kWorkTime = std::chrono::microseconds(300);

}  // namespace

ProbeBoard::ProbeBoard(rig::Board& board)
    : board_(board),
      core_(rig::Core::Make(board, {.name = "probe",
                                    .load_address = kImageBase,
                                    .ram_size = kImageSize,
                                    .virtual_base = kImageBase,
                                    .midr = kMidr,
                                    .aidr = kAidr})),
      work_(board, [this] { SetPending(pending::kDevice, true); }) {
  board.bus().AddRam("shared", kSharedBase, kSharedSize);
  board.bus().AddDevice("device", kDeviceBase, kWindowSize, *this);
  board.bus().AddStorage("storage", kStorageBase, kWindowSize);
  core_->physical_timer().output().Connect(
      [this](bool level) { SetPending(pending::kPhysicalTimer, level); });
  core_->virtual_timer().output().Connect(
      [this](bool level) { SetPending(pending::kVirtualTimer, level); });
}

void ProbeBoard::Start(Job job) {
  // Left true, it would end the next Finish at once with no reports.
  done_ = false;
  reports_.clear();
  core_->Start(std::to_underlying(job));
}

std::vector<uint64_t> ProbeBoard::Finish(rig::Duration limit) {
  board_.RunUntil([this] { return done_; }, limit, "the end of the job");
  return reports_;
}

std::vector<uint64_t> ProbeBoard::Do(Job job) {
  Start(job);
  return Finish();
}

uint64_t ProbeBoard::Read(uint64_t offset, unsigned) {
  if (offset != reg::kPending) rig::Fail("the probe's device has nothing to read at %#lx", offset);
  ++reads_;
  return pending_;
}

void ProbeBoard::Write(uint64_t offset, unsigned, uint64_t value) {
  switch (offset) {
    case reg::kReport:
      return reports_.push_back(value);
    case reg::kConsole:
      return Print(static_cast<char>(value));
    case reg::kStart:
      // The seed varies this delay; when it ends, work_ raises the device's interrupt.
      return work_.Start(board_.Jitter(kWorkTime));
    case reg::kAcknowledge:
      return SetPending(pending::kDevice, false);
    case reg::kDone:
      done_ = true;
      return;
    default:
      rig::Fail("the probe's device has nothing to write at %#lx", offset);
  }
}

void ProbeBoard::SetPending(base::Bit source, bool level) {
  pending_ = source.with(pending_, level);
  // The input stays up while any source remains: 0b101 without the physical timer is 0b100, still
  // an interrupt.
  core_->SetIrq(pending_ != 0);
}

void ProbeBoard::Print(char letter) {
  line_ += letter;
  // Logs the finished line and leaves line_ empty for the next.
  if (letter == '\n') board_.Log("probe", std::exchange(line_, {}));
}

}  // namespace probe
