// The frame-history double: commands recorded, and the frames at their cadence.
#include "q6isp/common/imageflow/tests/chronel_double.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "hal/cpu.h"
#include "q6isp/common/imageflow/chronel_commands.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/local_pools.h"

namespace graph_test::doubles {
namespace {

// Stands in for the graph's frame history on two tasks. Graph commands go straight into the shared
// test log and are answered with 0, except numbered commands outside the setter range, which the
// base class handles. StreamStart publishes a start time and wakes the clock task, which sleeps
// until a frame is due and then signals tick_; the double's own task answers in SignalProcessor
// and builds and posts the due frames. The two tasks share the atomics in live_, so buffers, frame
// counts and the record of sent frames are touched while posting only by the double's task.
constexpr size_t kStackSize = 4096;
constexpr size_t kClockStackSize = 2048;
/// Room for 12 frames' own buffers (all but the metadata record and the hue map) in flight.
constexpr size_t kOwnBuffers = 12 * (ChronelDouble::kFrameBuffers - 2);
// The content of these buffers is never filled in here, so a token size is enough.
constexpr size_t kOwnBufferBytes = 64;
constexpr vrn::PlaneFormat kOwnBufferPlane{.size = kOwnBufferBytes};
constexpr uint64_t kTicksPerMs = base::kCounterHz / 1000;

/// The slots of the 10-buffer message that come from the frame history's pools.
constexpr size_t kMetaDataSlot = 1, kHueMapSlot = 3;
// Pool pins and message slots are numbered separately: slot 3 is filled from pool pin 2.
constexpr size_t kMetaDataPool = 1, kHueMapPool = 2;

constexpr CMultiFilter::Layout kLayout{
    .input_channels = kChannels,
    .output_channels = kChannels,
    .input_ports = 1,
    .output_ports = 1,
    .input_pins = ChronelDouble::kInputPins,
    .output_pins = ChronelDouble::kOutputPins,
    .pool_pins = ChronelDouble::kPoolPins,
};

// Not owned: the registering constructor sets it and the destructor of that same object clears it.
ChronelDouble* chronel = nullptr;

}  // namespace

ChronelDouble* Chronel() { return chronel; }
void StartFrames(size_t ch) {
  if (chronel != nullptr) chronel->StreamStart(ch);
}
void StopFrames(size_t ch) {
  if (chronel != nullptr) chronel->StreamStop(ch);
}
bool FrameSemaphoreSignalled(size_t ch) {
  return chronel != nullptr && ch < kChannels && chronel->SemaphoreSignalled(ch);
}

// The delegated constructor finishes first, so Chronel() does not hand out a double whose
// semaphores and buffers are still unset. A later registered double replaces an earlier one.
ChronelDouble::ChronelDouble(const char* name, CObject* parent, int priority, unsigned, unsigned)
    : ChronelDouble(name, parent, priority, Unregistered{}) {
  chronel = this;
}

ChronelDouble::ChronelDouble(const char* name, CObject* parent, int priority, Unregistered)
    : CChronelQ5(name, parent, priority, kLayout),
      tick_(os::AcquireSemaphore()),
      wake_(os::AcquireSemaphore()) {
  // Semaphores and buffers have to exist before the two tasks are spawned below, since both tasks
  // use them.
  for (os::Semaphore& semaphore : frameSemaphores_) semaphore = os::AcquireSemaphore();
  buffers_ = new CBufferPoolStatic(NameAppend("Frames"), this, kOwnBuffers,
                                   std::span(&kOwnBufferPlane, 1));
  // The clock's signal is handed to the filter's task as an extra semaphore; SignalProcessor is
  // where it is answered.
  const os::Semaphore extra[] = {tick_};
  Spawn(kStackSize, extra);
  // The name is a member so that its text outlives this constructor along with the clock task.
  clockName_ = NameAppend("Clock");
  clock_ = os::Spawn(clockName_, priority, kClockStackSize, &ChronelDouble::ClockTask, this);
}

ChronelDouble::~ChronelDouble() {
  // Both tasks end before the semaphores and buffers they use are given back.
  EndTask();
  os::Terminate(clock_);
  // An Unregistered double, or one already replaced, leaves the registered pointer alone.
  if (chronel == this) chronel = nullptr;
  os::ReturnSemaphore(wake_);
  for (const os::Semaphore semaphore : frameSemaphores_) os::ReturnSemaphore(semaphore);
  delete buffers_;
}

void ChronelDouble::Note(size_t ch, Op op, uint64_t a, uint64_t b, uint64_t c) const {
  Doubles().log.Record(Target::kChronel, ch, op, a, b, c);
}

// The graph's commands.

int ChronelDouble::Reset(size_t ch) {
  Note(ch, Op::kReset);
  return 0;
}
int ChronelDouble::PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) {
  Note(ch, Op::kPropertyWrite, id, value);
  // A channel out of range is still logged and acknowledged, but nothing is kept for it.
  if (ch >= kChannels) return 0;
  std::span<Property> kept = std::span(properties_[ch]).first(propertyCount_[ch]);
  // Overwriting in place keeps at most one entry per id, which PropertyRead relies on.
  for (Property& property : kept) {
    if (property.id == id) {
      property.value = value;
      return 0;
    }
  }
  // Once 32 different ids are kept, a further id is only logged and goes on reading as 0.
  if (propertyCount_[ch] < kMostProperties) properties_[ch][propertyCount_[ch]++] = {id, value};
  return 0;
}

int ChronelDouble::PropertyRead(unsigned long ch, unsigned int id, unsigned int* value) {
  Note(ch, Op::kPropertyRead, id);
  *value = 0;
  if (ch >= kChannels) return 0;
  for (const Property& property : std::span(properties_[ch]).first(propertyCount_[ch])) {
    if (property.id == id) *value = property.value;
  }
  return 0;
}
int ChronelDouble::SnapShot(unsigned long ch, sChronelSnapShot* record) {
  // Arguments: retain, the frame count and the bracket tag; the record is kept whole.
  if (record == nullptr) {
    Note(ch, Op::kSnapShot);
    return 0;
  }
  // The whole record goes along as bytes, so a test can check fields beyond the three arguments.
  Doubles().log.Record(Target::kChronel, ch, Op::kSnapShot,
                       {record->retain, record->frameCount, record->bracketTag},
                       std::as_bytes(std::span(record, 1)));
  return 0;
}
int ChronelDouble::GeneralProcessSessionStart(unsigned int type, uint16_t* session) {
  *session = nextSession_++;
  Note(0, Op::kGeneralProcessSessionStart, type, *session);
  return 0;
}
int ChronelDouble::GeneralProcessSessionStop(uint16_t session, uint16_t* out) {
  Note(0, Op::kGeneralProcessSessionStop, session);
  *out = session;
  return 0;
}
int ChronelDouble::CaptureConfig(unsigned long ch, unsigned int mode) {
  Note(ch, Op::kCaptureConfig, mode);
  return 0;
}
int ChronelDouble::LockLTM(unsigned long ch, bool lock) {
  Note(ch, Op::kLockLTM, lock);
  return 0;
}
int ChronelDouble::SlaveCameraProcessingConfig(unsigned long ch, unsigned int mode) {
  Note(ch, Op::kSlaveCameraProcessingConfig, mode);
  return 0;
}
int ChronelDouble::MultiCamSessionsCreate(unsigned int active, unsigned int count, const uint32_t*,
                                          const uint8_t*) {
  // The command names no channel, so it is logged under channel 0; the two arrays are not
  // recorded.
  Note(0, Op::kMultiCamSessionsCreate, active, count);
  return 0;
}
int ChronelDouble::FlushCapturedFrames(unsigned long ch) {
  Note(ch, Op::kFlushCapturedFrames);
  return 0;
}
int ChronelDouble::FlushMasterSlaveSyncFrames(unsigned long ch) {
  Note(ch, Op::kFlushMasterSlaveSyncFrames);
  return 0;
}
int ChronelDouble::CmdReleaseInternalBuffers(unsigned long ch) {
  Note(ch, Op::kCmdReleaseInternalBuffers);
  return 0;
}
int ChronelDouble::RegisterBankOpModeSet(unsigned long ch, eBankOpMode mode) {
  Note(ch, Op::kRegisterBankOpModeSet, mode);
  return 0;
}
int ChronelDouble::PDEEnable(unsigned long ch, bool enable, bool flag) {
  Note(ch, Op::kPDEEnable, enable, flag);
  return 0;
}

void ChronelDouble::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                    std::span<std::byte> extra) {
  const size_t ch = ChannelOfIndex(input);
  // The channel is checked before it is used to work out pipe indices. Both pins are accepted
  // because the two graphs bind this input differently. These messages bypass the base class, so
  // their references stay with the double.
  if (ch < kChannels && (input == PipeIndexGet(ch, 0, kGeneralProcessPin) ||
                         input == PipeIndexGet(ch, 0, kCommonGeneralProcessPin))) {
    KeepGeneralProcessMessage(ch, buffers, extra.size());
    return;
  }
  CMultiFilter::BufferProcessor(input, buffers, extra);
}

void ChronelDouble::KeepGeneralProcessMessage(size_t ch, std::span<CBuffer*> buffers,
                                              size_t extraSize) {
  const uint32_t taken = generalProcessTaken_[ch]++;
  // The count taken so far picks the ring slot: the ninth message (taken = 8) lands in slot 0 and
  // displaces the first.
  GeneralProcessMessage& kept = generalProcess_[ch][taken % kKeptMessages];
  // The message that this one displaces gives its references back.
  for (CBuffer*& buffer : kept.buffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
  // This is the count that arrived, not the count held: a message of 10 buffers gives 10 here
  // while only 8 pointers are kept. Bound any walk over the pointers by the array's size as well.
  kept.bufferCount = static_cast<uint32_t>(buffers.size());
  kept.extraSize = static_cast<uint32_t>(extraSize);
  for (size_t n = 0; n < buffers.size(); ++n) {
    if (n < kept.buffers.size()) {
      kept.buffers[n] = buffers[n];
    } else if (buffers[n] != nullptr) {
      // Buffers past the array have no place to be held, so their references are given back at
      // once.
      buffers[n]->Release();
    }
  }
  Note(ch, Op::kGeneralProcessMessage, buffers.size(), extraSize, taken);
}

const ChronelDouble::GeneralProcessMessage* ChronelDouble::GeneralProcessMessageGet(
    size_t ch, size_t n) const {
  const uint32_t taken = generalProcessTaken_[ch];
  const uint32_t kept = taken < kKeptMessages ? taken : kKeptMessages;
  if (ch >= kChannels || n >= kept) return nullptr;
  // Steps back from the next free slot to the oldest kept one. With 10 taken and 8 kept, n = 0
  // gives (10 - 8 + 0) % 8 = 2, and n = 7 gives slot 1, the newest.
  return &generalProcess_[ch][(taken - kept + n) % kKeptMessages];
}

int ChronelDouble::CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) {
  constexpr int kMostSetterKind = 63;
  // Kinds 1 to 63 are recorded here; anything else is left to the base class.
  if (kind <= 0 || kind > kMostSetterKind) {
    return CChronelQ5::CmdProcessor(kind, length, reply_capacity, arguments);
  }
  const auto bytes = std::span(static_cast<const std::byte*>(arguments), length);
  std::array<uint64_t, 3> words{};
  // Only whole words are read, and the rest stay 0: 20 bytes of arguments give two words. The copy
  // goes through memcpy because the argument block need not be aligned for 64-bit reads.
  for (size_t n = 0; n < words.size() && (n + 1) * sizeof(uint64_t) <= bytes.size(); ++n) {
    std::memcpy(&words[n], &bytes[n * sizeof(uint64_t)], sizeof(uint64_t));
  }
  // The first word is taken as the channel; a value out of range is logged under channel 0, with
  // the original still in the recorded words.
  Doubles().log.Record(Target::kChronel, words[0] < kChannels ? words[0] : 0,
                       ChronelOp(static_cast<uint32_t>(kind)), words, bytes);
  return 0;
}

void ChronelDouble::Started() { Note(0, Op::kStarted); }
void ChronelDouble::Stopped() { Note(0, Op::kStopped); }
void ChronelDouble::ChannelStarted(size_t ch) { Note(ch, Op::kChannelStarted); }
void ChronelDouble::ChannelStopped(size_t ch) {
  Note(ch, Op::kChannelStopped);
  // Stopping the channel also ends its frames, even if no capture double has called StopFrames.
  StreamStop(ch);
}

// The frames.

void ChronelDouble::StreamStart(size_t ch) {
  if (ch >= kChannels) return;
  // Counts and start time are reset before running is set with release order, so a task that sees
  // running with acquire order also sees the new start and a sent count of 0.
  Doubles().frames[ch] = {};
  live_[ch].sent.store(0, std::memory_order_relaxed);
  live_[ch].start.store(hal::Counter().count(), std::memory_order_relaxed);
  live_[ch].running.store(true, std::memory_order_release);
  os::Signal(wake_);
}

void ChronelDouble::StreamStop(size_t ch) {
  // Only the flag changes: a sleep under way still ends in a tick, which then posts nothing for
  // this channel.
  if (ch < kChannels) live_[ch].running.store(false, std::memory_order_release);
}

uint64_t ChronelDouble::DueOf(size_t ch, uint32_t n) const {
  // Callers check for a rate of 0 first, as it is the divisor. Each due time is computed from the
  // start, so rounding does not add up: at 30 frames per second, frame 2 is due 3/30 s after the
  // start.
  const uint32_t fps = Doubles().streams[ch].framesPerSecond;
  return live_[ch].start.load(std::memory_order_relaxed) +
         (uint64_t{n} + 1) * base::kCounterHz / fps;
}

void ChronelDouble::ClockTask() { static_cast<ChronelDouble*>(os::TaskArgument())->Clock(); }

/// Sleeps until the next frame of any channel is due, then has the double's task post it.
void ChronelDouble::Clock() {
  while (true) {
    uint64_t next = UINT64_MAX;
    for (size_t ch = 0; ch < kChannels; ++ch) {
      const FrameStream& stream = Doubles().streams[ch];
      if (!live_[ch].running.load(std::memory_order_acquire) || stream.framesPerSecond == 0 ||
          live_[ch].sent >= stream.count) {
        continue;
      }
      next = std::min(next, DueOf(ch, live_[ch].sent));
    }
    // No stream has frames left to send, so the clock blocks until StreamStart signals.
    if (next == UINT64_MAX) {
      os::Wait(wake_);
      continue;
    }
    const uint64_t now = hal::Counter().count();
    // Rounded up so that the clock does not wake before the frame is due: one tick over 1 ms
    // sleeps 2 ms. A frame already due still costs 1 ms, which gives the double's task time to
    // advance sent instead of being signalled in a tight loop.
    const uint64_t wait = next > now ? (next - now + kTicksPerMs - 1) / kTicksPerMs : 1;
    os::Sleep(static_cast<int>(wait));
    os::Signal(tick_);
  }
}

int ChronelDouble::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore != tick_) return 0;
  const uint64_t now = hal::Counter().count();
  // The tick does not say which channel is due, so all are checked against the same time.
  for (size_t ch = 0; ch < kChannels; ++ch) PostDue(ch, now);
  return 0;
}

void ChronelDouble::PostDue(size_t ch, uint64_t now) {
  const FrameStream& stream = Doubles().streams[ch];
  Live& live = live_[ch];
  // Catches up on every frame due by now, and looks at running again before each so that a stop
  // takes effect between frames.
  while (live.running.load(std::memory_order_acquire) && stream.framesPerSecond != 0 &&
         live.sent < stream.count && DueOf(ch, live.sent) <= now) {
    PostFrame(ch, live.sent);
    // Advances for starved and refused frames too, so a lost frame leaves a gap in the numbers and
    // is not retried.
    live.sent.fetch_add(1, std::memory_order_release);
  }
}

void ChronelDouble::PostFrame(size_t ch, uint32_t number) {
  FrameCounts& counts = Doubles().frames[ch];
  std::array<CBuffer*, kFrameBuffers> buffers{};
  if (!FillBuffers(ch, buffers)) {
    ++counts.starved;
  } else {
    FillMetaData(ch, number, *buffers[kMetaDataSlot]);
    const FrameStream& stream = Doubles().streams[ch];
    const ChannelRecord& record = Doubles().channels[ch];
    const q6isp::wire::sFrameExtraInfo info{
        .frameNumber = number,
        .width = record.width,
        .height = record.height,
        .bank = number & 1,
        .semaphoreA = stream.liveSemaphore != 0 ? static_cast<uint64_t>(frameSemaphores_[ch]) : 0,
        .captureMode = stream.captureMode,
        .syncGroupSize = stream.syncGroupSize,
        .frameKind = stream.frameKind,
        .option = stream.option,
    };
    // Recorded before the post, because the receiver may route the frame on before Post returns.
    sent_[ch][number % kRemembered] = {
        .number = number, .firstThree = {buffers[0], buffers[1], buffers[2]}, .info = info};
    CPipe* out = OutputGet(ch, 0, 0);
    const vrnMsg message = vrnMsg::Buffers(NextMessageSequence(), buffers, base::BytesOf(info));
    if (out != nullptr && out->Post(message, os::kNoWait) == 0) {
      ++counts.posted;
    } else {
      ++counts.refused;
    }
  }
  // Runs for posted, refused and starved frames alike; after starvation the unfilled slots are
  // null.
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  // Sticky: one sighting holds until StreamStart resets the counts.
  if (os::IsSignalled(frameSemaphores_[ch])) counts.semaphoreSignalled = 1;
}

bool ChronelDouble::OwnBuffersBack() const {
  return buffers_->BufferInPoolGet() == buffers_->BufferTotGet();
}

bool ChronelDouble::RoutedAsSent(size_t ch, uint32_t number, std::span<CBuffer* const> firstThree,
                                 const q6isp::wire::sFrameExtraInfo& info) const {
  if (ch >= kChannels || firstThree.size() != 3) return false;
  // Frame 40 shares slot 8 with frame 8, so the stored number must match too. A slot never written
  // holds UINT32_MAX and does not pass for frame 0.
  const Sent& sent = sent_[ch][number % kRemembered];
  // Fields not named here are 0, so the byte comparison fails if the semaphore, sync group size,
  // frame kind or option was carried over.
  const q6isp::wire::sFrameExtraInfo expected{.frameNumber = sent.info.frameNumber,
                                              .width = sent.info.width,
                                              .height = sent.info.height,
                                              .bank = sent.info.bank,
                                              .captureMode = sent.info.captureMode};
  return sent.number == number && std::ranges::equal(sent.firstThree, firstThree) &&
         std::memcmp(&expected, &info, sizeof info) == 0;
}

/// Every slot's buffer, or false when one is missing (the slots taken stay for the caller to
/// release).
bool ChronelDouble::FillBuffers(size_t ch, std::array<CBuffer*, kFrameBuffers>& buffers) {
  CBufferPool* meta = BufferPoolGet(ch, 0, kMetaDataPool);
  if (meta == nullptr) return false;
  buffers[kMetaDataSlot] = meta->Get(os::kNoWait);
  if (buffers[kMetaDataSlot] == nullptr) return false;
  // The hue map is optional: without a pool or a free buffer its slot stays null and the frame is
  // still sent.
  if (CBufferPool* hueMaps = BufferPoolGet(ch, 0, kHueMapPool)) {
    buffers[kHueMapSlot] = hueMaps->Get(os::kNoWait);
  }
  for (size_t slot = 0; slot < kFrameBuffers; ++slot) {
    if (slot == kMetaDataSlot || slot == kHueMapSlot) continue;
    buffers[slot] = buffers_->Get(os::kNoWait);
    if (buffers[slot] == nullptr) return false;
  }
  return true;
}

void ChronelDouble::FillMetaData(size_t ch, uint32_t number, CBuffer& buffer) const {
  const std::span<std::byte> bytes = buffer.DataGet(0);
  // A buffer too small for the record is left untouched, and the frame goes out all the same.
  if (bytes.size() < sizeof(q6isp::sMetaData)) return;
  // Pool buffers are reused, so fields not set below would otherwise show an earlier frame's
  // values.
  std::memset(bytes.data(), 0, sizeof(q6isp::sMetaData));
  const ChannelRecord& record = Doubles().channels[ch];
  auto& head = base::View<q6isp::sMetaData>(bytes)->head;
  head.valid = 1;
  head.frameNumber = number;
  head.width = record.width;
  head.height = record.height;
  head.dataSource = static_cast<uint32_t>(ch);
  head.pixelFormat = record.pixelFormat;
  head.streamWord = q6isp::stream_word::kPixelFormat.of(record.pixelFormat);
  buffer.PayloadSet(sizeof(q6isp::sMetaData));
}

}  // namespace graph_test::doubles
