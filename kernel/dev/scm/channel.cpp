/*
 * Drives one channel through its registers: a program is loaded, a run is started by request,
 * period or trigger, and the samples are taken from a ring in memory. The hardware advances the
 * write pointer; the driver keeps its own read index and writes it back as samples are consumed.
 * Buffers are replaced only once the channel is idle. Interrupt handlers share the control
 * register with ordinary calls, so changes to it go through one masked update. Bus recovery saves
 * the channel's state, spends a pending run, restores the registers and then tells the user.
 */
#include "kernel/dev/scm/channel.h"

#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/dev/support.h"

namespace {

namespace scm = kernel::wire::scm;
using namespace scm::channel;

/// Control bits that act when they are written as 1, so a read-modify-write leaves them out.
constexpr uint32_t kActionBits = kSingleRun.mask() | kOverrun.mask();

constexpr base::Bit kUnsupportedLoadOption{0};
constexpr uint32_t kI2cElementBits = 8;
constexpr uint32_t kI2cDelays = kFirstDelay.of(1) | kSecondDelay.of(1);

constexpr bool IsElementWidth(uint32_t bits) { return bits == 8 || bits == 16 || bits == 32; }

}  // namespace

MRL_status _mrl_scm_pack_program(std::span<const std::byte> elements, uint32_t element_bits,
                                 std::span<uint32_t> words) {
  if (!IsElementWidth(element_bits)) return MRL_ST_BAD_ARGUMENT;
  const size_t width = element_bits / 8;
  // The division rounds up, so a trailing partial element gets a word of its own: 5 bytes at 16
  // bits need 3 words, and the last holds one byte and zeros. Checking here keeps the loop inside
  // the span.
  if (words.size() < base::DivideRoundingUp(elements.size(), width)) return MRL_ST_TOO_SMALL;
  for (auto word = words.begin(); !elements.empty(); ++word) {
    const size_t length = std::min(width, elements.size());
    *word = 0;
    std::memcpy(&*word, elements.data(), length);
    elements = elements.subspan(length);
  }
  return MRL_ST_OK;
}

// Registers.

uint32_t mrl_scm_channel::control() const { return registers_.read32(kControl); }

void mrl_scm_channel::UpdateControl(auto part, auto value) {
  const kernel::InterruptsMasked masked;
  // Interrupts are masked because the event handlers change this register too. The action bits are
  // dropped before the new part goes in, so a caller can still set one on purpose while the others
  // are not triggered by accident.
  registers_.write32(kControl, part.with(control() & ~kActionBits, value));
}

void mrl_scm_channel::WaitUntil(auto done) const {
  // A channel that does not get there within idle_timeout_ is fatal, so callers need not handle a
  // failure.
  if (!kernel::PollFor(_mrl_timebase_ticks_to_us(idle_timeout_), done)) {
    MRL_abort("SCMto:%u", index_);
  }
}

void mrl_scm_channel::WaitForIdle() const {
  WaitUntil([this] { return kIdle.in(control()); });
}

void mrl_scm_channel::WriteAddress(uint32_t offset, hal::BusAddress address) {
  registers_.write32(offset + sizeof(uint32_t), base::High32(address.value()));
  registers_.write32(offset, base::Low32(address.value()));
}

hal::BusAddress mrl_scm_channel::ReadAddress(uint32_t offset) const {
  // The halves are read separately, so a pointer that moves in between can give a mixed value.
  // WordsWaiting reads only the low half for that reason.
  const uint32_t low = registers_.read32(offset);
  return hal::BusAddress(base::Join32(registers_.read32(offset + sizeof low), low));
}

uint64_t mrl_scm_channel::LastEventTime() const { return ReadAddress(kLastEventTime).value(); }

// Configuration.

void mrl_scm_channel::ConfigureI2c(const mrl_scm_channel_config& config) {
  // The whole register is written, which turns off the enable and interrupt bits while the rest is
  // set up, and the overrun bit acts because it is written as 1.
  registers_.write32(kControl, kOverrun.mask());
  element_bits_ = kI2cElementBits;
  registers_.write32(kChipSelects, 0);
  registers_.write32(kDelays, kI2cDelays);
  WriteAddressing(config);
}

MRL_status mrl_scm_channel::ConfigureSpi(const mrl_scm_channel_config& config,
                                         const scm::BusDescriptor& descriptor,
                                         uint32_t module_hertz) {
  using kernel::scm::Periods;
  // The address is looked up before the first register write, so a failure leaves the channel as
  // it was.
  const std::optional<hal::BusAddress> address = hal::BusAddressOf(&descriptor_);
  if (!address) return MRL_ST_NOT_FOUND;
  registers_.write32(kControl, kOverrun.mask());
  descriptor_ = descriptor;
  // The module gets the address of this member, so the copy must have left the cache before the
  // address is written, and the channel object must stay where it is.
  MRL_cache_clean(&descriptor_, sizeof descriptor_);
  WriteAddress(kDescriptorAddress, *address);
  element_bits_ = config.word_bits;

  uint32_t chip_selects = 0;
  for (const mrl_scm_chip_select& entry : config.used_chip_selects()) {
    // Entries with indexes 0 and 2 give a mask of 5.
    chip_selects |= base::Bit{entry.index}.mask();
  }
  registers_.write32(kChipSelects, chip_selects);
  // There is one delay register for the channel, so the delays of the first entry serve for all of
  // its chip selects.
  const mrl_scm_chip_select& first = config.chip_selects.front();
  registers_.write32(kDelays,
                     kFirstDelay.of(Periods(module_hertz, first.first_delay_microseconds)) |
                         kSecondDelay.of(Periods(module_hertz, first.second_delay_microseconds)));
  WriteAddressing(config);
  return MRL_ST_OK;
}

void mrl_scm_channel::WriteAddressing(const mrl_scm_channel_config& config) {
  registers_.write32(kAddressing, kDeviceAddress.of(config.device_address) |
                                      kLinked.of(config.linked) |
                                      kLinkedChannel.of(config.linked_channel) |
                                      kLinkMode.of(config.link_mode) | kEventAcknowledge.mask());
  // The register is written whole, so the time stamp choice is put back from timestamps_ to
  // survive a new configuration.
  registers_.write32(kTransfer, kTransferSetting.of(config.transfer_setting) |
                                    kLinkedCount.of(config.linked_count) |
                                    kTimestamps.of(timestamps_));
}

// The program.

MRL_status mrl_scm_channel::LoadProgram(hal::BusAddress address, uint32_t words, bool external,
                                        uint32_t options) {
  if (kUnsupportedLoadOption.in(options)) return MRL_ST_NOT_SUPPORTED;
  // Bad requests are refused before the wait, so the loaded program stays in place. The wait then
  // keeps a run from seeing its program change underneath it.
  if (words > kProgramWords.max()) return MRL_ST_BAD_ARGUMENT;
  WaitForIdle();
  WriteAddress(kProgramAddress, address);
  registers_.write32(kProgramLength, kProgramWords.of(words) | kExternalProgram.of(external));
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::UseProgram(std::span<uint32_t> program, bool external) {
  const std::optional<hal::BusAddress> address = hal::BusAddressOf(program.data());
  if (!address) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(LoadProgram(*address, program.size(), external));
  // The span is recorded only after the load has succeeded. SetUp also comes through here, with
  // words that program_ already holds.
  program_.Borrow(program);
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::SetUp(std::span<const std::byte> elements, uint32_t words_per_sample,
                                  uint32_t samples) {
  if (!IsElementWidth(element_bits_) || elements.empty()) return MRL_ST_BAD_ARGUMENT;
  // No run may start while the buffers are being replaced.
  const bool was_enabled = kEnable.in(control());
  // This also waits for a run under way. If a later step fails, the function returns with the
  // channel still disabled.
  Enable(false);

  MRL_TRY(program_.Allocate(base::DivideRoundingUp<size_t>(elements.size(), element_bits_ / 8)));
  MRL_TRY(_mrl_scm_pack_program(elements, element_bits_, program_.words()));
  // The module reads the program from memory, so the packed words have to leave the cache first.
  program_.Clean();
  MRL_TRY(UseProgram(program_.words()));

  // stride() depends on this field, so it is set before the ring is sized. Two words a sample and
  // 4 samples, without time stamps, make 8 words.
  words_per_sample_ = words_per_sample;
  MRL_TRY(ring_.Allocate(size_t{stride()} * samples));
  ring_.Clean();
  MRL_TRY(SetBuffer(ring_.words(), words_per_sample, samples));
  return Enable(was_enabled);
}

// What starts a run.

MRL_status mrl_scm_channel::Enable(bool on) {
  UpdateControl(kEnable, on);
  // Once disabling returns, no run is using the buffers, which is what SetUp and Stop depend on.
  if (!on) WaitForIdle();
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::RunOnce() {
  // The bit stays set while a request is pending, so a second request has to wait or it would
  // merge with the first. The call does not wait for the new run to end.
  WaitUntil([this] { return !kSingleRun.in(control()); });
  UpdateControl(kSingleRun, true);
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::SetPeriod(bool on, uint32_t period) {
  if (period > kPeriodLessOne.max()) return MRL_ST_BAD_ARGUMENT;
  registers_.write32(kPeriod, kPeriodEnable.of(on) | kPeriodLessOne.of(period));
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::SetTrigger(bool on, bool active_high) {
  // OnDataEvent changes the same addressing register, so both updates happen with interrupts
  // masked. The polarity is set before the trigger is switched on, so that no run starts on the
  // wrong level.
  const kernel::InterruptsMasked masked;
  if (on) registers_.update32(kAddressing, kTriggerActiveHigh, active_high);
  UpdateControl(kTriggered, on);
  return MRL_ST_OK;
}

void mrl_scm_channel::SetOneShot(bool on) { registers_.update32(kTransfer, kOneShot, on); }

MRL_status mrl_scm_channel::Stop() {
  // The channel has to be idle before its memory is released. Buffers that the caller supplied are
  // not owned, so they stay loaded.
  Enable(false);
  DisableInterrupts();
  SetPeriod(false, 0);
  if (program_.owned()) {
    program_.Release();
    registers_.write32(kProgramLength, 0);
  }
  return ring_.owned() ? SetBuffer({}, 0, 0) : MRL_ST_OK;
}

// The ring.

uint32_t mrl_scm_channel::stride() const {
  return words_per_sample_ + (timestamps_ ? scm::kTimestampWords : 0);
}

void mrl_scm_channel::SetTimestamps(bool on) {
  timestamps_ = on;
  registers_.update32(kTransfer, kTimestamps, on);
}

MRL_status mrl_scm_channel::SetBuffer(std::span<uint32_t> buffer, uint32_t words_per_sample,
                                      uint32_t samples) {
  if (words_per_sample > kWordsPerSample.max()) return MRL_ST_BAD_ARGUMENT;
  // The product is formed in 64 bits, so a huge sample count cannot wrap round and pass the size
  // test. Zero samples need no memory and take the ring away.
  const uint64_t needed =
      uint64_t{samples} * (words_per_sample + (timestamps_ ? scm::kTimestampWords : 0));
  if (buffer.size() < needed) return MRL_ST_TOO_SMALL;
  const std::optional<hal::BusAddress> address =
      needed != 0 ? hal::BusAddressOf(buffer.data()) : hal::BusAddress();
  if (!address) return MRL_ST_BAD_ARGUMENT;

  WaitForIdle();
  LoadRing(*address, needed, words_per_sample);
  // Only whole samples are kept, so none straddles the end of the ring. With 3 words a sample and
  // 100 samples, a buffer of 350 words is used up to word 300.
  ring_.Borrow(buffer.first(needed));
  ring_address_ = *address;
  words_per_sample_ = words_per_sample;
  read_index_ = 0;
  return MRL_ST_OK;
}

void mrl_scm_channel::LoadRing(hal::BusAddress address, uint32_t ring_words,
                               uint32_t words_per_sample) {
  WriteAddress(kRingAddress, address);
  registers_.write32(kRingWords, ring_words);
  WriteAddress(kReadPointer, address);
  // The strobe goes last, when address, size and read pointer are in place, and the poll waits
  // until the module has dropped the bit.
  registers_.write32(kSample, kWordsPerSample.of(words_per_sample) | kLoadStrobe.mask());
  kernel::Poll([this] { return !kLoadStrobe.in(registers_.read32(kSample)); });
}

MRL_status mrl_scm_channel::ResetBuffer(uint32_t* samples_dropped) {
  // The count has to be taken before LoadRing moves the pointers back to the start.
  if (samples_dropped != nullptr) {
    *samples_dropped = ring_words() != 0 ? WordsWaiting() / stride() : 0;
  }
  LoadRing(ring_address_, ring_words(), words_per_sample_);
  read_index_ = 0;
  return MRL_ST_OK;
}

uint32_t mrl_scm_channel::WordsWaiting() const {
  // The ring is far smaller than 4 GiB, so the pointer's low word is enough and cannot tear.
  const uint32_t written = registers_.read32(kWritePointer) - base::Low32(ring_address_.value());
  // The unsigned subtraction stays right when the ring crosses a 4 GiB boundary: a start of
  // 0xFFFFFFF0 and a pointer of 0x10 give 0x20 bytes, which is index 8.
  const uint32_t write_index = written / sizeof(uint32_t);
  // Equal indexes mean either an empty or a full ring, and only the hardware's full bit tells them
  // apart.
  if (write_index == read_index_) return kBufferFull.in(control()) ? ring_words() : 0;
  // Adding the ring size first keeps the difference from going below zero: in a ring of 12 words,
  // write index 2 and read index 8 leave 6 words. Callers rule out an empty ring before they get
  // here.
  return (write_index + ring_words() - read_index_) % ring_words();
}

MRL_status mrl_scm_channel::SamplesAvailable(uint32_t& count) const {
  count = 0;
  if (ring_words() == 0) return MRL_ST_NOT_READY;
  // An incomplete sample is not counted: 7 words with a stride of 3 are 2 samples.
  count = WordsWaiting() / stride();
  return MRL_ST_OK;
}

std::span<const uint32_t> mrl_scm_channel::NextSample() const {
  if (!base::Fits(read_index_, stride(), ring_words())) return {};
  const std::span<const uint32_t> sample = ring_.words().subspan(read_index_, stride());
  // The module writes the ring behind the cache, so old lines are discarded before the sample is
  // read. Whether a sample is waiting at all is for the caller to check.
  MRL_dcache_invalidate(sample.data(), sample.size_bytes());
  return sample;
}

MRL_status mrl_scm_channel::Consume(uint32_t samples) {
  uint32_t available;
  MRL_TRY(SamplesAvailable(available));
  if (samples > available) return MRL_ST_BAD_ARGUMENT;
  if (samples == 0) return MRL_ST_OK;
  const kernel::InterruptsMasked masked;
  // In a ring of 12 words with a stride of 3, taking 2 samples at index 9 leads to index 3.
  // Writing the pointer afterwards gives the space back to the module.
  read_index_ = (read_index_ + samples * stride()) % ring_words();
  WriteAddress(kReadPointer, ring_address_ + read_index_ * sizeof(uint32_t));
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::Read(std::span<std::byte> data, base::Ticks* timestamp) {
  if (!IsElementWidth(element_bits_)) return MRL_ST_BAD_ARGUMENT;
  if (ring_words() == 0) return MRL_ST_NOT_READY;
  const uint32_t waiting = WordsWaiting();
  if (waiting == 0) return MRL_ST_EMPTY;
  const std::span<const uint32_t> sample = NextSample();
  if (waiting < stride() || sample.empty()) return MRL_ST_TOO_SMALL;

  const size_t width = element_bits_ / 8;
  // A buffer that is too small is refused before anything is consumed, so the same sample can be
  // read again. Three words at 16 bits need 6 bytes.
  if (data.size() < words_per_sample_ * width) return MRL_ST_DEVICE_ERROR;
  // The time stamp, if there is one, lies in front, so the data are the last words of the sample.
  for (const uint32_t word : sample.last(words_per_sample_)) {
    std::memcpy(data.data(), &word, width);
    data = data.subspan(width);
  }
  if (timestamps_ && timestamp != nullptr) {
    const auto stamp = *base::Load<scm::Timestamp>(std::as_bytes(sample));
    *timestamp = base::Ticks(base::Join32(scm::Timestamp::kHighBits.in(stamp.high), stamp.low));
  }
  // The sample is released only after it has been copied, since the module may then overwrite it.
  MRL_TRY(Consume(1));
  if (!kOverrun.in(control())) return MRL_ST_OK;
  // The caller has its sample even when an overrun is reported. Writing the bit as 1 acknowledges
  // it, so that the next report stands for a new loss.
  UpdateControl(kOverrun, true);
  return MRL_ST_SCM_OVERRUN;
}

// Events.

MRL_status mrl_scm_channel::SetWatermark(uint32_t samples) {
  if (samples > kWatermark.max()) return MRL_ST_BAD_ARGUMENT;
  UpdateControl(kWatermark, samples);
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::SetCallback(mrl_scm_event event, mrl_callback<> callback,
                                        uint32_t watermark) {
  const kernel::InterruptsMasked masked;
  switch (event) {
    case mrl_scm_event::kData:
      // A watermark out of range returns before the old callback is replaced.
      MRL_TRY(SetWatermark(watermark));
      on_data_ = callback;
      UpdateControl(kDataInterrupt, bool{callback});
      return MRL_ST_OK;
    case mrl_scm_event::kType1:
      on_type1_ = callback;
      UpdateControl(kType1Interrupt, bool{callback});
      return MRL_ST_OK;
    // Errors have no interrupt bit of their own; ReportRecovery makes this call.
    case mrl_scm_event::kError:
      on_error_ = callback;
      return MRL_ST_OK;
  }
  return MRL_ST_BAD_ARGUMENT;
}

MRL_status mrl_scm_channel::EnableInterrupt(mrl_scm_event event) {
  if (event > mrl_scm_event::kType1) return MRL_ST_BAD_ARGUMENT;
  UpdateControl(event == mrl_scm_event::kData ? kDataInterrupt : kType1Interrupt, true);
  return MRL_ST_OK;
}

MRL_status mrl_scm_channel::DisableInterrupts() {
  UpdateControl(kDataInterrupt, false);
  UpdateControl(kType1Interrupt, false);
  return MRL_ST_OK;
}

void mrl_scm_channel::OnDataEvent() {
  // The interrupt goes off before the callback, so a callback that calls EnableInterrupt is not
  // undone afterwards.
  UpdateControl(kDataInterrupt, false);
  registers_.update32(kAddressing, kEventAcknowledge, true);
  on_data_();
}

void mrl_scm_channel::OnType1Event() {
  UpdateControl(kType1Interrupt, false);
  on_type1_();
}

// Recovery of the bus, in interrupt context.

void mrl_scm_channel::Suspend() {
  // A second call before ReportRecovery must not save again, because it would record the control
  // word with the channel already disabled.
  if (!suspended_) {
    const uint32_t word = control();
    suspended_ = {.control = word,
                  .write_pointer = ReadAddress(kWritePointer),
                  .read_pointer = ReadAddress(kReadPointer),
                  .run_lost = kSingleRun.in(word)};
  }
  // Unlike Enable(false), this does not wait for the channel to become idle.
  UpdateControl(kEnable, false);
}

hal::BusAddress mrl_scm_channel::NoteBusError() {
  ++error_count_;
  // Suspend must have run first, as suspended_ is used without a check.
  suspended_->run_lost = true;
  return ReadAddress(kProgramAddress);
}

/// A single run cannot be called off, so it is spent on a program that does nothing.
void mrl_scm_channel::FlushPendingRun(hal::BusAddress scratch) {
  if (!kSingleRun.in(suspended_->control)) return;
  const hal::BusAddress program = ReadAddress(kProgramAddress);
  const uint32_t program_length = registers_.read32(kProgramLength);
  const uint32_t addressing = registers_.read32(kAddressing);
  const uint32_t period = registers_.read32(kPeriod);

  WriteAddress(kProgramAddress, scratch);
  registers_.write32(kProgramLength, 1);
  // The scratch memory holds one program word followed by room for one time stamp. The sample
  // itself has no data words.
  LoadRing(scratch + sizeof(uint32_t), scm::kTimestampWords, 0);
  registers_.write32(kAddressing, kEventAcknowledge.mask());
  registers_.write32(kPeriod, kPeriodEnable.with(period, false));
  // Enable and the single run are the only bits set, so no interrupt of this channel is on during
  // the empty run.
  registers_.write32(kControl, kEnable.mask() | kSingleRun.mask());
  WaitUntil([this] { return !kSingleRun.in(control()); });
  registers_.write32(kControl, 0);

  WriteAddress(kProgramAddress, program);
  registers_.write32(kProgramLength, program_length);
  LoadRing(ring_address_, ring_words(), words_per_sample_);
  // LoadRing has put the read pointer at the start of the ring, so the saved one must be written
  // after it.
  WriteAddress(kReadPointer, suspended_->read_pointer);
  if (suspended_->write_pointer != suspended_->read_pointer ||
      kBufferFull.in(suspended_->control)) {
    WriteAddress(kWritePointer, suspended_->write_pointer);
  }
  registers_.write32(kAddressing, addressing | kEventAcknowledge.mask());
  registers_.write32(kPeriod, period);
}

// Leaving out the action bits keeps the spent run from being requested again, and an overrun stays
// pending for Read to report.
void mrl_scm_channel::Resume() { registers_.write32(kControl, suspended_->control & ~kActionBits); }

/// Every user looks at its ring again; one whose run was lost hears of that first.
void mrl_scm_channel::ReportRecovery() {
  // The flag is copied because the reset discards it. The saved state is gone before user code
  // runs, so a later Suspend saves afresh.
  const bool run_lost = suspended_->run_lost;
  suspended_.reset();
  if (run_lost) on_error_();
  on_data_();
}
