// The Q8 register action's groups, its compander ping-pong and its memory-cache tags.
#include "q6isp/IspEngine/driver/Q8/CISPRegActionQ8.h"

#include <algorithm>

#include "q6isp/IspEngine/CIspHWRegConfig.h"
#include "q6isp/IspEngine/driver/Q8/logical_dma_registers.h"
#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/wire/back_channel.h"

namespace {

namespace wire = q6isp::wire;

/// The memory-cache stream whose id rotates over the ids the host granted.
constexpr uint32_t kRotatingStream = wire::kMCacheStreamTiles;

/// The i-th id of a stream, or 0 when the stream has none.
uint32_t CacheIdOf(uint32_t stream, uint32_t i) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr || stream >= wire::kMCacheStreamCount) return 0;
  const CSystemConfigurator::sMCacheStream& record = configurator->MCacheStreamGet(stream);
  const uint32_t count = std::min<uint32_t>(record.count, std::size(record.ids));
  return count != 0 ? record.ids[i % count] : 0;
}

uint32_t CacheIdCount(uint32_t stream) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return 0;
  const CSystemConfigurator::sMCacheStream& record = configurator->MCacheStreamGet(stream);
  return std::min<uint32_t>(record.count, std::size(record.ids));
}

/// The rotating id of one call: chosen from the configurator's counter, which then advances.
uint32_t NextRotatingId() {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return 0;
  const uint32_t count = CacheIdCount(kRotatingStream);
  const uint32_t i = count != 0 ? (configurator->mcacheRotationCounter >> 1) % count : 0;
  ++configurator->mcacheRotationCounter;
  return CacheIdOf(kRotatingStream, i);
}

}  // namespace

void CISPRegActionQ8::AddGroup(uint32_t offset, const uint32_t* words, uint32_t count) {
  if (PioModeGet()) {
    (void)AddContentsUisngPio(offset, const_cast<uint32_t*>(words), count);
    return;
  }
  (void)AddPairs(offset, words, count);
}

void CISPRegActionQ8::AddCompander(uint32_t offset, uint32_t value) {
  if (companderCount_ < kListCapacity) companders_[companderCount_++] = {offset, value};
}

void CISPRegActionQ8::AddStreamTag(uint32_t offset, uint32_t value, uint32_t stream) {
  if (tagCount_ < kListCapacity) tags_[tagCount_++] = {offset, value, stream};
}

uint32_t CISPRegActionQ8::GetCmpnDmaIdx(uint32_t offset) {
  const auto row = std::ranges::find(wire::kCompanderRows, offset, &wire::CompanderRow::control);
  return row != wire::kCompanderRows.end()
             ? static_cast<uint32_t>(row - wire::kCompanderRows.begin())
             : kNoRow;
}

void CISPRegActionQ8::TakeCmpnAction(CIspHWRegConfig* bank, _sRegActionPair* pingPong,
                                     uint32_t* rows, uint32_t& count) {
  for (uint32_t e = 0; e < companderCount_; ++e) {
    const _sRegActionPair entry = companders_[e];
    _sRegActionPair* state =
        std::find_if(pingPong, pingPong + kListCapacity,
                     [&entry](const _sRegActionPair& p) { return p.offset == entry.offset; });
    uint32_t old = 0xFFFF'FFFF;
    if (state != pingPong + kListCapacity) {
      old = state->value;
      state->value = old == 0 ? 1 : 0;
    }
    const uint32_t row = GetCmpnDmaIdx(entry.offset);
    if (row == kNoRow) continue;
    const bool frame = wire::IsFrameCompanderRow(wire::kCompanderRows[row]);
    const base::Bit pingPongBit = frame ? logical_dma::kFramePingPong : logical_dma::kCmpnPingPong;
    const uint32_t value = pingPongBit.with(entry.value, (old & 1) != 0);
    if (bank != nullptr) bank->WriteRegValue(entry.offset, value);
    rows[count++] = row;
  }
  // All rows of a group flip together: each takes its leader's state.
  for (uint32_t k = 0; k < kListCapacity; ++k)
    pingPong[k].value = pingPong[wire::kCompanderRows[k].leader].value;
  companderCount_ = 0;
}

uint32_t CISPRegActionQ8::TakeCmpnConfigAction(CIspHWRegConfig* bank) {
  uint32_t rotating = kNoStream;
  for (uint32_t t = 0; t < tagCount_; ++t) {
    const sStreamTag& tag = tags_[t];
    uint32_t id = 0;
    if (tag.stream == kRotatingStream) {
      if (rotating == kNoStream) rotating = NextRotatingId();
      id = rotating;
    } else if (tag.stream < wire::kMCacheStreamCount) {
      id = CacheIdOf(tag.stream, 0);
    }
    if (bank != nullptr) bank->WriteRegValue(tag.offset, logical_dma::kCacheId.with(tag.value, id));
  }
  tagCount_ = 0;
  return rotating;
}
