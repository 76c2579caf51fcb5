// Writing a channel's windows, plain or per frame, and the crops' places in the raw frame.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ProcWindowService/proc_window_stages.h"

using proc_window::Forward;
using proc_window::Rect;

namespace {

/// The chip whose front-end scaler does not scale side by side.
constexpr uint32_t kChipWithoutSbsScaling = 9;

// Bit number equals enum value, so mask 0x5 names slots 0 and 2. `slot` must stay below 32, the
// width of the mask.
bool Named(uint32_t mask, uint32_t slot) { return ((mask >> slot) & 1) != 0; }

/// Steps 3 to 5 of a write into `target`, from `base` in new-record mode (null: in place). The
/// sizes that follow crops 6 and 7 are not taken from `base` once the call has written those crops,
/// so a new record's YCC size is always its own YCC crop's unless the call names the size.
void WriteRecord(sProcWindowRectDatabase& target, const sProcWindowRectDatabase* base,
                 const sProcWindowRectDatabase& current, const sProcWindowRect* crops,
                 const sProcWindowSize* sizes, uint32_t cropMask, uint32_t sizeMask) {
  // These settings come from `current` on every write, in place or new, so a per-frame record
  // carries the channel's settings as of its last write. The input crop has to be copied before
  // the loop, which adds its origin to the front-end crop.
  target.sbsStillEnable = current.sbsStillEnable;
  target.fsclEnable = current.fsclEnable;
  target.fsclStillEnable = current.fsclStillEnable;
  target.auxSclCascade = current.auxSclCascade;
  target.ispInputCrop = current.ispInputCrop;
  uint32_t followed = 0;  // The sizes written from their crops.
  for (uint32_t c = 0; c < kProcWindowCropLast; ++c) {
    if (!Named(cropMask, c)) {
      if (base != nullptr) target.crop[c] = base->crop[c];
      continue;
    }
    target.crop[c] = crops[c];
    if (c == PW_CROP_FRONT_END) {
      // The caller gives this crop without the input origin, which is added once, as the crop is
      // stored: origin (8, 6) turns (10, 10) into (18, 16). A crop inherited from `base` already
      // contains it and never reaches this branch.
      target.crop[c].x += target.ispInputCrop.x.get();
      target.crop[c].y += target.ispInputCrop.y.get();
    } else if (c == PW_CROP_YCC) {
      target.size[PW_SIZE_YCC] = {target.crop[c].width, target.crop[c].height};
      followed |= 1u << PW_SIZE_YCC;
    } else if (c == PW_CROP_7) {
      target.size[PW_SIZE_6] = {target.crop[c].width, target.crop[c].height};
      followed |= 1u << PW_SIZE_6;
    }
  }
  // Sizes come after crops so that a size the call names replaces the one just taken from a crop.
  for (uint32_t s = 0; s < kProcWindowSizeLast; ++s) {
    if (Named(sizeMask, s)) {
      target.size[s] = sizes[s];
    } else if (base != nullptr && !Named(followed, s)) {
      target.size[s] = base->size[s];
    }
  }
}

}  // namespace

// Picks one record, fills it, then derives the normalised crops from the filled record. `crops`
// and `sizes` are read only for named slots, so either may be null when its mask is 0.
void CProcWindowService::ProcWindowSet(uint8_t channel, uint32_t frameId,
                                       const sProcWindowRect* crops, const sProcWindowSize* sizes,
                                       bool perFrame, uint32_t cropMask, uint32_t sizeMask,
                                       eVisionPipe0Config visionPipe0Config,
                                       ePDEPipelineConfig pdePipelineConfig, bool sbs,
                                       uint8_t sbsShift, bool applyVisionPipe0, bool applyPDE) {
  sProcWindowChannel& c = channels[channel];
  // While `historyActive` is set, a plain write is dropped whole, which leaves `current` unchanged
  // as the base for a new record of frame 0.
  if (c.historyActive != 0 && !perFrame) return;
  sProcWindowRectDatabase* target = &c.current;
  const sProcWindowRectDatabase* base = nullptr;
  bool newRecord = false;
  if (perFrame) {
    c.historyActive = 1;
    target = nullptr;
    for (uint16_t i = 0; i < depth && target == nullptr; ++i) {
      if (c.history[i].frameId == frameId) target = &c.history[i];
    }
    if (target == nullptr) {
      newRecord = true;
      target = &c.history[c.writeIndex];
      // The previous record is the slot written before this one, whatever its frame number. Adding
      // `depth` first keeps the index from going negative: with depth 32 and `writeIndex` 0 it
      // gives slot 31.
      base = frameId != 0 ? &c.history[(c.writeIndex + depth - 1) % depth] : &c.current;
    }
  }
  sProcWindowRectDatabase& t = *target;
  t.frameId = frameId;
  if (applyVisionPipe0) t.visionPipe0Config = visionPipe0Config;
  if (applyPDE) t.pdePipelineConfig = pdePipelineConfig;
  t.sbsEnable = sbs ? 1 : 0;
  t.sbsShift = sbsShift;
  t.sbsFsclScale = ChipIDGet() != kChipWithoutSbsScaling ? 1 : 0;
  WriteRecord(t, base, c.current, crops, sizes, cropMask, sizeMask);
  // Needs the finished record, because it reads the raw size and the parent crops as well as the
  // named ones.
  UpdateNormailizedCropDatabase(t, cropMask);
  // Moves on only for a new record, and only after the last use of the slot. Rewriting a held
  // frame uses up no slot.
  if (newRecord) c.writeIndex = static_cast<uint16_t>((c.writeIndex + 1) % depth);
}

// All in single precision; crops' x and y signed, widths and heights unsigned.
void CProcWindowService::UpdateNormailizedCropDatabase(sProcWindowRectDatabase& d,
                                                       uint32_t cropMask) {
  const auto W = static_cast<float>(d.size[PW_SIZE_RAW].width);
  const auto H = static_cast<float>(d.size[PW_SIZE_RAW].height);
  // With the shift set, columns from crop 2 inward count double in raw pixels, so x and width are
  // multiplied by 2. Rows are never scaled by it.
  const float k = d.sbsShift != 0 ? 2.0f : 1.0f;
  const auto x = [&d](uint32_t c) { return static_cast<float>(d.crop[c].x); };
  const auto y = [&d](uint32_t c) { return static_cast<float>(d.crop[c].y); };
  const auto w = [&d](uint32_t c) { return static_cast<float>(d.crop[c].width); };
  const auto h = [&d](uint32_t c) { return static_cast<float>(d.crop[c].height); };
  const auto crop = [&d](uint32_t c) {
    return Rect{static_cast<float>(d.crop[c].x), static_cast<float>(d.crop[c].y),
                static_cast<float>(d.crop[c].width), static_cast<float>(d.crop[c].height)};
  };
  // Takes a rectangle from the back-end scaler's output to its input: with crop 3 (60, 45, 2400,
  // 1800) and size 1200 x 900, x 300 becomes 300 * 2400 / 1200 + 60 = 660.
  const auto bes = [&d](const Rect& r) { return Forward(d, r, PW_CROP_BES, PW_SIZE_BES); };
  const auto s1w = static_cast<float>(d.size[PW_SIZE_FSCL].width);
  const auto s1h = static_cast<float>(d.size[PW_SIZE_FSCL].height);
  for (uint32_t c = 0; c < kProcWindowCropLast; ++c) {
    if (!Named(cropMask, c)) continue;
    if (c == PW_CROP_SENSOR) {
      d.normCrop[c] = {x(0) / W, y(0) / H, w(0) / W, h(0) / H};
      continue;
    }
    if (c == PW_CROP_FRONT_END) {
      // Each crop's origin is relative to its parent, so the raw position is the sum of the
      // origins down the chain.
      d.normCrop[c] = {(x(0) + x(1)) / W, (y(0) + y(1)) / H, w(1) / W, h(1) / H};
      continue;
    }
    if (c == PW_CROP_FSCL) {
      d.normCrop[c] = {(k * x(2) + x(1) + x(0)) / W, (y(2) + y(1) + y(0)) / H, k * w(2) / W,
                       h(2) / H};
      continue;
    }
    if (c == PW_CROP_VISION1 || c == PW_CROP_VISION1_2) continue;
    // A rectangle in the front-end scaler's output.
    Rect r = crop(c);
    if (c == PW_CROP_BES_AUX && d.auxSclCascade != 0) r = bes(r);
    if (c == PW_CROP_14) r = bes(r);
    // This crop lies in the back-end output only when both conditions hold; otherwise it is
    // already in the front-end scaler's output.
    if (c == PW_CROP_VISION0 && d.pdePipelineConfig != 1 && d.visionPipe0Config != 0) r = bes(r);
    if (c == PW_CROP_VISION0_2) {
      // Innermost stage first: the VISION0 stage yields a rectangle in that stage's input, which
      // the back-end stage may then take further out. The two tests are independent, so either,
      // both or neither stage may apply.
      if (d.pdePipelineConfig != 1) r = Forward(d, r, PW_CROP_VISION0, PW_SIZE_VISION0);
      if (d.visionPipe0Config != 0) r = bes(r);
    }
    // Undoes the front-end scaler by crop 2 over its output size, and must precede adding crop 2's
    // origin, which is in unscaled pixels. Side by side the rectangle is used as it is.
    if (d.sbsEnable == 0) {
      r = {r.x * w(2) / s1w, r.y * h(2) / s1h, r.w * w(2) / s1w, r.h * h(2) / s1h};
    }
    // The shift factor covers the rectangle and crop 2's x but not the origins of crops 1 and 0,
    // which are in raw columns already. For r.x 80 and origins 20, 10 and 40, x is 150 without the
    // shift and (80 + 20) * 2 + 50 = 250 with it.
    d.normCrop[c] = {((r.x + x(2)) * k + x(1) + x(0)) / W, (r.y + y(2) + y(1) + y(0)) / H,
                     k * r.w / W, r.h / H};
  }
}
