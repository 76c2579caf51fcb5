// Algorithm control's life and its one command dispatcher: every request finds its row, and the
// row says whether the value is stored, answered from the store, or handled by the filter.
#include "q6isp/filters/AlgoControl/CAlgoControl.h"

#include <cstring>

#include "q6isp/filters/AlgoControl/algo_values.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/AlgoControl/CAlgoControl";

/// The most properties a channel keeps.
constexpr size_t kProperties = 32;
}  // namespace

using algo_command::Code;
using algo_command::Kind;
using algo_command::Row;

/// A channel's state beside the store: its links, its drop count and its properties.
struct CAlgoControl::ChannelState {
  // One remembered setting, overwritten in place when the same id is written again.
  struct Property {
    uint32_t id;
    uint32_t value;
  };
  ChannelLinks links;
  uint32_t drops = 0;
  // Only the first `propertyCount` entries are in use; entries are appended and never removed, so
  // the count only grows.
  size_t propertyCount = 0;
  Property properties[kProperties] = {};
};

// Input and output channel counts are both `channelCount`, and the channel states and the setting
// store are sized from it once, so a channel index is valid only below that number.
CAlgoControl::CAlgoControl(const char* name, CObject* parent, int priority, unsigned int queueDepth,
                           unsigned long channelCount)
    : CMultiFilter(name, parent, priority,
                   Layout{.input_channels = channelCount,
                          .output_channels = channelCount,
                          .input_ports = kInputPorts,
                          .output_ports = kOutputPorts,
                          .input_pins = kInputPins,
                          .output_pins = kOutputPins,
                          .pool_pins = kPoolPins}),
      queueDepth_(queueDepth),
      channelCount_(channelCount),
      channels_(new ChannelState[channelCount]),
      store_(new algo_command::SettingStore(channelCount)) {}

CAlgoControl::~CAlgoControl() {
  // The command handlers that run on the task use the store and the channel states, so the task
  // ends before anything is freed.
  EndTask();
  FEStatStoreDelete(feStatStore_);
  delete store_;
  delete[] channels_;
}

int CAlgoControl::ChannelStart(unsigned long channel) {
  return CMultiFilter::ChannelStart(channel);
}

/// A negative time-out waits without limit; otherwise it is in milliseconds.
int CAlgoControl::ChannelStop(unsigned long channel, int timeout) {
  return CMultiFilter::ChannelStop(channel, timeout < 0 ? os::kForever : os::Milliseconds(timeout));
}

bool CAlgoControl::IsChannelStarted(unsigned long channel) {
  return CIOObject::IsChannelStarted(channel);
}

// With no value the size is 0 and nothing is copied into the request; with no answer record, the
// result is what the command itself returned.
int CAlgoControl::Act(Code code, unsigned long channel, uint32_t key) {
  return PostRequest(code, channel, key, nullptr, 0, nullptr);
}

/// The request travels in the command; the sender waits without limit, so the handler writes its
/// answer into the sender's record.
int CAlgoControl::PostRequest(Code code, unsigned long channel, uint32_t key, const void* value,
                              size_t size, void* answer) {
  // The value is copied into a fixed array inside the request, so a larger type has to be refused
  // before the copy.
  VRN_ASSERT(size <= sAlgoRequest::kValueRoom);
  sCIOObjectCmd command(NextCommandSequence(), code, sizeof(sAlgoRequest));
  sAlgoRequest& request = command.As<sAlgoRequest>();
  request.channel = static_cast<uint32_t>(channel);
  request.key = key;
  request.status = 0;
  request.size = static_cast<uint32_t>(size);
  if (size != 0) std::memcpy(request.value, value, size);
  // The command lives on this stack frame, and a bounded wait could return while the task still
  // writes to it.
  const int posted = Cmd(&command, os::kForever);
  if (answer == nullptr) return posted;
  // On a nonzero status the caller's record stays as it was, even though the handler may have
  // cleared the request's copy.
  if (request.status == 0) std::memcpy(answer, request.value, size);
  return request.status;
}

int CAlgoControl::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  // Statistics codes share the number space above the base and have no row, so they branch off
  // before the table lookup. The base is subtracted to give back the statistics filter's own code:
  // base + 5 arrives as 5.
  if (kind >= Code::kFEStatBase) {
    auto& request = *static_cast<sAlgoRequest*>(arguments);
    request.status = FEStatProcess(kind - Code::kFEStatBase, request);
    return request.status;
  }
  const Row* row = algo_command::RowOf(kind);
  if (row == nullptr || length < offsetof(sAlgoRequest, value)) {
    VRN_ERROR("%s: unsupported command=%d\n", NameGet(), kind);
    return -1;
  }
  auto& request = *static_cast<sAlgoRequest*>(arguments);
  switch (row->kind) {
    case Kind::kSet:
      return StoreProcess(*row, request);
    case Kind::kGet:
      return EchoProcess(*row, request);
    case Kind::kAction:
      break;
  }
  request.status = LifeProcess(row->code, request);
  return request.status;
}

/// A setter's value goes into its slot; a few also take effect at once.
int CAlgoControl::StoreProcess(const Row& row, sAlgoRequest& request) {
  const size_t size = request.size < sizeof(request.value) ? request.size : 0;
  if (!store_->Put(row, request.channel, request.key, std::span(request.value, size))) {
    VRN_ERROR("%s [ch %u]: %s key %u out of range\n", NameGet(), request.channel, row.name,
              request.key);
    request.status = -1;
    return -1;
  }
  // The value is stored first, so the action can already read it through StoredGet. If the action
  // fails, its status is returned but the new value stays stored.
  request.status = ActionProcess(row.code, request);
  return request.status;
}

/// A getter answers its setter's value, or zeros (or its absent status) before any.
int CAlgoControl::EchoProcess(const Row& row, sAlgoRequest& request) {
  const std::byte* stored = store_->Find(row, request.channel, request.key);
  const size_t size = request.size < sizeof(request.value) ? request.size : 0;
  // The row decides what a missing value means: with `absent` 0 the caller receives zeros, with
  // any other status PostRequest leaves the caller's record alone.
  if (stored == nullptr) {
    std::memset(request.value, 0, size);
    request.status = row.absent;
    return request.status;
  }
  // The smaller size bounds the copy: a 4-byte request on an 8-byte row gets the first 4 bytes,
  // and an 8-byte request on a 4-byte row keeps its last 4 as sent.
  std::memcpy(request.value, stored, size < row.size ? size : row.size);
  request.status = 0;
  return 0;
}

/// The requests that are not plain values.
int CAlgoControl::LifeProcess(Code code, sAlgoRequest& request) {
  ChannelState* state = StateOf(request.channel);
  switch (code) {
    case Code::kPropertyWrite:
    case Code::kPropertyRead:
      return PropertyProcess(code, request);
    case Code::kDownstreamInit:
      if (state == nullptr) return -1;
      // The value is taken as the raw bytes of ChannelLinks, so the sender must lay it out exactly
      // so. The links are in place before the action runs, which can then use LinksGet.
      std::memcpy(&state->links, request.value, sizeof(ChannelLinks));
      return ActionProcess(code, request);
    case Code::kReset:
      if (state == nullptr) return -1;
      state->drops = 0;
      return 0;
    // No channel check happens here, so ActionProcess must cope with a channel beyond the count.
    default:
      return ActionProcess(code, request);
  }
}

/// Properties are kept by id; the generation acts on those it knows.
int CAlgoControl::PropertyProcess(Code code, sAlgoRequest& request) {
  ChannelState* state = StateOf(request.channel);
  if (state == nullptr) return -1;
  algo_value::Words2 pair;
  // `a` is the property id and `b` its value, for reads and writes alike.
  std::memcpy(&pair, request.value, sizeof(pair));
  ChannelState::Property* found = nullptr;
  for (size_t i = 0; i < state->propertyCount; ++i) {
    if (state->properties[i].id == pair.a) found = &state->properties[i];
  }
  if (code == Code::kPropertyRead) {
    // An id never written reads as 0 with status 0, the same as one written with 0.
    pair.b = found != nullptr ? found->value : 0;
    std::memcpy(request.value, &pair, sizeof(pair));
    return 0;
  }
  // Only a new id needs a free entry: with 32 kept, a 33rd id is logged and dropped, while the 32
  // known ones can still change.
  if (found == nullptr && state->propertyCount < kProperties) {
    found = &state->properties[state->propertyCount++];
  }
  if (found == nullptr) {
    VRN_ERROR("%s [ch %u]: property %#x not kept, %zu kept already\n", NameGet(), request.channel,
              pair.a, kProperties);
  } else {
    *found = {pair.a, pair.b};
  }
  // The action also runs for a property that was not kept, and its status is the answer.
  return ActionProcess(code, request);
}

const std::byte* CAlgoControl::StoredGet(Code code, size_t channel, uint32_t key) const {
  const Row* row = algo_command::RowOf(code);
  return row == nullptr ? nullptr : store_->Find(*row, channel, key);
}

CAlgoControl::ChannelState* CAlgoControl::StateOf(size_t channel) const {
  return channel < channelCount_ ? &channels_[channel] : nullptr;
}

// The reference is to the live state, so it shows links set later; an invalid channel gets a
// shared set of null links.
const CAlgoControl::ChannelLinks& CAlgoControl::LinksGet(size_t channel) const {
  static constexpr ChannelLinks kNone{};
  const ChannelState* state = StateOf(channel);
  return state != nullptr ? state->links : kNone;
}

void CAlgoControl::DropCount(size_t channel) {
  if (ChannelState* state = StateOf(channel)) ++state->drops;
}

uint32_t CAlgoControl::DropCountGet(unsigned long channel) const {
  const ChannelState* state = StateOf(channel);
  return state != nullptr ? state->drops : 0;
}

// The unit is the store key, so units are switched independently, and one never set counts as off.
bool CAlgoControl::StatEnabled(size_t channel, unsigned int unit) const {
  return StoredOr(Code::kStatEnable, channel, unit, algo_value::Flag{0}).on != 0;
}

bool CAlgoControl::FDEnabled(size_t channel) const {
  return StoredOr(Code::kFDEnable, channel, 0, algo_value::Flag{0}).on != 0;
}

int CAlgoControl::Info() const {
  int length = CMultiFilter::Info();
  length += InfoPrint("  queue depth = %u\n", queueDepth_);
  for (size_t channel = 0; channel < channelCount_; ++channel) {
    // The base is named explicitly because this class's own IsChannelStarted is not const and
    // would hide it in this const method.
    length += InfoPrint("  ch %zu: started %d, drops %u, video flow %p\n", channel,
                        CIOObject::IsChannelStarted(channel) ? 1 : 0, channels_[channel].drops,
                        static_cast<void*>(channels_[channel].links.videoFlow));
  }
  return length;
}
