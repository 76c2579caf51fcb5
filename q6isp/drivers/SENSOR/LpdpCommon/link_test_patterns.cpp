// The sensor's and the transmitter's test patterns.
#include "q6isp/drivers/SENSOR/LpdpCommon/link_test_patterns.h"

#include <span>

#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

struct RegByte {
  uint16_t reg;
  uint8_t value;
};

constexpr uint16_t kPattern = 0x0600;                             ///< 16-bit.
constexpr uint16_t kSolid[4] = {0x0602, 0x0604, 0x0606, 0x0608};  ///< R, Gr, B, Gb.
constexpr uint16_t kAgileEnable = 0x0550;
constexpr uint16_t kLinkUpdate = 0x0525;
constexpr uint16_t kMax = 0x03FF;
constexpr uint16_t kSolids[5][4] = {
    {}, {0x200, 0x200, 0x200, 0x200}, {kMax, 0, 0, 0}, {0, kMax, 0, kMax}, {0, 0, kMax, 0}};
constexpr TICKS kStepTicks = 100;
constexpr TICKS kPn31Ticks = 300;
constexpr TICKS kAfterPn31Ticks = 60;

constexpr RegByte kPn31On[] = {{0xB910, 2}, {0xB911, 1}, {0xB913, 1},
                               {0xB93B, 1}, {0xB93F, 1}, {0xB903, 1}};
constexpr RegByte kPn31Off[] = {{0xB910, 0}, {0xB911, 0}, {0xB913, 0},
                                {0xB93B, 0}, {0xB93F, 1}, {0xB903, 0}};
constexpr RegByte kPrbsSteps[] = {{0xA543, 6}, {0xA553, 6}, {0xA703, 0}, {0xA544, 1}, {0xA554, 1}};
constexpr RegByte kD102Steps[] = {{0xA543, 1}, {0xA553, 1}, {0xA703, 0}, {0xA544, 1}, {0xA554, 1}};
constexpr RegByte kOffSetup[] = {{0xA594, 0}, {0xA707, 0x0F}, {0xA71F, 0x0F},
                                 {0xA0E2, 0}, {0xA0E3, 0},    {0xA509, 0}};
constexpr RegByte kOffSteps[] = {
    {0xA543, 0}, {0xA553, 0}, {0xA703, 0x0F}, {0xA544, 0}, {0xA554, 0}};

void WriteAll(const SensorRegisters& regs, std::span<const RegByte> rows, TICKS before = 0) {
  for (const RegByte& row : rows) {
    if (before != 0) KS_delay(0, before);
    (void)regs.Write8(row.reg, row.value);
  }
}

}  // namespace

void LinkTestPatterns::Set(unsigned int pattern, bool enable, bool streaming) {
  if (enable) {
    Enable(pattern, streaming);
  } else {
    Disable(pattern, streaming);
  }
}

void LinkTestPatterns::Enable(unsigned int pattern, bool streaming) {
  if (pattern != kPN31 && current_ == kPN31) {
    Disable(0, streaming);
    KS_delay(0, kAfterPn31Ticks);
  }
  if (pattern == 0) {
    if (bars_.word) {
      (void)regs_.Write16(bars_.reg, bars_.value);
    } else {
      (void)regs_.Write8(bars_.reg, static_cast<uint8_t>(bars_.value));
    }
  } else if (pattern <= 4) {
    for (size_t i = 0; i < 4; ++i) (void)regs_.Write16(kSolid[i], kSolids[pattern][i]);
    (void)regs_.Write16(kPattern, 1);
  } else if (pattern == 5) {
    (void)regs_.Write16(kPattern, 0x100);
  } else if (pattern == kPN31) {
    if (!streaming) {
      CLogger::Print("PN31 Test Pattern not available unless streaming started.\n");
    } else {
      CLogger::Print("PN31 selected.\n");
      KS_delay(0, kPn31Ticks);
      WriteAll(regs_, kPn31On);
    }
  } else if (pattern == kPRBS7 || pattern == kD102) {
    const bool prbs = pattern == kPRBS7;
    if (!streaming) {
      CLogger::Print(prbs ? "PRBS7 Test Pattern not available unless streaming started.\n"
                          : "D10.2 Test Pattern not available unless streaming started.\n");
    } else {
      CLogger::Print(prbs ? "PRBS7 selected. Issue propertywrite (ch) 0x500 0\n"
                          : "D10.2 selected. Issue propertywrite (ch) 0x500 0\n");
      TransmitterPattern(prbs);
    }
  } else {
    (void)regs_.Write16(kPattern, static_cast<uint16_t>(pattern));
  }
  current_ = pattern;
}

void LinkTestPatterns::TransmitterPattern(bool prbs) {
  (void)regs_.Write8(kAgileEnable, 0);
  (void)regs_.Write8(kLinkUpdate, 1);
  (void)regs_.Write16(kPattern, 0x100);
  const RegByte setup[] = {{0xA594, 1},    {0xA707, 0},
                           {0xA71F, 0},    {0xA0E2, 7},
                           {0xA0E3, 0xE0}, {0xA509, prbs ? uint8_t{0x0F} : uint8_t{0}}};
  WriteAll(regs_, setup);
  WriteAll(regs_,
           prbs ? std::span<const RegByte>(kPrbsSteps) : std::span<const RegByte>(kD102Steps),
           kStepTicks);
}

void LinkTestPatterns::Disable(unsigned int pattern, bool streaming) {
  (void)regs_.Write16(kPattern, 0);
  const uint32_t was = current_;
  if (streaming && (was == kPRBS7 || was == kD102)) {
    CLogger::Print("PRBS7/10.2 deselected.\n");
    (void)regs_.Write8(kAgileEnable, 1);
    (void)regs_.Write8(kLinkUpdate, 1);
    (void)regs_.Write16(kPattern, 0);
    WriteAll(regs_, kOffSetup);
    WriteAll(regs_, kOffSteps, kStepTicks);
  } else if (streaming && was == kPN31) {
    CLogger::Print("PN31 deselected.\n");
    KS_delay(0, kPn31Ticks);
    WriteAll(regs_, kPn31Off);
  }
  if (was == kPN31 || was == kPRBS7 || was == kD102) current_ = pattern;
}
