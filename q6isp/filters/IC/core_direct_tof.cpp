// Direct commands of the core capture filter's time-of-flight sequencer (codes 203-207, 209):
// each reaches the line's sequencer only on a camera with a time-of-flight sensor, and does
// nothing on the others.
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/wire/tof.h"
#include "q6isp/wire/tof_frames.h"

using q6isp::eCICCmd;
using q6isp::core_cmd::ArgumentOffset;

// Every handler here turns the payload of one command code into typed arguments, calls one
// sequencing method of the filter and passes its return value back through call.result. The
// handlers keep no state of their own; what they work on belongs to the filter passed in. Argument
// positions come from ArgumentOffset, by code and argument index, so no byte offset is written
// here. TofRows hands out the table that ties codes to handlers.
struct CImageCaptureCore::TofCommands {
  using Call = q6isp::core_cmd::DirectCall;
  using DirectRow = q6isp::core_cmd::DirectRow;

  // 203.
  static void PreloadFrame(CImageCaptureCore& f, Call& call) {
    // Leaving here does not touch call.result, so the caller sees whatever value it held before
    // the call.
    if (f.tofSensor_ == nullptr) return;
    call.result = f.TofPreloadFrame(call.payload.Pointer<const sCIspTofBankCommandParams>(
                                        ArgumentOffset(eCICCmd::TofPreloadFrameSet, 0)),
                                    call.payload.Pointer<const sCIspTofFrameConfig>(
                                        ArgumentOffset(eCICCmd::TofPreloadFrameSet, 1)),
                                    true);
  }
  // 204.
  static void AddFrame(CImageCaptureCore& f, Call& call) {
    if (f.tofSensor_ == nullptr) return;
    // Arguments 0 and 1 have the same types as those of 203; the 32-bit argument 2 exists only
    // here.
    call.result = f.TofFrameSeqAddFrame(
        call.payload.Pointer<const sCIspTofBankCommandParams>(
            ArgumentOffset(eCICCmd::TofFrameSet, 0)),
        call.payload.Pointer<const sCIspTofFrameConfig>(ArgumentOffset(eCICCmd::TofFrameSet, 1)),
        call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::TofFrameSet, 2)), true);
  }
  // 205.
  static void AddOffsetFrame(CImageCaptureCore& f, Call& call) {
    if (f.tofSensor_ == nullptr) return;
    constexpr eCICCmd kCode = eCICCmd::TofOffsetFrameSet;
    // The indexes follow the parameter order of the method. Arguments 4 and 5 are both 32-bit
    // words, so swapping them would still compile.
    call.result = f.TofFrameSeqAddOffsetFrame(
        call.payload.Pointer<const sCIspTofBankCommandParams>(ArgumentOffset(kCode, 0)),
        call.payload.Pointer<const sCIspTofBankXyShiftParams>(ArgumentOffset(kCode, 1)),
        call.payload.Pointer<const uint8_t>(ArgumentOffset(kCode, 2)),
        call.payload.Pointer<const sCIspTofGlobalConfig>(ArgumentOffset(kCode, 3)),
        call.payload.Get<uint32_t>(ArgumentOffset(kCode, 4)),
        call.payload.Get<uint32_t>(ArgumentOffset(kCode, 5)));
  }
  // 206.
  static void CreateSequence(CImageCaptureCore& f, Call& call) {
    if (f.tofSensor_ == nullptr) return;
    call.result = f.TofFrameSeqCreateSequence(call.payload.Pointer<const sCIspTofFrameSequences>(
        ArgumentOffset(eCICCmd::TofFrameSequenceSet, 0)));
  }
  // 207.
  static void ComplianceMode(CImageCaptureCore& f, Call& call) {
    if (f.tofSensor_ == nullptr) return;
    // The second argument is read as a single byte and any nonzero value turns the flag on, so 2
    // counts the same as 1.
    call.result = f.TofStartComplianceMode(
        call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::TofComplianceModeSet, 0)),
        call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::TofComplianceModeSet, 1)) != 0);
  }
  // 209.
  static void BuiltinSequence(CImageCaptureCore& f, Call& call) {
    if (f.tofSensor_ == nullptr) return;
    constexpr eCICCmd kCode = eCICCmd::TofBuiltinSequenceSet;
    // All five arguments are 32-bit words, so the compiler cannot catch a wrong order; index and
    // parameter position must stay in step.
    call.result =
        f.TofConfigureBuiltinSequence(call.payload.Get<uint32_t>(ArgumentOffset(kCode, 0)),
                                      call.payload.Get<uint32_t>(ArgumentOffset(kCode, 1)),
                                      call.payload.Get<uint32_t>(ArgumentOffset(kCode, 2)),
                                      call.payload.Get<uint32_t>(ArgumentOffset(kCode, 3)),
                                      call.payload.Get<uint32_t>(ArgumentOffset(kCode, 4)));
  }

  // A new command needs its row here as well as its handler. Code 208 has no row in this table.
  static constexpr DirectRow kRows[] = {
      {203, &PreloadFrame},   {204, &AddFrame},       {205, &AddOffsetFrame},
      {206, &CreateSequence}, {207, &ComplianceMode}, {209, &BuiltinSequence},
  };
};

// The span points into a static constexpr array, so it stays valid for the life of the program and
// the caller owns nothing.
std::span<const q6isp::core_cmd::DirectRow> CImageCaptureCore::TofRows() {
  return TofCommands::kRows;
}
