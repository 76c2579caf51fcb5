// IMX343: read-out and output windows, the thumbnail (reduced image) streams, the HDR and
// white-balance clip hooks, and the SIFR stream's queries and quiet time. The IMX343 runs no SIFR
// mode, but its updates carry the SIFR writes for the descendants that do.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX343/imx343_geometry";
constexpr uint32_t kQuietTimeOffset = 97;
constexpr uint32_t kSifrRdHeightOffset = 57;
// The largest 10-bit code. HDRConfigGet and UpdateHdrWB subtract the black level from it to get
// the usable range.
constexpr uint16_t kWhiteLevel = 1023;

// Clears the two lowest bits: 103 becomes 100 and 100 stays. Adding 3 before the call turns it
// into rounding up.
uint32_t DownTo4(uint32_t v) { return v & ~3U; }

}  // namespace

// A mode without a record gives an empty rectangle, 0 by 0, and not an error.
void CImageSensorIMX343::ImageDataRegionGet(unsigned long mode, q6isp::wire::sBTRect* rect) {
  if (rect == nullptr) return;
  const sCImageSensorConfig* record = ModeRecord(mode);
  rect->x = 0;
  rect->y = 0;
  rect->width = record != nullptr ? record->width : 0U;
  const uint32_t height = record != nullptr ? record->height : 0U;
  rect->height = IsSifrOnGet(mode) != 0 ? height / 2 : height;
}

// The height is halved only if the current mode runs SIFR. The result is 0 even if a register
// write fails, since those results are dropped.
uint32_t CImageSensorIMX343::OutputSizeSet(unsigned short width, unsigned short height) {
  const bool sifr = IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0;
  (void)RegOneWordUpdate(imx343::reg::kOutputWidth, width);
  (void)RegOneWordUpdate(imx343::reg::kOutputHeight, sifr ? height / 2 : height);
  return 0;
}

// y goes to the start register of the second window, the one ReadOutSizeSet fills together with
// the window's end. kReadoutYStart is not touched.
uint32_t CImageSensorIMX343::StartPositionSet(unsigned short x, unsigned short y) {
  (void)RegOneWordUpdate(imx343::reg::kReadoutXStart, x);
  (void)RegOneWordUpdate(imx343::reg::kSecondYStart, y);
  return 0;
}

// Works in two ways. With useGiven it moves only the second window, to yStart through yEnd;
// otherwise it sets both windows from the current mode. The unnamed parameters have no effect.
void CImageSensorIMX343::ReadOutSizeSet(bool useGiven, unsigned short, unsigned short,
                                        unsigned short yStart, unsigned short yEnd, bool) {
  const sCImageSensorConfig& mode = Mode();
  const bool binned = mode.hBinning != 0 || mode.vBinning != 0;
  // In a binned mode a given window is ignored, so the window taken from the mode stays.
  if (useGiven && binned) return;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t height = 0;
  if (useGiven) {
    start = DownTo4(yStart);
    // The window grows outwards to multiples of four: 102 to 1001 becomes 100 to 1003. The output
    // height keeps the size asked for, here 900 lines, although the window spans 904. yEnd must
    // not lie below yStart.
    end = DownTo4(uint32_t{yEnd} + 4) - 1;
    height = static_cast<uint32_t>(yEnd - yStart + 1);
    // Compared after the rounding, so a request that lands on the same aligned window as the last
    // one queues nothing.
    if (static_cast<int32_t>(start) == lastSecondStart &&
        static_cast<int32_t>(end) == lastSecondEnd) {
      return;
    }
  } else {
    const bool sifr = IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0;
    // Vertical binning needs two sensor lines for each output line, hence the doubling. The SIFR
    // halving applies only to modes without vertical binning.
    height = mode.vBinning != 0 ? mode.height * 2U : (sifr ? mode.height / 2U : mode.height);
    start = DownTo4(mode.readoutY);
    end = DownTo4(height + mode.readoutY + 3) - 1;
    // Updated only from the mode, never from a given window; ComputeQuietTime calculates with it.
    readoutHeight = end - start + 1;
  }
  (void)OneWordUpdateQueue(imx343::reg::kOutputHeight, static_cast<uint16_t>(height));
  // Start in the upper half and end in the lower, so one four-byte write carries both: 100 and
  // 1003 give 0x006403EB.
  const uint32_t window = (start & 0xFFFF) << 16 | (end & 0xFFFF);
  if (!useGiven) {
    EventLog(kEvtI2CWrite, imx343::reg::kReadoutYStart, window);
    (void)busController->EnqueueQuickWrite(address, imx343::reg::kReadoutYStart, 2, window, 4,
                                           kTimeout);
  }
  EventLog(kEvtI2CWrite, imx343::reg::kSecondYStart, window);
  (void)busController->EnqueueQuickWrite(address, imx343::reg::kSecondYStart, 2, window, 4,
                                         kTimeout);
  secondWindowHeight = end - start + 1;
  quietTimePending = 1;
  (void)TriggerKind(0);
  // Remembered on both paths, so a given window equal to the one just set from the mode is skipped
  // as well.
  lastSecondStart = static_cast<int32_t>(start);
  lastSecondEnd = static_cast<int32_t>(end);
}

void CImageSensorIMX343::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  const int mode = currentConfig;
  unsigned short cropX = 0;
  unsigned short cropY = 0;
  // A negative mode or one past the table leaves both crops at 0 and logs an error, so the caller
  // still gets defined values.
  if (mode >= 0 && mode < static_cast<int>(ModeCount())) {
    cropX = ReadoutWindowTable()[mode].cropX;
    cropY = ReadoutWindowTable()[mode].cropY;
  } else {
    VRN_ERROR("Sensor readout info not available (confg = %d)!", mode);
  }
  if (x != nullptr) *x = cropX;
  if (y != nullptr) *y = cropY;
}

// The register takes one byte, so only 0 to 255 arrive intact; 256 would be written as 0.
void CImageSensorIMX343::FrameSkipIntervalSet(unsigned int interval) {
  (void)OneByteUpdateQueue(imx343::reg::kFrameSkipInterval, static_cast<uint8_t>(interval));
  (void)TriggerKind(0);
}

// Returns the address of the member itself whatever the argument, so a holder of the pointer sees
// later changes by ThumbnailSet and ThumbnailEnable.
const CImageSensor::StreamInfo* CImageSensorIMX343::StreamInfoGet(unsigned int) const {
  return &streamInfo;
}

// Thumbnail streams: entries 1 (thumbnail) and 2 (second non-image stream) of the stream
// information, their width and height in the entry's driver bytes.

namespace {
// Width and height are stored low byte first: 1008 becomes 0xF0, 0x03. Anything above 16 bits is
// lost.
void SetSize(CImageSensor::StreamEntry& entry, uint32_t width, uint32_t height, uint32_t bytes) {
  entry.dataSize = bytes;
  entry.driverBytes[0] = static_cast<uint8_t>(width);
  entry.driverBytes[1] = static_cast<uint8_t>(width >> 8);
  entry.driverBytes[2] = static_cast<uint8_t>(height);
  entry.driverBytes[3] = static_cast<uint8_t>(height >> 8);
}
}  // namespace

// The divisors are cut to one byte first and everything after uses the stored values, so 256 acts
// as 0.
void CImageSensorIMX343::ThumbnailSet(unsigned long hDiv, unsigned long vDiv) {
  thumbnailHDiv = static_cast<uint8_t>(hDiv);
  thumbnailVDiv = static_cast<uint8_t>(vDiv);
  // A mode not yet chosen (negative) counts as mode 0, and one past the end as the last mode,
  // which keeps the table access in range as long as there is at least one mode.
  const int mode = std::max<int>(currentConfig, 0);
  const sCImageSensorConfig& geometry =
      GeometryTable()[std::min<int>(mode, static_cast<int>(ModeCount()) - 1)];
  const uint32_t w = base::DivideOrZero(uint32_t{geometry.width}, uint32_t{thumbnailHDiv});
  const uint32_t h = base::DivideOrZero(uint32_t{geometry.height}, uint32_t{thumbnailVDiv});
  // The line length is rounded down to a multiple of 4 bytes and the line count to an even number.
  // A 4032 by 3024 mode with divisors of 4 gives w = 1008 and h = 756, so 2016 * 756 = 1524096
  // bytes.
  const uint32_t bytes = ((2 * w) & 0x1FFFC) * (h & 0xFFFE);
  // Both streams get the same size, and the entries hold half of w and h: 504 by 378 in the
  // example above.
  SetSize(streamInfo.entries[1], w / 2, h / 2, bytes);
  SetSize(streamInfo.entries[2], w / 2, h / 2, bytes);
  // The horizontal divisor takes the high byte: 4 and 2 give 0x0402.
  const auto divisors = static_cast<uint16_t>(thumbnailHDiv << 8 | thumbnailVDiv);
  (void)OneWordUpdateQueue(imx343::reg::kThumbnailDivisors, divisors);
  (void)OneWordUpdateQueue(imx343::reg::kSecondStreamDivisors, divisors);
  (void)TriggerKind(0);
}

// Repeats the calculation of ThumbnailSet for the current mode, halving included, so both must be
// changed together. Each output pointer may be null.
void CImageSensorIMX343::ThumbnailGet(unsigned int, unsigned int* hDiv, unsigned int* vDiv,
                                      unsigned long* width, unsigned long* height) {
  const int mode = std::max<int>(currentConfig, 0);
  const sCImageSensorConfig& geometry =
      GeometryTable()[std::min<int>(mode, static_cast<int>(ModeCount()) - 1)];
  if (hDiv != nullptr) *hDiv = thumbnailHDiv;
  if (vDiv != nullptr) *vDiv = thumbnailVDiv;
  if (width != nullptr) {
    *width = base::DivideOrZero(uint32_t{geometry.width}, uint32_t{thumbnailHDiv}) / 2;
  }
  if (height != nullptr) {
    *height = base::DivideOrZero(uint32_t{geometry.height}, uint32_t{thumbnailVDiv}) / 2;
  }
}

// Gives the size without the halving of ThumbnailGet, 1008 where that returns 504. Here both
// output pointers must be valid; a null record gives 0 by 0.
void CImageSensorIMX343::ThumbnailSizeOf(const sCImageSensorConfig* record, unsigned long* width,
                                         unsigned long* height) const {
  *width =
      record != nullptr ? base::DivideOrZero(uint32_t{record->width}, uint32_t{thumbnailHDiv}) : 0;
  *height =
      record != nullptr ? base::DivideOrZero(uint32_t{record->height}, uint32_t{thumbnailVDiv}) : 0;
}

void CImageSensorIMX343::ThumbnailEnable(eImageSensorDataType kind, bool on) {
  const auto index = static_cast<uint32_t>(kind);
  // The bound keeps the index inside the entries. Kinds 0 and 3 are only recorded, as just 1 and 2
  // have an enable register here.
  if (index <= 3) streamInfo.entries[index].enabled = on ? 1 : 0;
  if (index == 1) (void)OneByteUpdateQueue(imx343::reg::kThumbnailEnable, on ? 1 : 0);
  if (index == 2) (void)OneByteUpdateQueue(imx343::reg::kSecondStreamEnable, on ? 1 : 0);
  (void)TriggerKind(0);
}

uint32_t CImageSensorIMX343::NonImageDataMaxSizeGet(unsigned int mode) const {
  if (IsSifrOnGet(mode) == 0) return 0;
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return 0;
  const uint32_t w = base::DivideOrZero(uint32_t{record->width}, uint32_t{thumbnailHDiv});
  const uint32_t h = base::DivideOrZero(uint32_t{record->height}, uint32_t{thumbnailVDiv});
  // Both sides are rounded down to even numbers and four bytes are counted for each position: 1008
  // by 757 gives 1008 * 756 * 4 = 3048192.
  return (w & 0xFFFE) * (h & 0xFFFE) * 4;
}

// HDR and SIFR.

uint32_t CImageSensorIMX343::IsHDRConfiguration(unsigned int) { return 0; }
uint32_t CImageSensorIMX343::IsPhotoConfiguration(unsigned int mode) const {
  return mode == 0 || mode == 1 ? 1 : 0;
}
// Returns 0 for every mode, so the SIFR branches that test it are not taken with this version, and
// NonImageDataMaxSizeGet returns 0.
uint32_t CImageSensorIMX343::IsSifrOnGet(unsigned long) const { return 0; }

// The white level is returned as well as stored, so a caller who needs only that may pass a null
// info.
uint32_t CImageSensorIMX343::HDRConfigGet(unsigned int mode, unsigned int level,
                                          sSensorHDRInfo* info) {
  sSensorHDRInfo out{};
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (IsHDRConfiguration(mode) != 0 && record != nullptr) {
    const uint32_t pedestal = record->blackLevel;
    const uint32_t range = kWhiteLevel - pedestal;
    // The level scales the range above the black level in steps of 1/256: black level 64 and level
    // 128 give 64 + 959 * 128 / 256 = 543, and level 256 gives the full 1023. Multiplying before
    // dividing keeps the precision.
    out = {.kind = 3,
           .ratio = activeHdrRatio,
           .blackLevel = static_cast<uint16_t>(pedestal),
           .whiteLevel = pedestal + range * level / 256,
           .secondWhiteLevel = range};
  } else {
    const uint32_t white = PixelMaxValueGet(mode);
    out = {
        .kind = 0, .ratio = 256, .blackLevel = 0, .whiteLevel = white, .secondWhiteLevel = white};
  }
  if (info != nullptr) *info = out;
  return out.whiteLevel;
}

uint32_t CImageSensorIMX343::UpdateHdrRatio(unsigned short ratio) {
  // Outside an HDR mode the ratio is dropped, yet the result is 0 all the same.
  if (IsHDRConfiguration(static_cast<unsigned int>(currentConfig)) != 0) {
    requestedHdrRatio = ratio;
  }
  return 0;
}

void CImageSensorIMX343::UpdateHdrWB(unsigned short r, unsigned short b) {
  // Does nothing until SifrSkipRatioSet has been given a non-zero ratio.
  if (sifrSkipState == 0) return;
  const double pedestal = Mode().blackLevel;
  // A gain of 4096 counts as 1.0. With black level 64, a gain of 8192 halves the range of 959 and
  // gives 479.5 + 0.5 + 64 = 544.
  const double k = (kWhiteLevel - pedestal) * 4096.0;
  const auto clip = [&](unsigned short gain) {
    // A gain of 0 is caught before the division and leaves the clip at the black level. The 0.5 is
    // there for rounding.
    return base::SaturateCast<uint16_t>((gain == 0 ? 0.0 : k / gain) + 0.5 + pedestal);
  };
  (void)OneWordUpdateQueue(imx343::reg::kWhiteBalanceClipRed, clip(r));
  (void)OneWordUpdateQueue(imx343::reg::kWhiteBalanceClipBlue, clip(b));
  if (SendNow() != 0) VRN_ERROR("%s: WBClip update failred", NameGet());
}

uint32_t CImageSensorIMX343::SIFRRatioGet() { return sifrSkipState != 0 ? activeHdrRatio : 256; }

void CImageSensorIMX343::SifrSkipRatioSet(unsigned int ratio) {
  // Setting the same ratio again must not raise the quiet-time flag, so it returns early.
  if (static_cast<int32_t>(ratio) == sifrSkipValue) return;
  sifrSkipValue = static_cast<int32_t>(ratio);
  UpdateSifrQuietTime();
  sifrSkipState = ratio != 0 ? 1 : 0;
}

int CImageSensorIMX343::SifrSkipRatioGet() { return sifrSkipValue; }

// Rounds up to a multiple of 16: 17 becomes 32, while 16 and 0 stay as they are.
uint32_t CImageSensorIMX343::SifrReadoutOffsetQuery(unsigned int lines) {
  return (lines + 15) & ~15U;
}

uint32_t CImageSensorIMX343::OffsetForSifrRDHeightGet() const { return kSifrRdHeightOffset; }

// Only raises the flag that ReadOutSizeSet also sets; no register is written here.
void CImageSensorIMX343::UpdateSifrQuietTime() { quietTimePending = 1; }

// A dummy bus gets 0 and no write. Otherwise the value is queued but not sent, so sending is left
// to a later step.
uint32_t CImageSensorIMX343::ComputeQuietTime(unsigned int lines, bool) {
  if (busController->IsDummy()) return 0;
  // The halving is done on the unsigned difference, as the chip's tools do.
  const uint32_t h = readoutHeight;
  // For lines up to the read-out height this is the midpoint of the two plus 97: height 3000 and
  // 1000 lines give 3000 - 1000 + 97 = 2097.
  const uint32_t q = h - (h - lines) / 2 + kQuietTimeOffset;
  (void)TripleBytesUpdateQueue(imx343::reg::kQuietTime0, q);
  return q;
}

// Only answers whether the type is accepted, 0 for types 1 and 2 and 1 for the rest; it stores and
// writes nothing.
uint32_t CImageSensorIMX343::SetBinningMode(eImageSensorBinningType type) {
  const auto kind = static_cast<uint32_t>(type);
  return kind == 1 || kind == 2 ? 0 : 1;
}

void CImageSensorIMX343::BinningModeSupportGet(unsigned int mode, unsigned int* out) {
  // Needs a valid pointer to do anything. A mode without a record is reported as 0, the same as
  // one without binning.
  if (out == nullptr) return;
  const sCImageSensorConfig* record = ModeRecord(mode);
  *out = record != nullptr && (record->hBinning != 0 || record->vBinning != 0) ? 3 : 0;
}
