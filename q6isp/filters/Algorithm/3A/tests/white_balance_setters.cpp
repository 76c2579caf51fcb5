// The white-balance filters' public setters and getters (CAWBBase), by command code, as the
// command interface calls them with the host's argument words.
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"

namespace test3a {

namespace {

// Casts to the base class only, so these rows suit any filter derived from CAWBBase.
CAWBBase& AWB(const SetterCall& c) { return static_cast<CAWBBase&>(c.filter); }

// Setters here forward c.now, except MultiCamSessionSet, which takes no such flag; getters never
// do. Getters write their outputs before returning the result, even when that result reports a
// failure.
constexpr SetterRow kRows[] = {
    {kAWBManualCCTSet,
     [](const SetterCall& c) {
       // The words fill the record's members in declaration order, word 0 first.
       const sCAWBManualCCT cct{c.Word(0), c.Word(1)};
       return uint32_t(AWB(c).ManualCCTSet(c.channel, &cct, c.now));
     }},
    {kAWBCurrentCCTGet,
     [](const SetterCall& c) {
       uint32_t cct = 0;
       const int result = AWB(c).CurrentCCTGet(c.channel, &cct);
       c.Output({cct});
       return uint32_t(result);
     }},
    {kAWBManualCCTRangeGet,
     [](const SetterCall& c) {
       // Both start at zero, so a getter that writes nothing yields 0, 0. The host reads low
       // first, then high.
       uint32_t low = 0, high = 0;
       const int result = AWB(c).ManualCCTRangeGet(c.channel, &low, &high);
       c.Output({low, high});
       return uint32_t(result);
     }},
    {kAWBManualWBGainSet,
     [](const SetterCall& c) {
       const sCAWBManualWBGain gain = c.As<sCAWBManualWBGain>();
       return uint32_t(AWB(c).ManualWBGainSet(c.channel, &gain, c.now));
     }},
    {kAWBPreflashRunCntSet,
     [](const SetterCall& c) {
       // Each count is cut to 8 bits: 255 passes unchanged, while 256 becomes 0.
       return uint32_t(
           AWB(c).PreflashRunCntSet(c.channel, uint8_t(c.Word(0)), uint8_t(c.Word(1)), c.now));
     }},
    {kAWBGainsUnderFlashSet,
     [](const SetterCall& c) {
       const sBTRGB16 gains = c.As<sBTRGB16>();
       return uint32_t(AWB(c).GainsUnderFlashSet(c.channel, &gains, c.now));
     }},
    {kAWBHRUpdateSuspend,
     [](const SetterCall& c) { return uint32_t(AWB(c).HRUpdateSuspend(c.channel, c.now)); }},
    {kAWBHRUpdateResume,
     [](const SetterCall& c) { return uint32_t(AWB(c).HRUpdateResume(c.channel, c.now)); }},
    {kAWBBracketingParamsSet,
     [](const SetterCall& c) {
       const sAWBBracketingParams params = c.As<sAWBBracketingParams>();
       return uint32_t(AWB(c).BracketingParamsSet(c.channel, &params, c.now));
     }},
    {kAWBCurrent2ndGainGet,
     [](const SetterCall& c) {
       uint32_t red = 0, green = 0, blue = 0;
       const int result = AWB(c).Current2ndGainGet(c.channel, &red, &green, &blue);
       c.Output({red, green, blue});
       return uint32_t(result);
     }},
    {kAWBMultiCamSessionSet,
     [](const SetterCall& c) {
       // Left uninitialised because the loop below fills all six entries before the call reads
       // them.
       uint8_t sessions[6];
       // Word 0 is the separate argument of the call, so the sessions start one word later: i = 0
       // reads word 1 and i = 5 reads word 6, seven words in all. Each keeps its low 8 bits.
       for (size_t i = 0; i < 6; ++i) sessions[i] = uint8_t(c.Word(1 + i));
       return uint32_t(AWB(c).MultiCamSessionSet(c.channel, c.Word(0), sessions));
     }},
};

}  // namespace

// Returns the rows shared by CAWBBase filters; codes that need the derived class belong in
// WhiteBalanceFilterRows.
std::span<const SetterRow> WhiteBalanceRows() { return kRows; }

}  // namespace test3a
