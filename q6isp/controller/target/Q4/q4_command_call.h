// One channel command as the Q4 layer's family handlers see it: the dispatcher's call with the
// two records of its channel, and what the handlers reach through the controller (the channel's
// filters, the block processors, the partner channel, the session's group mask). A handler is
// `int Handler(Q4Call&)`; `Q4Handler<Handler>` makes it a row's handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "vrn/core/CLogger.h"

class CAEVelmo;
class CAFVelmo;
class CAWBVelmo;
class CAlgoControl;
class CAlgoControlBayerProc;
class CAlgoControlBESProc;
class CAlgoControlNoiClrProc;
class CChronel;
class CICBase;
class CLSC;
class CObject;
class CPDAF;
class FOD;

namespace q6isp::controller::q4 {

/// What a family's handlers reach besides the channel's records; a command on a channel that
/// lacks it (no capture filter or statistics stage yet, no graph) is refused with -1.
enum Q4Needs : uint8_t {
  kNeedsCapture = 1 << 0,
  kNeedsStatistics = 1 << 1,
  kNeedsAlgoControl = 1 << 2,
};

struct Q4Call {
  CDSControllerQ4& controller;
  CommandCall& raw;
  sDSCChannelInfo& info;
  sDSCChannelInfoQ4& q4;
  /// Bits 0-15 of the channel word; the dispatcher has checked that it names a channel.
  unsigned long channel;
  uint32_t* detail;
  uint32_t length;
  uint16_t id;

  /// The record as `T`, in place; the row's least length covers it.
  template <typename T>
  T& Record() {
    return raw.As<T>();
  }
  const wire::sCIspControllerCmdHdrCh& Header() { return raw.As<wire::sCIspControllerCmdHdrCh>(); }
  wire::uCIspCmd& Command() { return raw.As<wire::uCIspCmd>(); }

  // Trace and error lines.
  const char* Name() const { return controller.NameGet(); }
  /// The channel word, as the trace lines print it after "CH = ".
  uint32_t ChannelNumber() const { return raw.channelWord; }
  template <typename... Values>
  void Trace(const char* format, Values... values) const {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"
    controller.Print(format, values...);
#pragma clang diagnostic pop
  }

  // The channel's state.
  /// A sensor configuration is selected (0xFFFF and all bits mean none).
  bool HasConfiguration() const { return HasConfiguration(info); }
  static bool HasConfiguration(const sDSCChannelInfo& record);
  bool Streaming() const;

  // What the handlers reach. A missing filter is null; the processors and algorithm control
  // exist with the graph.
  CICBase& Capture() const;
  /// The capture filter as an object; null when it has none.
  CObject* CaptureObject() const;
  CAEVelmo* AE() const;
  CAFVelmo* Focus() const { return FocusOf(channel); }
  CLSC* LensShading() const;
  CFEStat& Stat() const;
  /// The statistics stage of the partner: channel 1 for channel 0, else channel 0.
  CFEStat* PartnerStat() const;
  CAlgoControl& Algo() const;
  CAlgoControlBayerProc& Bayer() const;
  CAlgoControlNoiClrProc& NoiClr() const;
  CAlgoControlBESProc& BES() const;
  /// Null before the graph exists.
  CChronel* Chronel() const;
  /// Null without the finger-occlusion filter, or without phase detection.
  FOD* Fod() const;
  CPDAF* Pdaf() const;
  /// Where the channel keeps the host's statistics gamma table.
  wire::sCIspCmdVelmoChCSCGammaSet& HostGamma() const { return controller.hostGamma_[channel]; }
  /// The ISP's time, seconds.
  double SecondsNow() const;

  // Other channels.
  CAFVelmo* FocusOf(unsigned long other) const;
  CICBase* CaptureOf(unsigned long other) const;
  CAWBVelmo* WhiteBalanceOf(unsigned long other) const;
  static unsigned long PartnerOf(unsigned long channel) { return channel == 0 ? 1 : 0; }
  /// The system configurator's master of the channel.
  unsigned long MasterChannelOf(unsigned long other) const;
  /// The session's statistics master while one is set, else the channel.
  unsigned long StatsMasterOf(unsigned long other) const;
  /// The channels of the channel's session, or the board's default pair when it has none.
  uint32_t GroupMaskOf(unsigned long other) const;

  /// The base layer, with the command's arguments and the flag false.
  int BaseLayer();

  /// Whether the links that `needs` (Q4Needs) names exist for a command on the channel.
  static bool LinksPresent(const CDSControllerQ4& controller, const sDSCChannelInfo& info,
                           const sDSCChannelInfoQ4& q4, uint8_t needs);
};

/// A row's handler over a family handler.
template <int (*kHandler)(Q4Call&), uint8_t kNeeds>
int Q4Handler(CDSControllerQ4& self, CommandCall& call) {
  sDSCChannelInfoQ4* q4 = self.ChannelInfoQ4Get(call.channel);
  if (q4 == nullptr || !Q4Call::LinksPresent(self, *call.info, *q4, kNeeds)) return kFailed;
  Q4Call q{self, call, *call.info, *q4, call.channel, call.detail, call.length(), call.id};
  return kHandler(q);
}

/// A row of a family: its record's size is its least length.
template <typename Record, int (*kHandler)(Q4Call&), uint8_t kNeeds>
consteval CommandRow<CDSControllerQ4> Q4Row(uint16_t id, const char* trace = nullptr) {
  return Row<Record, CDSControllerQ4>(id, &Q4Handler<kHandler, kNeeds>, trace);
}

/// An error line of this layer ("ERR: <source>, <line>: ..."), at debug level 10 or more; the line
/// is the caller's.
#define Q4_ERROR(call, ...)                                                            \
  do {                                                                                 \
    constexpr const char* kLogSource = ::q6isp::controller::log_source::kQ4CmdProcess; \
    VRN_LOG_AT((call).controller.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, \
               __VA_ARGS__);                                                           \
  } while (false)

/// The colour of the focus-window overlay the focus commands draw.
inline constexpr uint32_t kOverlayColour = 5;

}  // namespace q6isp::controller::q4
