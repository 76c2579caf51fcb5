// The statistics windows: eight AE/AWB windows and sixteen AF windows, given in input coordinates
// (the frame before the pre-ISP crop), moved into the crop, scaled into statistics-engine pixels,
// aligned and clipped, programmed, and recorded in the statistics header for the consumers. On
// top of the plain windows: the floating AF window, the face AF window with its home rectangle,
// the bracket-capture windows, and the two AWB windows around a face.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "q6isp/filters/FESTAT/CFEStatQ3.h"

namespace {

using namespace fe_stat;

// Fixed-point scaling with 16 fraction bits, rounded down: 1001 at 32768 gives 500.
uint32_t Forward(uint32_t v, uint32_t scale) { return v * scale >> 16; }

/// Back from engine pixels; 0 for a zero scale.
uint32_t Backward(uint32_t v, uint32_t scale) {
  // Widened to 64 bits because the shift by 16 would lose the top of larger values. Going forward
  // and back isn't exact: 1001 at 32768 becomes 500 and returns as 1000.
  return scale == 0 ? 0 : static_cast<uint32_t>((uint64_t{v} << 16) / scale);
}

// Besides finding changed rectangles, this is the test for "no face followed": the face window
// then equals its home rectangle.
bool SameRect(const sBTRect& a, const sBTRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Same layout as the size words made from unscaled rectangles, width above height, but for sizes
// already in engine pixels.
uint32_t SizeWord(uint32_t width, uint32_t height) { return (height & 0xFFFF) | width << 16; }

}  // namespace

// A crop as large as the whole input counts as inactive, and windows then skip the crop
// adjustment. Only the size is compared, not the origin.
bool CFEStatQ3::CropActive() const {
  return CropSet() && (preISPCrop->width != inputWidth || preISPCrop->height != inputHeight);
}

// Turns an engine rectangle back into input coordinates. With origin true the crop position is
// added to x and y; with false the result stays relative to the crop, for callers that add it
// themselves. Width and height are only scaled.
sBTRect CFEStatQ3::ToInput(const sBTRect& engine, bool origin) const {
  const uint32_t hS = HScale(), vS = VScale();
  const int32_t cx = origin ? preISPCrop->x.get() : 0, cy = origin ? preISPCrop->y.get() : 0;
  return {static_cast<int32_t>(cx + Backward(static_cast<uint32_t>(engine.x), hS)),
          static_cast<int32_t>(cy + Backward(static_cast<uint32_t>(engine.y), vS)),
          Backward(engine.width, hS), Backward(engine.height, vS)};
}

// Moves a window into crop coordinates and clips it there. A window outside the crop becomes an
// 8-pixel strip at the nearer edge: with crop x 100 and width 1000, a window at 1150 of width 200
// gets x 992 and right edge 1000. The crop must be at least 8 pixels in both directions for the
// limits to make sense.
void CFEStatQ3::AdjustWindowForPreISPCrop(const sBTRect& rect, sBTRect* out) const {
  const int32_t cx = preISPCrop->x, cy = preISPCrop->y;
  const int32_t cw = static_cast<int32_t>(preISPCrop->width);
  const int32_t ch = static_cast<int32_t>(preISPCrop->height);
  const int32_t x = std::min(std::max(rect.x - cx, 0), cw - 8);
  const int32_t y = std::min(std::max(rect.y - cy, 0), ch - 8);
  const int32_t right = std::min(std::max(rect.x + static_cast<int32_t>(rect.width) - cx, 8), cw);
  const int32_t bottom = std::min(std::max(rect.y + static_cast<int32_t>(rect.height) - cy, 8), ch);
  *out = {x, y, static_cast<uint32_t>(right - x), static_cast<uint32_t>(bottom - y)};
}

// AE and AWB windows.

void CFEStatQ3::CmdAEWindowSet(void* record) {
  const auto& command = *static_cast<IndexRect*>(record);
  const uint32_t index = command.index;
  if (index >= q6isp::kAEAWBWindows) return;
  // The rectangle is remembered as given, before crop and scale.
  aeRect[index] = command.rect;
  const uint32_t W = preISPCrop->width != 0 ? preISPCrop->width.get() : inputWidth;
  const uint32_t H = preISPCrop->height != 0 ? preISPCrop->height.get() : inputHeight;
  sBTRect rect = command.rect;
  if (CropActive()) AdjustWindowForPreISPCrop(command.rect, &rect);
  const uint32_t hS = HScale(), vS = VScale();
  // The frame limits are rounded down to a multiple of 4, so a window cut off at the edge ends on
  // that grid.
  const uint32_t Wl = Forward(W, hS) & 0xFFFC, Hl = Forward(H, vS) & 0xFFFC;
  // The start stays at least 4 pixels before the limit, which leaves room for a window. In a frame
  // 2000 wide at factor 65536, x 1998 becomes 1996, and a width of 100 is then cut to 4.
  const uint32_t x = std::min(Forward(static_cast<uint32_t>(rect.x), hS), Wl - 4);
  const uint32_t y = std::min(Forward(static_cast<uint32_t>(rect.y), vS), Hl - 4);
  uint32_t w = Forward(rect.width, hS), h = Forward(rect.height, vS);
  if (x + w > Wl) w = Wl - x;
  if (y + h > Hl) h = Hl - y;
  // Records the size after clipping, so consumers divide by the pixels the window really covers.
  statHdr->aeWindowSize[index] = SizeWord(w, h);
  statDrv->AWBAEWindowCongfig(index, x & 0xFFFF, y & 0xFFFF, (x + w) & 0xFFFF, (y + h) & 0xFFFF);
}

void CFEStatQ3::CmdAWBWindowSet(void* record) {
  const auto& command = *static_cast<IndexRect*>(record);
  const uint32_t index = command.index;
  if (index >= q6isp::kAEAWBWindows) return;
  // AE and AWB share this array and the driver's window set; for a given index the command issued
  // last decides the window.
  aeRect[index] = command.rect;
  sBTRect rect = command.rect;
  if (CropActive()) AdjustWindowForPreISPCrop(command.rect, &rect);
  const uint32_t hS = HScale(), vS = VScale();
  const uint32_t x = Forward(static_cast<uint32_t>(rect.x), hS);
  const uint32_t y = Forward(static_cast<uint32_t>(rect.y), vS);
  const uint32_t w = Forward(rect.width, hS), h = Forward(rect.height, vS);
  // The width's integer part is already in the upper half of the product, so it is masked there
  // instead of being shifted down and up again.
  statHdr->awbWindowSize[index] =
      (Forward(rect.height, vS) & 0xFFFF) | ((rect.width * hS) & 0xFFFF0000);
  statDrv->AWBAEWindowCongfig(index, x & 0xFFFF, y & 0xFFFF, (x + w) & 0xFFFF, (y + h) & 0xFFFF);
}

void CFEStatQ3::CmdAEWindowGet(void* record) {
  auto& command = *static_cast<IndexRect*>(record);
  if (command.index >= q6isp::kAEAWBWindows || statDrv == nullptr) return;
  sBTRect engine{};
  statDrv->AWBAEWindowGet(command.index, &engine);
  // The result is what the engine holds, so after clipping and rounding it can differ from the
  // rectangle that was set.
  command.rect = ToInput(engine, true);
}

// There is one set of driver windows for both uses, so reading one back is the same operation.
void CFEStatQ3::CmdAWBWindowGet(void* record) { CmdAEWindowGet(record); }

void CFEStatQ3::CmdAEWindowEnable(void* record) {
  const auto& command = *static_cast<IndexEnable*>(record);
  if (command.index >= q6isp::kAEAWBWindows) return;
  // A size of 0 tells consumers that the window is off. Enabling doesn't bring the size back; the
  // next window command writes it.
  if (command.enable == 0) statHdr->aeWindowSize[command.index] = 0;
  statDrv->AWBAECongfig(command.index, command.enable != 0);
  statHdr->aeWindowEnable[command.index] = command.enable;
}

void CFEStatQ3::CmdAWBWindowEnable(void* record) {
  const auto& command = *static_cast<IndexEnable*>(record);
  if (command.index >= q6isp::kAEAWBWindows) return;
  if (command.enable == 0) statHdr->awbWindowSize[command.index] = 0;
  // Works the same driver switch as CmdAEWindowEnable; only the header fields are separate.
  statDrv->AWBAECongfig(command.index, command.enable != 0);
  statHdr->awbWindowEnable[command.index] = command.enable;
}

// AF windows.

CFEStatQ3::WindowInFrame CFEStatQ3::PlaceInFrame(const sBTRect& rect) const {
  // Returns the window together with the frame it is measured in. Without an active crop that is
  // the unchanged rectangle and the full input; with one, both are relative to the crop. Callers
  // can then clip without asking which case applies.
  if (!CropActive()) return {rect.x, rect.y, rect.width, rect.height, inputWidth, inputHeight};
  sBTRect adjusted{};
  AdjustWindowForPreISPCrop(rect, &adjusted);
  return {adjusted.x,      adjusted.y,        adjusted.width,
          adjusted.height, preISPCrop->width, preISPCrop->height};
}

// Aligns an AF window to 4 pixels, keeps it off the frame borders, programs it and records size
// and position in the header. At factor 65536 in a frame 2000 wide without a crop, x 1901 and
// width 300 start at 1900, and the width is cut to 2000 - 1900 - 24 = 76, so the window ends at
// 1976.
void CFEStatQ3::ConfigAFWindow(uint32_t index, const sBTRect& rect) {
  if (index >= q6isp::kAFWindows) return;
  const auto [x0, y0, w0, h0, W, H] = PlaceInFrame(rect);
  const uint32_t hS = HScale(), vS = VScale();
  const uint32_t xs = Forward(static_cast<uint32_t>(x0), hS);
  const uint32_t ys = Forward(static_cast<uint32_t>(y0), vS);
  const uint32_t Ws = Forward(W, hS), Hs = Forward(H, vS);
  // Rounds up to a multiple of 4, so 301 becomes 304. The mask is 17 bits wide so that a size
  // rounded up to 65536 isn't cut to 0.
  uint32_t ws = (Forward(w0, hS) + 3) & 0x1FFFC;
  uint32_t hs = (Forward(h0, vS) + 3) & 0x1FFFC;
  ws = std::min(Ws - (xs & 0xFFFC) - 24, ws);
  hs = std::min(Hs - (ys & 0xFFFC) - 8, hs);
  // The start is moved to column 12 or later, and just below row 0 is moved to row 4. The 24
  // columns taken off the width above cover this shift: a full-width window runs from 12 to 12
  // before the end.
  uint32_t xa = std::max(xs & 0xFFFC, 12u);
  uint32_t ya = (ys & 0xFFFC) == 0 ? 4 : ys & 0xFFFC;
  if (W != 0 && H != 0) {
    xa = std::min(xa, (Ws - ws - 12) & ~3u);
    ya = std::min(ya, (Hs - hs - 58) & ~3u);
  }
  statDrv->AFWindowCongfig(index, xa, ya, xa + ws, ya + hs);
  statHdr->afWindowSize[index] = SizeWord(ws, hs);
  statHdr->afWindowX[index] = xa;
  statHdr->afWindowY[index] = ya;
}

// Sets one AF window and brings everything that depends on it up to date: overlay words, the face
// window's home and the floating rectangle. These are read back from the driver, so they carry the
// aligned and clipped position.
void CFEStatQ3::UpdateAFWindow(const sBTRect& rect, uint32_t index) {
  if (index >= q6isp::kAFWindows) return;
  // Must be evaluated before home is replaced below; afterwards the two rectangles would differ
  // even with no face followed.
  const bool noFace = SameRect(face.rect, face.home);
  afRect[index] = rect;
  ConfigAFWindow(index, rect);
  if (ChannelGet() <= 1) {
    uint32_t x, y, w, h;
    const bool valid = GetAdjustedPreISPCropInput(&x, &y, &w, &h) == 0;
    if (index == 0 && valid) {
      statHdr->overlayRegion[0] = 1;
      statHdr->overlayRegion[1] = 0;
      statHdr->overlayRegion[2] = 0;
      statHdr->overlayRegion[3] = 0;
    } else if (index == 15 && rect.width != 0 && rect.height != 0 && valid) {
      // Window 15 is read back from the driver so that it is compared with window 0 in the same
      // engine pixels.
      sBTRect window15{};
      statDrv->AFWindowGet(15, &window15);
      const uint32_t right = static_cast<uint32_t>(window15.x) + window15.width;
      const uint32_t bottom = static_cast<uint32_t>(window15.y) + window15.height;
      // The third overlay word is set only if window 15 reaches beyond window 0's top-left corner
      // in both directions. This reads window 0's position from the header, so window 0 has to be
      // configured first.
      if (right > statHdr->afWindowX[0] && bottom > statHdr->afWindowY[0]) {
        statHdr->overlayRegion[0] = 1;
        statHdr->overlayRegion[1] = 0;
        statHdr->overlayRegion[2] = 1;
        statHdr->overlayRegion[3] = 0;
      }
    }
  }
  if (index == face.index) {
    sBTRect engine{};
    statDrv->AFWindowGet(index, &engine);
    face.home = ToInput(engine, true);
    // With no face followed, the face window moves along with its new home. With one, it stays on
    // the face and only the place to return to changes.
    if (noFace) face.rect = face.home;
  }
  if (index == floatingIndex) {
    sBTRect engine{};
    statDrv->AFWindowGet(index, &engine);
    floatingRect = ToInput(engine, true);
  }
}

void CFEStatQ3::CmdAFWindowSet(void* record) {
  const auto& command = *static_cast<IndexRect*>(record);
  UpdateAFWindow(command.rect, command.index);
}

void CFEStatQ3::CmdAFWindowsSet(void* record) {
  const auto& command = *static_cast<WindowsSet*>(record);
  const sCFEStatAFWindowsSet& windows = *command.windows;
  // Going upwards places window 0 before window 15, as the overlay test in UpdateAFWindow needs.
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    UpdateAFWindow(windows.rect[i], i);
    // Has to follow UpdateAFWindow, which writes a non-zero size even for a window that is to be
    // off.
    if (windows.enable[i] == 0) statHdr->afWindowSize[i] = 0;
    statDrv->AFCongfig(i, windows.enable[i] != 0);
    statHdr->afWindowEnable[i] = windows.enable[i];
  }
}

void CFEStatQ3::CmdAFWindowGet(void* record) {
  auto& command = *static_cast<IndexRect*>(record);
  if (command.index >= q6isp::kAFWindows || statDrv == nullptr) return;
  sBTRect engine{};
  statDrv->AFWindowGet(command.index, &engine);
  command.rect = ToInput(engine, true);
}

void CFEStatQ3::CmdAFWindowEnable(void* record) {
  const auto& command = *static_cast<IndexEnable*>(record);
  if (command.index >= q6isp::kAFWindows) return;
  if (command.enable == 0) statHdr->afWindowSize[command.index] = 0;
  statDrv->AFCongfig(command.index, command.enable != 0);
  statHdr->afWindowEnable[command.index] = command.enable;
}

void CFEStatQ3::CmdAFBayerYSumModeSet(void* record) {
  const auto& command = *static_cast<SumMode*>(record);
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    // Bit i of the mask selects window i: mask 5 changes windows 0 and 2 and leaves the others as
    // they are.
    if ((command.mask >> i & 1) != 0) statDrv->AFBayerYSumModeSet(i, command.first, command.second);
  }
}

void CFEStatQ3::CmdAFCamYSumModeSet(void* record) {
  const auto& command = *static_cast<SumMode*>(record);
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    if ((command.mask >> i & 1) != 0) statDrv->AFCamYSumModeSet(i, command.first, command.second);
  }
}

// The floating and the face window.

void CFEStatQ3::CmdAFFloatingWindowSet(void* record) {
  const auto& command = *static_cast<TwoHalves*>(record);
  const uint16_t mask = command.first;
  // An empty mask turns the floating window off, with 65535 as the mark for none. It must be
  // caught here because __builtin_ctz is undefined for 0.
  if (mask == 0) {
    floatingIndex = 65535;
    return;
  }
  // The lowest set bit names the window and higher bits are ignored: 0x0018 gives 3. A 16-bit mask
  // can't give an index above 15.
  floatingIndex = static_cast<uint16_t>(__builtin_ctz(mask));
  sBTRect engine{};
  statDrv->AFWindowGet(floatingIndex, &engine);
  floatingRect = ToInput(engine, true);
}

void CFEStatQ3::ConfigAF4Floating(const sBTRect& rect) {
  if (floatingIndex == 65535) {
    statHdr->floatingAFWindowIndex = 0xFFFF'FFFF;
    statHdr->floatingAFWindowSize = 0;
    return;
  }
  ConfigAFWindow(floatingIndex, rect);
  statHdr->floatingAFWindowIndex = floatingIndex;
  // This size comes from the requested rectangle, while afWindowSize, set by ConfigAFWindow, holds
  // the aligned and clipped one.
  statHdr->floatingAFWindowSize =
      ((rect.width * HScale()) & 0xFFFF0000) | (Forward(rect.height, VScale()) & 0xFFFF);
  // An empty rectangle switches the window off.
  const bool enable = rect.width != 0 && rect.height != 0;
  statDrv->AFCongfig(floatingIndex, enable);
  statHdr->afWindowEnable[floatingIndex] = enable;
}

void CFEStatQ3::CmdAF4FDWindowSet(void* record) {
  const auto& command = *static_cast<TwoHalves*>(record);
  // Compared before the index changes, to learn whether the old window was following a face. Only
  // if it wasn't are home and rectangle taken over from the new window.
  const bool noFace = SameRect(face.rect, face.home);
  face.index = command.first;
  face.scale = command.second;
  if (noFace && face.index != 65535 && face.index < q6isp::kAFWindows) {
    sBTRect engine{};
    statDrv->AFWindowGet(face.index, &engine);
    face.home = ToInput(engine, true);
    face.rect = face.home;
  }
}

void CFEStatQ3::CmdAF4FDEnableSet(void* record) {
  const auto& command = *static_cast<Byte*>(record);
  if (command.value != 0) {
    // The change mark is raised only when the state flips, so repeating the same command doesn't
    // trigger it.
    if (face.enable == 0) face.changed = 1;
  } else {
    // Switching off forgets the face region and sends the window back to its home rectangle, which
    // also makes the no-face test true again.
    for (uint32_t& word : face.region) word = 0;
    face.rect = face.home;
    if (face.enable != 0) face.changed = 1;
  }
  face.enable = command.value;
}

void CFEStatQ3::CmdAF4FDSourceSet(void* record) {
  const auto& command = *static_cast<FDSource*>(record);
  fdUseSource = command.useSource;
  fdSourceChannel = command.channel;
}

void CFEStatQ3::CmdAF4FDSourceGet(void* record) {
  static_cast<FDSourceAnswer*>(record)->channel = fdSourceChannel;
}

void CFEStatQ3::ConfigAWBWindow4FD() {
  if (faceAWBRect.width != 0 && faceAWBRect.height != 0) {
    // Both windows share the face's centre. For a face at x 1000 and 500 wide the centre is 1250,
    // so window 2 is 200 wide from 1150 and window 3 is 300 wide from 1100.
    const int32_t cx = faceAWBRect.x + static_cast<int32_t>(faceAWBRect.width / 2);
    const int32_t cy = faceAWBRect.y + static_cast<int32_t>(faceAWBRect.height / 2);
    // Window 2 covers 40 % of the face, window 3 60 %.
    static constexpr uint32_t kPercent[2] = {40, 60};
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t w = faceAWBRect.width * kPercent[k] / 100;
      const uint32_t h = faceAWBRect.height * kPercent[k] / 100;
      const sBTRect window{cx - static_cast<int32_t>(w / 2), cy - static_cast<int32_t>(h / 2), w,
                           h};
      // The integer percentage can reach 0 for a tiny face, for example 2 * 40 / 100; that window
      // then keeps its earlier setting.
      if (w != 0 && h != 0) ConfigAWBWindow(2 + k, window);
    }
    return;
  }
  // Without a face both windows are switched off, moved to a fixed place and shown with size 0 in
  // the header.
  for (uint32_t index = 2; index <= 3; ++index) {
    statDrv->AWBAECongfig(index, false);
    statDrv->AWBAEWindowCongfig(index, 0, 0, 100, 100);
    statHdr->awbWindowSize[index] = 0;
  }
}

void CFEStatQ3::ConfigAWBWindow(uint32_t index, const sBTRect& rect) {
  if (index >= q6isp::kAEAWBWindows) return;
  auto [x0, y0, w0, h0, W, H] = PlaceInFrame(rect);
  // With a crop the height is limited to nine tenths of it: 900 for a crop 1000 high.
  if (CropActive()) h0 = std::min<uint32_t>(h0, preISPCrop->height * 9 / 10);
  const uint32_t hS = HScale(), vS = VScale();
  const uint32_t xs = Forward(static_cast<uint32_t>(x0), hS);
  const uint32_t ys = Forward(static_cast<uint32_t>(y0), vS);
  const uint32_t Ws = Forward(W, hS), Hs = Forward(H, vS);
  // Rounds up to a multiple of 4 but never past the frame edge, counted from the aligned start.
  // The border margins of the AF windows don't apply here.
  const uint32_t ws = std::min(Ws - (xs & 0xFFFC), (Forward(w0, hS) + 3) & 0x1FFFC);
  const uint32_t hs = std::min(Hs - (ys & 0xFFFC), (Forward(h0, vS) + 3) & 0x1FFFC);
  uint32_t x = xs & 0xFFFC, y = ys & 0xFFFC;
  if (W != 0 && H != 0) {
    x = std::min(x, (Ws - ws) & ~3u);
    y = std::min(y, (Hs - hs) & ~3u);
  }
  // An empty result leaves driver and header untouched, so the earlier window stays in force.
  if (ws == 0 || hs == 0) return;
  statDrv->AWBAEWindowCongfig(index, x, y, x + ws, y + hs);
  statDrv->AWBAECongfig(index, true);
  statHdr->awbWindowSize[index] = SizeWord(ws, hs);
}

// Bracket capture.

void CFEStatQ3::CmdAFWindow4BracketCaptureSet(void* record) {
  const auto& command = *static_cast<IndexRect*>(record);
  // Only remembers the rectangle; ConfigAFWindow4BracketCapture programs it when a bracket frame
  // comes.
  if (command.index < q6isp::kAFWindows) bracketRect[command.index] = command.rect;
}

void CFEStatQ3::CmdAFWindow4BracketCaptureConfigured(void*) { bracketConfigured = 1; }

// Sizes and scales.

void CFEStatQ3::CmdInputSizeConfig(void* record) {
  const auto& command = *static_cast<TwoWords*>(record);
  inputWidth = command.first;
  inputHeight = command.second;
  // The new size is stored first, and the whole frame is then handed over as the default crop.
  SetDefaultPreISPCrop(0, 0, inputWidth, inputHeight);
}

void CFEStatQ3::CmdPreScaleSet(void* record) {
  const auto& command = *static_cast<PreScale*>(record);
  // Compared with the old factors before they are overwritten. New maxima alone don't raise the
  // marks.
  if (command.horizontal != preScaleH || command.vertical != preScaleV) {
    preScaleChanged[0] = preScaleChanged[1] = 1;
  }
  preScaleH = command.horizontal;
  preScaleV = command.vertical;
  maxWidth = command.maxWidth;
  maxHeight = command.maxHeight;
}

// Goes over the enabled AE/AWB and AF windows, not just the floating one, and clips them to the
// present frame. It works on the engine pixels read from the driver and leaves the remembered
// input rectangles alone.
void CFEStatQ3::ValidateFloatingWindow() {
  const uint32_t Wb =
      ((preISPCrop->width != 0 ? preISPCrop->width.get() : inputWidth) >> shiftH) & ~3u;
  const uint32_t Hb =
      ((preISPCrop->height != 0 ? preISPCrop->height.get() : inputHeight) >> shiftV) & ~3u;
  // Returns whether the rectangle changed, so that windows which already fit aren't written again.
  // With a limit of 1000, x 990 and width 40 keep their start and get width 10. The unsigned
  // comparison also sends a negative start to the limit minus 4.
  const auto clip = [&](sBTRect& r) {
    const sBTRect before = r;
    r.x = static_cast<int32_t>(std::min(Wb - 4, static_cast<uint32_t>(r.x)));
    r.y = static_cast<int32_t>(std::min(Hb - 4, static_cast<uint32_t>(r.y)));
    if (static_cast<uint32_t>(r.x) + r.width > Wb) r.width = Wb - static_cast<uint32_t>(r.x);
    if (static_cast<uint32_t>(r.y) + r.height > Hb) r.height = Hb - static_cast<uint32_t>(r.y);
    return !SameRect(before, r);
  };
  for (uint32_t i = 0; i < q6isp::kAEAWBWindows; ++i) {
    if (!statDrv->IsAWBAEWindowEnable(i)) continue;
    sBTRect r{};
    statDrv->AWBAEWindowGet(i, &r);
    if (clip(r)) {
      statDrv->AWBAEWindowCongfig(i, r.x, r.y, static_cast<uint32_t>(r.x) + r.width,
                                  static_cast<uint32_t>(r.y) + r.height);
    }
  }
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    if (!statDrv->IsAFWindowEnable(i)) continue;
    sBTRect r{};
    statDrv->AFWindowGet(i, &r);
    if (clip(r)) {
      statDrv->AFWindowCongfig(i, r.x, r.y, static_cast<uint32_t>(r.x) + r.width,
                               static_cast<uint32_t>(r.y) + r.height);
    }
  }
}

void CFEStatQ3::ConfigAFWindow4BracketCapture(const BracketFlags& flags) {
  // On the first frame of a bracket the current windows are saved in input coordinates, before
  // they are replaced below. Later frames must not do this, or they would save bracket windows as
  // the ones to restore.
  if (flags.frame && !flags.continuing) {
    for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
      sBTRect engine{};
      statDrv->AFWindowGet(i, &engine);
      savedAF[i] = {statHdr->afWindowEnable[i], ToInput(engine, true)};
    }
  }
  const auto program = [&](uint32_t i, const sBTRect& rect, uint8_t enable) {
    ConfigAFWindow(i, rect);
    // Follows ConfigAFWindow, which has just written the size of the window even if it is to be
    // off.
    if (enable == 0) statHdr->afWindowSize[i] = 0;
    statDrv->AFCongfig(i, enable != 0);
    statHdr->afWindowEnable[i] = enable;
  };
  // A pending restore comes before programming: it clears the bracket rectangles and brings back
  // the saved windows in place of new ones.
  if (bracketRestorePending != 0) {
    for (sBTRect& rect : bracketRect) rect = {};
    bracketRestorePending = 0;
    for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) program(i, savedAF[i].rect, savedAF[i].enable);
    // In this mode the saved windows are written a second time into the other register bank, so
    // that a later bank switch doesn't bring the bracket windows back. The frame's own bank is
    // selected again at the end.
    if (bankOpMode == 1) {
      const uint32_t bank = currentSlot->bank;
      statDrv->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank == 0 ? 1 : 0));
      for (uint32_t i = 0; i < q6isp::kAFWindows; ++i)
        program(i, savedAF[i].rect, savedAF[i].enable);
      statDrv->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
    }
    bracketConfigured = 0;
  } else if (flags.frame) {
    for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
      const sBTRect& rect = bracketRect[i];
      // A rectangle of four zeros means that the window isn't used in the bracket, and it is
      // switched off.
      const bool any = rect.x != 0 || rect.y != 0 || rect.width != 0 || rect.height != 0;
      program(i, rect, any ? 1 : 0);
    }
  }
  // The restore waits for the next call, because the last bracket frame still needs its own
  // windows.
  if (flags.frame && flags.last) bracketRestorePending = 1;
}

void CFEStatQ3::ConfigAFWindow4FD(const sMetaData*) {
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  // Without a usable face window, index 65535 and zeros replace the values of an earlier frame.
  if (face.index == 65535 || face.index >= q6isp::kAFWindows) {
    h.faceAFWindowIndex = 65535;
    h.faceSize = 0;
    h.faceRegionX = 0;
    h.faceRegionY = 0;
    h.faceAFWindowSize = 0;
    h.faceAFWindowX = 0;
    h.faceAFWindowY = 0;
    return;
  }
  // Comes first, because the face fields below copy the size and position it writes to the header.
  ConfigAFWindow(face.index, face.rect);
  const uint32_t hS = HScale(), vS = VScale();
  h.faceAFWindowIndex = face.index;
  h.faceSize = ((face.region[2] * hS) & 0xFFFF0000) | (Forward(face.region[3], vS) & 0xFFFF);
  h.faceRegionX = static_cast<uint16_t>(Forward(face.region[0], hS));
  h.faceRegionY = static_cast<uint16_t>(Forward(face.region[1], vS));
  // Without a face size the window size is reported as 0 too, although the window itself is
  // programmed.
  h.faceAFWindowSize = h.faceSize != 0 ? h.afWindowSize[face.index].get() : 0u;
  h.faceAFWindowX = static_cast<uint16_t>(h.afWindowX[face.index]);
  h.faceAFWindowY = static_cast<uint16_t>(h.afWindowY[face.index]);
}
