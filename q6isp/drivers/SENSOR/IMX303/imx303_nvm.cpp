// The IMX303's module memory: reading it page by page through the sensor, and the module
// information that ModuleInfoGet builds from it (identity, focus end points and range, serial
// number and build date).
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"
#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr uint32_t kPage = imx303::kNvmPageBytes;
constexpr uint32_t kReadUnit = 4;
constexpr uint16_t kModuleTag = 0x5842;
constexpr uint32_t kSerialOffset = 19;
constexpr uint32_t kApsArea = 0x384;

uint16_t BigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t BootArgument0() {
  // Stays 0 without an environment, which leaves the ECC on.
  uint32_t value = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &value);
  return value;
}

}  // namespace

// Reading the module memory.

bool CImageSensorIMX303::SelectNvmPage(unsigned int page) {
  (void)regs.Write8(imx303::nvm::kPage, static_cast<uint8_t>(page));
  (void)regs.Write8(imx303::nvm::kStart, 1);
  // The status is read once, without waiting. The message needs a debug level of 10, but the false
  // return stops the caller's load either way.
  if ((regs.Read8(imx303::nvm::kStatus) & 1) != 0) return true;
  if (DbgLevelGet() >= 10) CLogger::Error("ERR: ", kLogSource, __LINE__, "%s: bad NVM", NameGet());
  return false;
}

void CImageSensorIMX303::NVMDataLoadFromSensor(unsigned int offset, unsigned int size) {
  if (IsExternalNVMDataLoaded(offset, size) != 0) return;
  const uint32_t argument = BootArgument0();
  const bool eccOff = (argument & 1) != 0;
  if (eccOff) CLogger::Print("ECC_OFF camFWArg0 (303): 0x%x\n", static_cast<unsigned>(argument));
  (void)regs.Write8(imx303::nvm::kEcc, eccOff ? imx303::nvm::kEccOff : imx303::nvm::kEccOn);
  // Only the image's own range is read, whatever the request.
  if (offset >= kNvmBytes) return;
  // The offset was checked against kNvmBytes just before, so the subtraction cannot wrap, and a
  // request past the end is cut short.
  size = std::min(size, kNvmBytes - offset);
  if (offset == 0 && size % kPage == 0) {
    ReadNvmPages(size, eccOff);
  } else {
    ReadNvmRange(offset, size);
  }
}

// size has to be a multiple of kPage, which the caller checks, since whole pages are written into
// nvm. A page that cannot be selected ends the load and leaves the pages before it in place.
void CImageSensorIMX303::ReadNvmPages(unsigned int size, bool eccOff) {
  for (uint32_t p = 0; p < size; p += kPage) {
    if (!SelectNvmPage(p / kPage)) return;
    (void)regs.Read(imx303::nvm::kWindow, nvm + p, kPage);
    // The known C3040 batch shows in the first page, before the rest is read.
    if (p == 0 && eccOff && nvm[4] == 0x30 && nvm[5] == 0x40) {
      CLogger::Print("Bad ECC setting module C3040. Setting special mode.\n");
    }
  }
}

void CImageSensorIMX303::ReadNvmRange(unsigned int offset, unsigned int size) {
  // The offset's own page is selected first: the memory may hold another one.
  const uint32_t end = offset + size;
  for (uint32_t position = offset; position < end;) {
    if (position == offset || position % kPage == 0) {
      if (!SelectNvmPage(position / kPage)) return;
    }
    const uint32_t pageEnd = (position / kPage + 1) * kPage;
    // Stops at the unit, the request's end or the page's end, whichever is nearest. With 64-byte
    // pages, offset 62 and size 5 would read 2 bytes, select page 1, then read 3.
    const uint32_t count = std::min({kReadUnit, end - position, pageEnd - position});
    (void)regs.Read(static_cast<uint16_t>(imx303::nvm::kWindow + position % kPage), nvm + position,
                    count);
    position += count;
  }
}

// Module information.

uint32_t CImageSensorIMX303::ModuleInfoGet() {
  revisionCode = regs.Read8(imx303::reg::kRevision) & 0x0F;
  identityByte = regs.Read8(imx303::reg::kIdentity);
  moduleRecord->recordWord = static_cast<uint16_t>(revisionCode | identityByte << 8);
  // Has to come before the steps below that take their values from nvm: module parts, focus data,
  // serial number and output level.
  NVMDataLoadFromSensor(0, kNvmBytes);
  moduleRecord->nvmRevision = LayoutByte();
  GetRegisterValues(readoutRegisters);
  hdrCapable = 1;
  lineInterleaveCount = kLineInterleave;
  lensShadingOffset = kLscOffset;
  // With one rate on ES1, MipiFreqConfigSet accepts index 0 as its sole table entry.
  agile.count = static_cast<int16_t>(IsEs1() ? 1 : kAgileRates);
  FillModuleRecord();
  ModuleInfoGetQM();
  LoadFocusEndPoints();
  LoadFocusRange();
  (void)getSensorSerialNumString();
  // The mask turns an ASCII digit into its value, '7' (0x37) into 7, so serialNumber must be
  // filled first. Characters '1' and '2' at 4 and 5 give 12.
  const auto digit = [this](size_t i) { return static_cast<uint16_t>(serialNumber[i] & 0x0F); };
  moduleRecord->year = digit(3);
  moduleRecord->month = static_cast<uint16_t>(digit(4) * 10 + digit(5));
  moduleRecord->day = digit(6);
  const uint32_t result = LoadDefectTable();
  outputLevel = nvm[2] == 12 ? 275 : 400;
  return result;
}

void CImageSensorIMX303::FillModuleRecord() {
  // The module's parts, each present: the module byte's bits 7-3, the bits 7-5 of bytes 9 and
  // 10, bytes 6 and 11.
  const auto part = [](sCImageSensorModuleInfo::Part& p, uint16_t id) {
    p.present = 1;
    p.id = id;
  };
  part(moduleRecord->actuator, nvm[3] >> 3);
  part(moduleRecord->lens, nvm[9] >> 5);
  part(moduleRecord->irFilter, nvm[10] >> 5);
  part(moduleRecord->focus, nvm[6]);
  part(moduleRecord->led, nvm[11]);
  moduleRecord->word88 = kModuleTag;
  moduleRecord->driverBytes101[0] = nvm[3];
  std::memcpy(moduleRecord->driverBytes101 + 1, nvm + kSerialOffset, 7);
}

void CImageSensorIMX303::LoadFocusEndPoints() {
  const uint32_t block = (nvm[80] & 1) != 0 ? 81 : 71;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t* pair = nvm + block + 2 * i;
    // Twelve bits, scaled by 8: 0x12, 0x34 loses its upper nibble and gives 0x234 * 8 = 4512. The
    // largest, 4095 * 8 = 32760, fits the word.
    focusEndPoints[i] = static_cast<uint16_t>(((pair[0] & 0x0F) << 8 | pair[1]) * 8);
  }
  std::memcpy(moduleRecord->driverBytes45, focusEndPoints, sizeof focusEndPoints);
}

void CImageSensorIMX303::LoadFocusRange() {
  // Bit 1 of byte 80 chooses the block here, as bit 0 does for the end points.
  const uint32_t at = (nvm[80] & 2) != 0 ? 89 : 64;
  int32_t v = BigEndian16(nvm + at);
  if (nvm[1] == 13 && nvm[2] == 12 && (nvm[3] >> 3) == 2 && nvm[4] == 0x30) {
    v = static_cast<int16_t>(v);
    const int32_t r = static_cast<int16_t>(BigEndian16(nvm + at - 6));
    // Mirrors v about r at half the distance: 300 with r 200 gives 200 - 50 = 150, which the next
    // step turns into (150 + 1024) / 2 = 587.
    if (v >= r) v = r - (v - r) / 2;
  }
  focusRange[0] = static_cast<int16_t>((v + 1024) / 2);
  // The second word reads signed.
  int32_t w = static_cast<int16_t>(BigEndian16(nvm + at + 2)) + 1024;
  if ((LayoutByte() >> 4) == 5) {
    const double divisor = static_cast<int8_t>(nvm[kApsArea + 190]) / 100.0 + 2.0;
    // A stored 0 gives 178 / 2.0 = 89, added before the halving; the cap of 2047 keeps the halved
    // result at 1023 or less.
    const int32_t step = divisor != 0.0 ? base::SaturateCast<int32_t>(178.0 / divisor) : 0;
    w = std::min(w + step, 2047);
  }
  // A sum within one of zero would halve to 0, so 1023 stands in for it.
  focusRange[1] = static_cast<int16_t>((w >= -1 && w <= 1) ? 1023 : w / 2);
  focusRange[2] = 0;
  // Placed right behind the four end points that LoadFocusEndPoints copied to the front of the
  // same array.
  std::memcpy(moduleRecord->driverBytes45 + sizeof focusEndPoints, focusRange, sizeof focusRange);
}

uint32_t CImageSensorIMX303::getSensorSerialNumString() {
  return getSensorSerialNumStringQM(serialNumber, sizeof serialNumber, nvm + kSerialOffset);
}
