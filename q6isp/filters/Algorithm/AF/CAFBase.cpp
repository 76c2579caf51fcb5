// Command posting, parking until the frame trigger, and the output buffer of the focus filter.
#include "q6isp/filters/Algorithm/AF/CAFBase.h"

#include <algorithm>
#include <cstring>

#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/Algorithm/AF/CAFBase";
/// The debug level at which a lost command is logged.
constexpr int kLostCommandLevel = 10;
}  // namespace

// Both queues draw on the one pool, so an entry can move from pending to ready without a copy, and
// either queue has room for all 16 entries. The pool is declared before the queues, so it is built
// first and destroyed last.
CAFBase::CAFBase(const char* name, CObject* parent, int priority, size_t channelCount)
    : CMultiFilter(name, parent, priority, channelCount, channelCount, kInputPorts, kOutputPorts, 1,
                   1, kPools),
      cmdEntryPool(kCmdEntries, kCmdEntrySize, 8),
      readyCmdQueue(&cmdEntryPool, this, kCmdEntries),
      pendingCmdQueue(&cmdEntryPool, this, kCmdEntries) {}

CAFBase::~CAFBase() {
  // Commands still parked are given back and not run: CmdRun is pure virtual here, and the derived
  // object that implements it is already destroyed.
  while (sEntry* entry = pendingCmdQueue.Get(nullptr)) {
    static_cast<void>(cmdEntryPool.Return(entry));
  }
  while (sEntry* entry = readyCmdQueue.Get(nullptr)) static_cast<void>(cmdEntryPool.Return(entry));
}

int CAFBase::Info() const { return 0; }

// Sends the body and, after success, copies it back over the caller's, which is how a getter's
// result returns. A failed or timed-out command gives -1 and leaves the body as it was. The size
// must fit the command's argument area, as neither copy checks it.
int CAFBase::PostBody(uint32_t code, void* body, size_t size, const vrn::CmdWait& wait) {
  sCIOObjectCmd command(NextCommandSequence(), static_cast<int>(code), size);
  // The declared length, whatever the record's own size; what lies beyond the record is zero.
  command.word.length = AFCmdLength(code);
  std::memcpy(command.arguments, body, size);
  const int sent = Cmd(&command, wait);
  if (sent != 0) return -1;
  std::memcpy(body, command.arguments, size);
  return 0;
}

int CAFBase::PostNone(uint32_t code, size_t channel, bool immediate) {
  sAFCmdNone body{.head = {.channel = channel, .immediate = uint8_t(immediate ? 1 : 0)}};
  return PostBody(code, &body, sizeof(body), os::kForever);
}

// The caller's record goes in with the request and is replaced only on success. The getter is
// posted as immediate, since a parked command releases its sender before the handler has filled
// the record. With a null pointer a zeroed record is sent and the answer is dropped.
template <typename Record>
int CAFBase::GetRecord(uint32_t code, size_t channel, Record* record) {
  Record copy{};
  if (record != nullptr) copy = *record;
  const int result = Post(code, channel, true, copy);
  if (result == 0 && record != nullptr) *record = copy;
  return result;
}

int CAFBase::Reset(size_t channel, bool immediate) {
  return PostNone(kAFReset, channel, immediate);
}

int CAFBase::UpdateSuspend(size_t channel, bool immediate) {
  return PostNone(kAFUpdateSuspend, channel, immediate);
}

int CAFBase::UpdateResume(size_t channel, bool immediate) {
  return PostNone(kAFUpdateResume, channel, immediate);
}

// This setter alone passes a timeout on; the others wait for ever.
int CAFBase::PropertyWrite(size_t channel, uint32_t id, uint32_t value, int timeout) {
  af_args::Property args{.id = id, .value = value};
  return Post(kAFPropertyWrite, channel, true, args, timeout);
}

int CAFBase::PropertyRead(size_t channel, uint32_t id, uint32_t* value) {
  // An id the filter does not answer leaves the caller's value as it was.
  af_args::Property args{.id = id, .value = value != nullptr ? *value : 0};
  const int result = Post(kAFPropertyRead, channel, true, args);
  if (result == 0 && value != nullptr) *value = args.value;
  return result;
}

int CAFBase::WindowWeightSet(size_t channel, const uint8_t* weights, bool immediate) {
  af_args::WindowWeights args{};
  // Copies as many bytes as the record's weight array holds, so the caller's array must be at
  // least that long. Null sends all weights as zero.
  if (weights != nullptr) std::memcpy(args.weights, weights, sizeof(args.weights));
  return Post(kAFWindowWeightSet, channel, immediate, args);
}

int CAFBase::WindowWeightGet(size_t channel, uint8_t* weights) {
  af_args::WindowWeights args{};
  const int result = Post(kAFWindowWeightGet, channel, true, args);
  if (result == 0 && weights != nullptr) std::memcpy(weights, args.weights, sizeof(args.weights));
  return result;
}

int CAFBase::SearchPositionSet(size_t channel, const sAFSearchPos* positions, bool) {
  sAFSearchPos args{};
  if (positions != nullptr) args = *positions;
  return Post(kAFSearchPositionSet, channel, true, args);
}

int CAFBase::SearchPositionGet(size_t channel, sAFSearchPos* positions) {
  // Sends the pointer itself, so nothing is copied back here. The caller's record must stay valid
  // until the call returns.
  af_args::SearchPositionGet args{.positions = positions};
  return Post(kAFSearchPositionGet, channel, true, args);
}

// As in the other record setters, null does not skip the command but posts an all-zero record. The
// command carries a copy, so the caller may reuse its record on return even when the command is
// parked.
int CAFBase::EarlyOutParamSet(size_t channel, const sAFEarlyOutParams* params, bool immediate) {
  sAFEarlyOutParams args{};
  if (params != nullptr) args = *params;
  return Post(kAFEarlyOutParamSet, channel, immediate, args);
}

int CAFBase::EarlyOutParamGet(size_t channel, sAFEarlyOutParams* params) {
  return GetRecord(kAFEarlyOutParamGet, channel, params);
}

int CAFBase::OneShot(size_t channel, bool immediate) {
  return PostNone(kAFOneShot, channel, immediate);
}

int CAFBase::PeakPredictEnable(size_t channel, bool enable, bool immediate) {
  af_args::U8 args{.value = uint8_t(enable ? 1 : 0)};
  return Post(kAFPeakPredictEnable, channel, immediate, args);
}

int CAFBase::ManualPositionSet(size_t channel, uint32_t position, uint16_t mode, bool immediate) {
  af_args::ManualPosition args{.mode = mode, .reserved = {}, .position = position};
  return Post(kAFManualPositionSet, channel, immediate, args);
}

int CAFBase::FocusNowHintFWParamsSet(size_t channel, const sAFFocusNowHintFWParams* params,
                                     bool immediate) {
  sAFFocusNowHintFWParams args{};
  if (params != nullptr) args = *params;
  return Post(kAFFocusNowHintFWParamsSet, channel, immediate, args);
}

int CAFBase::FocusNowHintFWParamsGet(size_t channel, sAFFocusNowHintFWParams* params) {
  return GetRecord(kAFFocusNowHintFWParamsGet, channel, params);
}

int CAFBase::NewCBAFStatsParamsSet(size_t channel, const sAFNewCBAFStatsParams* params,
                                   bool immediate) {
  sAFNewCBAFStatsParams args{};
  if (params != nullptr) args = *params;
  return Post(kAFNewCBAFStatsParamsSet, channel, immediate, args);
}

int CAFBase::NewCBAFStatsParamsGet(size_t channel, sAFNewCBAFStatsParams* params) {
  return GetRecord(kAFNewCBAFStatsParamsGet, channel, params);
}

int CAFBase::NewCBAFSearchParamsSet(size_t channel, const sAFNewCBAFSearchParams* params,
                                    bool immediate) {
  sAFNewCBAFSearchParams args{};
  if (params != nullptr) args = *params;
  return Post(kAFNewCBAFSearchParamsSet, channel, immediate, args);
}

int CAFBase::NewCBAFSearchParamsGet(size_t channel, sAFNewCBAFSearchParams* params) {
  return GetRecord(kAFNewCBAFSearchParamsGet, channel, params);
}

int CAFBase::QuadraneParamsSet(size_t channel, const sAFQuadraneParams* params, bool immediate) {
  sAFQuadraneParams args{};
  if (params != nullptr) args = *params;
  return Post(kAFQuadraneParamsSet, channel, immediate, args);
}

int CAFBase::QuadraneParamsGet(size_t channel, sAFQuadraneParams* params) {
  return GetRecord(kAFQuadraneParamsGet, channel, params);
}

int CAFBase::FocusRangeRestrictionModeSet(size_t channel,
                                          const sAFFocusRangeRestrictionModeParams* params,
                                          bool immediate) {
  sAFFocusRangeRestrictionModeParams args{};
  if (params != nullptr) args = *params;
  return Post(kAFFocusRangeRestrictionModeSet, channel, immediate, args);
}

int CAFBase::FocusRangeRestrictionModeGet(size_t channel,
                                          sAFFocusRangeRestrictionModeParams* params) {
  return GetRecord(kAFFocusRangeRestrictionModeGet, channel, params);
}

int CAFBase::FocusNowHintPreFlashFWGet(size_t channel, sAFFocusNowHintPreFlashFWParams* params) {
  return GetRecord(kAFFocusNowHintPreFlashFWGet, channel, params);
}

int CAFBase::AllocateAFHistoryBuffers(size_t channel, uint32_t count, bool immediate) {
  af_args::U32 args{.value = count};
  return Post(kAFAllocateAFHistoryBuffers, channel, immediate, args);
}

void CAFBase::Stopped() {
  ReleaseOutputBuffer();
  CMultiFilter::Stopped();
}

int CAFBase::ParkCmd(uint32_t code, size_t length, size_t waitLength, const void* body) {
  // The longer of the two lengths is kept, up to the room in an entry: a length of 24 and a wait
  // length of 40 park 40 bytes if the limit allows. The body must be readable for that many bytes.
  const size_t bytes = std::min(std::max(length, waitLength), kAFCmdWaitBody);
  if (pendingCmdQueue.Put(static_cast<int>(code), bytes, body, &RunParked) != 0) {
    VRN_LOG_AT(DbgLevelGet(), kLostCommandLevel, vrn::prefix::kError,
               "%s: no command entry left, command %u lost\n", NameGet(),
               static_cast<unsigned>(code));
    return -1;
  }
  return 0;
}

// The owner is the filter given to the queues at construction. The length is the parked one, so it
// may exceed the length of the command's own record.
void CAFBase::RunParked(void* owner, int code, size_t length, const void* body) {
  // The entry's copy belongs to the filter until it returns to the pool.
  static_cast<CAFBase*>(owner)->CmdRun(static_cast<uint32_t>(code), length,
                                       const_cast<void*>(body));
}

void CAFBase::DataProcessor(size_t, std::span<std::byte> payload) {
  if (!IsTrigger(payload)) return;
  // The whole pending queue is moved before anything runs. A command that a handler parks
  // meanwhile lands in the emptied pending queue and waits for the next trigger.
  while (sEntry* entry = pendingCmdQueue.GetCmd()) {
    // An entry the ready queue refuses goes back to the pool without being run; otherwise one of
    // the 16 would be lost for good.
    if (readyCmdQueue.Put(entry) != 0) static_cast<void>(cmdEntryPool.Return(entry));
  }
  readyCmdQueue.ProcessCmd();
}

int CAFBase::RequestOutputBuffer() {
  if (CBufferPool* pool = BufferPoolGet(0, 0, 0)) {
    // Asks without waiting, so an empty pool costs this frame its result but does not stall the
    // task. The new buffer overwrites the held pointer, so with a pool bound the earlier buffer
    // must have been released first.
    outputBuffer = pool->Get(os::kNoWait);
    if (outputBuffer == nullptr) return 0;
  } else if (outputBuffer == nullptr) {
    return 0;
  }
  outputBuffer->PayloadSet(kOutputPayloadBytes);
  outputPayload = outputBuffer->DataGet().data();
  return 1;
}

void CAFBase::ReleaseOutputBuffer() {
  if (outputBuffer == nullptr) return;
  outputBuffer->Release();
  // Both pointers are cleared together, so a second release does nothing and outputPayload does
  // not point into a buffer already given back.
  outputBuffer = nullptr;
  outputPayload = nullptr;
}
