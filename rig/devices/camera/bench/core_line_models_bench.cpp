// What the core line's models cost the rig a frame of configuration 8 (2112 x 1512): the grey
// card rendered exactly, line by line (budget 5 ms), and the back end's direct path copying the
// raw frame into the preview buffer (budget 2 ms).
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "rig/devices/camera/back_end_scaler.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"

namespace {

namespace wire = q6isp::wire;
constexpr uint32_t kWidth = 2112, kHeight = 1512, kStride = 4224;

void GreyCardFrame(benchmark::State& state) {
  const rig::camera::GreyCard card(rig::camera::board174::kGreyCard);
  std::vector<uint16_t> samples(size_t{kWidth} * kHeight);
  rig::camera::sensors::FrameExposure exposure{0, 8'016'000, 0, 0x100};
  for (auto _ : state) {
    for (uint32_t row = 0; row < kHeight; ++row) {
      card.RenderLine(exposure, kWidth, kHeight, row,
                      std::span(samples).subspan(size_t{row} * kWidth, kWidth));
    }
    benchmark::DoNotOptimize(samples.data());
    ++exposure.frame;
  }
}
BENCHMARK(GreyCardFrame)->Unit(benchmark::kMillisecond);

void DirectPathCopy(benchmark::State& state) {
  constexpr uint64_t kRam = 0x8000'0000, kIn = kRam, kOut = kRam + 0x80'0000;
  rig::Board board;
  rig::camera::IspBanks banks(board);
  rig::camera::BackEndScaler scaler(board, banks);
  board.bus().AddRam("RAM", kRam, 0x100'0000);
  for (const auto [dma, address] : {std::pair{0xA6u, kIn}, {0xB7u, kOut}}) {
    const wire::sDmaDesc& record = *wire::DmaRecord(dma);
    const uint32_t first = record.size == 36 ? 3 : 4;
    banks.bank(0).Poke32(record.offset, 1);
    // Format 1 (10-bit raw), unpacked: a sample a 16-bit word.
    banks.bank(0).Poke32(record.offset + 4 * first, 2 | 1u << 8 | 1u << 16);
    banks.bank(0).Poke32(record.offset + 4 * (first + 1), static_cast<uint32_t>(address));
    banks.bank(0).Poke32(record.offset + 4 * (first + 2), kStride);
    banks.bank(0).Poke32(record.offset + 4 * (first + 4), kWidth | kHeight << 16);
  }
  const uint64_t go =
      rig::camera::IspBanks::BankBase(0) + wire::config_block::Go(wire::bes_proc::kOneScalerSource);
  for (auto _ : state) {
    board.bus().Write32(go, wire::config_block::kGo.mask());
    board.RunFor(std::chrono::milliseconds(4));
  }
  state.counters["copies"] = static_cast<double>(scaler.jobs().size());
}
BENCHMARK(DirectPathCopy)->Unit(benchmark::kMillisecond);

}  // namespace
