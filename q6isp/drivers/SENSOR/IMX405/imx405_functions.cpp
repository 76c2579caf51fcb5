// The IMX405's auxiliary functions: thumbnails, test patterns, the flash-strobe output,
// temperature, black level, the focus-pixel description and the debug levels.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = imx405::reg;

// Drives the sensor features beside the main image path: thumbnails, test patterns, the
// flash-strobe output, temperature, black level, the focus-pixel geometry and debug commands. Most
// of the setters queue their registers and release them with one Trigger, while the temperature
// and black level are read from the bus directly. Sizes and times depend on the current mode, so a
// mode has to be set before thumbnails get a size or a strobe pulse can be timed. The debug
// commands change the sync mode that a later stream start uses.
struct StreamSize {
  uint32_t width, height;
};
// Writes width and then height as two 32-bit words at the start of driverBytes, which must have
// room for both.
void SizeSet(CImageSensor::StreamEntry& entry, uint32_t width, uint32_t height) {
  const StreamSize size{width, height};
  std::memcpy(entry.driverBytes, &size, sizeof size);
}

// Reads a big-endian signed value: bytes 0xFF and 0xF0 give −16.
int16_t Signed16(const uint8_t* b) { return static_cast<int16_t>(b[0] << 8 | b[1]); }
/// A big-endian 16-bit value whose sign byte, when non-zero, sets the upper 16 bits.
int Signed24(uint8_t sign, const uint8_t* b) {
  // With a non-zero sign byte, 0xFF 0xF0 gives −16, and with a zero one the same bytes give
  // 65,520.
  return static_cast<int>((sign != 0 ? 0xFFFF'0000U : 0U) | uint32_t(b[0] << 8 | b[1]));
}

}  // namespace

// Thumbnails.

void CImageSensorIMX405::ThumbnailSet(unsigned long horizontal, unsigned long vertical) {
  // The factors are stored even without a current mode, and ConfigSet passes them in again once a
  // row is known. They are cut to 8 bits, matching their place in the register word.
  thumbnailH = static_cast<uint8_t>(horizontal);
  thumbnailV = static_cast<uint8_t>(vertical);
  const sCImageSensorConfig* row = CurrentConfig();
  if (row != nullptr) {
    const uint32_t w = base::DivideOrZero(uint32_t{row->width}, uint32_t{thumbnailH});
    const uint32_t t = base::DivideOrZero(uint32_t{row->height}, uint32_t{thumbnailV});
    for (size_t i = 1; i <= 2; ++i) {
      // Each stream has half the decimated size. A row of 4032 × 3024 with factors of 8 gives w =
      // 504 and t = 378, so the entry is 252 × 189.
      SizeSet(streamInfo.entries[i], w / 2, t / 2);
      // The byte count is rounded down to whole groups of four bytes and an even line count: 1008
      // × 378 = 381,024 in the same example.
      streamInfo.entries[i].dataSize = ((2 * w) & ~3U) * (t & ~1U);
    }
  }
  // The horizontal factor sits in the upper byte and the vertical one in the lower, so two factors
  // of 8 make 0x0808.
  const uint32_t word = uint32_t{thumbnailH} * 256 + thumbnailV;
  (void)regs.Queue(reg::kThumbnail1Decimation, word, 2);
  (void)regs.Queue(reg::kThumbnail2Decimation, word, 2);
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
}

void CImageSensorIMX405::ThumbnailGet(unsigned int mode, unsigned int* horizontal,
                                      unsigned int* vertical, unsigned long* width,
                                      unsigned long* height) {
  if (horizontal != nullptr) *horizontal = thumbnailH;
  if (vertical != nullptr) *vertical = thumbnailV;
  // The factors do not depend on the mode and are delivered first. For an invalid mode the width
  // and height outputs stay unwritten.
  if (!ModeValid(mode)) return;
  const sCImageSensorConfig& row = chip.modes[mode];
  if (width != nullptr) *width = base::DivideOrZero(uint32_t{row.width}, uint32_t{thumbnailH});
  if (height != nullptr) *height = base::DivideOrZero(uint32_t{row.height}, uint32_t{thumbnailV});
}

void CImageSensorIMX405::ThumbnailEnable(eImageSensorDataType type, bool enable) {
  // The check keeps the type inside the stream entries it indexes. Types 0 and 3 have no enable
  // register here, so just their flag changes.
  if (type >= 4) return;
  streamInfo.entries[type].enabled = enable ? 1 : 0;
  if (type == 1) (void)regs.Queue(reg::kThumbnail1Enable, enable ? 1 : 0, 1);
  if (type == 2) (void)regs.Queue(reg::kThumbnail2Enable, enable ? 1 : 0, 1);
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
}

const CImageSensor::StreamInfo* CImageSensorIMX405::StreamInfoGet(unsigned int) const {
  return &streamInfo;
}

// Zero outside the SIFR modes. Otherwise the result holds both thumbnail streams: 504 × 378 × 4 =
// 762,048 is twice the 381,024 bytes ThumbnailSet gives each of them.
uint32_t CImageSensorIMX405::NonImageDataMaxSizeGet(unsigned int mode) const {
  const sCImageSensorConfig* row = CurrentConfig();
  if (!IsSifrMode(mode) || row == nullptr) return 0;
  const uint32_t w = base::DivideOrZero(uint32_t{row->width}, uint32_t{thumbnailH}) & ~1U;
  const uint32_t h = base::DivideOrZero(uint32_t{row->height}, uint32_t{thumbnailV}) & ~1U;
  return w * h * 4;
}

// Test patterns.

void CImageSensorIMX405::TestPatternSet(unsigned int pattern, bool enable) {
  // The streaming state is passed along, so the pattern code knows whether the sensor is running.
  patterns.Set(pattern, enable, streaming != 0);
}

// Flash-strobe output.

void CImageSensorIMX405::FlashOutPulseConfig(float delayUs, float widthUs) {
  // Without a line time there are no lines to count: nothing is written.
  if (!(lineTime > 0.0F)) return;
  // Microseconds are divided by the line time, with a floor of two lines. At 10 microseconds a
  // line, 500 become 50 lines, and 5 are raised to 2.
  const uint32_t widthLines =
      base::SaturateCast<uint32_t>(std::max(static_cast<double>(widthUs) / lineTime, 2.0));
  const uint32_t delayLines = base::SaturateCast<uint32_t>(static_cast<double>(delayUs) / lineTime);
  (void)regs.Queue(reg::kStrobeDelayMode, 0, 1);
  (void)regs.Queue(reg::kStrobeWidth, widthLines & 0xFF'FFFF, 3);
  (void)regs.Queue(reg::kStrobeOutput, 1, 1);
  // A delay past the frame end is reported from debug level 10 upwards, but the pulse is still
  // programmed as requested.
  if (delayLines >= totalV && DbgLevelGet() >= 10) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "%s: Delay time too long %d > %d", NameGet(),
                   static_cast<int>(delayLines), static_cast<int>(totalV));
  }
  (void)regs.Queue(reg::kStrobeB, 1, 1);
  (void)regs.Queue(reg::kStrobeEnable, 1, 1);
  (void)regs.Queue(reg::kStrobeDelay, delayLines & 0x1F'FFFF, 3);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorIMX405::FlashOutRequest(bool on) {
  if (on) {
    // The pulse is 1.2 frames long for each frame of the strobe period, so it outlasts the frame
    // boundary: with a totalV of 3176 and a period of one frame it is about 3811 lines. It follows
    // totalV at the time of the call, and a later change of frame length does not adjust it.
    const double width = static_cast<double>(totalV) * 1.2 * CStrobeDriver::strobe_hi_period_frames;
    (void)regs.Queue(reg::kStrobeDelayMode, 0, 1);
    (void)regs.Queue(reg::kStrobeWidth, base::SaturateCast<uint32_t>(width) & 0xFF'FFFF, 3);
    (void)regs.Queue(reg::kStrobeEnable, 1, 1);
    (void)regs.Queue(reg::kStrobeC, 1, 1);
    (void)regs.Queue(reg::kStrobeD, 1, 1);
    (void)regs.Queue(reg::kStrobeB, 1, 1);
    (void)regs.Queue(reg::kStrobeA, 1, 1);
  } else {
    (void)regs.Queue(reg::kStrobeEnable, 0, 1);
    (void)regs.Queue(reg::kStrobeA, 0, 1);
    (void)regs.Queue(reg::kStrobeB, 0, 1);
  }
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

// Sets the one strobe register that FlashOutRequest raises last. The width and delay must have
// been programmed beforehand.
void CImageSensorIMX405::FlashOutTrigger() {
  (void)regs.Queue(reg::kStrobeA, 1, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

// Temperature and black level.

float CImageSensorIMX405::SensorTemperatureReadGet() {
  // While the sensor is idle, and idle reads are not allowed, the last value is returned without
  // touching the bus.
  if (streaming == 0 && idleTemperatureAllowed == 0) return floatTemperature;
  const uint32_t raw = regs.ReadWide(reg::kTemperature, 2);
  // Scales the raw reading linearly: 1000 gives 1000 × 105 / 2047 − 9, or about 42.3. The integer
  // copy drops the fraction and holds 42.
  floatTemperature = static_cast<float>(static_cast<double>(raw) * 105 / 2047.0 - 9.0);
  temperature = static_cast<int16_t>(floatTemperature);
  (void)regs.Write8(reg::kTemperatureStart, 1);
  return floatTemperature;
}

uint32_t CImageSensorIMX405::BlackLevelClampEnable(bool enable) {
  (void)regs.Queue(reg::kBlcControl, 0x76, 1);
  (void)regs.Queue(reg::kBlcClamp, enable ? 1 : 0, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
  return 0;
}

// Fills up to two arrays, each of which needs room for five ints: the four channels at 0 to 3 and
// the total at 4. Either pointer may be null. A part that is not requested or whose read fails is
// left at zero, so zero alone does not prove a measurement.
void CImageSensorIMX405::ReadBlackLevel(int* a, int* b, bool total, bool channels, bool second) {
  // Chips below revision 2 keep these values at other register addresses, but the byte layout is
  // decoded the same way.
  const bool first = chipRevision < 2;
  if (a != nullptr) {
    uint8_t bytes[8] = {};
    a[4] = 0;
    if (total && regs.Read(first ? reg::kBlackTotalEs1 : reg::kBlackTotal, bytes, 2) == 0) {
      a[4] = Signed16(bytes);
    }
    std::fill_n(a, 4, 0);
    if (channels &&
        regs.Read(first ? reg::kBlackChannelsEs1 : reg::kBlackChannels, bytes, 8) == 0) {
      // The sensor sends each pair of channels in the opposite order, so the indexes are swapped
      // within pairs: bytes 2 and 3 go to channel 0, and bytes 0 and 1 to channel 1.
      a[0] = Signed16(bytes + 2);
      a[1] = Signed16(bytes);
      a[2] = Signed16(bytes + 6);
      a[3] = Signed16(bytes + 4);
    }
  }
  if (b == nullptr) return;
  std::fill_n(b, 5, 0);
  if (!second) return;
  uint8_t bytes[12] = {};
  if (regs.Read(first ? reg::kBlackSecondTotalEs1 : reg::kBlackSecondTotal, bytes, 3) == 0) {
    b[4] = Signed24(bytes[0], bytes + 1);
  }
  if (regs.Read(first ? reg::kBlackSecondChannelsEs1 : reg::kBlackSecondChannels, bytes, 12) == 0) {
    // Each value takes three bytes here, a sign byte and two data bytes, with the same swap within
    // pairs.
    b[0] = Signed24(bytes[3], bytes + 4);
    b[1] = Signed24(bytes[0], bytes + 1);
    b[2] = Signed24(bytes[9], bytes + 10);
    b[3] = Signed24(bytes[6], bytes + 7);
  }
}

// Focus pixels.

void CImageSensorIMX405::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  // Without a valid mode the structure is left untouched, so the caller cannot take it as filled.
  if (sensor == nullptr || !ModeValid(mode)) return;
  const sCImageSensorConfig& row = chip.modes[mode];
  const sIMX405ReadoutWindow& w = chip.windows[mode];
  // The binning fields hold the factor less one. Multiplying by the factor turns output pixels
  // into sensor pixels: with hBinning 1, a width of 2016 covers 4032, and a readoutX of 16 with a
  // cropX of 4 gives x = 24.
  const int32_t binX = row.hBinning + 1;
  const int32_t binY = row.vBinning + 1;
  sensor->descr = pdafDescriptor;
  // The pointer refers to the buffer owned by this object and is valid only as long as that buffer
  // is.
  sensor->unit = reinterpret_cast<const PDAF::SensorUnit*>(units);
  sensor->x = row.readoutX + binX * w.cropX;
  sensor->y = row.readoutY + binY * w.cropY;
  sensor->width = binX * row.width;
  sensor->height = binY * row.height;
  sensor->binX = binX;
  sensor->binY = binY;
  sensor->isPhoto = static_cast<int32_t>(IsPhotoConfiguration(mode));
}

uint32_t CImageSensorIMX405::FocusPixelMaxCountGet(bool) const {
  // Without a focus-pixel descriptor there are no focus pixels to count.
  return 0;
}

// Debug levels.

int CImageSensorIMX405::DbgLevelSet(int level) {
  // These four levels are accepted without effect and return the current level, so they do not
  // reach the base class.
  if (level >= 100 && level <= 103) return DbgLevelGet();
  if (level == 104) {
    PrintFocusCalibration();
    return DbgLevelGet();
  }
  if (level == 190 || level == 191) {
    // Level 190 selects master and 191 free running. This only stores the mode: the sync register
    // is written by the StreamingStart without arguments, so a running stream is not changed.
    syncMode = level == 190 ? kSyncMaster : kSyncFreeRunning;
    CLogger::Print("%s: SyncMode %d\n", "DbgLevelSet", level == 190 ? 1 : 0);
    return DbgLevelGet();
  }
  return CImageSensor::DbgLevelSet(level);
}

void CImageSensorIMX405::PrintFocusCalibration() {
  // Bit 1 of NVM byte 0x50 says which of two places holds the focus values, 0x59 if set and 0x40
  // if clear.
  const size_t at = (nvm[0x50] & 2) != 0 ? 0x59 : 0x40;
  const char* label = "";
  int infinity = 0;
  int macro = 0;
  // NVM byte 1 selects the encoding. Under 0x0D the values are signed offsets around 0x400, so
  // −100 prints as 924. Under 0x0E they are plain unsigned 16-bit numbers. Any other byte prints
  // zeros with an empty label.
  if (nvm[1] == 0x0D) {
    label = "QM";
    infinity = Signed16(nvm + at) + 0x400;
    macro = Signed16(nvm + at + 2) + 0x400;
  } else if (nvm[1] == 0x0E) {
    label = "JD";
    infinity = nvm[at] << 8 | nvm[at + 1];
    macro = nvm[at + 2] << 8 | nvm[at + 3];
  }
  CLogger::Print("\n");
  CLogger::Print("%s AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC: %8d\n", label,
                 infinity);
  CLogger::Print("%s AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:      %8d\n", label,
                 macro);
  if (aps != nullptr) {
    CLogger::Print("%s AF Infinity Down peak (pINFD) 11 bit unsigned DAC:        %8d\n", label,
                   int{focusPeaks[0]});
    CLogger::Print("%s AF Macro Up peak (pMCUP) 11 bit unsigned DAC:             %8d\n", label,
                   int{focusPeaks[1]});
  }
  CLogger::Print("\n");
}
