// The GPU image's ways in, as the guarded image that reaches host memory through the host's own
// mappings: device-control entries, kicks of every ring, the words of "gfx_ints", and the index
// words of the host's rings rewritten.
#include <cstring>

#include "gpufw/wire/messages.h"
#include "gpufw/wire/shared_layout.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/gpu/gpu_board.h"

namespace rig {
namespace {

namespace wire = gpufw::wire;

class GpuTarget final : public HostileTarget {
 public:
  explicit GpuTarget(Board& board) : board_(board), gpu_(board, "gpufw_b") {}

  void Boot() override {
    gpu_.Boot();
    gpu_.driver().SendInit();
    gpu_.driver().AwaitReady();
  }

  std::vector<Way> Ways() override {
    return {
        {"device-control entry", 10, [this](Mutator& m) { SendDeviceControl(m, true); }},
        {"entry as it stands", 2, [this](Mutator& m) { SendDeviceControl(m, false); }},
        {"kick", 3, [this](Mutator& m) { Kick(m); }},
        {"gfx_ints word", 2, [this](Mutator& m) { SendWord(m); }},
    };
  }

  void Settle() override {
    board_.RunFor(board_.Jitter(100us));
    // The host's driver writes no entry into a full ring: it waits for the firmware to drain it.
    (void)board_.TryRunUntil([&] { return Drained(); }, 5ms);
    (void)gpu_.driver().ReadLog();
  }

  /// A "gfx_ints" word of a type that the link does not know stops the processor.
  std::optional<std::string> PrescribedStop(std::string_view failure, std::string_view) override {
    constexpr std::string_view kUnknown = "\"Unknown msg type!\"";
    if (failure.find(kUnknown) == std::string_view::npos) return std::nullopt;
    return std::string(kUnknown.substr(1, kUnknown.size() - 2));
  }

  void CheckMainJob() override {
    wire::ValueArguments clean{};
    clean.type = static_cast<uint32_t>(wire::DeviceControl::kCacheClean);
    gpu_.driver().DeviceControl(clean, 1);
    gpu_.driver().AwaitRingDrained(wire::kDeviceControlRing);
  }

 private:
  void SendDeviceControl(Mutator& m, bool mutate) {
    wire::GfxDeviceControlEntry entry{};
    entry.type =
        static_cast<uint32_t>(wire::kFirstDeviceControl +
                              m.Below(wire::kLastDeviceControl - wire::kFirstDeviceControl + 1));
    std::vector<std::byte> bytes(sizeof entry);
    std::memcpy(bytes.data(), &entry, sizeof entry);
    if (mutate) {
      m.MutateBytes(bytes, sizeof entry);
      bytes.resize(sizeof entry);
    }
    std::memcpy(&entry, bytes.data(), sizeof entry);
    if (!Drained()) return;
    gpu_.driver().DeviceControl(entry, static_cast<uint32_t>(m.Below(wire::kHostRings)));
  }

  bool Drained() {
    GpuDriver& driver = gpu_.driver();
    const uint64_t indices =
        driver.BusOf(driver.root().host_rings[wire::kDeviceControlRing].indices);
    const auto& words = board_.bus().At<wire::GfxRingIndices>(indices);
    return words.read == words.write;
  }

  void Kick(Mutator& m) {
    const uint32_t ring =
        static_cast<uint32_t>(m.OneIn(4) ? m.Interesting(8) : m.Below(wire::kHostRings));
    gpu_.driver().Kick(ring);
  }

  /// Mostly a word of a known type with a bent payload; now and then one of any type, which
  /// stops the processor.
  void SendWord(Mutator& m) {
    static constexpr wire::gfx_ints::Type kTypes[] = {
        wire::gfx_ints::kKickType, wire::gfx_ints::kMapRequests, wire::gfx_ints::kHaltRequest};
    const auto type = m.Pick(std::span<const wire::gfx_ints::Type>(kTypes));
    uint64_t word = wire::gfx_ints::Word(
        type, m.MutateWord(m.Below(wire::kHostRings), wire::gfx_ints::kType.shift));
    if (m.OneIn(64)) word = m.MutateWord(word, 56);
    gpu_.host().Send(wire::kInterruptsEndpoint, word);
  }

  Board& board_;
  GpuBoard gpu_;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<GpuTarget>(board);
}

}  // namespace rig
