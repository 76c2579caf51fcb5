// The Q4 layer's statistics windows: the host's exposure and white-balance windows, their reads,
// the focus window read, the tile grid and the row and column sums. Host windows are kept in the
// channel record in thousandths and re-applied at every configuration; without a configuration
// they are stored but the statistics filter is left alone.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/q4_rows_stats.h"
#include "q6isp/controller/target/Q4/window_read.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/FESTAT/fe_stat_records.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

/// Host exposure window n is statistics window n + 4; the statistics filter programs 4 to 7.
constexpr int kAEWindowBase = 4;
// Host indices 0 to 3 become statistics windows 4 to 7, the same range HostWindowsSet re-applies
// from the channel record.
constexpr int kAEHostWindows = 4;
constexpr int kAWBHostWindows = 8;
constexpr int kAFHostWindows = 16;
/// A mapped exposure window is never narrower or lower than this, in thousandths.
constexpr uint16_t kMinMappedSize = 10;
constexpr uint32_t kGridAlignment = 4;

constexpr eCFEStatComponent kTileComponent = kComponentTiles;
constexpr eCFEStatComponent kRowColumnSumComponent = kComponentFPNS;
/// The four one-byte switches that follow the row and column sums' mode word.
constexpr uint32_t kFPNSSwitchesOn = 0x01010101;

// The index stays signed, so a negative one from the command is refused before it can reach a host
// table.
bool IndexIn(int32_t index, int count) { return index >= 0 && index < count; }

/// The reference-camera mapping of an exposure window applies to the master of the rear group.
bool MapsFromReference(Q4Call& call) {
  // Both tests must hold: the header's channel word contains the master, and the channel is 0, 1
  // or 4. Otherwise the host's rectangle is used as sent.
  const unsigned long c = call.channel;
  return sCIspControllerCmdHdrCh::kMaster.in(call.Header().channel) && (c == 0 || c == 1 || c == 4);
}

/// Reads statistics window `index` with `get` and answers it in thousandths of the view.
template <typename Get>
int WindowRead(Q4Call& call, Get get) {
  // Taken as a mutable reference because the answer is written back into the command's own record.
  auto& command = call.Record<sCIspCmdVelmoChWindowParam>();
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    // Success with detail 2: the caller's rectangle goes back as it came, since there is no view
    // to express a window in.
    return 0;
  }
  // Zeroed first, because the conversion below runs even when the read fails and then needs
  // defined input.
  sBTRect window{};
  const int result = get(call.Stat(), command.index, &window);
  command.rect = WindowOfView(window, call.controller.StatViewGet(call.info, call.q4));
  return result;
}

/// Sets and enables a statistics window; on failure the host window keeps no size.
template <typename Set, typename Enable>
int WindowSetAndEnable(Q4Call& call, sCIspRectNormalized& host, int index, const sBTRect& window,
                       Set set, Enable enable) {
  // Enabling is tried only after the set has succeeded, so the first failure is the one returned.
  int result = set(call.Stat(), index, &window);
  if (result == 0) result = enable(call.Stat(), index);
  if (result != 0) {
    // A zero size is what HostWindowsSet takes as inactive, so an exposure window the filter
    // refused is not enabled at the next configuration. The position is kept.
    host.width = 0;
    host.height = 0;
  }
  return result;
}

}  // namespace

// Validates, stores the host's rectangle, then maps and programs it if a configuration exists. A
// rejected command leaves the stored window as it was.
int AEWindowParamSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChWindowParam>();
  const int32_t n = command.index;
  if (!IndexIn(n, kAEHostWindows)) return -1;
  if (const int invalid = call.controller.WindowParamsValidate(command.rect); invalid != 0) {
    *call.detail = 2;
    return invalid;
  }
  const int index = n + kAEWindowBase;
  // The host tables exist with the channel's set-up.
  if (call.info.windows.aeWindows == nullptr) return -1;
  // The table is indexed by statistics window, not by host index: host window 1 is stored in entry
  // 5.
  sCIspRectNormalized& host = call.info.windows.aeWindows[index];
  // Stored before the configuration check, so a window sent early is still applied when
  // StatWindowsSet later runs HostWindowsSet.
  host = command.rect;
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    return 0;
  }
  // The mapping works on a copy; the record keeps the rectangle in the host's own terms.
  sCIspRectNormalized target = command.rect;
  if (MapsFromReference(call)) {
    call.controller.MapRefCamNormalizedRect2TargetCam(call.channel, command.rect, &target);
    // The floor applies to mapped windows only: a mapped width of 3 becomes 10, and one scaled
    // down to 0 also becomes 10 rather than an empty window.
    target.width = std::max<uint16_t>(target.width, kMinMappedSize);
    target.height = std::max<uint16_t>(target.height, kMinMappedSize);
  }
  sBTRect window{};
  // Exposure windows are thousandths of the whole raw image, so zooming does not move them;
  // white-balance windows go through StatWindowMap and are relative to the view.
  call.controller.MapNormalizedRawRect2Stat(call.info, target, &window);
  const int result = WindowSetAndEnable(
      call, host, index, window,
      [](CFEStat& stat, int i, const sBTRect* r) { return stat.AEWindowSet(i, r, true); },
      [](CFEStat& stat, int i) { return stat.AEWindowEnable(i, true, true); });
  call.Trace("[%s] CH = 0x%x   AE Window Set [#%d: %u, %u, %u, %u] %s\n", call.Name(),
             call.ChannelNumber(), index, static_cast<unsigned>(int32_t{window.x}),
             static_cast<unsigned>(int32_t{window.y}), unsigned{window.width},
             unsigned{window.height}, FailedText(result));
  return result;
}

// Follows the same steps as AEWindowParamSet, but without an index offset or reference-camera
// mapping.
int AWBWindowParamSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChWindowParam>();
  const int32_t n = command.index;
  if (!IndexIn(n, kAWBHostWindows)) return -1;
  if (const int invalid = call.controller.WindowParamsValidate(command.rect); invalid != 0) {
    *call.detail = 2;
    return invalid;
  }
  if (call.info.windows.awbWindows == nullptr) return -1;
  sCIspRectNormalized& host = call.info.windows.awbWindows[n];
  host = command.rect;
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    return 0;
  }
  sBTRect window{};
  // The view is read at this moment, so the same thousandths give other pixels once the zoom
  // changes.
  call.controller.StatWindowMap(call.info, call.q4, command.rect, &window);
  const int result = WindowSetAndEnable(
      call, host, n, window,
      [](CFEStat& stat, int i, const sBTRect* r) { return stat.AWBWindowSet(i, r, true); },
      [](CFEStat& stat, int i) { return stat.AWBWindowEnable(i, true, true); });
  call.Trace("[%s] CH = 0x%x   AWB Window Set [#%d: %u, %u, %u, %u] %s\n", call.Name(),
             call.ChannelNumber(), static_cast<int>(n), static_cast<unsigned>(int32_t{window.x}),
             static_cast<unsigned>(int32_t{window.y}), unsigned{window.width},
             unsigned{window.height}, FailedText(result));
  return result;
}

int AEWindowParamGet(Q4Call& call) {
  const int32_t n = call.Record<sCIspCmdVelmoChWindowParam>().index;
  if (!IndexIn(n, kAEHostWindows)) return -1;
  // WindowRead passes on the host index from the record, so this callback ignores that argument
  // and adds the offset to its own copy.
  return WindowRead(call, [n](CFEStat& stat, int32_t, sBTRect* out) {
    return stat.AEWindowGet(n + kAEWindowBase, out);
  });
}

int AWBWindowParamGet(Q4Call& call) {
  const int32_t n = call.Record<sCIspCmdVelmoChWindowParam>().index;
  if (!IndexIn(n, kAWBHostWindows)) return -1;
  // Host and statistics indices are equal here, so the index that WindowRead passes can be used
  // directly.
  return WindowRead(call, [](CFEStat& stat, int32_t index, sBTRect* out) {
    return stat.AWBWindowGet(index, out);
  });
}

int AFWindowParamGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChWindowParam>();
  const int32_t n = command.index;
  if (!IndexIn(n, kAFHostWindows)) return -1;
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    return 0;
  }
  sBTRect window{};
  // This status is the one returned, even when the partner's window replaces the coordinates
  // below.
  const int result = call.Stat().AFWindowGet(n, &window);
  if (call.info.windows.useSecondaryStatAF) {
    // Reads into the same rectangle, so with secondary focus statistics the partner pipe's window
    // is what gets answered. Without a partner stage the channel's own window stands.
    if (CFEStat* partner = call.PartnerStat()) (void)partner->AFWindowGet(n, &window);
  }
  sCIspRectNormalized user{};
  call.controller.StatWindow2User(call.info, call.q4, window, &user);
  command.rect = user;
  // Drawn after the answer has been written; the overlay affects neither the rectangle nor the
  // status.
  if (call.controller.afWindowOverlay) {
    call.controller.DrawAFWindows(call.info, call.q4, kOverlayColour, true);
  }
  return result;
}

int TileRegionSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChTileRegionSet>();
  if (call.controller.WindowParamsValidate(command.rect) != 0) {
    *call.detail = 2;
    // Answers a fixed 1, where the exposure and white-balance setters pass on the validator's own
    // code.
    return 1;
  }
  auto& q4 = call.q4;
  // The layout is kept in thousandths and block sizes, from which TilesSet derives the grid again
  // at each configuration.
  q4.statBlockH = command.blockWidth;
  q4.statBlockV = command.blockHeight;
  q4.statMarginLeft = command.rect.x;
  q4.statMarginTop = command.rect.y;
  q4.statSpanH = command.rect.width;
  q4.statSpanV = command.rect.height;
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    return 0;
  }
  sBTRect region{};
  call.controller.StatWindowMap(call.info, q4, command.rect, &region);
  const int result = call.Stat().ComponentRegionSet(kTileComponent, &region, true);
  const auto interval = [](uint32_t size, uint16_t block) {
    // Whole blocks, rounded down to a multiple of 4: a region 1000 wide with blocks of 30 gives
    // 33, then 32. A block size of 0 gives 0.
    const auto blocks = static_cast<uint16_t>(base::DivideOrZero(size, uint32_t{block}));
    return static_cast<uint16_t>(blocks - blocks % kGridAlignment);
  };
  (void)call.Stat().TileIntervalSet(interval(region.width, q4.statBlockH),
                                    interval(region.height, q4.statBlockV), true);
  return result;
}

int RowColSumWindowParamSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChRowColSumWindow>();
  if (call.controller.WindowParamsValidate(command.rect) != 0) {
    *call.detail = 2;
    return 1;
  }
  // Kept even while the sums are disabled; StatWindowsSet maps it again onto each new view once
  // they are enabled.
  call.info.windows.fpnsWindow = command.rect;
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    return 0;
  }
  sBTRect window{};
  call.controller.StatWindowMap(call.info, call.q4, command.rect, &window);
  sCFEStatFPNSSize size{};
  size.rowLength = static_cast<uint16_t>(uint32_t{window.height});
  size.columnLength = static_cast<uint16_t>(uint32_t{window.height});
  return call.Stat().FPNSSizeSet(&window, &size, true);
}

int RowColSumEnable(Q4Call& call) {
  const uint8_t mode = call.Record<sCIspCmdChValue<uint8_t>>().value;
  // A reference into the channel record: the choice outlives this command and decides whether
  // StatWindowsSet programs the window.
  auto& enabled = call.info.windows.fpnsWindowEnable;
  uint32_t word = 0;
  switch (mode) {
    case 0:
      enabled = false;
      break;
    case 1:
      enabled = true;
      word = 1;
      break;
    case 2:
      enabled = true;
      word = 2;
      break;
    default:
      // Any other mode leaves the on/off state alone but selects word 2 if the sums are on: mode 3
      // after mode 1 keeps them enabled and changes the word from 1 to 2.
      word = enabled ? 2 : 0;
      break;
  }
  CFEStat& stat = call.Stat();
  // The configuration is written before the component is enabled; when disabling, the previous
  // configuration is left in place.
  if (enabled) {
    // The mode word, then four switches on and a fifth left off.
    sCFEStatFPNSConfig config{};
    config.word[0] = word;
    config.word[1] = kFPNSSwitchesOn;
    (void)stat.FPNSConfigSet(&config, true);
  }
  return stat.ComponentEnable(kRowColumnSumComponent, enabled, true);
}

}  // namespace q6isp::controller::q4
