// The white-balance filter's own commands (CAWBVelmo, codes 30 to 77), by command code, as the
// command interface calls them with the host's argument words.
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"

namespace test3a {

namespace {

// The cast is unchecked, so these rows may only be attached to a filter that really is a
// CAWBVelmo.
CAWBVelmo& AWB(const SetterCall& c) { return static_cast<CAWBVelmo&>(c.filter); }

/// Four u16 biases or gains, one a word.
std::array<uint16_t, 4> Four(const SetterCall& c) {
  // Keeps the low 16 bits of each word: 0x14000 arrives as 0x4000, which is 16,384.
  return {uint16_t(c.Word(0)), uint16_t(c.Word(1)), uint16_t(c.Word(2)), uint16_t(c.Word(3))};
}

// Each row unpacks the host's words, calls one method and returns its int as an unsigned word, so
// -2 reads as 0xFFFFFFFE. No row here passes c.now, as these methods take no such flag.
constexpr SetterRow kRows[] = {
    {kAWBSensorCalBiasSet,
     [](const SetterCall& c) {
       // The temporary array lives until the full call expression ends, so the pointer holds
       // during the call.
       return uint32_t(AWB(c).SensorCalBiasSet(c.channel, Four(c).data()));
     }},
    {kAWBSensorCalBiasChannelSet,
     [](const SetterCall& c) {
       return uint32_t(AWB(c).SensorCalBiasChannelSet(c.channel, Four(c).data()));
     }},
    {kAWBSchemeSet,
     [](const SetterCall& c) {
       return uint32_t(AWB(c).SchemeSet(c.channel, static_cast<eAWBScheme>(c.Word(0))));
     }},
    {kAWBSchemeGet,
     [](const SetterCall& c) {
       // Starts at zero so that the output word is defined even if the getter leaves it alone. The
       // output is written whatever the result says, so the host must check the result first.
       eAWBScheme scheme{};
       const int result = AWB(c).SchemeGet(c.channel, &scheme);
       c.Output({static_cast<uint32_t>(scheme)});
       return uint32_t(result);
     }},
    {kAWBCSCConfigUpdate,
     [](const SetterCall& c) {
       const q6isp::sFEStatCSCConfig config = c.As<q6isp::sFEStatCSCConfig>();
       return uint32_t(AWB(c).CSCConfigUpdate(c.channel, &config));
     }},
    {kAWBColorHistConfigUpdate,
     [](const SetterCall& c) {
       const q6isp::sFEStatColorHistConfig config = c.As<q6isp::sFEStatColorHistConfig>();
       return uint32_t(AWB(c).ColorHistConfigUpdate(c.channel, &config));
     }},
    {kAWBPreCCMGainGet,
     [](const SetterCall& c) {
       uint32_t red = 0, green = 0, blue = 0;
       const int result = AWB(c).PreCCMGainGet(c.channel, &red, &green, &blue);
       c.Output({red, green, blue});
       return uint32_t(result);
     }},
    {kAWBCCMGet,
     [](const SetterCall& c) {
       int32_t ccm[9] = {};
       const int result = AWB(c).CCMGet(c.channel, ccm);
       // Sends nine words, one per call, in array order, and so relies on Output appending.
       // Negative entries keep their bits: -256 goes out as 0xFFFFFF00.
       for (int32_t entry : ccm) c.Output({static_cast<uint32_t>(entry)});
       return uint32_t(result);
     }},
    {kAWBSensorClockFreqSet,
     [](const SetterCall& c) { return uint32_t(AWB(c).SensorClockFreqSet(c.channel, c.Word(0))); }},
    {kAWBRgbColorspaceSet,
     [](const SetterCall& c) {
       return uint32_t(AWB(c).RgbColorspaceSet(c.channel, static_cast<eAWBColorspace>(c.Word(0))));
     }},
    {kAWBRgbColorspaceGet,
     [](const SetterCall& c) {
       eAWBColorspace colorspace{};
       const int result = AWB(c).RgbColorspaceGet(c.channel, &colorspace);
       c.Output({static_cast<uint32_t>(colorspace)});
       return uint32_t(result);
     }},
    {kAWBStableGet,
     [](const SetterCall& c) {
       // The getter writes a single byte, which is widened to a full output word.
       uint8_t stable = 0;
       const int result = AWB(c).StableGet(c.channel, &stable);
       c.Output({stable});
       return uint32_t(result);
     }},
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const SetterRow> WhiteBalanceFilterRows() { return kRows; }

}  // namespace test3a
