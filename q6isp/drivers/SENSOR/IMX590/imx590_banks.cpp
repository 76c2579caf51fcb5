// Loading the IMX590's register banks: a begin command, the bank's registers written only where
// they differ from the cache, the bias-monitor registers that follow from the bank's period, an
// end command with the CRC that the sensor verifies. Also the super-pixel checks of a bank and
// the offset frames, which shift a loaded bank's super-pixels.
#include <array>
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX590/imx590_banks";

constexpr size_t kWordBytes = 4;
constexpr size_t kMaxRunWords = 14;  ///< 56 bytes a burst.
// One above the largest 16-bit value, so it cannot collide with a bank word that a caller wants
// written.
constexpr uint32_t kKeepBankWord = 0x10000;
// Exclusive: 139 is the highest reference address accepted.
constexpr uint8_t kRefSpxLimit = 140;
constexpr int kMinColumnSpacing = 14;
constexpr int kMinRowSpacing = 9;

/// The bank CRC: CRC-16, reflected polynomial 0xB400, initial value 0, no final XOR.
constexpr auto kCrcTable = [] {
  // Entry n is the CRC register after the eight bits of n are shifted out. For n = 0x80, seven
  // shifts bring it down to 1 and the eighth leaves the polynomial alone, so table[0x80] is
  // 0xB400.
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc >> 1) ^
                                  ((crc & 1) != 0 ? imx590::kBankCrcPolynomialReflected : 0));
    }
    table[byte] = crc;
  }
  return table;
}();

// Takes one table step per byte, in image order. With the initial value 0, an empty input gives 0,
// and the single byte 0x80 gives 0xB400.
uint16_t BankCrc(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

// Copies rather than casts, since a byte pointer need not be aligned for a 32-bit read. The
// callers only compare two such words for equality, so the host's byte order does not matter.
uint32_t WordAt(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

/// The super-pixel address ranges, inclusive: columns by pairs, rows one by one.
struct Range {
  unsigned low, high;
  bool Holds(unsigned value) const { return value >= low && value <= high; }
};
// The integer division gives both columns of a pair the same range: columns 2 and 3 both get 14 to
// 83. Rows move by 9 each, so row 2 gets 19 to 99.
constexpr Range ColumnRange(unsigned column) { return {14 * (column / 2), 69 + 14 * (column / 2)}; }
constexpr Range RowRange(unsigned row) { return {1 + 9 * row, 81 + 9 * row}; }
static_assert(ColumnRange(11).low == 70 && ColumnRange(11).high == 139);
static_assert(RowRange(11).low == 100 && RowRange(11).high == 180);

}  // namespace

// Clears the caller's flag before testing the pointers, so a rejected call also reports no change.
// The record is then handled as raw bytes, which means that its memory layout must match the order
// of the bank registers.
uint32_t CImageSensorIMX590::TofBankConfigSet(const sCIspTofBankCommandParams* command,
                                              bool* changed, const sCIspTofBankConfig* config) {
  if (changed != nullptr) *changed = false;
  if (command == nullptr || config == nullptr) return 1;
  return LoadBank(*command, changed, reinterpret_cast<const uint8_t*>(config), sizeof *config,
                  false);
}

// Differs from the overload above in the record's size and in the final argument, which makes
// LoadBank skip the busy wait after the begin command and the bias-monitor update.
uint32_t CImageSensorIMX590::TofBankConfigSet(const sCIspTofBankCommandParams* command,
                                              bool* changed, const sCIspTofBankConfigES1* config) {
  if (changed != nullptr) *changed = false;
  if (command == nullptr || config == nullptr) return 1;
  return LoadBank(*command, changed, reinterpret_cast<const uint8_t*>(config), sizeof *config,
                  true);
}

// Runs one bank load from begin to end command. Parameter checks come before the first bus write,
// so a refused image leaves the sensor as it was. A result of 0 means that the sequence ran to its
// end and, where a checksum was asked for, that TBCERR read as 0.
uint32_t CImageSensorIMX590::LoadBank(const sCIspTofBankCommandParams& command, bool* changed,
                                      const uint8_t* image, uint32_t bytes, bool es1) {
  const uint32_t bank = command.bank;
  // The bank indexes the cache: refuse it before anything is written.
  if (bank >= imx590::kBanks) return 1;
  // The begin command gets only the low 3 bits of each bank number, so a secondBank of 9 becomes
  // 1. The cache is still indexed by the full number.
  const uint32_t first = bank & 7;
  const uint32_t second =
      command.secondBank == sCIspTofBankCommandParams::kSameBank ? first : command.secondBank & 7U;
  const bool check = command.checksum != 0;
  imx590::RegisterCache& cache = imx590::cache;
  uint8_t* cached = cache.banks[bank];

  // An image equal to the cached one that last passed the checks needs neither its checks nor
  // its CRC again. An offset frame changes the cached image: the next send checks it anew.
  const bool known = cache.bankConfigSet[bank] && cache.bankVerified[bank] &&
                     std::memcmp(cached, image, bytes) == 0;
  if (!known) {
    // The position of the super-pixel block comes from sCIspTofBankConfig for ES1 records too, so
    // both layouts have to keep that block at the same offset.
    if (TofValidateBankConfig(reinterpret_cast<const sCIspTofBankSpCfg*>(
            image + offsetof(sCIspTofBankConfig, sp))) != 0) {
      return 1;
    }
    cache.bankVerified[bank] = false;
    cache.bankCrc[bank] = BankCrc(image, bytes);
    if (!cache.bankConfigSet[bank]) {
      // Before a bank's first successful load the cache says nothing about the sensor. Storing the
      // complement, such as 0xC3 for 0x3C, makes each byte differ, so WriteBankCached sends the
      // whole image.
      for (uint32_t i = 0; i < bytes; ++i) cached[i] = static_cast<uint8_t>(~image[i]);
    }
  }
  const uint16_t crc = check ? cache.bankCrc[bank] : 0;

  (void)WriteLong(imx590::reg::kBankCommand, imx590::bank_command::Begin(first, second));
  if (!es1) WaitTbcNotBusy();
  // A known image skips the register writes and leaves the changed flag false, but the begin and
  // end commands are still sent around it.
  if (!known) {
    const uint32_t written = WriteBankCached(image, bytes, bank, changed);
    if (written != 0) return written;
    // A refused burst does not make WriteBankCached fail, so this flag can be set with part of the
    // image unsent. The marked cache bytes then make the comparison at the top of the next load
    // fail, and that load sends them again.
    cache.bankVerified[bank] = true;
  }
  if (!es1) {
    // This view of the image holds only for the newer layout, hence the ES1 test. The monitor
    // registers are handled before the end command, for a known image as well.
    const auto& config = *reinterpret_cast<const sCIspTofBankConfig*>(image);
    (void)TofVbdMonitorParamsSet(config.period, nullptr);
  }
  (void)WriteLong(imx590::reg::kBankCommand, imx590::bank_command::End(check, crc));
  WaitTbcNotBusy();
  if (check) {
    const uint32_t status = CheckTbcError(false);
    if (status != 0) return status;
  }
  // Reached only once the checks have passed. If a bank's first load fails its checksum, the flag
  // stays false, and the next attempt fills the cache with complements and sends everything again.
  cache.bankConfigSet[bank] = true;
  return 0;
}

// The bound is a number of reads, not a time: kPollLimit reads follow each other without a delay,
// so the longest wait depends on the speed of the bus.
void CImageSensorIMX590::WaitTbcNotBusy() {
  for (uint32_t reads = 0; reads < kPollLimit; ++reads) {
    uint32_t status = 0;
    const uint8_t busy = ReadOneByte(imx590::reg::kTbcBusy, &status);
    if (status == 0 && busy == 0) return;
    if (status != 0) break;
  }
  // A failed read, or a sensor that stays busy, ends the wait: the sequence goes on.
  VRN_ERROR("Error reading from TBCBSY (0x%x)\n", unsigned{imx590::reg::kTbcBusy});
}

/// After an end command: 0, 1 (cleared) for a non-zero TBCERR, or the bus error of its read.
uint32_t CImageSensorIMX590::CheckTbcError(bool shift) {
  uint32_t status = 0;
  const uint8_t error = ReadOneByte(imx590::reg::kTbcError, &status);
  if (status != 0) {
    VRN_ERROR("Error reading from TBCERR (0x%x)\n", unsigned{imx590::reg::kTbcError});
    if (shift) {
      VRN_ERROR("Invalid super pixel coordinates (rc=%u)\n", status);
    } else {
      VRN_ERROR("Checksum verification failed\n");
    }
    return status;
  }
  if (error == 0) return 0;
  (void)WriteByte(imx590::reg::kTbcError, 0);
  // The shift argument selects only the log text; the result is the same for a load and an offset
  // frame.
  if (shift) {
    VRN_ERROR("Invalid super pixel coordinates (rc=%u)\n", 1U);
  } else {
    VRN_ERROR("Checksum verification failed\n");
  }
  return 1;
}

// Sends only what differs from the cache, joining neighbouring differing words into bursts. If
// words 3 to 20 differ, the first burst carries words 3 to 16 (offset 12, 56 bytes) and the second
// words 17 to 20 (offset 68, 16 bytes).
uint32_t CImageSensorIMX590::WriteBankCached(const uint8_t* image, uint32_t bytes, uint32_t bank,
                                             bool* changed) {
  // Both limits protect the cache row: the bank selects it, and the byte count bounds the copies
  // into it.
  if (bank >= imx590::kBanks || bytes > imx590::kBankBytes) return 1;
  uint8_t* cached = imx590::cache.banks[bank];
  const size_t words = bytes / kWordBytes;
  size_t word = 0;
  while (word < words) {
    if (WordAt(image + kWordBytes * word) == WordAt(cached + kWordBytes * word)) {
      ++word;
      continue;
    }
    size_t end = word + 1;
    // An equal word ends the run even if the word after it differs, so registers whose word
    // already matches are not rewritten.
    while (end < words && end - word < kMaxRunWords &&
           WordAt(image + kWordBytes * end) != WordAt(cached + kWordBytes * end)) {
      ++end;
    }
    const size_t offset = kWordBytes * word;
    const size_t length = kWordBytes * (end - word);
    std::memcpy(cached + offset, image + offset, length);
    if (WriteBytes(static_cast<uint16_t>(imx590::reg::kBankFirst + offset), image + offset,
                   static_cast<uint16_t>(length)) != 0) {
      // The bus refused the run (no room or no time): the cache must not claim the sensor holds
      // it, or the next load of the same image would never send it.
      imx590::MarkUnsent(cached + offset, image + offset, length);
    }
    if (changed != nullptr) *changed = true;
    word = end;
  }
  // Handles the 0 to 3 bytes left after the last whole word, one register at a time. An image of
  // 318 bytes would have 79 words and two single writes, at offsets 316 and 317.
  for (size_t offset = kWordBytes * words; offset < bytes; ++offset) {
    if (image[offset] == cached[offset]) continue;
    cached[offset] = image[offset];
    const auto reg = static_cast<uint16_t>(imx590::reg::kBankFirst + offset);
    const uint32_t status = WriteByte(reg, image[offset]);
    if (status != 0) {
      VRN_ERROR("Error writing to 0x%x\n", unsigned{reg});
      return status;
    }
    if (changed != nullptr) *changed = true;
  }
  return 0;
}

// Stops at the first violation, logs it and returns 1. The super-pixels are stored row by row, so
// i + 2 is the same place in the next column pair and i + kColumns is the same column one row
// down.
uint32_t CImageSensorIMX590::TofValidateBankConfig(const sCIspTofBankSpCfg* config) const {
  if (config == nullptr) return 1;
  const uint8_t* spx = config->spx;
  const uint8_t* spy = config->spy;
  for (unsigned i = 0; i < sCIspTofBankSpCfg::kCount; ++i) {
    const unsigned row = i / sCIspTofBankSpCfg::kColumns;
    const unsigned column = i % sCIspTofBankSpCfg::kColumns;
    const Range x = ColumnRange(column);
    if (!x.Holds(spx[i])) {
      VRN_ERROR("Error in SPX address range for SP: %u (row: %u, col: %u)\n", i, row, column);
      VRN_ERROR("spx:%u, spXAddressRanges[%u]={%u, %u}\n", unsigned{spx[i]}, column, x.low, x.high);
      return 1;
    }
    const Range y = RowRange(row);
    if (!y.Holds(spy[i])) {
      VRN_ERROR("Error in SPY address range for SP: %u (row: %u, col: %u)\n", i, row, column);
      VRN_ERROR("spy:%u, spXAddressRanges[%u]={%u, %u}\n", unsigned{spy[i]}, row, y.low, y.high);
      return 1;
    }
    // Compares across two columns because the columns of a pair share one range. With spx 30, the
    // partner must be at least 44. The signed difference also rejects a partner that lies to the
    // left, and the last two columns are left out because they have no partner in their row.
    if (column < sCIspTofBankSpCfg::kColumns - 2 &&
        int{spx[i + 2]} - int{spx[i]} < kMinColumnSpacing) {
      VRN_ERROR("Error in horizontal spot spacing for SP: %u (row: %u, col: %u)\n", i, row, column);
      VRN_ERROR("spCfg->spx[%u] = %u, spCfg->spx[%u] = %u\n", i, unsigned{spx[i]}, i + 2,
                unsigned{spx[i + 2]});
      return 1;
    }
    // The last row has no row below it, and testing it would read past the array. With spy 50, the
    // entry below must be at least 59.
    if (i < sCIspTofBankSpCfg::kCount - sCIspTofBankSpCfg::kColumns &&
        int{spy[i + sCIspTofBankSpCfg::kColumns]} - int{spy[i]} < kMinRowSpacing) {
      VRN_ERROR("Error in vertical spot spacing for SP: %u (row: %u, col: %u)\n", i, row, column);
      VRN_ERROR("spCfg->spy[%u] = %u, spCfg->spy[%u] = %u\n", i, unsigned{spy[i]},
                i + unsigned{sCIspTofBankSpCfg::kColumns},
                unsigned{spy[i + sCIspTofBankSpCfg::kColumns]});
      return 1;
    }
  }
  for (unsigned ref = 0; ref < 2; ++ref) {
    if (config->refSpx[ref] >= kRefSpxLimit) {
      VRN_ERROR("Error in SPX address range for REF SP: %u, spx = %u\n", ref,
                unsigned{config->refSpx[ref]});
      return 1;
    }
  }
  return 0;
}

// Changes a bank already loaded instead of sending a new image: the optional shift, bank word,
// offset words and references go between one begin and one end command. Shifted coordinates and
// references reach the cache only after the sensor has accepted them.
uint32_t CImageSensorIMX590::TofBankXyShiftSet(const sCIspTofBankCommandParams* command,
                                               bool* changed,
                                               const sCIspTofBankXyShiftParams* shift,
                                               const unsigned char* refSpx, unsigned int bankWord,
                                               unsigned int flags,
                                               sCIspTofOffsetFrameInternal* offsetFrame) {
  constexpr unsigned kApplyShift = 1, kSetReferences = 2;
  if (changed != nullptr) *changed = false;
  if (command == nullptr || command->bank >= imx590::kBanks) return 1;
  const bool setReferences = (flags & kSetReferences) != 0 && refSpx != nullptr;
  // Tested ahead of the begin command, so bad references leave both the sensor and the cache
  // untouched. Both comparisons allow 0 to 139.
  if (setReferences && (refSpx[0] > 139 || refSpx[1] >= kRefSpxLimit)) {
    VRN_ERROR("Error in SPX address range for REF SP: (0: %u, 1: %u)\n", unsigned{refSpx[0]},
              unsigned{refSpx[1]});
    return 1;
  }
  uint8_t* cached = imx590::cache.banks[command->bank];
  // The bank word, offset words, super-pixels or references may change below: the cached image
  // is then no longer the one whose checks and CRC were taken.
  imx590::cache.bankVerified[command->bank] = false;
  const auto note = [changed] {
    if (changed != nullptr) *changed = true;
  };

  (void)WriteLong(imx590::reg::kBankCommand,
                  imx590::bank_command::Begin(command->bank, command->secondBank));
  WaitTbcNotBusy();
  // The OR is zero only when both shifts are zero, in which case no shift command is sent.
  const bool shifted = (flags & kApplyShift) != 0 && shift != nullptr && (shift->x | shift->y) != 0;
  if (shifted) {
    (void)WriteLong(imx590::reg::kBankCommand, imx590::bank_command::Shift(shift->x, shift->y));
    WaitTbcNotBusy();
    note();
  }
  // The cache keeps the word high byte first, as the image does: 0x1234 is stored as 0x12, 0x34.
  if (bankWord != kKeepBankWord) {
    cached[0] = static_cast<uint8_t>(bankWord >> 8);
    cached[1] = static_cast<uint8_t>(bankWord);
    (void)WriteWord(imx590::reg::kBankWord, static_cast<uint16_t>(bankWord));
    note();
  }
  if (offsetFrame != nullptr &&
      (offsetFrame->flags & sCIspTofOffsetFrameInternal::kOffsetWordsGiven) != 0) {
    // Converted to big-endian first, so that the bytes can be compared with the cached image and
    // sent as they are. The second word covers the four bytes that start at the period field.
    const base::Be<uint32_t> wordA(offsetFrame->offsetWordA);
    const base::Be<uint32_t> wordB(offsetFrame->offsetWordB);
    uint8_t* cachedA = cached + offsetof(sCIspTofBankConfig, offsetWordA);
    uint8_t* cachedB = cached + offsetof(sCIspTofBankConfig, period);
    if (std::memcmp(cachedA, &wordA, 4) != 0 || std::memcmp(cachedB, &wordB, 4) != 0) {
      std::memcpy(cachedA, &wordA, 4);
      std::memcpy(cachedB, &wordB, 4);
      if (WriteBytes(imx590::reg::kOffsetWordA, cachedA, 4) != 0) {
        imx590::MarkUnsent(cachedA, &wordA, 4);
      }
      if (WriteBytes(imx590::reg::kOffsetWordB, cachedB, 4) != 0) {
        imx590::MarkUnsent(cachedB, &wordB, 4);
      }
    }
  }
  if (setReferences) {
    (void)WriteByte(imx590::reg::kRefSpx, refSpx[0]);
    (void)WriteByte(imx590::reg::kRefSpx + 1, refSpx[1]);
    note();
  }
  (void)WriteLong(imx590::reg::kBankCommand,
                  imx590::bank_command::End(command->checksum != 0, command->crc));
  WaitTbcNotBusy();
  // Read whether or not a checksum was requested, because TBCERR is also how the sensor reports
  // super-pixel coordinates it does not accept.
  const uint32_t status = CheckTbcError(true);
  if (status != 0) return status;

  auto& spCfg = *reinterpret_cast<sCIspTofBankSpCfg*>(cached + offsetof(sCIspTofBankConfig, sp));
  // The shift command moved the super-pixels inside the sensor, so the cache has to follow: with a
  // shift of 3, a cached spx of 30 becomes 33. Without this, the next LoadBank would compare its
  // image with the old positions and could leave out registers that need writing.
  if (shifted) {
    for (uint8_t& x : spCfg.spx) x = static_cast<uint8_t>(x + shift->x);
    for (uint8_t& y : spCfg.spy) y = static_cast<uint8_t>(y + shift->y);
  }
  if (setReferences) {
    spCfg.refSpx[0] = refSpx[0];
    spCfg.refSpx[1] = refSpx[1];
  }
  return 0;
}
