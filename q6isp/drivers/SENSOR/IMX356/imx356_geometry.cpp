// IMX356: the tables by pixel-frequency index, the link frequency with its words, integration
// limits, the read-out window aligned by mode, the SIFR modes, the digital crop, phase detection
// and the temperature.
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX356/CImageSensorIMX356.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "CImageSensorIMX356";
constexpr uint8_t kTemperaturePriority = 1;

// Works for any alignment, not just powers of two, and an alignment of 0 returns the value
// unchanged. 2715 aligned to 16 gives 2704.
uint32_t DownTo(uint32_t value, uint32_t align) {
  return align == 0 ? value : value / align * align;
}

}  // namespace

// Tables.

const sCImageSensorConfig* CImageSensorIMX356::ConfigTable(unsigned long pixelIndex) const {
  // Every index other than 1 falls to table B, the same choice RepSet makes for the register
  // lists.
  return pixelIndex == 1 ? imx356::IMX356_ALPDP_Freq.tableA : imx356::IMX356_ALPDP_Freq.tableB;
}

const imx343::ReadoutWindow* CImageSensorIMX356::ReadoutWindowTable() const {
  return imx356::kReadoutWindows;
}

const sCImageSensorConfig* CImageSensorIMX356::ConfigGet(unsigned long mode) const {
  return ModeRecord(mode);
}

void CImageSensorIMX356::ConfigUpdate(unsigned long mode) {
  // The qualified call goes straight to the IMX343's version, past anything the IMX353 class does.
  CImageSensorIMX343::ConfigUpdate(mode);
}

// Before a mode is set it answers for mode 0. The result is twice the record's pixel clock:
// 792'000'000 gives 1'584'000'000, which still fits in 32 bits.
uint32_t CImageSensorIMX356::PixFreqGet(unsigned long index) {
  const int mode = currentConfig < 0 ? 0 : currentConfig;
  if (mode >= static_cast<int>(imx356::kModes)) return 0;
  return 2 * ConfigTable(index == 1 ? 1 : 0)[mode].pixelClock;
}

void CImageSensorIMX356::BinningModeSupportGet(unsigned int mode, unsigned int* out) {
  CImageSensorIMX343::BinningModeSupportGet(mode, out);
}

void CImageSensorIMX356::StaticDefectTableGet(unsigned int mode,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  CImageSensorIMX353::StaticDefectTableGet(mode, info, count, data);
}

// Link frequency: the IMX353's with the IMX356 words, raw words and the LPDP index unsigned.

const uint16_t* CImageSensorIMX356::LinkWords() const { return imx356::IMX356_ALPDP_Freq.words; }

uint32_t CImageSensorIMX356::MipiFreqConfigSet(unsigned long value) {
  return LinkFrequencySet(value, true);
}

uint32_t CImageSensorIMX356::MipiFreqGet(unsigned long index) {
  // Cut to 32 bits, whereas the LPDP getter below returns the full 64 and passes twice the scale.
  return static_cast<uint32_t>(LinkFrequencyOf(index, 100'000, "MipiFreqGet", false));
}

uint64_t CImageSensorIMX356::LpdpFreqGet(unsigned long index) {
  return LinkFrequencyOf(index, 200'000, "LpdpFreqGet", true);
}

// Integration limits.

uint32_t CImageSensorIMX356::FineIntegrationGet(unsigned int mode) const {
  // Zero is also a real table value, in modes 4, 5 and 7, so callers can't take it as the sign of
  // a bad mode.
  return mode < imx356::kModes ? imx356::IMX356_ALPDP_Freq.fineIntegration[mode] : 0;
}

uint32_t CImageSensorIMX356::coarseIntLinesMinGet(unsigned int mode) const {
  return mode == 5 || mode == 7 ? 16 : 8;
}

uint32_t CImageSensorIMX356::OffsetForSifrRDHeightGet() const {
  // Depends on the current mode, not on an argument, so the answer changes when the mode does.
  return currentConfig == 7 ? 241 : 57;
}

// Geometry.

uint32_t CImageSensorIMX356::IsSifrOnGet(unsigned long mode) const {
  return mode == 7 || mode == 9 ? 1 : 0;
}

void CImageSensorIMX356::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  const int mode = currentConfig;
  // Both crops stay 0 when no valid mode is set, and the caller gets those zeros along with the
  // error line. Either pointer may be null.
  unsigned short cropX = 0;
  unsigned short cropY = 0;
  if (mode >= 0 && mode < static_cast<int>(imx356::kModes)) {
    cropX = static_cast<unsigned short>(imx356::IMX356_ALPDP_Freq.windows[mode].cropX);
    cropY = static_cast<unsigned short>(imx356::IMX356_ALPDP_Freq.windows[mode].cropY);
  } else {
    VRN_ERROR("Sensor readout info not available (confg = %d)!", mode);
  }
  if (x != nullptr) *x = cropX;
  if (y != nullptr) *y = cropY;
}

void CImageSensorIMX356::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  // A null sensor is ignored. A mode out of range leaves the cleared record, with no descriptor
  // and no size.
  if (sensor == nullptr) return;
  *sensor = PDAF::Sensor{};
  if (mode >= imx356::kModes) return;
  // Table A serves here whichever pixel frequency is selected.
  const sCImageSensorConfig& geometry = imx356::IMX356_ALPDP_Freq.tableA[mode];
  const imx356::WindowRow& window = imx356::IMX356_ALPDP_Freq.windows[mode];
  // The record stores 0 for unbinned, so 1 is added to get a factor. The crop and the output size
  // are in binned pixels and are scaled back to the array: a width of 2112 binned by 2 covers
  // 4224.
  const int32_t bx = geometry.hBinning + 1;
  const int32_t by = geometry.vBinning + 1;
  sensor->descr = pdafDescriptor;
  sensor->unit = pdafUnit;
  sensor->x = window.xStart + bx * window.cropX;
  sensor->y = window.yStart + by * window.cropY;
  sensor->width = bx * geometry.width;
  sensor->height = by * geometry.height;
  sensor->binX = bx;
  sensor->binY = by;
  sensor->isPhoto = static_cast<int32_t>(PDPPresetGet(mode));
  // A SIFR record's height counts both halves, so a height above the array limit is halved: 4768
  // exceeds 3024 and becomes 2384. Without a descriptor the limit is 3024.
  const int32_t limit = pdafDescriptor != nullptr ? pdafDescriptor->sizeY : 3024;
  if (sensor->height > limit) sensor->height /= 2;
}

namespace {

/// A read-out window in array lines, with the line count that 0x017A gets.
struct LineWindow {
  // `end` is the last line inside the window. `lines` is the output height and can be smaller than
  // end - start + 1 because of crop or binning.
  uint32_t start, end, lines;
};

/// The host's window from `first` to `last`, aligned to `align` lines.
LineWindow ManualWindow(uint32_t first, uint32_t last, bool exact, const imx356::WindowRow& row) {
  const auto align = static_cast<uint32_t>(row.lineAlign);
  const uint32_t start = DownTo(first, align);
  const uint32_t end = DownTo(last + align, align) - 1;
  const uint32_t lines =
      exact ? last - first + 1 : end - start - 2 * static_cast<uint32_t>(row.cropY) + 1;
  return {start, end, lines};
}

/// The mode's own window: its output height (doubled when binned vertically, halved in a SIFR
/// mode) from its read-out offset, aligned; `crop` is the offset's part below the aligned start.
LineWindow ModeWindow(const sCImageSensorConfig& record, bool sifr, const imx356::WindowRow& row,
                      uint32_t* crop) {
  const auto align = static_cast<uint32_t>(row.lineAlign);
  // For a binned record of 1188 lines at readoutY 324 with an alignment of 16, h is 2376, the
  // start is 320 and the end is 2704 - 1 = 2703. The crop is 4 array lines, or 2 output lines, and
  // `lines` is 1188.
  uint32_t h = record.height;
  if (record.vBinning != 0) {
    h *= 2;
  } else if (sifr) {
    h >>= 1;
  }
  const uint32_t y = record.readoutY;
  const uint32_t start = DownTo(y, align);
  const uint32_t end = DownTo(align + h + y - 1, align) - 1;
  *crop = y - start;
  if (record.vBinning != 0) {
    *crop /= 2;
    // Back to the output height, since `lines` counts lines after binning while start and end
    // count array lines.
    h = record.height;
  }
  return {start, end, h};
}

}  // namespace

// Computes the window, skips the bus write when it equals the last one sent, and otherwise queues
// it, updates the quiet time and triggers. The two column arguments are unused.
void CImageSensorIMX356::ReadOutSizeSet(bool manual, unsigned short, unsigned short,
                                        unsigned short first, unsigned short last, bool exact) {
  const int mode = currentConfig;
  if (mode < 0 || mode >= static_cast<int>(imx356::kModes)) return;
  const sCImageSensorConfig& record = Mode();
  // A manual window is refused in binned modes; ManualWindow has no scaling for binning.
  if (manual && (record.hBinning != 0 || record.vBinning != 0)) return;
  const imx356::WindowRow& row = imx356::IMX356_ALPDP_Freq.windows[mode];
  LineWindow window{};
  if (manual) {
    window = ManualWindow(first, last, exact, row);
  } else {
    uint32_t crop = 0;
    window = ModeWindow(record, IsSifrOnGet(static_cast<unsigned long>(mode)) != 0, row, &crop);
    // Queued before the unchanged-window test: it goes out with the next trigger either way.
    (void)OneWordUpdateQueue(imx343::reg::kSnapshot1, static_cast<uint16_t>(crop));
    // The mode's own window updates this height; a manual window leaves it as it was.
    readoutHeight = window.end - window.start + 1;
    EventLog(kEvtI2CMisc, imx343::reg::kReadoutYStart,
             (window.start & 0xFFFF) << 16 | (window.end & 0xFFFF));
  }
  if (static_cast<int32_t>(window.start) == lastSecondStart &&
      static_cast<int32_t>(window.end) == lastSecondEnd) {
    return;
  }
  SendWindow(manual, window.start, window.end, window.lines);
  (void)ComputeQuietTime(window.end - window.start + 1, exact);
  (void)TriggerKind(0);
  // Manual and mode windows share this memory, so the next call of either kind is compared with
  // the last one sent.
  lastSecondStart = static_cast<int32_t>(window.start);
  lastSecondEnd = static_cast<int32_t>(window.end);
}

void CImageSensorIMX356::SendWindow(bool manual, uint32_t start, uint32_t end, uint32_t lines) {
  (void)OneWordUpdateQueue(imx343::reg::kOutputHeight, static_cast<uint16_t>(lines));
  const uint16_t at = manual ? imx343::reg::kSecondYStart : imx343::reg::kReadoutYStart;
  windowAddress[0] = static_cast<uint8_t>(at >> 8);
  windowAddress[1] = static_cast<uint8_t>(at);
  // Each value goes high byte first: 320 is sent as 0x01, 0x40 and 2703 as 0x0A, 0x8F.
  windowBurst[0] = static_cast<uint8_t>(start >> 8);
  windowBurst[1] = static_cast<uint8_t>(start);
  windowBurst[2] = static_cast<uint8_t>(end >> 8);
  windowBurst[3] = static_cast<uint8_t>(end);
  // The second window's registers follow the first's directly, so repeating the four bytes lets
  // one burst from 0x0160 set both to the same lines.
  for (size_t i = 0; i < 4; ++i) windowBurst[4 + i] = windowBurst[i];
  // A manual window is the second window (0x0164); the mode's is both, one burst of eight.
  (void)busController->EnqueueWrite(address, windowAddress, 2, windowBurst, manual ? 4 : 8,
                                    kTimeout);
  (void)TriggerKind(0);
  EventLog(kEvtI2CWrite, at, (start & 0xFFFF) << 16 | (end & 0xFFFF));
}

// Temperature.

float CImageSensorIMX356::SensorTemperatureReadGet() {
  // If a read leaves this untouched, the result is -10 degrees, the same as for a real code of 0.
  uint8_t code = 0;
  // When idle, or when the flag allows it, the link start is raised around a latch, a wait and a
  // plain read. While streaming, a priority read fetches the latest code without touching the
  // link, and the latch that follows prepares the next one.
  if (streaming == 0 || idleTemperatureAllowed != 0) {
    (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x01);
    (void)RegOneByteUpdate(imx343::reg::kTemperatureLatch, 0x01);
    KS_delay(0, 2);
    (void)imx343::bus::Read(busController, address, imx343::reg::kTemperature, &code, 1);
    (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x00);
  } else {
    const uint8_t reg[2] = {static_cast<uint8_t>(imx343::reg::kTemperature >> 8),
                            static_cast<uint8_t>(imx343::reg::kTemperature)};
    (void)busController->ReadWithPriority(address, reg, 2, &code, 1, kTemperaturePriority,
                                          kTimeout);
  }
  (void)RegOneByteUpdate(imx343::reg::kTemperatureLatch, 0x01);
  // A linear scale: code 0 is -10, 127 is 42.5 and 254 is 95 degrees.
  floatTemperature = static_cast<float>(code) * 105.0F / 254.0F - 10.0F;
  // The cast drops the fraction towards zero: 42.5 is stored as 42 and -9.6 as -9.
  temperature = static_cast<int16_t>(floatTemperature);
  return floatTemperature;
}
