// A test image: posts the rate control's commands to a live object, from another task, and logs
// what comes back. The scenario holds the log against values worked out from the streams' settings.
#include "cendro2/pipe/tests/wire/rate_control_probe.h"

#include <cstdint>

#include "cendro2/pipe/CRateControl.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace rate_control_probe {
namespace {

using cendro::CRateControl;
using cendro::sCRCInitRecord;
using cendro::SliceType;
namespace command = cendro::rate_command;

// Both the probe's own lines and the lines of the object under test go to one log, so the order of
// prints and calls in here is part of what the scenario matches.
constexpr auto Print = CLogger::Print;
/// Above "MAIN", as a codec controller's rate control is above the controller.
constexpr int kPriority = 22;
constexpr size_t kStackSize = 4096;
// Serves twice: as filler for fields the rate control should not read or has yet to answer, and in
// Decide as the mark that no encode order was given.
constexpr uint32_t kAbsent = 0xCDCDCDCD;
constexpr uint32_t kHevc = 1, kH264 = 0;

// A 30 frames a second stream with an IDR period of 30. Callers then change single fields of the
// copy they get, so each case shows just what sets it apart.
sCRCInitRecord Stream(uint32_t codec, uint32_t width, uint32_t height, uint8_t mode,
                      uint32_t bitrate) {
  return {.codec = codec,
          .width = width,
          .height = height,
          .rcMode = mode,
          .bitrate = bitrate,
          .frameRate = 30,
          .targetFrameRate = kAbsent,
          .idrPeriod = 30,
          .maxQP = 51};
}

/// `encode` defaults to the display order.
uint32_t Decide(CRateControl& rate, SliceType slice, uint32_t display, bool force_intra = false,
                uint32_t encode = kAbsent) {
  // The QP is preset to the filler, so a command that never writes its answer logs 3452816845
  // instead of a believable QP.
  command::QpDecision record{.sliceType = static_cast<uint32_t>(slice),
                             .displayOrder = display,
                             .qp = kAbsent,
                             .encodeOrder = encode == kAbsent ? display : encode,
                             .notBSlice = slice != SliceType::kB,
                             .forceIntraQP = force_intra};
  // The record lives on this stack and its QP is read right after, so the command has to be
  // finished when Call returns.
  rate.Call(CRateControl::kQpDecision, record);
  return record.qp;
}

// Sets the same live object up anew through its command queue; each case relies on this to shed
// the settings of the case before.
void Start(CRateControl& rate, const sCRCInitRecord& stream) {
  command::Init record{.parameters = stream};
  rate.Call(CRateControl::kInit, record);
}

void Decisions(CRateControl& rate) {
  sCRCInitRecord constant = Stream(kH264, 640, 480, 0, 1'000'000);
  constant.cqp = 31;
  Start(rate, constant);
  const uint32_t constant_i = Decide(rate, SliceType::kI, 0);
  const uint32_t constant_p = Decide(rate, SliceType::kP, 1);
  Print("constant qp: %u %u\n", constant_i, constant_p);

  sCRCInitRecord by_slice = Stream(kHevc, 640, 480, 2, 1'000'000);
  by_slice.qpInitI = 30;
  by_slice.qpInitP = 33;
  by_slice.qpInitB = 35;
  Start(rate, by_slice);
  const uint32_t fixed_p = Decide(rate, SliceType::kP, 1);
  // Encode order 12 differs from display order 2 so that two swapped fields would show in the
  // object's log line.
  const uint32_t fixed_b = Decide(rate, SliceType::kB, 2, false, /*encode=*/12);
  const uint32_t fixed_i = Decide(rate, SliceType::kI, 3);
  const uint32_t forced = Decide(rate, SliceType::kP, 4, /*force_intra=*/true);
  Print("qp by slice type: %u %u %u %u\n", fixed_p, fixed_b, fixed_i, forced);

  Start(rate, Stream(kH264, 1920, 1080, 1, 10'000'000));
  Print("h264 1080p first qp: %u\n", Decide(rate, SliceType::kI, 0));

  sCRCInitRecord hevc = Stream(kHevc, 1280, 720, 1, 2'000'000);
  Start(rate, hevc);
  Print("hevc 720p first qp: %u\n", Decide(rate, SliceType::kI, 0));
  // Nothing else changes from the run before, so the QP must rise by exactly the offset: 29 + 12 =
  // 41.
  hevc.qpOffset = 12;
  Start(rate, hevc);
  Print("hevc 720p 10-bit first qp: %u\n", Decide(rate, SliceType::kI, 0));

  sCRCInitRecord limited = Stream(kHevc, 1280, 720, 1, 2'000'000);
  // The limit raises the plain 29 to 38: 26 / 4 is 6 in whole numbers, and 15 - 6 adds 9.
  limited.dataRateLimitEnable = 1;
  Start(rate, limited);
  Print("hevc 720p data-rate limited first qp: %u\n", Decide(rate, SliceType::kI, 0));

  sCRCInitRecord two_pass = Stream(kH264, 1920, 1080, 1, 10'000'000);
  two_pass.lookaheadDepth = 4;
  two_pass.lookAheadPassRcIndex = 1;
  Start(rate, two_pass);
  Print("h264 1080p look-ahead pass first qp: %u\n", Decide(rate, SliceType::kI, 0));
}

// Expects a controlled, single-pass stream to be running already, since the first accumulation is
// posted before any Start in here.
void Bookings(CRateControl& rate) {
  command::Accumulation accumulation{.statistics = {.bitsFromCAVLC = 40'000},
                                     .sliceType = static_cast<uint32_t>(SliceType::kI)};
  Print("accumulate, rate controlled:\n");
  rate.Call(CRateControl::kAccumulation, accumulation);
  Start(rate, Stream(kH264, 640, 480, 0, 1'000'000));
  Print("accumulate, constant qp:\n");
  rate.Call(CRateControl::kAccumulation, accumulation);

  struct Update {
    uint32_t engine, frame, pass;
  };
  // The two bit counts in the record differ, so the log tells which one was used: engine 1 reports
  // 12345, engine 0 reports 777. Pass 0 prints no count, and engine 2 is refused.
  for (const Update update : {Update{1, 5, 1}, Update{0, 6, 1}, Update{1, 7, 0}, Update{2, 8, 1}}) {
    command::BitUpdate record{.statistics = {.bitsFromCAVLC = 777, .bitsFromTranscode = 12'345},
                              .engine = update.engine,
                              .frameNumber = update.frame,
                              .ctxIndex = update.pass};
    Print("update bits: engine %u frame %u pass %u\n", update.engine, update.frame, update.pass);
    rate.Call(CRateControl::kBitUpdate, record);
  }
}

void Run() {
  const size_t heap_before = CEnvironment::HeapUsed();
  auto* rate = new CRateControl("ProbeRateControl", CEnvironment::instance, kPriority, kStackSize,
                                /*verbose=*/true);
  Print("caller task %d, rate control task %d\n", static_cast<int>(os::CurrentTask()),
        static_cast<int>(rate->TaskGet()));
  // Called directly, not posted, so its log line carries the caller's task number; the scenario
  // checks for that.
  rate->Init(cendro::ParamsOf(Stream(kH264, 1920, 1080, 1, 10'000'000)));

  Decisions(*rate);
  // Decisions leaves a two-pass stream behind, while the bookings are expected to log rcIndex 0
  // and a single pass.
  Start(*rate, Stream(kH264, 1920, 1080, 1, 10'000'000));
  Bookings(*rate);
  for (const int unknown : {0, 5, 99}) {
    Print("command %d:\n", unknown);
    rate->Call(unknown);
  }
  delete rate;
  // Read only after the delete, so task, queue and object must all have given their memory back
  // for the difference to be 0.
  Print("heap kept %zu\n", CEnvironment::HeapUsed() - heap_before);
}

}  // namespace
}  // namespace rate_control_probe

void target_task() {
  rate_control_probe::Run();
  // The host waits for this mark before it reads the log, so it has to be the last line printed.
  CLogger::Print("%s\n", rate_control_probe::kDone);
  os::Terminate(os::kThisTask);
}
