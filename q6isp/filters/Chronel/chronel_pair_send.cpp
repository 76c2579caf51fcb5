// Sending a paired group: master and slaves in order on the master's port 0, each as a live frame
// or a capture; the slave white balance a slave's record takes; the history states of a group
// whose master feeds the depth engine.
#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "q6isp/filters/Chronel/chronel_group.h"
#include "q6isp/filters/Chronel/host_sections.h"

namespace {

using q6isp::sMetaData;
namespace host = chronel::host;

/// The depth engine's partner of a master channel, and the state it gets as a pair.
constexpr size_t kDepthPartnerOf0 = 4, kDepthPartnerOf1 = 0, kDepthMaster = 4;
constexpr uint32_t kPairState = 2;

void WriteHistoryWord(CBuffer* hostBuffer, const sMetaData& r, uint32_t state) {
  const std::span<std::byte> input =
      host::Section(host::Bytes(hostBuffer), q6isp::wire::kSectionInput);
  host::Put<uint32_t>(
      input, host::input::kHistoryWord,
      static_cast<uint32_t>(q6isp::sync_word::kHistoryState.with(r.sensor.frameTag.get(), state)));
}

}  // namespace

void CChronelQ5::SendInOrder(Group& group, bool, bool masterFirst, eCIspCaptureFrameType type,
                             uint8_t keep) {
  const size_t m = group.master;
  sMetaData& master = *group.RecordOf(m);
  // The main pass of a frame of both images leaves the record's type at both, so that the pass
  // keeps the frame for the SIFR pass that follows.
  const auto recordType = group.firstOfTwo ? kCaptureMainSifr : type;
  master.history.captureFrameType32 = recordType;
  descr_[m].keepInQueue = keep;
  if (masterFirst) SendOneFrInSyncGroup(group, m, type);
  for (size_t u = 0; u < kChannels; ++u) {
    sMetaData* const r = group.RecordOf(u);
    if (u == m || r == nullptr) continue;
    r->toneShading.flash = master.toneShading.flash;
    r->history.captureFlagCopy = master.toneShading.flash;
    r->history.passMode = master.history.passMode.get();
    r->history.captureFrameType32 = recordType;
    descr_[u].keepInQueue = keep;
    if (type == kCaptureSifr && group.members[u].live) continue;
    SendOneFrInSyncGroup(group, u, type);
  }
  if (!masterFirst) SendOneFrInSyncGroup(group, m, type);
}

void CChronelQ5::SendOneFrInSyncGroup(Group& group, size_t u, eCIspCaptureFrameType type) {
  Group::Member& member = group.members[u];
  sMetaData* const r = group.RecordOf(u);
  if (r != nullptr) SlaveAWBProcess(u, *r);
  ChChronelDescr& d = descr_[u];
  if (member.live) {
    OutputPreviewFrame(d, group.BuffersOf(u), group.ExtraOf(u), member.evicted, group.master);
    return;
  }
  sFrameDescriptor* frame = member.capture;
  if (frame == nullptr && d.frameQueue->CountGet() != 0) {
    frame = d.keepInQueue != 0 ? sFrameDescriptor::Of(d.frameQueue->PeekByIndex(0))
                               : sFrameDescriptor::Of(d.frameQueue->Get(nullptr));
  }
  if (frame == nullptr) return;
  (void)CaptureProcess(d, frame, type, group.master);
  // The capture owns the frame from its last pass on; a main pass of both keeps it for the SIFR
  // pass.
  if (!group.firstOfTwo) member.capture = nullptr;
}

void CChronelQ5::SlaveAWBProcess(size_t u, sMetaData& r) {
  const sChronelSyncRecord& sync = syncRecords[u];
  if (r.history.awbMaster != 0 && sync.awbSyncFrame <= r.history.awbFrameNumber.get() &&
      r.history.awbHold == 0) {
    r.history.slaveAwbApplied = 0;
    return;
  }
  const q6isp::sSlaveAwbState& s = sync.slaveAwb;
  r.history.colourTemperature = s.colourTemperature.get();
  r.history.toneWords[0] = s.toneWord[0].get();
  r.history.toneWords[1] = s.toneWord[1].get();
  const auto g = [&](size_t i) { return static_cast<uint16_t>(s.gains[i].get()); };
  r.history.gainTable[0] = g(0);
  r.history.gainTable[1] = g(1);
  r.history.gainTable[2] = g(1);
  r.history.gainTable[3] = g(2);
  const uint32_t red = s.secondGains[0].get(), green = s.secondGains[1].get(),
                 blue = s.secondGains[2].get();
  r.ltm.frameWbGains = {.r = static_cast<uint16_t>(red),
                        .gr = static_cast<uint16_t>(green),
                        .gb = static_cast<uint16_t>(green),
                        .b = static_cast<uint16_t>(blue)};
  for (size_t i = 0; i < 9; ++i) {
    r.ltm.spatialCcmInfo.colorMatrix[i] = static_cast<int16_t>(s.colourMatrix[i].get() & 0xFFFF);
  }
  for (size_t i = 0; i < 3; ++i) r.history.awbExtra[i] = s.extra[i].get();
  const uint32_t hi = std::max({red, green, blue}), lo = std::min({red, green, blue});
  const uint32_t ratio = base::DivideOrZero(hi << 12, lo);
  const auto normal = [&](uint32_t x) {
    return static_cast<uint16_t>(base::DivideOrZero(x << 12, ratio));
  };
  if (chronel::HueMapRequest(r)) {
    r.head.colourGains = {
        .r = normal(red), .gr = normal(green), .gb = normal(green), .b = normal(blue)};
  } else {
    r.head.colourGains = {.r = static_cast<uint16_t>(red),
                          .gr = static_cast<uint16_t>(green),
                          .gb = static_cast<uint16_t>(green),
                          .b = static_cast<uint16_t>(blue)};
  }
  r.history.slaveAwbApplied = 1;
}

void CChronelQ5::AssignPairedChannelsForPDE(Group& group) {
  const size_t m = group.master;
  sMetaData& master = *group.RecordOf(m);
  uint32_t masterState = 1;
  master.history.still = 1;
  std::array<uint32_t, kChannels> states{};
  for (size_t u = 0; u < kChannels; ++u) states[u] = descr_[u].historyState;
  if (group.HostOf(m) != nullptr) {
    const auto pairWith = [&](size_t partner) {
      for (size_t u = 0; u < kChannels; ++u) {
        sMetaData* const r = group.RecordOf(u);
        if (u == m || r == nullptr) continue;
        if (u == partner) {
          const bool paired = descr_[u].slaveProcMode == 0 || !group.members[m].live;
          states[u] = paired ? kPairState : 1;
          if (paired) masterState = kPairState;
          r->history.still = 0;
          master.history.still = 0;
        } else {
          states[u] = 1;
          r->history.still = 1;
        }
      }
    };
    if (m == 0) {
      pairWith(kDepthPartnerOf0);
    } else if (m == 1) {
      pairWith(kDepthPartnerOf1);
    } else if (m == kDepthMaster) {
      for (size_t u = 0; u < kChannels; ++u) {
        if (u != m) states[u] = 1;
      }
    }
  }
  states[m] = masterState;
  for (size_t u = 0; u < kChannels; ++u) {
    sMetaData* const r = group.RecordOf(u);
    if (r == nullptr) continue;
    descr_[u].historyState = states[u];
    WriteHistoryWord(group.HostOf(u), *r, states[u]);
  }
}
