// The AI camera's channel properties (group 0x1B00): one row an id, each a handler over the
// channel's control block and the log text it prints with the value.
#include <array>

#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "vrn/core/CLogger.h"

namespace {

using Control = CAICamProcDervo2::ControlBlock;

// An id inside this range without a row, such as 0x1B09, is ignored without a message.
constexpr uint32_t kFirstId = 0x1B01, kLastId = 0x1B60;
constexpr unsigned kSummaryNodes = 50;

constexpr uint32_t kDisplayNeuralRegions = 2;  ///< Bit 1 of the overlay mask: region index 1.

/// The region-of-interest service draws the AI camera's regions, at the debug level given.
void DrawRegions(int level) {
  CROIService* service = CROIService::instance;
  if (service == nullptr) return;
  // The mask is replaced, not merged, so other overlays selected before are switched off.
  service->overlayMask = kDisplayNeuralRegions;
  service->overlaySecondary = 1;
  (void)service->DbgLevelSet(level);
}

/// The value's bits 0, 1 and 4-19 into the same bits (2 and 3 cleared), 20-31 into 24-35;
/// bits 20-23 and 36-39 of the 40-bit setting keep their values.
void SaliencyDisplaySet(uint32_t value) {
  CROIService* service = CROIService::instance;
  if (service == nullptr) return;
  uint64_t setting = uint64_t{service->saliencyConfig} | uint64_t{service->saliencyCorner} << 32;
  // These are the two nibbles that the value cannot reach: the setting's bits 20-23 and the upper
  // half of saliencyCorner.
  constexpr uint64_t kKept = uint64_t{0xF} << 20 | uint64_t{0xF} << 36;
  const uint64_t low = value & 0x000F'FFF3u;
  // The value is widened before the left shift, since bits 28-31 end up above bit 31. From a
  // setting of 0, the value 0x12345678 gives low 0x45670 and high 0x123000000, so saliencyConfig
  // becomes 0x23045670 and saliencyCorner 0x01.
  const uint64_t high = uint64_t{value >> 20} << 24;
  setting = (setting & kKept) | low | high;
  service->saliencyConfig = static_cast<uint32_t>(setting);
  service->saliencyCorner = static_cast<uint8_t>(setting >> 32);
}

// The filter and the shared debug utility get the same level, so a change made through one channel
// shows in the utility for the others too.
void SetDebugLevel(CObject& filter, int level) {
  (void)filter.DbgLevelSet(level);
  if (CDebugUtility::instance != nullptr) (void)CDebugUtility::instance->DbgLevelSet(level);
}

}  // namespace

/// The property rows, a friend of the filter.
class AICamPropertyTable {
 public:
  using Handler = void (*)(CAICamProcDervo2& filter, size_t channel, Control& c, uint32_t v);
  struct Row {
    // Apply searches by id, so the order of the rows is free, but of two rows with the same id
    // only the first would run.
    uint32_t id;
    // A plain function pointer, so a row's lambda can't capture; what it needs must come in
    // through the four arguments.
    Handler handler;
    // The format gets the raw value of the call, not the field as stored, so a handler that
    // changes or splits the value prints for itself and leaves this null.
    const char* text;  ///< Printed with the value after the handler; null: nothing.
  };

  static void Debug(CAICamProcDervo2& f, size_t ch, Control& c, uint32_t v) {
    if (v & 1u) DrawRegions(1);
    // Bypass, replay and debug are assigned on each call, so a value of 0 clears them. Drawing,
    // debug level and tracking are only switched on here: the same 0 leaves them as they were.
    c.bypassAiCam = (v >> 2) & 1u;
    if (v & (1u << 1)) SetDebugLevel(f, 30);
    const auto trk = [&](uint8_t daOnly, uint8_t restart) {
      c.enableTrk = 1;
      c.enableDaOnly = daOnly;
      // The restart flag is only raised here. AcSetFrameInfo copies it into the tracker controls
      // of the frames that follow.
      if (restart != 0) c.restart = 1;
      CLogger::Print("\t enableTrk %d DaOnly %d Restart %d\n", c.enableTrk, c.enableDaOnly,
                     c.restart);
    };
    // The last matching bit wins: 0x60 has bits 5 and 6 set and ends with enableDaOnly at 1. Bit 9
    // does the same as bit 5 and also asks for a restart.
    if (v & (1u << 6)) trk(0, 0);
    if (v & (1u << 5)) trk(1, 0);
    if (v & (1u << 9)) trk(1, 1);
    const uint8_t replay = (v >> 3) & 1u;
    c.metaEnableReplay = replay;
    // Channel 0 is changed along with the addressed channel because its replay switch sizes the
    // host metadata buffers.
    f.control_[0]->metaEnableReplay = replay;
    c.metaEnableDebug = (v >> 4) & 1u;
    // Debug implies replay, even when bit 3 is clear: 0x10 turns both on, for this channel and for
    // channel 0.
    if (c.metaEnableDebug != 0) {
      c.metaEnableReplay = 1;
      f.control_[0]->metaEnableReplay = 1;
    }
    // This comes after both places that can change channel 0's switch, so the static copy holds
    // the final value.
    CAICamProcDervo2::channel0Replay_ = f.control_[0]->metaEnableReplay != 0;
    (void)ch;
    CLogger::Print("\t Draw Face %d\n", static_cast<int>(v & 1u));
    CLogger::Print("\t Bypass AiCam %d\n", c.bypassAiCam);
    CLogger::Print("\t metaEnableReplay %d\n", c.metaEnableReplay);
    CLogger::Print("\t metaEnableDebug %d\n", c.metaEnableDebug);
  }

  static constexpr Row kRows[] = {
      {0x1B01,
       [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) {
         // The value picks one mode: 1 sets modeOne, 2 sets the bypass, and others clear both.
         // Property 0x1B02 writes the same bypass field, so the later call decides.
         c.modeOne = v == 1;
         c.bypassAiCam = v == 2;
       },
       nullptr},
      {0x1B02, &Debug, nullptr},
      {0x1B03,
       [](CAICamProcDervo2& f, size_t, Control& c, uint32_t v) {
         // Bit 0 raises the level to 40, but clearing it does not lower the level again.
         if (v & 1u) SetDebugLevel(f, 40);
         c.privDebug = (v >> 1) & 1u;
         CLogger::Print("\t Priv Debug %d\n", c.privDebug);
       },
       nullptr},
      {0x1B04,
       [](CAICamProcDervo2&, size_t, Control&, uint32_t v) {
         // Zero is ignored, so this property cannot turn the drawing off.
         if (v != 0) DrawRegions(static_cast<int>(v));
       },
       nullptr},
      {0x1B05, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.saveInputCount = v; },
       "saveInputCount = %d\n"},
      {0x1B06, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.unitTestInput = v; },
       "unitTestInput = %d\n"},
      {0x1B07, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.testBitPerfect = v; },
       "testBitPerfect = %d\n"},
      {0x1B08,
       [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) {
         // Bit 2 locks enableAttr against 0x1B14 and bit 1 gives its value while locked. 6 locks
         // it at 1, 4 locks it at 0, and 2 unlocks it but leaves the value as it was.
         c.enableAttrOfflineTest = (v >> 2) & 1u;
         CLogger::Print("\t enableAttrOfflineTest attrEn %d\n", c.enableAttrOfflineTest);
         if (c.enableAttrOfflineTest != 0) c.enableAttr = (v >> 1) & 1u;
         CLogger::Print("\t enableAttr %d\n", c.enableAttr);
       },
       nullptr},
      {0x1B0A,
       [](CAICamProcDervo2& f, size_t, Control&, uint32_t) {
         if (f.resource_->profile == nullptr) return;
         f.resource_->profile->clear();
         f.resource_->profile->summary(kSummaryNodes);
       },
       nullptr},
      {0x1B0B, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.frameDecimation = v; },
       "frameDecimation = %d\n"},
      {0x1B0C,
       [](CAICamProcDervo2& f, size_t, Control&, uint32_t) {
         // Once initialised this does nothing. The result can be dropped because BufferProcessor
         // calls Enable again while initialised_ is 0.
         if (f.initialised_ == 0) (void)f.Enable();
       },
       nullptr},
      {0x1B0D, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.attrBatchMask = v; },
       "\t DervoAttr MpEn %x\n"},
      {0x1B0E, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.trkBatchMask = v; },
       "\t DervoAttr MpEn %x\n"},
      {0x1B0F, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.notifyOnTimeout = v; },
       nullptr},
      {0x1B10, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.offlineEvalMode = v; },
       "offlineEvalMode = %d\n"},
      {0x1B11,
       [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.saveIntermediateOutput = v; },
       "saveIntermediateOutput = %d\n"},
      {0x1B12,
       [](CAICamProcDervo2&, size_t, Control&, uint32_t) {
         CLogger::Print("NOT SUPPORTED: originalImageWidth \n");
       },
       nullptr},
      {0x1B13,
       [](CAICamProcDervo2&, size_t, Control&, uint32_t) {
         CLogger::Print("NOT SUPPORTED: originalImageHeight \n");
       },
       nullptr},
      {0x1B14,
       [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) {
         if (c.enableAttrOfflineTest != 0) {
           CLogger::Print(
               "CISP_CMD_CH_FACE_DETECTION_CONFIG_SET enableAttr ignored during offline testing");
           return;
         }
         c.enableAttr = v;
         CLogger::Print("CISP_CMD_CH_FACE_DETECTION_CONFIG_SET enableAttr = %d\n", c.enableAttr);
       },
       nullptr},
      {0x1B15, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.enableTrk = v; },
       "enableTrk = %d\n"},
      {0x1B16, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.enableDaOnly = v; },
       "enableDaOnly = %d\n"},
      {0x1B17,
       [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.skipTrkRestoreExtState = v; },
       "skipTrkRestoreExtState = %d\n"},
      {0x1B18,
       [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) {
         // 0xFF is the only value that stops the saliency network. 0 keeps it running, as RunFrame
         // looks at enableSaliencyHW, and merely passes false to DetPostProcess.
         if (v == 0xFF) {
           c.enableSaliency = 0;
           c.enableSaliencyHW = 0;
         } else {
           c.enableSaliency = v;
           c.enableSaliencyHW = 1;
         }
         CLogger::Print("enableSaliency = %d, enableSaliencyHW = %d\n", c.enableSaliency,
                        c.enableSaliencyHW);
       },
       nullptr},
      {0x1B19, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.enableOd = v; },
       "enableOd = %d\n"},
      {0x1B1A, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.enableDet = v; },
       "enableDet = %d\n"},
      {0x1B20, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.loadExternalArgb = v; },
       "loadExternalArgb = %d\n"},
      {0x1B40, [](CAICamProcDervo2&, size_t, Control& c, uint32_t v) { c.appendCornerFaces = v; },
       "appendCornerFaces = %d\n"},
      {0x1B60, [](CAICamProcDervo2&, size_t, Control&, uint32_t v) { SaliencyDisplaySet(v); },
       nullptr},
      {0x1B50,
       [](CAICamProcDervo2&, size_t, Control&, uint32_t) {
         // This row prints its message and changes no state.
         CLogger::Print("Trigger dervo one shot bitperfect test\n");
       },
       nullptr},
  };

  static void Apply(CAICamProcDervo2& filter, size_t channel, uint32_t id, uint32_t value) {
    // The bound is tested before the index is used, and a channel without a control block ignores
    // its properties.
    if (channel >= CAICamProcDervo2::kMaxChannels || filter.control_[channel] == nullptr) return;
    if (id < kFirstId || id > kLastId) return;
    for (const Row& row : kRows) {
      if (row.id != id) continue;
      // The handler runs first, so its own messages come before the row's text.
      row.handler(filter, channel, *filter.control_[channel], value);
      if (row.text != nullptr) CLogger::Print(row.text, value);
      return;
    }
  }
};

void CAICamProcDervo2::PropertySet(size_t channel, uint32_t id, uint32_t value) {
  AICamPropertyTable::Apply(*this, channel, id, value);
}
