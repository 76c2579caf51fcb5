#include "zizov/audio/amp/AmpRegisterIO.h"

#include <array>
#include <bit>
#include <cstring>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/audio/soc/SoCComponent.h"

namespace audio {
namespace {

constexpr uint32_t kRetryDelayMicros = 1000;
/// Words of one bus read: the longest range of the register dump.
constexpr uint32_t kMostWordsARead = 16;

uint32_t FromArray(const void* source, uint32_t index) {
  return static_cast<const uint32_t*>(source)[index];
}

}  // namespace

Status AmpRegisterIO::readMultiple(uint32_t address, uint32_t* outBuffer,
                                   uint32_t inNumberOfWords) {
  AUDIO_REQUIRE_PTR(_getIODevice(), kNoDevice);
  AUDIO_REQUIRE_PTR(outBuffer, kBadArgument);
  AUDIO_REQUIRE(!(inNumberOfWords == 0), kBadArgument);
  Status status = kOk;
  for (uint32_t done = 0; done < inNumberOfWords;) {
    const uint32_t n = std::min(inNumberOfWords - done, kMostWordsARead);
    std::array<uint32_t, kMostWordsARead> raw{};
    const std::span<std::byte> bytes = std::as_writable_bytes(std::span(raw).first(n));
    const uint32_t at = address + 4 * done;
    for (uint32_t attempt = 1;; ++attempt) {
      status = device_->readRegister(std::byteswap(at), bytes);
      if (status == kOk) break;
      ++stats_.readRetries;
      ++stats_.readBusErrors;
      if (attempt == kAttempts) {
        ++stats_.readFailures;
        AUDIO_LOG(
            "%s::_readMRegs(inAddress=0x%x, outBuffer=%p, inNumWords=%u) failed "
            "[errorCode: 0x%x]",
            name_, address, static_cast<void*>(outBuffer), inNumberOfWords, status);
        return status;
      }
      SleepMicros(kRetryDelayMicros);
    }
    for (uint32_t i = 0; i < n; ++i) outBuffer[done + i] = std::byteswap(raw[i]);
    done += n;
  }
  return kOk;
}

Status AmpRegisterIO::writeMultiple(uint32_t address, const uint32_t* inBuffer, uint32_t count,
                                    bool verify) {
  AUDIO_REQUIRE_PTR(inBuffer, kBadArgument);
  return writeEach(address, inBuffer, FromArray, count, verify);
}

Status AmpRegisterIO::writeEach(uint32_t address, const void* inBuffer, WordAt wordAt,
                                uint32_t inNumberOfWords, bool verify) {
  AUDIO_REQUIRE_PTR(_getIODevice(), kNoDevice);
  AUDIO_REQUIRE_PTR(inBuffer, kBadArgument);
  AUDIO_REQUIRE(!(inNumberOfWords == 0), kBadArgument);
  uint32_t failures = 0;
  for (uint32_t k = 0; k < inNumberOfWords;) {
    const Status status = WriteWord(address + 4 * k, wordAt(inBuffer, k), verify);
    if (status == kOk) {
      ++k;
      continue;
    }
    const bool canAttemptRetry = ++failures < kAttempts;
    if (!canAttemptRetry) {
      ++stats_.writeFailures;
      AUDIO_LOG(
          "%s::_writeMRegs(inAddress=0x%x, inBuffer=%p, inNumWords=%u) failed "
          "[errorCode: 0x%x]",
          name_, address, inBuffer, inNumberOfWords, status);
      return ExpFailed(__FILE_NAME__, __LINE__, __func__, "canAttemptRetry", status);
    }
    ++stats_.writeRetries;
    SleepMicros(kRetryDelayMicros);
  }
  return kOk;
}

Status AmpRegisterIO::maskWrite32(uint32_t address, uint32_t mask, uint32_t value, bool verify) {
  uint32_t old = 0;
  SPU_TRY(read32(address, &old));
  return write32(address, (value & mask) | (old & ~mask), verify);
}

Status AmpRegisterIO::WriteWord(uint32_t address, uint32_t word, bool verify) {
  const uint32_t sent = std::byteswap(word);
  Status status =
      device_->writeRegister(std::byteswap(address), std::as_bytes(std::span(&sent, 1)));
  if (status != kOk) {
    ++stats_.writeBusErrors;
    return status;
  }
  if (!verify) return kOk;
  uint32_t raw = 0;
  status =
      device_->readRegister(std::byteswap(address), std::as_writable_bytes(std::span(&raw, 1)));
  if (status != kOk) {
    ++stats_.writeBusErrors;
    return status;
  }
  // Only the bits written as 1 are checked: some registers read back other bits set.
  if ((std::byteswap(raw) & word) != word) {
    ++stats_.writeMismatches;
    return spu::kIoError;
  }
  return kOk;
}

}  // namespace audio
