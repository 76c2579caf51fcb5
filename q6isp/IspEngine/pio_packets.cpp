// The packets that the programmed-I/O DMA engine executes: write packets (one header and the data
// words) and 16-byte generic packets between memory and registers.
#include <algorithm>
#include <cstring>

#include "base/bits.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/wire/register_map.h"

namespace {

/// Fields of a write-packet header.
namespace write_header {
inline constexpr base::Bit kIncrement{0}, kFlag2{1};
// Counted in 32-bit words, so 16 bits reach byte offset 0x3FFFC at most, a quarter of a 1 MiB
// window.
inline constexpr base::Field kOffset{.shift = 2, .width = 16};
// Stores 0 for one word, so 12 bits cover 1 to 4096 words.
inline constexpr base::Field kCountMinusOne{.shift = 18, .width = 12};
inline constexpr base::Field kWindow{.shift = 30, .width = 2};
}  // namespace write_header

/// Fields of word 0 of a generic packet.
namespace generic_header {
inline constexpr uint32_t kGenericKind = 7;
inline constexpr base::Bit kFirst{14}, kIncrement{15}, kSourceRegister{16},
    kDestinationRegister{17};
// A register end with neither of its window bits set lies in window 0.
inline constexpr base::Bit kSourceWindow1{18}, kSourceThirdWindow{19}, kSourceMemory{20};
inline constexpr base::Bit kDestinationWindow1{21}, kDestinationThirdWindow{22},
    kDestinationMemory{23};
}  // namespace generic_header

constexpr uint32_t kMiB = 0x10'0000;
/// The low 32-bit address of bank 0, and where bank 1 begins, for GenPIOOneWrite.
constexpr uint32_t kBank0Low = 0x2B80'0000, kBank1Low = 0x2B90'0000, kThirdLow = 0x2BA0'0000;

// The offset is in bytes from the window's start; `Header` turns it into words.
struct Placement {
  uint32_t window;
  uint32_t offset;
};

/// Window 0 below 1 MiB, window 1 from 1 MiB to 2 MiB; anything above has no encoding.
Placement PlaceInBanks(uint32_t offset) {
  if (offset < kMiB) return {0, offset};
  if (offset < 2 * kMiB) return {1, offset - kMiB};
  return {0, 0};
}

// `count` must be at least 1, since 0 would wrap in the subtraction. Three words at offset 0x100
// of window 1, incrementing and without flag 2, give 0x40080101.
uint32_t Header(uint32_t count, Placement place, bool increment, bool flag2) {
  using namespace write_header;
  uint32_t word = 0;
  word = kIncrement.with(word, increment);
  word = kFlag2.with(word, flag2);
  word = kOffset.with(word, place.offset >> 2);
  word = kCountMinusOne.with(word, count - 1);
  return kWindow.with(word, place.window);
}

}  // namespace

void CPIODMA::GeneratebackPIO(uint32_t count, uint32_t offset, bool increment, bool flag2,
                              PIODMA_PacketHeader_u& header, pioDmaBase_e base) {
  // For the third window the caller passes an offset already relative to that window; otherwise it
  // counts from the start of bank 0, so 0x100010 becomes window 1, offset 0x10.
  const Placement place = base == kPioThirdWindow ? Placement{2, offset} : PlaceInBanks(offset);
  header.word = Header(count, place, increment, flag2);
}

void CPIODMA::PacketPIOUpdateBank(uint32_t bank, PIODMA_PacketHeader_u& header) {
  // Works because the offset is relative to its bank: one built header can be aimed at either bank
  // by changing the window alone. A third-window header would lose its window here.
  header.word = write_header::kWindow.with(header.word, bank == 0 ? 0 : 1);
}

void CPIODMA::GeneratebackGenericPIO(PIODMA_Generic_PacketHeader_u* packet, bool first,
                                     bool increment, bool srcIsRegister, bool dstIsRegister,
                                     uint64_t src, uint64_t dst, uint32_t bytes,
                                     pioDmaBase_e base) {
  using namespace generic_header;
  std::memset(packet, 0, sizeof(*packet));
  uint32_t word0 = kGenericKind;
  word0 = kFirst.with(word0, first);
  word0 = kIncrement.with(word0, increment);
  word0 = kSourceRegister.with(word0, srcIsRegister);
  word0 = kDestinationRegister.with(word0, dstIsRegister);
  if (!srcIsRegister) {
    word0 |= kSourceMemory.mask();
  } else if (base == kPioThirdWindow) {
    word0 |= kSourceThirdWindow.mask();
  } else if (src >= kMiB && src < 2 * kMiB) {
    word0 |= kSourceWindow1.mask();
    src -= kMiB;
  } else if (src >= 2 * kMiB) {
    src = 0;
  }
  if (!dstIsRegister) {
    word0 |= kDestinationMemory.mask();
  } else if (base == kPioThirdWindow) {
    word0 |= kDestinationThirdWindow.mask();
    dst -= 2 * kMiB;
  } else if (dst >= kMiB && dst < 2 * kMiB) {
    word0 |= kDestinationWindow1.mask();
    dst -= kMiB;
  }
  // The source's 36 bits sit at bit 24 of the 64-bit pair of words 0 and 1.
  const uint64_t shifted = (src << 24) & 0x0FFF'FFFF'FFFF'FFFFull;
  packet->words[0] = word0 | static_cast<uint32_t>(shifted & 0xFF00'0000u);
  // The mask above left bits 28-31 of this word free for the destination's low four bits. Source
  // 0x812345678 and destination 0x9ABCDEF01 give 0x78 in the top byte of word 0, then 0x18123456
  // and 0x9ABCDEF0.
  packet->words[1] = static_cast<uint32_t>(shifted >> 32) | static_cast<uint32_t>(dst & 0xF) << 28;
  packet->words[2] = static_cast<uint32_t>(dst >> 4);
  // A plain byte count, unlike the write packet's words minus one.
  packet->words[3] = bytes;
}

// Returns the words produced, headers included, or 0 if the address is refused, in which case
// `out` is untouched. `out` must have room for the data plus one header per packet.
uint32_t CPIODMA::GenPIOOneWrite(uint32_t* out, uint32_t /*limit*/, const void* data,
                                 uint32_t words, uint64_t registerAddress) {
  const auto* values = static_cast<const uint32_t*>(data);
  auto address = static_cast<uint32_t>(registerAddress);
  if (address < kBank0Low || address >= kThirdLow) return 0;
  Placement place =
      address < kBank1Low ? Placement{0, address - kBank0Low} : Placement{1, address - kBank1Low};
  // The header would silently drop the offset's high bits and write another register.
  if (!WritePacketReaches(place.offset, words, true)) return 0;
  uint32_t written = 0;
  for (uint32_t done = 0; done < words;) {
    const uint32_t count = std::min<uint32_t>(words - done, pio_dma::kMaxPacketWords);
    out[written++] = Header(count, place, true, false);
    std::memcpy(out + written, values + done, count * sizeof(uint32_t));
    written += count;
    done += count;
    // Each packet carries its own start, so the next one must begin where this one's registers
    // ended.
    place.offset += count * 4;
  }
  return written;
}

// The result is in bytes, whereas `GenPIOOneWrite` counts words. `table` indexes the descriptors
// directly and must be a valid row.
uint32_t CPIODMA::GenPIOTableWriteMaximumSize(uint32_t table) {
  const q6isp::wire::sTableDesc& row = q6isp::wire::Tables()[table];
  // Rounds up, so one entry beyond a full packet costs a second header.
  const uint32_t packets = (row.entries + pio_dma::kMaxPacketWords - 1) / pio_dma::kMaxPacketWords;
  // Each component gets its own packets plus two extra words. Three components of 256 entries, if
  // those fit one packet, need 3 * 259 * 4 = 3108 bytes.
  return row.components * (row.entries + packets + 2) * 4;
}
