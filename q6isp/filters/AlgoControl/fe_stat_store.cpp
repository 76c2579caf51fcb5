// The statistics commands that reach algorithm control while a channel's statistics run through
// it: each setter's record is kept for the channel, the windows and regions apart by index, and a
// getter whose setter has the same record answers what that setter kept. Other getters leave their
// record as it came.
#include <cstring>
#include <iterator>
#include <utility>

#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/FESTAT/fe_stat_commands.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/AlgoControl/fe_stat_store";

constexpr size_t kCodes = fe_stat::kLastCode + 1;
constexpr size_t kIndexed = 32;  ///< Windows and components kept apart.
constexpr size_t kIndexOffset = offsetof(fe_stat::IndexRect, index);

/// A getter answered from its setter's record; `indexed` when the index selects the record.
struct EchoPair {
  int get;
  int set;
  bool indexed;
};
constexpr EchoPair kEchoes[] = {
    {fe_stat::kModeGet, fe_stat::kModeSet, false},
    {fe_stat::kAEWindowGet, fe_stat::kAEWindowSet, true},
    {fe_stat::kAFWindowGet, fe_stat::kAFWindowSet, true},
    {fe_stat::kAWBWindowGet, fe_stat::kAWBWindowSet, true},
    {fe_stat::kComponentRegionGet, fe_stat::kComponentRegionSet, true},
    {fe_stat::kCSCConfigGet, fe_stat::kCSCConfigSet, false},
    {fe_stat::kCSC2ConfigGet, fe_stat::kCSC2ConfigSet, false},
    {fe_stat::kColorHistConfigGet, fe_stat::kColorHistConfigSet, false},
};
/// The indexed setters, in the order of their tables.
constexpr int kIndexedSetters[] = {fe_stat::kAEWindowSet, fe_stat::kAFWindowSet,
                                   fe_stat::kAWBWindowSet, fe_stat::kComponentRegionSet};

constexpr int IndexedTableOf(int code) {
  for (size_t table = 0; table < std::size(kIndexedSetters); ++table) {
    if (kIndexedSetters[table] == code) return static_cast<int>(table);
  }
  return -1;
}

const EchoPair* EchoOf(int code) {
  for (const EchoPair& pair : kEchoes) {
    if (pair.get == code) return &pair;
  }
  return nullptr;
}

uint32_t IndexOf(const sAlgoRequest& request) {
  uint32_t index = 0;
  std::memcpy(&index, request.value + kIndexOffset, sizeof(index));
  return index;
}

}  // namespace

class CAlgoControl::FEStatStore {
 public:
  /// One kept record; `size` 0 is none.
  template <size_t kRoom>
  struct Record {
    uint32_t size = 0;
    std::byte bytes[kRoom];
  };
  using Plain = Record<sAlgoRequest::kValueRoom>;
  using Window = Record<sizeof(fe_stat::IndexRect)>;
  struct Channel {
    Plain plain[kCodes];
    Window windows[std::size(kIndexedSetters)][kIndexed];
  };

  explicit FEStatStore(size_t channels) : channels_(channels), kept_(new Channel*[channels]()) {}
  ~FEStatStore() {
    for (size_t channel = 0; channel < channels_; ++channel) delete kept_[channel];
    delete[] kept_;
  }

  /// Where a code's record is kept, with its index for the indexed ones: bytes and size, or
  /// {null, 0} out of range. A channel's records exist from its first command.
  std::pair<std::byte*, uint32_t*> Place(size_t channel, int code, uint32_t index) {
    if (channel >= channels_ || code < 0 || static_cast<size_t>(code) >= kCodes) return {};
    if (kept_[channel] == nullptr) kept_[channel] = new Channel();
    Channel& kept = *kept_[channel];
    const int table = IndexedTableOf(code);
    if (table < 0) return {kept.plain[code].bytes, &kept.plain[code].size};
    if (index >= kIndexed) return {};
    Window& window = kept.windows[table][index];
    return {window.bytes, &window.size};
  }
  static constexpr size_t RoomOf(int code) {
    return IndexedTableOf(code) < 0 ? sizeof(Plain::bytes) : sizeof(Window::bytes);
  }

 private:
  size_t channels_;
  Channel** kept_;
};

void CAlgoControl::FEStatStoreDelete(FEStatStore* store) { delete store; }

int CAlgoControl::FEStatCommand(unsigned long channel, int code, void* record, size_t length) {
  VRN_ASSERT(length <= sAlgoRequest::kValueRoom);
  return PostRequest(static_cast<algo_command::Code>(algo_command::kFEStatBase + code), channel, 0,
                     record, length, record);
}

int CAlgoControl::FEStatProcess(int code, sAlgoRequest& request) {
  if (feStatStore_ == nullptr) feStatStore_ = new FEStatStore(channelCount_);
  const size_t size = request.size <= sizeof(request.value) ? request.size : 0;
  if (const EchoPair* echo = EchoOf(code)) {
    const uint32_t index = echo->indexed ? IndexOf(request) : 0;
    const auto [bytes, kept] = feStatStore_->Place(request.channel, echo->set, index);
    if (bytes != nullptr && *kept == size) std::memcpy(request.value, bytes, size);
    return 0;
  }
  const auto [bytes, kept] = feStatStore_->Place(request.channel, code, IndexOf(request));
  if (bytes == nullptr || size > FEStatStore::RoomOf(code)) return 0;
  *kept = static_cast<uint32_t>(size);
  std::memcpy(bytes, request.value, size);
  return 0;
}
