// The Q4 layer's statistics-stage configuration: the buffer it needs, its colour conversions and
// colour histogram (kept as the set-file's parameters too, and told to the white-balance filter),
// its gamma table, the colour-histogram capture, its pixel output and the edge map of both pipes,
// and its focus filters.
#include <algorithm>

#include "q6isp/controller/target/Q4/q4_rows_stat_config.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/FESTAT/fe_stat_records.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

/// The statistics pixel output always goes to the stage's first destination.
constexpr eFEStatsPixelOutputDest kPixelOutputDestination = 0;
// Only reported to the host, in PixelOutputInfo.
constexpr uint32_t kPixelOutputAlignment = 64;
constexpr uint32_t kPoolsPerChannel = 31;
constexpr uint32_t kStatisticsPoolSlot = 4;

/// The channel's statistics pixel-output pool, as the host names pools.
constexpr uint32_t OutputIdOf(unsigned long channel) {
  // Channel 0 gives 4, channel 1 gives 35 and channel 2 gives 66.
  return kPoolsPerChannel * static_cast<uint32_t>(channel) + kStatisticsPoolSlot;
}

/// The colour space of the focus filters' coefficients: 0 or 1.
bool ColourSpaceServed(uint32_t space) { return space == 0 || space == 1; }

// Gives the filter of the calling channel, or null; the setters below then answer 0 without
// telling anyone.
CAWBVelmo* WhiteBalance(Q4Call& call) { return call.WhiteBalanceOf(call.channel); }

}  // namespace

// Asks the statistics stage how large and how aligned its buffer must be, and adds the pool the
// host should use. With no configuration the call still returns 0: the refusal travels in
// `detail`, and the reply is not filled.
int FEStatConfigGet(Q4Call& call) {
  auto& reply = call.Record<sCIspCmdVelmoChFEStatConfigGet>();
  if (!call.HasConfiguration()) {
    *call.detail = 2;
    return 0;
  }
  sCFEStatConfig config{};
  const int result = call.Stat().ConfigGet(&config);
  reply.outputId = OutputIdOf(call.channel);
  reply.bufferSize = static_cast<uint32_t>(config.size);
  reply.bufferAlignment = static_cast<uint32_t>(config.alignment);
  return result;
}

// Keeps the conversion as the set-file's and passes it to the white-balance filter. Unlike
// CSC2ConfigSet and ColorHistConfigSet, it does not program the statistics stage itself.
int CSCConfigSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChCSCConfig>();
  sFEStatCSCConfig& config = call.q4.setFileCsc;
  // `config` refers to the controller's lasting copy, so it is emptied first; a field that is not
  // copied below is then 0 and not a leftover of the previous command.
  config = {};
  std::copy(std::begin(command.ccm), std::end(command.ccm), config.ccm);
  std::copy(std::begin(command.csc), std::end(command.csc), config.csc);
  std::copy(std::begin(command.offset), std::end(command.offset), config.offset);
  std::copy(std::begin(command.value), std::end(command.value), config.value);
  config.flag = 0;
  // Set only once the copy is complete, and before the filter is told, so it holds whatever the
  // filter answers.
  call.q4.setFileCscValid = true;
  CAWBVelmo* awb = WhiteBalance(call);
  return awb ? awb->CSCConfigUpdate(call.channel, &config) : 0;
}

// Reads the conversion from the statistics stage, not from the copy in setFileCsc, so the reply
// shows what the stage reports.
int CSCConfigGet(Q4Call& call) {
  auto& reply = call.Record<sCIspCmdVelmoChCSCConfig>();
  sFEStatCSCConfig config{};
  const int result = call.Stat().CSCConfigGet(&config);
  std::copy(std::begin(config.ccm), std::end(config.ccm), reply.ccm);
  std::copy(std::begin(config.csc), std::end(config.csc), reply.csc);
  std::copy(std::begin(config.offset), std::end(config.offset), reply.offset);
  std::copy(std::begin(config.value), std::end(config.value), reply.value);
  return result;
}

// Keeps the second conversion, programs the stage with it and then tells the white-balance filter,
// whose result is the answer. There is no valid flag for this copy, unlike the first conversion
// and the histogram.
int CSC2ConfigSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChCSC2Config>();
  sFEStatCSC2Config& config = call.q4.csc2Config;
  config = {};
  std::copy(std::begin(command.csc), std::end(command.csc), config.csc);
  std::copy(std::begin(command.value), std::end(command.value), config.value);
  std::copy(std::begin(command.pair), std::end(command.pair), config.pair);
  config.flag = command.flag;
  (void)call.Stat().CSC2ConfigSet(&config);
  CAWBVelmo* awb = WhiteBalance(call);
  return awb ? awb->CSC2ConfigUpdate(call.channel, &config) : 0;
}

int CSC2ConfigGet(Q4Call& call) {
  auto& reply = call.Record<sCIspCmdVelmoChCSC2Config>();
  sFEStatCSC2Config config{};
  const int result = call.Stat().CSC2ConfigGet(&config);
  std::copy(std::begin(config.csc), std::end(config.csc), reply.csc);
  std::copy(std::begin(config.value), std::end(config.value), reply.value);
  std::copy(std::begin(config.pair), std::end(config.pair), reply.pair);
  reply.flag = config.flag;
  return result;
}

// Works as CSC2ConfigSet does: store, program the stage, tell the white-balance filter. It also
// marks the copy valid as a set-file parameter, which happens before the stage is called and so
// does not depend on its result.
int ColorHistConfigSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChColorHistConfig>();
  sFEStatColorHistConfig& config = call.q4.setFileColorHist;
  config = {};
  std::copy(std::begin(command.lumaThreshold), std::end(command.lumaThreshold),
            config.lumaThreshold);
  std::copy(std::begin(command.binSelect), std::end(command.binSelect), config.binSelect);
  config.range = command.range;
  config.scaleA = command.scaleA;
  config.rangeB = command.rangeB;
  config.scaleB = command.scaleB;
  call.q4.setFileColorHistValid = true;
  (void)call.Stat().ColorHistConfigSet(&config);
  CAWBVelmo* awb = WhiteBalance(call);
  return awb ? awb->ColorHistConfigUpdate(call.channel, &config) : 0;
}

// The local record starts out zeroed, so fields the stage does not fill reach the host as 0.
int ColorHistConfigGet(Q4Call& call) {
  auto& reply = call.Record<sCIspCmdVelmoChColorHistConfig>();
  sFEStatColorHistConfig config{};
  const int result = call.Stat().ColorHistConfigGet(&config);
  std::copy(std::begin(config.lumaThreshold), std::end(config.lumaThreshold), reply.lumaThreshold);
  std::copy(std::begin(config.binSelect), std::end(config.binSelect), reply.binSelect);
  reply.range = config.range;
  reply.scaleA = config.scaleA;
  reply.rangeB = config.rangeB;
  reply.scaleB = config.scaleB;
  return result;
}

int CSCGammaSet(Q4Call& call) {
  // The table is kept as the host sent it, as a set-file keeps it: entries from byte 12.
  sCIspCmdVelmoChCSCGammaSet& kept = call.HostGamma();
  // Copied out of the command because setFileGamma goes on pointing at this record after the call;
  // a pointer into the command would last no longer than the command.
  kept = call.Record<sCIspCmdVelmoChCSCGammaSet>();
  unsigned short table[sCIspCmdVelmoChCSCGammaSet::kEntries];
  std::copy(std::begin(kept.table), std::end(kept.table), table);
  // The stage gets the bare entries and their count, without the record's leading 12 bytes.
  const int result = call.Stat().CSCGammaSet(table, std::size(table));
  call.q4.setFileGammaValid = true;
  // Points at the start of the record and not at its table. Seen as 16-bit values, the 12 leading
  // bytes are six elements, so entry 0 is at index 6, and whoever reads through this pointer has
  // to skip them.
  call.q4.setFileGamma = reinterpret_cast<const uint16_t*>(&kept);
  return result;
}

int ColorHistCapture(Q4Call& call) {
  // The statistics stage writes the histogram into the record itself, after the answer.
  auto& command = call.Record<sCIspCmdVelmoChColorHistCapture>();
  // As the stage fills this memory later, the command record must stay in place after the function
  // returns.
  return call.Stat().ColorHistCapture(reinterpret_cast<unsigned int*>(command.histogram));
}

// Translates the host's source number into the stage's and keeps the translated one, so
// statPixelSource must not be converted again. It is stored before the stage is called and
// therefore stays even if that call fails.
int StatPixelOutputSourceSet(Q4Call& call) {
  const uint32_t source =
      call.controller.StatPixelOutputSrcConvert(call.Record<sCIspCmdChValue<uint32_t>>().value);
  call.q4.statPixelSource = source;
  return call.Stat().StatPixelOutputConfig(kPixelOutputDestination,
                                           static_cast<eFEStatsPixelOutputSrc>(source));
}

namespace {

/// The pixel output of a host source for a channel of `size`'s image, as the host reads it.
void PixelOutputInfo(Q4Call& call, const sDSCChannelInfo& size, uint32_t source,
                     unsigned long owner, sCIspStatPixelOutputInfo& info) {
  // Sources outside 1-9 have no steps or sample size: all zero.
  sStatPixelOutputInfo ratios{};
  // Takes the host's source number, not the converted one that the stage gets. The image size
  // comes from `size` while the pool comes from `owner`; the two differ when EdgeMapConfigure
  // describes the partner's output.
  call.controller.StatPixelOutputWidthRatioGet(&size, source, &ratios);
  info = {};
  info.stepH = ratios.ratioH;
  info.stepV = ratios.ratioV;
  info.bytesPerSample = ratios.bytesPerPixel;
  info.width = ratios.width;
  info.height = ratios.height;
  info.outputId = OutputIdOf(owner);
  info.alignment = kPixelOutputAlignment;
}

}  // namespace

// Only describes the output a source would give. Neither the stage nor the kept source changes.
int StatPixelOutputInfoGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChStatPixelOutput>();
  PixelOutputInfo(call, call.info, command.source, call.channel, command.info);
  return 0;
}

// Sets up the edge map on this channel's pipe first and then on its partner's, filling the
// matching half of the reply before each. Any failure ends the sequence at once, so the partner's
// half is filled only after this pipe was accepted.
int EdgeMapConfigure(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChEdgeMapConfigure>();
  auto& controller = call.controller;
  const uint32_t own = command.ownSource;
  const uint32_t partner = command.partnerSource;
  // Either source is enough to make the secondary statistics active; only a command with both at 0
  // switches them off.
  call.info.windows.secondaryStatActive = own != 0 || partner != 0;
  PixelOutputInfo(call, call.info, own, call.channel, command.own);
  int result = call.Stat().StatPixelOutputConfig(
      kPixelOutputDestination,
      static_cast<eFEStatsPixelOutputSrc>(controller.StatPixelOutputSrcConvert(own)));
  if (result != 0) return result;
  // With both sources at 0, this pipe's output has just been configured with source 0 and there is
  // no buffer to set up. The partner's stage is not touched.
  if (own == 0 && partner == 0) return 0;
  (void)controller.StatPixelOutputBufferConfigure(&call.info, &call.info, own);

  const unsigned long other = call.PartnerOf(call.channel);
  // The partner's output is described with this channel's image size but with the partner's pool:
  // a command on channel 0 whose partner is 1 reports pool 35.
  PixelOutputInfo(call, call.info, partner, other, command.partner);
  CFEStat* partnerStat = call.PartnerStat();
  if (partnerStat == nullptr) return -1;
  result = partnerStat->StatPixelOutputConfig(
      kPixelOutputDestination,
      static_cast<eFEStatsPixelOutputSrc>(controller.StatPixelOutputSrcConvert(partner)));
  if (result != 0) return result;
  sDSCChannelInfo* first = controller.ChannelInfoGet(0);
  sDSCChannelInfo* second = controller.ChannelInfoGet(1);
  if (first == nullptr || second == nullptr) return -1;
  // The calling channel's info goes first and the other's second: channel 0 passes (0, 1), any
  // other channel passes (1, 0). The pair is fixed to channels 0 and 1, so both must exist.
  if (call.channel == 0) {
    (void)controller.StatPixelOutputBufferConfigure(first, second, partner);
  } else {
    (void)controller.StatPixelOutputBufferConfigure(second, first, partner);
  }
  return 0;
}

int AFFilterCoeffSet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChAFFilterCoeff>();
  // A colour space other than 0 or 1 is ignored with result 0, so the host cannot tell it from a
  // coefficient set that was taken.
  if (!ColourSpaceServed(command.colorSpace)) return 0;
  short coefficients[9];
  std::copy(std::begin(command.coefficients), std::end(command.coefficients), coefficients);
  return call.Stat().AF2DFilterCoefSet(command.colorSpace, command.index, coefficients);
}

int AFFilterCoeffGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChAFFilterCoeff>();
  if (!ColourSpaceServed(command.colorSpace)) return 0;
  // Zeroed so that a stage that fills nothing sends zeros to the host and not leftover stack
  // contents. For a colour space that is not served, the record goes back as it came.
  short coefficients[9] = {};
  const int result = call.Stat().AF2DFilterCoefGet(command.colorSpace, command.index, coefficients);
  std::copy(std::begin(coefficients), std::end(coefficients), command.coefficients);
  return result;
}

int AFHorzFiltCoeffSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChAFHorzFiltCoeff>();
  // The copy runs over the whole array of the command, so this one must be at least as long as
  // that.
  short coefficients[16];
  std::copy(std::begin(command.coefficients), std::end(command.coefficients), coefficients);
  return call.Stat().AFHorzFiltCoefSet(coefficients);
}

int AFHorzFiltEnableSet(Q4Call& call) {
  const auto& e = call.Record<sCIspCmdVelmoChAFHorzFiltEnable>().enables;
  // Each flag is a number in the record; any non-zero value counts as on.
  return call.Stat().AFHorzFiltEnableSet(e[0] != 0, e[1] != 0, e[2] != 0, e[3] != 0);
}

int AFHorzFiltSumModeSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChAFHorzFiltSumMode>();
  const auto& e = command.enables;
  return call.Stat().AFHorzFiltSumModeSet(command.mode, e[0] != 0, e[1] != 0, e[2] != 0, e[3] != 0);
}

int AFHorzFiltThdSet(Q4Call& call) {
  const auto& t = call.Record<sCIspCmdVelmoChAFHorzFiltThd>().thresholds;
  return call.Stat().AFHorzFiltThdSet(t[0], t[1], t[2], t[3]);
}

// The switch is also kept in aeWindow6Enable, written before the stage is called, so the kept
// value follows the command and not the stage's result.
int RawAverageEnable(Q4Call& call) {
  const bool enable = call.Record<sCIspCmdChValue<uint8_t>>().value != 0;
  call.q4.aeWindow6Enable = enable;
  return call.Stat().RawAvgModeEnable(enable);
}

// Only records the choice in the channel's window state; no stage is called here.
int LocalHistogramEnable(Q4Call& call) {
  call.info.windows.localHistEnable = call.Record<sCIspCmdChValue<uint8_t>>().value != 0;
  return 0;
}

}  // namespace q6isp::controller::q4
