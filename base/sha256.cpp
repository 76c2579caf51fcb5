/*
 * Computes SHA-256 digests and the keyed HMAC built on them. Bytes gather in a 64-byte block, and
 * whenever it fills, Compress folds it into the eight-word state. Finish sends the padding and the
 * length down the same path, then writes out the state and wipes it. The HMAC runs two hashes: its
 * constructor feeds each a block derived from the key, the data follows into the inner one, and
 * the inner digest becomes the outer one's message. Each object serves a single message.
 */
#include "base/sha256.h"

#include <algorithm>
#include <bit>

namespace base {
namespace {

/// The fractional parts of the square roots of the first 8 primes.
constexpr std::array<uint32_t, 8> kInitialState = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                                   0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

/// The fractional parts of the cube roots of the first 64 primes.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2};

constexpr std::byte kEndOfMessage{0x80};
constexpr std::byte kInnerPad{0x36};
constexpr std::byte kOuterPad{0x5C};

uint32_t BigSigma0(uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
uint32_t BigSigma1(uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
uint32_t SmallSigma0(uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
uint32_t SmallSigma1(uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
uint32_t Choose(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
uint32_t Majority(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }

template <typename Word>
auto BigEndianBytes(Word word) {
  // Swapping the bytes yields big-endian order only on a little-endian processor; elsewhere it
  // would undo it.
  static_assert(std::endian::native == std::endian::little);
  return std::bit_cast<std::array<std::byte, sizeof(Word)>>(std::byteswap(word));
}

}  // namespace

void SecureClear(std::span<std::byte> bytes) {
  // Writes through a volatile reference must be carried out, even if the buffer is never read
  // again.
  for (volatile std::byte& byte : bytes) byte = std::byte{0};
}

Sha256::Sha256() : state_(kInitialState) {}

// The total length doubles as the fill position, length_ % 64. A full block is compressed at once,
// so between calls there is always room for a byte.
void Sha256::Update(std::span<const std::byte> data) {
  for (const std::byte byte : data) {
    block_[length_ % kBlockSize] = byte;
    if (++length_ % kBlockSize == 0) Compress();
  }
}

void Sha256::Finish(Digest& digest) {
  // Taken before the padding, because Update counts padding bytes in length_ too.
  const auto bit_length = BigEndianBytes(length_ * 8);
  constexpr std::byte kZero{0};
  // Zeros follow this byte until eight places remain in a block. A 3-byte message takes 52 of
  // them; a 56-byte one takes 63 and spills into another block.
  Update({&kEndOfMessage, 1});
  while (length_ % kBlockSize != kBlockSize - bit_length.size()) Update({&kZero, 1});
  // These eight bytes complete the block, so the last Compress runs here and state_ is final only
  // afterwards.
  Update(bit_length);

  auto out = digest.begin();
  for (const uint32_t word : state_) out = std::ranges::copy(BigEndianBytes(word), out).out;
  SecureClear(std::as_writable_bytes(std::span(state_)));
  SecureClear(block_);
}

void Sha256::Compress() {
  // Each round looks back 16 words at most, so the schedule is kept as a ring.
  auto schedule = std::bit_cast<std::array<uint32_t, 16>>(block_);
  for (uint32_t& word : schedule) word = std::byteswap(word);
  const auto w = [&](size_t round) -> uint32_t& { return schedule[round % schedule.size()]; };

  std::array<uint32_t, 8> working = state_;
  for (size_t round = 0; round < kRoundConstants.size(); ++round) {
    if (round >= schedule.size()) {
      // The slot still holds the word from 16 rounds earlier, the fourth term of the sum, hence
      // the addition in place. Round 16 updates slot 0 from slots 14, 9 and 1.
      w(round) += SmallSigma1(w(round - 2)) + w(round - 7) + SmallSigma0(w(round - 15));
    }
    const auto [a, b, c, d, e, f, g, h] = working;
    const uint32_t t1 = h + BigSigma1(e) + Choose(e, f, g) + kRoundConstants[round] + w(round);
    const uint32_t t2 = BigSigma0(a) + Majority(a, b, c);
    working = {t1 + t2, a, b, c, d + t1, e, f, g};
  }
  for (size_t i = 0; i < state_.size(); ++i) state_[i] += working[i];
  SecureClear(std::as_writable_bytes(std::span(schedule)));
}

HmacSha256::HmacSha256(std::span<const std::byte> key) {
  std::array<std::byte, Sha256::kBlockSize> block{};
  // A key of up to 64 bytes is used as it is, with zeros after it; from 65 bytes on, its digest
  // takes its place.
  if (key.size() <= block.size()) {
    std::ranges::copy(key, block.begin());
  } else {
    Sha256 hash;
    Sha256::Digest digest;
    hash.Update(key);
    hash.Finish(digest);
    std::ranges::copy(digest, block.begin());
    SecureClear(digest);
  }
  for (std::byte& byte : block) byte ^= kInnerPad;
  inner_.Update(block);
  // One XOR removes the inner pad and applies the outer, so the plain key need not be kept.
  for (std::byte& byte : block) byte ^= kInnerPad ^ kOuterPad;
  outer_.Update(block);
  SecureClear(block);
}

// The order matters: mac first carries the inner digest, which outer_ absorbs before mac is
// overwritten with the result.
void HmacSha256::Finish(Sha256::Digest& mac) {
  inner_.Finish(mac);
  outer_.Update(mac);
  outer_.Finish(mac);
}

}  // namespace base
