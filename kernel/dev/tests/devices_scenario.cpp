// The shim's FIFOs, GPIO interrupts with their debouncing, and the random-number device, whose
// bytes an outside generator of the same kind must repeat.
#include <array>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "kernel/dev/tests/fixture.h"
#include "kernel/dev/wire/wrapper.h"

namespace ktest {
namespace {

using Direction = rig::Shim::Direction;

TEST_F(DeviceScenario, TheShimMovesBytesBothWays) {
  image.Boot();
  const Bytes sent = Pattern(40, 2);
  Fill(sent);
  const uint64_t written = Ask(Command::kShimWrite, sent.size());
  EXPECT_EQ(kReplyStatus.in(written), kOk);
  EXPECT_EQ(kReplyLength.in(written), sent.size());
  EXPECT_EQ(fifos.Pull(sent.size()), sent);

  // The receive FIFO interrupts once it holds its watermark of 16 bytes.
  const Bytes arriving = Pattern(23, 4);
  image.Send(Command::kShimRead, 64);
  board.RunFor(1ms);
  fifos.Push(std::span(arriving).first(10));
  board.RunFor(1ms);
  EXPECT_FALSE(image.host().TryReceive(kCommandEndpoint));
  fifos.Push(std::span(arriving).subspan(10));
  const uint64_t read = image.host().Receive(kCommandEndpoint);
  EXPECT_EQ(kReplyStatus.in(read), kOk);
  ASSERT_EQ(kReplyLength.in(read), arriving.size());
  EXPECT_EQ(Contents(arriving.size()), arriving);
  EXPECT_EQ(fifos.BytesHeld(Direction::kReceive), 0u);
}

TEST_F(DeviceScenario, TheReportFifoMovesWholeTransfersOnly) {
  image.Boot();
  const Bytes record = Pattern(7, 3);
  Fill(record);
  EXPECT_EQ(Ask(Command::kReportWrite, record.size()), kReplyLength.of(record.size()));
  EXPECT_EQ(report_fifo.Take(), record);

  // Fewer bytes than asked for: nothing moves.
  const Bytes arriving = Pattern(10, 9);
  report_fifo.Send(std::span(arriving).first(3));
  EXPECT_EQ(Ask(Command::kReportRead, 5), kEmpty);
  // Waiting, the reader is woken by the wrapper unit once the rest has come.
  image.Send(Command::kReportRead, kWait.of(true) | kLength.of(arriving.size()));
  board.RunFor(1ms);
  EXPECT_FALSE(image.host().TryReceive(kCommandEndpoint));
  report_fifo.Send(std::span(arriving).subspan(3));
  EXPECT_EQ(image.host().Receive(kCommandEndpoint), kReplyLength.of(arriving.size()));
  EXPECT_EQ(Contents(arriving.size()), arriving);
}

/// A deep sleep loses the CPU control's settings; the driver sets them again on the way out.
TEST_F(DeviceScenario, TheCpuControlRunsAgainAfterADeepSleep) {
  namespace cpu = kernel::wire::cpu_control;
  const rig::Storage& registers = image.wrapper().cpu_control();
  const auto running = [&] {
    const uint64_t run_control = registers.Peek64(cpu::kRunControl);
    return cpu::kSettingA.in(run_control) && !cpu::kRunGateClosed.in(run_control);
  };
  image.Boot();
  EXPECT_TRUE(running());
  image.Sleep(rig::PowerValue::kSleep);
  EXPECT_FALSE(running());
  image.Wake();
  EXPECT_TRUE(running());
}

constexpr uint32_t kButton = 37;

class Gpio : public DeviceScenario {
 protected:
  /// Levels held for the given times.
  void Play(std::initializer_list<std::pair<bool, rig::Duration>> steps) {
    for (const auto& [level, time] : steps) {
      gpio.Drive(kButton, level);
      board.RunFor(time);
    }
  }
  uint64_t Events() { return Ask(Command::kGpioEvents); }
};

TEST_F(Gpio, ABounceIsOneEventAndALateChangeIsReportedOnce) {
  gpio.Drive(kButton, false);
  image.Boot();
  ASSERT_EQ(Ask(Command::kGpioWatch, kPin.of(kButton) | kDebounce.of(2000)), kOk);
  // Pressed with a bounce: the level at the end of the debounce is the level that was reported.
  Play({{true, 100us}, {false, 50us}, {true, 80us}, {false, 30us}, {true, 5ms}});
  EXPECT_EQ(Events(), 1u);
  // Released, and pressed again before the debounce is over: that is reported at its end.
  Play({{false, 500us}, {true, 5ms}});
  EXPECT_EQ(Events(), 3u);
}

TEST_F(Gpio, WithoutDebounceEveryChangeCounts) {
  gpio.Drive(kButton, false);
  image.Boot();
  ASSERT_EQ(Ask(Command::kGpioWatch, kPin.of(kButton)), kOk);
  Play({{true, 200us}, {false, 200us}, {true, 200us}, {false, 200us}});
  EXPECT_EQ(Events(), 4u);
}

/// SP 800-90A HMAC_DRBG with SHA-256, as OpenSSL has it, seeded with these inputs.
class ReferenceDrbg {
 public:
  ReferenceDrbg(std::span<const uint8_t> entropy, std::span<const uint8_t> nonce,
                std::span<const uint8_t> personalization) {
    EVP_RAND* test = EVP_RAND_fetch(nullptr, "TEST-RAND", nullptr);
    seed_ = EVP_RAND_CTX_new(test, nullptr);
    EVP_RAND_free(test);
    unsigned strength = 256;
    const OSSL_PARAM seed[] = {
        OSSL_PARAM_construct_uint(OSSL_RAND_PARAM_STRENGTH, &strength),
        OSSL_PARAM_construct_octet_string(OSSL_RAND_PARAM_TEST_ENTROPY,
                                          const_cast<uint8_t*>(entropy.data()), entropy.size()),
        OSSL_PARAM_construct_octet_string(OSSL_RAND_PARAM_TEST_NONCE,
                                          const_cast<uint8_t*>(nonce.data()), nonce.size()),
        OSSL_PARAM_construct_end()};
    EXPECT_EQ(EVP_RAND_CTX_set_params(seed_, seed), 1);
    EXPECT_EQ(EVP_RAND_instantiate(seed_, strength, 0, nullptr, 0, nullptr), 1);

    EVP_RAND* hmac = EVP_RAND_fetch(nullptr, "HMAC-DRBG", nullptr);
    drbg_ = EVP_RAND_CTX_new(hmac, seed_);
    EVP_RAND_free(hmac);
    char mac[] = "HMAC", digest[] = "SHA256";
    const OSSL_PARAM settings[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_DRBG_PARAM_MAC, mac, 0),
        OSSL_PARAM_construct_utf8_string(OSSL_DRBG_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end()};
    EXPECT_EQ(EVP_RAND_CTX_set_params(drbg_, settings), 1);
    EXPECT_EQ(EVP_RAND_instantiate(drbg_, strength, 0, personalization.data(),
                                   personalization.size(), nullptr),
              1);
  }
  ~ReferenceDrbg() {
    EVP_RAND_CTX_free(drbg_);
    EVP_RAND_CTX_free(seed_);
  }

  Bytes Generate(size_t length) {
    Bytes bytes(length);
    EXPECT_EQ(EVP_RAND_generate(drbg_, bytes.data(), length, 256, 0, nullptr, 0), 1);
    return bytes;
  }

 private:
  EVP_RAND_CTX* seed_ = nullptr;
  EVP_RAND_CTX* drbg_ = nullptr;
};

TEST_F(DeviceScenario, RandomBytesAreThoseOfTheStandardGenerator) {
  const Bytes entropy = Pattern(32, 0x5A);
  constexpr uint64_t kNonce = 0x1122334455667788, kChipId = 0x0000ECEC12345678;
  image.loader().PatchBytes("PRNG", std::as_bytes(std::span(entropy)));
  image.loader().Patch("NONC", kNonce);
  image.loader().Patch("ECID", kChipId);
  image.Boot();

  const auto bytes_of = [](uint64_t value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
  };
  ReferenceDrbg reference(entropy, bytes_of(kNonce), bytes_of(kChipId));
  for (const size_t length : {100, 64, 1}) {
    ASSERT_EQ(Ask(Command::kRandom, length), kOk);
    EXPECT_EQ(Contents(length), reference.Generate(length)) << length << " bytes";
  }
}

TEST_F(DeviceScenario, AZeroChipIdentifierStopsTheImage) {
  image.Boot();
  image.Send(Command::kRandom, 8);
  EXPECT_THAT(image.host().crash_log().AwaitCrash().message(),
              testing::HasSubstr("PRNG !patchbay"));
}

}  // namespace
}  // namespace ktest
