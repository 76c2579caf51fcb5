/*
 * Models the audio hardware as register blocks on the bus and a periodic timer that plays samples
 * into the microphones' DMA FIFO. The constructor maps the blocks and starts the timer; after that
 * the state of the registers decides whether Tick delivers. Delivering checks the power domain,
 * the frame sync and the receiver, and Tick adds the checks for samples and an enabled FIFO.
 */
#include "rig/devices/aop/audio_soc.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "zizov/wire/audio_soc.h"

namespace rig {
namespace {

namespace soc = spu::audio_soc;

std::vector<kernel::wire::pmgr::Domain> Domains() {
  std::vector<kernel::wire::pmgr::Domain> domains;
  for (uint32_t index = 0; index < std::size(soc::kDomainKeys); ++index)
    domains.push_back(soc::DomainRow(index));
  return domains;
}

constexpr uint32_t kMcaDomain = 1;
/// One push a millisecond: 16 frames.
constexpr auto kTick = std::chrono::milliseconds(1);
constexpr uint32_t kFramesPerTick = AudioSoc::kRate / 1000;

bool IsResetWord(uint64_t offset) {
  using namespace soc::mca;
  for (const uint32_t word : {kClockGen, kSyncGen, kRxSerDesA, kTxSerDesA, kRxSerDesB, kTxSerDesB})
    if (offset == word) return true;
  return false;
}

}  // namespace

bool AudioClockGenerators::IsRunning(uint32_t key) const {
  // Keys count from the start of the whole block but the storage holds one page, so the page's
  // offset comes off first. A key must not lie below kClockGenPage.
  return soc::clock_gen::kEnable.in(Peek32(key - soc::kClockGenPage));
}

uint32_t AudioClockGenerators::Select(uint32_t key) const {
  return static_cast<uint32_t>(soc::clock_gen::kSource.in(Peek32(key - soc::kClockGenPage)));
}

uint64_t AudioClockGenerators::Read(uint64_t offset, unsigned size) {
  uint64_t value = Peek(offset, size);
  // A register that was never written gets a fresh false entry and reads as idle. Clearing the
  // flag below lets a polling loop end on its second read.
  bool& busy = busy_[offset];
  if (busy) value |= soc::clock_gen::kBusy.mask();
  busy = false;
  return value;
}

void AudioClockGenerators::Write(uint64_t offset, unsigned size, uint64_t value) {
  // Busy comes from busy_ alone, so writing back a value that was read while busy does not make
  // the bit stick.
  Poke(offset, size, value & ~soc::clock_gen::kBusy.mask());
  busy_[offset] = true;
}

unsigned McaBlock::resets(uint32_t offset) const {
  const auto found = resets_.find(offset);
  return found == resets_.end() ? 0 : found->second;
}

void McaBlock::Write(uint64_t offset, unsigned size, uint64_t value) {
  // The bit is counted and dropped before the word is stored, so a poll for the end of the reset
  // succeeds at once. In other words of the block it is stored as written.
  if (IsResetWord(offset) && soc::mca::kReset.in(value)) {
    ++resets_[offset];
    value &= ~soc::mca::kReset.mask();
  }
  Poke(offset, size, value);
}

uint64_t DmaFifoRegisters::Read(uint64_t offset, unsigned size) {
  namespace df = soc::dma_fifo;
  // The level replaces bits 16-22 of the stored word: a level of 5 reads as 0x50000 there.
  if (offset == df::kFill) return (Peek(offset, size) & ~0x7F0000ull) | (level_ & 0x7F) << 16;
  if (offset == df::kPop) {
    // A pop counts even when the FIFO is empty or stuck and the level stays as it is.
    ++pops_;
    if (level_ > 0 && !stuck_) --level_;
  }
  return Peek(offset, size);
}

AudioSoc::AudioSoc(Board& board)
    : power_manager_(board, "audio power manager", soc::kPowerManagerBase, soc::kPowerManagerSize,
                     Domains()),
      shim_(board, "audio shim", soc::kShimBase, soc::kShimSize),
      mic_dma_(board, "audio mic dma", soc::kMicDmaBase, soc::kMicDmaSize),
      timer_(board, [this] { Tick(); }) {
  board.bus().AddDevice("audio clock generators", soc::kClockGenBase + soc::kClockGenPage,
                        soc::kClockGenPageSize, clocks_);
  for (size_t index = 0; index < mcas_.size(); ++index) {
    mcas_[index] = std::make_unique<McaBlock>();
    board.bus().AddDevice("audio mca " + std::to_string(index), soc::kMcaBase[index], soc::kMcaSize,
                          *mcas_[index]);
  }
  mic_fifo_ = &mic_dma_.AddFifos(0, soc::kMicDmaFifoBase);
  board.bus().AddDevice("audio mic fifo", soc::kMicFifoBase, soc::kMicFifoSize, hardware_fifo_);
  // Started only after mcas_ and mic_fifo_ are set, because Tick goes through both.
  timer_.StartPeriodic(kTick);
  ad5860_[2] = 0xA8;  // Normal operation; the upper bits are the chip's own.
}

void AudioSoc::Play(std::vector<int16_t> samples) {
  samples_ = std::move(samples);
  position_ = 0;
}

bool AudioSoc::PlayFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  // An odd last byte is dropped: 9 bytes make 4 samples.
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  Play(std::move(samples));
  return true;
}

bool AudioSoc::Delivering() {
  return power_manager_.IsOn(kMcaDomain) && mcas_[0]->ClockedBySync() &&
         mcas_[0]->ReceiverOn(soc::mca::kRxSerDesA);
}

void AudioSoc::Tick() {
  const bool delivering = Delivering();
  // Only the change from off to on rewinds. It is noted before the checks below, so it rewinds
  // even while the FIFO is disabled.
  if (delivering && !was_delivering_) position_ = 0;
  was_delivering_ = delivering;
  // Trailing samples that fill no frame of four are not played. With no whole frame Tick must
  // return early, or the modulo below would divide by zero.
  const size_t frames = samples_.size() / 4;
  if (!delivering || frames == 0 || !mic_fifo_->IsEnabled(Shim::Direction::kReceive)) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(kFramesPerTick * kFrameBytes);
  for (uint32_t f = 0; f < kFramesPerTick; ++f) {
    for (uint32_t c = 0; c < 4; ++c) {
      const auto sample = static_cast<uint16_t>(samples_[position_ * 4 + c]);
      bytes.push_back(static_cast<uint8_t>(sample));
      bytes.push_back(static_cast<uint8_t>(sample >> 8));
    }
    // The wrap can fall inside a tick: with 10 frames, a tick from 0 plays 0-9 and 0-5 and leaves
    // the position at 6.
    position_ = (position_ + 1) % frames;
  }
  mic_fifo_->Push(bytes);
  frames_delivered_ += kFramesPerTick;
}

}  // namespace rig
