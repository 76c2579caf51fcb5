/*
 * Models a command queue that one timer drains. Writing the command register with its start bit
 * queues the command with the list and destination registers as they stand. When the command's
 * cost has passed, Finish executes it, frees its slot, counts it and starts the timer for the
 * next. Lists go through RunList, which walks the packets and moves their words over the bus.
 * Update derives the interrupt line from status and enable after either may have changed.
 */
#include "rig/devices/camera/pio_dma.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/bits.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

// The engine's registers, by byte offset.
constexpr uint32_t kInterruptStatus = 0x04, kInterruptEnable = 0x08, kStatus = 0x0C;
constexpr uint32_t kWindowBase = 0x24;
constexpr uint32_t kDestinationLow = 0x44, kDestinationHigh = 0x48, kListLow = 0x4C;
constexpr uint32_t kCommand = 0x54;

constexpr base::Bit kStart{0}, kNotify{4};
constexpr base::Field kOperation{.shift = 1, .width = 3};
constexpr base::Field kLength{.shift = 8, .width = 22};
// Starts two bits above kLength, so a copy's length is in bytes, cut to whole words: a kLength of
// 64 reads here as 16 words.
constexpr base::Field kCopyLength{.shift = 10, .width = 20};
constexpr base::Field kCompletions{.shift = 16, .width = 6};

// Write packets.
constexpr base::Bit kIncrement{0};
constexpr base::Field kOffset{.shift = 2, .width = 16};
constexpr base::Field kCountMinusOne{.shift = 18, .width = 12};
constexpr base::Field kWindow{.shift = 30, .width = 2};
// Generic packets: kind 7 in bits 0-2 (a write packet always has bit 1 clear).
constexpr uint32_t kGenericKind = 7;
constexpr base::Bit kGenericIncrement{15}, kSourceRegister{16}, kDestinationRegister{17};
constexpr base::Bit kSourceWindow1{18}, kSourceWindow2{19}, kSourceMemory{20};
constexpr base::Bit kDestinationWindow1{21}, kDestinationWindow2{22}, kDestinationMemory{23};

/// What one register window spans.
constexpr uint64_t kWindowSpan = 0x10'0000;
/// Synthetic costs: a command's start, and each word it moves.
constexpr Duration kCommandCost{4000}, kWordCost{10};

}  // namespace

PioDma::PioDma(Board& board, std::string name)
    : board_(board), name_(std::move(name)), done_(board, [this] { Finish(); }) {}

uint64_t PioDma::Read(uint64_t offset, unsigned size) {
  if (size != 4 || offset % 4 != 0)
    Fail("%s: %u-byte read at 0x%llx", name_.c_str(), size,
         static_cast<unsigned long long>(offset));
  // Status is put together at each read: with two commands queued and a counter of 5 it reads
  // 0x00050006. The running command still holds its slot.
  if (offset == kStatus) {
    const auto free = static_cast<uint32_t>(kSlots - queue_.size());
    return kCompletions.with(free, counter_);
  }
  return words_[offset / 4];
}

void PioDma::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (size != 4 || offset % 4 != 0)
    Fail("%s: %u-byte write at 0x%llx", name_.c_str(), size,
         static_cast<unsigned long long>(offset));
  const auto word = static_cast<uint32_t>(value);
  switch (offset) {
    case kInterruptStatus:
      // Writing a one clears that status bit; a zero leaves it as it was.
      words_[offset / 4] &= ~word;
      return Update();
    case kStatus:
      return;
    case kCommand:
      words_[offset / 4] = word;
      if (kStart.in(word)) Start(word);
      return;
    default:
      words_[offset / 4] = word;
      return Update();
  }
}

void PioDma::Start(uint32_t word) {
  if (queue_.size() >= kSlots) Fail("%s: a command with no free slot", name_.c_str());
  const uint64_t destination = words_[kDestinationLow / 4] | uint64_t{words_[kDestinationHigh / 4]}
                                                                 << 32;
  // The address registers are copied into the queue, so the driver may load them for the next
  // command while this one waits.
  queue_.push_back({word, words_[kListLow / 4], destination});
  // While the timer runs, Finish starts the cost of whatever is queued behind. A list of 100 words
  // costs 4000 + 100 * 10 = 5000.
  if (!done_.running()) {
    done_.Start(kCommandCost + kWordCost * kLength.in(word));
  }
}

void PioDma::Finish() {
  const Command command = queue_.front();
  Execute(command);
  // The slot is freed only after the command's effects are in place.
  queue_.pop_front();
  ++completed_;
  if (kNotify.in(command.word)) {
    // Wraps from 63 to 0, as the status field has six bits. Commands without the notify bit leave
    // both counter and interrupt alone.
    counter_ = (counter_ + 1) % 64;
    words_[kInterruptStatus / 4] |= 1;
  }
  if (!queue_.empty()) done_.Start(kCommandCost + kWordCost * kLength.in(queue_.front().word));
  Update();
}

void PioDma::Execute(const Command& command) {
  uint64_t destination = command.destination;
  switch (kOperation.in(command.word)) {
    case 0:
      // The null destination makes write packets take their data from the list; operation 1 passes
      // an address, which turns the same packets into register reads.
      return RunList(command.list, kLength.in(command.word), nullptr);
    case 1:
      return RunList(command.list, kLength.in(command.word), &destination);
    case 2: {
      const uint32_t words = kCopyLength.in(command.word);
      const std::span<std::byte> source = board_.bus().Bytes(command.list, words * 4ull);
      std::ranges::copy(source, board_.bus().Bytes(command.destination, words * 4ull).begin());
      return;
    }
    default:
      Fail("%s: unknown operation in 0x%08x", name_.c_str(), command.word);
  }
}

void PioDma::RunList(uint64_t list, uint32_t words, uint64_t* destination) {
  for (uint32_t at = 0; at < words;) {
    const uint32_t header = board_.bus().Read32(list + 4ull * at);
    if ((header & 7) == kGenericKind) {
      RunGenericPacket(list + 4ull * at);
      // `at` counts list words: a generic packet has four, a write packet reports its own length.
      at += 4;
    } else {
      at += RunWritePacket(list + 4ull * at, header, destination);
    }
  }
}

uint64_t PioDma::WindowBase(uint32_t window) const {
  // The three base registers follow each other and hold the address divided by 16: 0x0F100000
  // stands for 0xF1000000.
  return uint64_t{words_[kWindowBase / 4 + window]} << 4;
}

uint32_t PioDma::RunWritePacket(uint64_t at, uint32_t header, uint64_t* destination) {
  // The field holds one less than the count, so 0 moves one word.
  const uint32_t count = kCountMinusOne.in(header) + 1;
  const uint32_t window = kWindow.in(header);
  if (window > 2) Fail("%s: write packet 0x%08x names window 3", name_.c_str(), header);
  // The packet's offset counts words: 0x10 is byte 0x40 of the window.
  uint64_t address = WindowBase(window) + (kOffset.in(header) << 2);
  const uint64_t end = WindowBase(window) + kWindowSpan;
  for (uint32_t i = 0; i < count; ++i) {
    // Tested before each word, so the words ahead of the window's end have already moved when the
    // run fails.
    if (address >= end) Fail("%s: write packet 0x%08x leaves its window", name_.c_str(), header);
    if (destination != nullptr) {
      // Here the window is the source. The destination advances through the caller's pointer, so
      // the next packet of the list goes on where this one stopped.
      board_.bus().Write32(*destination, board_.bus().Read32(address));
      *destination += 4;
    } else {
      board_.bus().Write32(address, board_.bus().Read32(at + 4ull * (i + 1)));
    }
    // Without the increment bit every word goes to, or comes from, the same register.
    if (kIncrement.in(header)) address += 4;
  }
  // Length in list words: a write of five registers takes six, header included, while a read-back
  // packet is its header alone.
  return destination != nullptr ? 1 : 1 + count;
}

void PioDma::RunGenericPacket(uint64_t at) {
  uint32_t w[4];
  for (unsigned i = 0; i < 4; ++i) w[i] = board_.bus().Read32(at + 4ull * i);
  // Both addresses have 36 bits split across words. Source 0x812345678 has 0x78 in the top byte of
  // the first word and 0x8123456 in the low 28 bits of the second, whose top four bits begin the
  // destination.
  const uint64_t source = (w[0] >> 24 | uint64_t{w[1] & 0x0FFF'FFFF} << 8);
  const uint64_t destination = (w[1] >> 28) | uint64_t{w[2]} << 4;
  const uint32_t bytes = w[3];
  auto resolve = [this](uint64_t address, bool isRegister, bool window1, bool window2) {
    if (!isRegister) return address;
    // Window 2 wins if both bits are set, and neither bit means window 0. A register address is an
    // offset into its window; a memory address passes unchanged.
    const uint32_t window = window2 ? 2 : window1 ? 1 : 0;
    if (address >= kWindowSpan) Fail("%s: generic packet leaves its window", name_.c_str());
    return WindowBase(window) + address;
  };
  const bool sourceRegister = kSourceRegister.in(w[0]),
             destinationRegister = kDestinationRegister.in(w[0]);
  // Exactly one of the register and memory bits must be set on each side; both or neither fails.
  if (sourceRegister == kSourceMemory.in(w[0]) ||
      destinationRegister == kDestinationMemory.in(w[0]))
    Fail("%s: generic packet 0x%08x has no clear space", name_.c_str(), w[0]);
  const uint64_t from =
      resolve(source, sourceRegister, kSourceWindow1.in(w[0]), kSourceWindow2.in(w[0]));
  const uint64_t to = resolve(destination, destinationRegister, kDestinationWindow1.in(w[0]),
                              kDestinationWindow2.in(w[0]));
  // The register side steps only with the increment bit; memory always steps.
  const bool step = kGenericIncrement.in(w[0]);
  // Only whole words move: a length of 10 bytes moves two.
  const uint32_t words = bytes / 4;
  // Memory that is RAM throughout is read or written in place, word by word as the bus would,
  // without a look-up of the bus for each word.
  Bus& bus = board_.bus();
  const auto ram = [&](bool isRegister, uint64_t address, bool forWriting) {
    return isRegister ? std::nullopt : bus.TryBytes(address, words * 4ull, forWriting);
  };
  const std::optional<std::span<std::byte>> sourceRam = ram(sourceRegister, from, false);
  // The target is looked up only when the source is not RAM in place, so at most one side bypasses
  // the bus.
  const std::optional<std::span<std::byte>> targetRam =
      sourceRam ? std::nullopt : ram(destinationRegister, to, true);
  for (uint32_t i = 0; i < words; ++i) {
    const uint64_t read = from + (!sourceRegister || step ? 4ull * i : 0);
    const uint64_t write = to + (!destinationRegister || step ? 4ull * i : 0);
    if (sourceRam) {
      uint32_t word = 0;
      std::memcpy(&word, sourceRam->data() + 4ull * i, sizeof word);
      bus.Write32(write, word);
    } else if (targetRam) {
      const uint32_t word = bus.Read32(read);
      std::memcpy(targetRam->data() + 4ull * i, &word, sizeof word);
    } else {
      bus.Write32(write, bus.Read32(read));
    }
  }
}

void PioDma::Update() {
  // The level follows both registers, so enabling an interrupt whose status bit is already set
  // raises the line at once.
  line_.Set((words_[kInterruptStatus / 4] & words_[kInterruptEnable / 4]) != 0);
}

}  // namespace rig::camera
