// The phase-detect pixel block: the focus code's record copied into the shadow at the block's base.
#include "q6isp/IspEngine/driver/Q8/CISPPDPDrvQ8.h"

namespace {

// Offsets from the block's base.
constexpr uint32_t kControl = 0x00, kBlackOffset = 0x04, kBlackLevel = 0x08, kWord3 = 0x0C,
                   kWord4 = 0x10, kWord5 = 0x1C, kWord6 = 0x20, kAreaA = 0x24, kAreaB = 0x64,
                   kAreaC = 0xA4, kWord7 = 0xE4, kWord8 = 0xE8, kWord9 = 0xEC;
// Each area array spans 16 words, 0x40 bytes, so A ends where B starts, B where C starts, and C at
// kWord7. A larger count would write into the next group.
constexpr unsigned kAreas = 16;
constexpr uint32_t kLevelMask = 0x1FFFF;

struct BaseTable {
  uint32_t base;
  uint32_t table;
};
// Not every block has a table, so a base missing here is a normal case and gives -1 from TableOf.
constexpr BaseTable kTables[] = {
    {0x20090, 1}, {0x30090, 18}, {0x3C108, 38}, {0x40108, 53}, {0x78034, 133}, {0x7C034, 136},
};

}  // namespace

CISPPDPDrvQ8::CISPPDPDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow,
                           uint32_t section, uint32_t base)
    : CISPPDPDrv(name, parent), regs_(shadow), section_(section), base_(base) {}

int CISPPDPDrvQ8::TableOf(uint32_t base) {
  for (const BaseTable& row : kTables) {
    if (row.base == base) return static_cast<int>(row.table);
  }
  return -1;
}

void CISPPDPDrvQ8::PDPBypass(bool bypass) { regs_.SetBit(base_ + kControl, 0, bypass); }

bool CISPPDPDrvQ8::IsPDPBypass() { return regs_.Bit(base_ + kControl, 0); }

void CISPPDPDrvQ8::PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) {
  // The record is rebuilt in the member and then written without crop offsets.
  record_.Gen(sensor, input);
  PDPSetParams(record_, 0, 0);
}

void CISPPDPDrvQ8::PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) {
  // Replaces the whole control word, including the bypass bit, so a PDPBypass made earlier is lost
  // unless w0 agrees. The black level words below are replaced in the same way.
  regs_.Write(base_ + kControl, record.w0);
  WriteAreas(record, dx, dy);
  regs_.Write(base_ + kBlackOffset, record.w1);
  regs_.Write(base_ + kBlackLevel, record.w2);
  regs_.Write(base_ + kWord3, record.w3);
  regs_.Write(base_ + kWord4, record.w4);
  regs_.Write(base_ + kWord5, record.w5);
  regs_.Write(base_ + kWord6, record.w6);
  regs_.Write(base_ + kWord7, record.w7);
  regs_.Write(base_ + kWord8, record.w8);
  regs_.Write(base_ + kWord9, record.w9);
  const int table = TableOf(base_);
  if (table >= 0) regs_.WriteTable(static_cast<uint32_t>(table), record.table, 1156);
}

// Each origin field is computed from the record's word on its own, so a carry out of the low field
// never reaches the high one.
void CISPPDPDrvQ8::WriteAreas(const PDAF::ISP::PDP& record, int dx, int dy) {
  for (unsigned i = 0; i < kAreas; ++i) {
    regs_.Write(base_ + kAreaA + 4 * i, record.a[i]);
    const uint32_t x = (record.b[i] + static_cast<uint32_t>(dx)) & 0x1FFF;
    // Multiplying as unsigned lets a negative dy wrap properly. With b = 0x00100020, dx = -16 and
    // dy = 8, x is 0x10, y is 0x180000 and the merged word is 0x00180010.
    const uint32_t y = (record.b[i] + static_cast<uint32_t>(dy) * 65536u) & 0x1FFF'0000;
    regs_.Merge(base_ + kAreaB + 4 * i, 0x1FFF'1FFF, x | y);
    regs_.Write(base_ + kAreaC + 4 * i, record.c[i]);
  }
}

void CISPPDPDrvQ8::PDPSetBlackLevel(int16_t level) {
  // The offset is the negated level: 64 gives -64, whose low 17 bits are 0x1FFC0. Widening to
  // int32_t first lets -32768 be negated too.
  regs_.Merge(base_ + kBlackOffset, kLevelMask, static_cast<uint32_t>(-int32_t{level}));
  regs_.Merge(base_ + kBlackLevel, kLevelMask, static_cast<uint32_t>(int32_t{level}));
}
