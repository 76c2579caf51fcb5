// The geometry's steps: a channel's zoom geometry set as the host's crop and output commands leave
// it, a zoom applied through the channel controller, the same mapping alone (for the bench), the
// crops the channel keeps, the last zoom update the capture stand-in took, and a recorder in place
// of the channel's statistics stage that keeps the last statistics zoom it was given, and the
// session mask that algorithm control last took.
#include <cstdint>
#include <cstring>

#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/wire/zoom_commands.h"

namespace {

/// A statistics stage that keeps the last statistics zoom, and posts nothing.
class StatZoomRecorder final : public CFEStat {
 public:
  StatZoomRecorder(CObject* parent, size_t channel)
      : CFEStat("gmStatZoom", parent, 200, 1, channel, 0, 0, 0) {}
  int StatZoomUpdate(unsigned short cropA, unsigned short cropB, const sBTRect* cropWindow,
                     unsigned short tileA, unsigned short tileB, const sBTRect* tileRegion,
                     const sBTRect* afTileRegion, const sBTRect* histRegion,
                     const sBTRect* thumbnailRegion, unsigned short downsampleX,
                     unsigned short downsampleY) override {
    ++count;
    size[0] = cropA;
    size[1] = cropB;
    tiles[0] = tileA;
    tiles[1] = tileB;
    cells[0] = downsampleX;
    cells[1] = downsampleY;
    rects[0] = *cropWindow;
    rects[1] = *tileRegion;
    rects[2] = *afTileRegion;
    rects[3] = *histRegion;
    rects[4] = *thumbnailRegion;
    return 0;
  }
  uint32_t count = 0;
  uint16_t size[2] = {};
  uint16_t tiles[2] = {};
  uint16_t cells[2] = {};
  sBTRect rects[5] = {};
};

StatZoomRecorder* recorders[6] = {};
CFEStat* replaced[6] = {};

CDSControllerQ4* Controller() {
  // The channel controller of this image is the current generation's.
  return static_cast<CDSControllerQ4*>(channels_test::ChannelController());
}

/// x, y, width and height of a rectangle, 16 bits each.
uint64_t Pack(const q6isp::wire::sBTRect& r) {
  return (uint64_t{static_cast<uint16_t>(int32_t{r.x})}) |
         (uint64_t{static_cast<uint16_t>(int32_t{r.y})} << 16) |
         (uint64_t{static_cast<uint16_t>(uint32_t{r.width})} << 32) |
         (uint64_t{static_cast<uint16_t>(uint32_t{r.height})} << 48);
}

q6isp::wire::sBTRect Rect(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  q6isp::wire::sBTRect r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

/// "gmgeo" (channel): a 4000 × 3000 sensor through the FSCL at 2000 × 1500, a 960 × 720 main
/// output whose 1x crop is the whole FSCL output, and the statistics grid of 16-pixel cells 5 %
/// in and 90 % wide. 1 when the channel exists.
uint64_t Geometry(uint64_t channel, uint64_t, uint64_t) {
  CDSControllerQ4* controller = Controller();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  sDSCChannelInfoQ4* q4 = controller != nullptr ? controller->ChannelInfoQ4Get(channel) : nullptr;
  if (info == nullptr || q4 == nullptr) return 0;
  q6isp::sDSCZoomGeometry& g = info->zoom;
  g.sensorImageSize[0] = 4000;
  g.sensorImageSize[1] = 3000;
  g.sensorSize[0] = 4000;
  g.sensorSize[1] = 3000;
  g.sensorCrop = Rect(0, 0, 4000, 3000);
  g.frontEndCrop = g.sensorCrop;
  g.fes1xCrop = g.sensorCrop;
  g.fesCrop = g.sensorCrop;
  g.fsclEnable = true;
  g.fsclOutputSize[0] = 2000;
  g.fsclOutputSize[1] = 1500;
  g.fsclRequestedWidth = 2000;
  g.outputEnable[0] = true;
  g.bes1xCrop[0] = Rect(0, 0, 2000, 1500);
  g.besCrop[0] = g.bes1xCrop[0];
  info->pools.outputs[0].window = Rect(0, 0, 960, 720);
  info->pools.outputs[0].enable = true;
  q4->statBlockH = 16;
  q4->statBlockV = 16;
  q4->statMarginLeft = 50;
  q4->statMarginTop = 50;
  q4->statSpanH = 900;
  q4->statSpanV = 900;
  return 1;
}

/// "gmzoom" (channel, zoom): the zoom applied as a zoom command applies it to a streaming channel;
/// the main output's new crop.
uint64_t Zoom(uint64_t channel, uint64_t zoom, uint64_t) {
  CDSControllerQ4* controller = Controller();
  if (controller == nullptr || controller->ChannelInfoGet(channel) == nullptr) return 0;
  uint16_t triple[3] = {static_cast<uint16_t>(zoom), static_cast<uint16_t>(zoom),
                        static_cast<uint16_t>(zoom)};
  const uint16_t achieved[2] = {q6isp::kZoom1x, q6isp::kZoom1x};
  controller->ApplyZoomFactor(channel, triple, false, false, achieved, false);
  return Pack(controller->ChannelInfoGet(channel)->zoom.besCrop[0]);
}

/// "gmmap" (channel, zoom): the mapping alone; the main output's crop it gives.
uint64_t Map(uint64_t channel, uint64_t zoom, uint64_t) {
  CDSControllerQ4* controller = Controller();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  if (info == nullptr) return 0;
  q6isp::sZoomMapping mapping{};
  controller->MapZoomFactor(channel, static_cast<uint16_t>(zoom), false, info->zoom.cropOption,
                            info->zoom.sensorImageSize[0], info->zoom.sensorImageSize[1], &mapping);
  return Pack(mapping.besCrop[0]);
}

/// "gmfdprm" (channel): the face detector's input rectangle and output size for the channel's
/// crop as the zoom leaves it (the output width and height, 32 bits each, low first).
uint64_t FaceDetectionParam(uint64_t channel, uint64_t, uint64_t) {
  CDSControllerQ4* controller = Controller();
  const sDSCChannelInfo* info =
      controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  if (info == nullptr) return 0;
  q6isp::wire::sBTRect rect{};
  uint32_t size[2] = {};
  controller->ComputeFDParam(info, &rect, &size[0], &size[1]);
  return size[0] | uint64_t{size[1]} << 32;
}

/// "gmcrop" (channel, which): the channel's stored crop: 0 sensor, 1 front end, 2 FSCL, 3 and 4
/// the back-end crops of outputs 0 and 1.
uint64_t Crop(uint64_t channel, uint64_t which, uint64_t) {
  CDSControllerQ4* controller = Controller();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  if (info == nullptr || which > 4) return 0;
  const q6isp::sDSCZoomGeometry& g = info->zoom;
  const q6isp::wire::sBTRect* crops[] = {&g.sensorCrop, &g.frontEndCrop, &g.fesCrop, &g.besCrop[0],
                                         &g.besCrop[1]};
  return Pack(*crops[which]);
}

/// "gmstrec" (channel, on): puts the recorder in place of the channel's statistics stage (on 1)
/// or the stage back (on 0). 1 when done.
uint64_t StatRecorder(uint64_t channel, uint64_t on, uint64_t) {
  CDSControllerQ4* controller = Controller();
  sDSCChannelInfoQ4* q4 = controller != nullptr ? controller->ChannelInfoQ4Get(channel) : nullptr;
  if (q4 == nullptr || channel >= 6) return 0;
  if (on != 0) {
    if (recorders[channel] == nullptr)
      recorders[channel] = new StatZoomRecorder(controller, channel);
    if (q4->statStage != recorders[channel]) replaced[channel] = q4->statStage;
    q4->statStage = recorders[channel];
  } else if (q4->statStage == recorders[channel]) {
    q4->statStage = replaced[channel];
  }
  return 1;
}

/// "gmstat" (channel, field): the recorder's last statistics zoom: 0 the count, 1 the output size,
/// 2 the tiles, 3 the 32 × 24 cells (two u16 each, low first), 4-8 the field of view, the tile
/// region, the focus tiles' region, the histogram region and the thumbnail region.
uint64_t StatRecord(uint64_t channel, uint64_t field, uint64_t) {
  if (channel >= 6 || recorders[channel] == nullptr) return 0;
  const StatZoomRecorder& r = *recorders[channel];
  switch (field) {
    case 0:
      return r.count;
    case 1:
      return r.size[0] | uint64_t{r.size[1]} << 16;
    case 2:
      return r.tiles[0] | uint64_t{r.tiles[1]} << 16;
    case 3:
      return r.cells[0] | uint64_t{r.cells[1]} << 16;
    default:
      return field <= 8 ? Pack(r.rects[field - 4]) : 0;
  }
}

/// "gmzrec" (channel, field): the last zoom update the channel's capture stand-in took: 0 the
/// sensor crop, 1 the front-end crop, 2 the FSCL crop, 3 the FSCL output (width, height as u32),
/// 4 and 5 the back-end crops of outputs 0 and 1, 6 output window 0, 7 the achieved pair, 8 the
/// sequence, 9 the flags of bytes 0-8 (a byte each), 10 the raw-window switch; all bits set when it
/// took none.
uint64_t ZoomRecord(uint64_t channel, uint64_t field, uint64_t) {
  using namespace graph_test::doubles;
  const CallLog& log = Doubles().log;
  const Call* call = log.Last(
      Target::kCapture, CaptureOp(static_cast<uint32_t>(q6isp::eCICCmd::ZoomUpdate)), channel);
  if (call == nullptr) return ~uint64_t{0};
  const std::span<const std::byte> bytes = log.RecordOf(*call);
  constexpr size_t kArgumentArea = 156;
  if (bytes.size() < kArgumentArea + sizeof(q6isp::sZoomParam)) return ~uint64_t{0};
  q6isp::sZoomParam z;
  std::memcpy(&z, bytes.data() + kArgumentArea, sizeof(z));
  switch (field) {
    case 0:
      return Pack(z.sensorCrop);
    case 1:
      return Pack(z.frontEndCrop);
    case 2:
      return Pack(z.fsclCrop);
    case 3:
      return uint32_t{z.fsclOutputWidth} | uint64_t{uint32_t{z.fsclOutputHeight}} << 32;
    case 4:
      return Pack(z.besCrop[0]);
    case 5:
      return Pack(z.besCrop[1]);
    case 6:
      return Pack(z.outputWindow[0]);
    case 7:
      return uint16_t{z.achievedZoom[0]} | uint64_t{uint16_t{z.achievedZoom[1]}} << 16;
    case 8:
      return uint32_t{z.zoomUpdateSeq};
    case 9: {
      uint64_t flags = 0;
      const uint8_t bytes8[8] = {z.applySensorCrop,   z.applyFrontEndCrop,  z.applyFSCL,
                                 z.applyBackEnd,      z.applyYCC,           z.applyFaceDetection,
                                 z.applyCascadeSizes, z.applyCascadeWindows};
      for (int i = 0; i < 8; ++i) flags |= uint64_t{bytes8[i]} << (8 * i);
      return flags;
    }
    case 10:
      return z.zoomFlagB;
    default:
      return 0;
  }
}

/// "gmcalls" (target | op << 8, channel, index): of the stand-ins' calls of `op` on `target` for
/// the channel (all ones: any channel), index 0 the count, 1-3 the last call's arguments 0-2; all
/// bits set when there is no such call.
uint64_t Calls(uint64_t which, uint64_t channel, uint64_t index) {
  using namespace graph_test::doubles;
  const auto target = static_cast<Target>(which & 0xFF);
  const auto op = static_cast<Op>(which >> 8);
  const size_t c = channel == ~uint64_t{0} ? CallLog::kAny : static_cast<size_t>(channel);
  const CallLog& log = Doubles().log;
  if (index == 0) return log.Count(target, op, c);
  const Call* call = log.Last(target, op, c);
  if (call == nullptr || index > 3) return ~uint64_t{0};
  return call->args[index - 1];
}

/// "gmroi" (channel): the rectangle of the last CameraControlROISet the channel's capture stand-in
/// took (x, y, width, height, 16 bits each); all bits set when it took none.
uint64_t Roi(uint64_t channel, uint64_t, uint64_t) {
  using namespace graph_test::doubles;
  const CallLog& log = Doubles().log;
  const Call* call =
      log.Last(Target::kCapture,
               CaptureOp(static_cast<uint32_t>(q6isp::eCICCmd::CameraControlROISet)), channel);
  if (call == nullptr) return ~uint64_t{0};
  const std::span<const std::byte> bytes = log.RecordOf(*call);
  // The rectangle is the command's own argument, at message byte 68 (area byte 16).
  constexpr size_t kRect = 68 - 52;
  if (bytes.size() < kRect + sizeof(q6isp::wire::sBTRect)) return ~uint64_t{0};
  q6isp::wire::sBTRect r;
  std::memcpy(&r, bytes.data() + kRect, sizeof(r));
  return Pack(r);
}

/// "gmprop" (target, channel, property): the value last written to the property of the stand-in
/// `target` (0 a capture filter, 2 the frame history) for the channel; all bits set when none.
uint64_t Property(uint64_t target, uint64_t channel, uint64_t property) {
  using namespace graph_test::doubles;
  // A capture filter notes (channel, property, value); the frame history (property, value).
  const size_t first = static_cast<Target>(target) == Target::kCapture ? 1 : 0;
  uint64_t value = ~uint64_t{0};
  for (const Call& call : Doubles().log.calls()) {
    if (call.target == static_cast<Target>(target) && call.op == Op::kPropertyWrite &&
        call.channel == channel && call.args[first] == property) {
      value = call.args[first + 1];
    }
  }
  return value;
}

/// "gmrefmap" (channel, rectangle): a rectangle of the session's reference camera (thousandths,
/// 16 bits each as Pack gives them) in the channel's own thousandths.
uint64_t RefMap(uint64_t channel, uint64_t packed, uint64_t) {
  CDSControllerQ4* controller = Controller();
  if (controller == nullptr || controller->ChannelInfoGet(channel) == nullptr) return 0;
  q6isp::wire::sCIspRectNormalized in;
  in.x = static_cast<uint16_t>(packed);
  in.y = static_cast<uint16_t>(packed >> 16);
  in.width = static_cast<uint16_t>(packed >> 32);
  in.height = static_cast<uint16_t>(packed >> 48);
  q6isp::wire::sCIspRectNormalized out{};
  controller->MapRefCamNormalizedRect2TargetCam(channel, in, &out);
  return uint64_t{uint16_t{out.x}} | uint64_t{uint16_t{out.y}} << 16 |
         uint64_t{uint16_t{out.width}} << 32 | uint64_t{uint16_t{out.height}} << 48;
}

/// "gmzcmd" (channel word, zoom): the channel zoom command as its row hands it on.
uint64_t ZoomCommand(uint64_t word, uint64_t zoom, uint64_t) {
  CDSControllerQ4* controller = Controller();
  if (controller == nullptr) return 0;
  q6isp::wire::sCIspCmdChZoomFactorSet command{};
  command.header.channel = static_cast<uint32_t>(word);
  command.zoomFactor = static_cast<uint16_t>(zoom);
  controller->ProcessZoomCommand(command, false);
  return 1;
}

/// Algorithm control as the channel controller holds it, and what its dispatcher stored.
struct AlgoControlOf : CDSControllerBase {
  static CAlgoControl* Get(CDSControllerBase& controller) {
    return controller.*(&AlgoControlOf::algoControl_);
  }
};
struct StoredIn : CAlgoControl {
  static const std::byte* Get(const CAlgoControl& algo, algo_command::Code code) {
    return (algo.*(&StoredIn::StoredGet))(code, 0, 0);
  }
};

/// "gmmsce": the session mask algorithm control last took (MSControlEnable); all bits set when it
/// took none.
uint64_t SessionControlMask(uint64_t, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  CAlgoControl* algo = controller != nullptr ? AlgoControlOf::Get(*controller) : nullptr;
  const std::byte* stored =
      algo != nullptr ? StoredIn::Get(*algo, algo_command::kMSControlEnable) : nullptr;
  if (stored == nullptr) return ~uint64_t{0};
  uint32_t mask;
  std::memcpy(&mask, stored, sizeof(mask));
  return mask;
}

constexpr DrvStep kRows[] = {
    {"gmmsce", &SessionControlMask},
    {"gmprop", &Property},
    {"gmrefmap", &RefMap},
    {"gmzcmd", &ZoomCommand},
    {"gmroi", &Roi},
    {"gmcalls", &Calls},
    {"gmstrec", &StatRecorder},
    {"gmstat", &StatRecord},
    {"gmzrec", &ZoomRecord},
    {"gmgeo", &Geometry},
    {"gmzoom", &Zoom},
    {"gmmap", &Map},
    {"gmcrop", &Crop},
    {"gmfdprm", &FaceDetectionParam},
};

}  // namespace

DRV_STEPS(gm, kRows);
