/*
 * Defines the register windows, the two shims and the microphones' FIFO channel that the audio
 * code works with, and makes them ready for use. The objects are constant-initialised, so they
 * exist before any code runs, but device_init has to map the windows before their registers are
 * used. The accessors return references to these single objects, so all callers share one state.
 * device_init maps first and initialises afterwards, and an error on the way leaves the later
 * steps undone.
 */
#include "zizov/audio/board/devices.h"

#include <array>

#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/audio/soc/AudioPMGR.h"
#include "zizov/audio/soc/ClockGen.h"
#include "zizov/wire/audio_soc.h"
#include "zizov/wire/trelk.h"

namespace audio::board {
namespace {

namespace soc = spu::audio_soc;
using kernel::wire::ExternalInterrupt;

// Being constexpr, it can initialise the constinit objects below, which must not need any code at
// start-up.
constexpr mrl_register_window Window(uint64_t base, uint64_t size) {
  return mrl_register_window({hal::BusAddress(base), size});
}

// The audio devices of the kernel's device table, under the board's names.
constinit mrl_register_window gDev_aop_trelk_gregs =
    Window(spu::trelk::kGlobalRegistersBase, spu::trelk::kGlobalRegistersSize);
constinit mrl_register_window gDev_AOP_TRELK =
    Window(spu::trelk::kWindowBase, spu::trelk::kWindowSize);
constinit mrl_register_window gDev_TRELKW_MISC =
    Window(spu::trelk::kMiscBase, spu::trelk::kMiscSize);
/// The co-processor's serial-port block `index`.
constexpr mrl_register_window TrelkMca(uint32_t index) {
  // The address is base + index * stride, so block 2 lies two strides above the base. The index is
  // not checked; the calls below pass 0 to 5.
  return Window(spu::trelk::kMcaBase + index * spu::trelk::kMcaStride, spu::trelk::kMcaSize);
}
// Each block is an object of its own and needs its own mapping call in device_init.
constinit mrl_register_window gDev_TRELK_MCA0 = TrelkMca(0);
constinit mrl_register_window gDev_TRELK_MCA1 = TrelkMca(1);
constinit mrl_register_window gDev_TRELK_MCA2 = TrelkMca(2);
constinit mrl_register_window gDev_TRELK_MCA3 = TrelkMca(3);
constinit mrl_register_window gDev_TRELK_MCA4 = TrelkMca(4);
constinit mrl_register_window gDev_TRELK_MCA5 = TrelkMca(5);
// These two blocks take their bases from a table, not from a stride; Mca() chooses between them.
constinit mrl_register_window gDev_AOP_MCA0 = Window(soc::kMcaBase[0], soc::kMcaSize);
constinit mrl_register_window gDev_AOP_MCA1 = Window(soc::kMcaBase[1], soc::kMcaSize);
constinit mrl_register_window gDev_MINI_CLKCFG =
    Window(soc::kMiniClockConfigBase, soc::kMiniClockConfigSize);
/// The microphones' FIFO, on side A of the first serial-port block.
constinit mrl_register_window gDev_MCA0_A_FIFO_REG = Window(soc::kMicFifoBase, soc::kMicFifoSize);
constinit mrl_register_window gDev_MCA0_B_FIFO_REG = Window(soc::kSideBFifoBase, soc::kMicFifoSize);
/// The data threads' DMA FIFOs: haptics, its debug copy, and a spare.
constinit mrl_register_window gDev_AOP_AUDIO_TRELK_DMA0_wrap =
    Window(spu::trelk::kDataFifoBase[0], spu::trelk::kDataFifoSize);
constinit mrl_register_window gDev_AOP_AUDIO_TRELK_DMA1_wrap =
    Window(spu::trelk::kDataFifoBase[1], spu::trelk::kDataFifoSize);
// Its base is a constant of its own, outside kDataFifoBase, and TrelkDataFifo() never returns this
// window.
constinit mrl_register_window gDev_AOP_AUDIO_TRELK_DMA2_wrap =
    Window(spu::trelk::kSpareDataFifoBase, spu::trelk::kDataFifoSize);

// One pool in each direction. The arrays are named objects at namespace scope, so they live as
// long as the shim built from them.
constinit std::array<uint32_t, 1> shim_transmit_pool{0x1000}, shim_receive_pool{0x1000};
// The entries of kShimLines are taken in the order data, event, error. device_init leaves this
// shim alone.
constinit mrl_shim audio_shim({
    .registers = {hal::BusAddress(soc::kShimBase), soc::kShimSize},
    .number = 2,
    .fifo_count = 3,
    .data_interrupt = ExternalInterrupt(soc::kShimLines[0]),
    .event_interrupt = ExternalInterrupt(soc::kShimLines[1]),
    .error_interrupt = ExternalInterrupt(soc::kShimLines[2]),
    .transmit_pools = shim_transmit_pool,
    .receive_pools = shim_receive_pool,
});

// The microphones only send to memory, so the transmit pool is 0 and the receive pool has exactly
// the size of mic_channel, its one FIFO. Change the two sizes together.
constinit std::array<uint32_t, 1> mic_transmit_pool{0}, mic_receive_pool{soc::kMicFifoBytes};
constinit mrl_shim mic_dma({
    .registers = {hal::BusAddress(soc::kMicDmaBase), soc::kMicDmaSize},
    .number = 1,
    .fifo_count = 1,
    .data_interrupt = ExternalInterrupt(soc::kMicDmaLines[0]),
    .event_interrupt = ExternalInterrupt(soc::kMicDmaLines[1]),
    .error_interrupt = ExternalInterrupt(soc::kMicDmaLines[2]),
    .transmit_pools = mic_transmit_pool,
    .receive_pools = mic_receive_pool,
});
// Index 0 is the only one possible, as mic_dma has a fifo_count of 1.
constinit mrl_shim_fifo mic_channel({.base = hal::BusAddress(soc::kMicDmaFifoBase),
                                     .shim = &mic_dma,
                                     .direction = mrl_shim_direction::kReceive,
                                     .index = 0,
                                     .size = soc::kMicFifoBytes});

/// Logs a failed kernel call with its text and ends the set-up with its status.
#define MRL_EXPECT(call)                                                                 \
  do {                                                                                   \
    if (const MRL_status mrl_status_ = (call); MRL_ST_IS_ERROR(mrl_status_)) {           \
      AUDIO_LOG("MRL exp \"%s\" fail, %s(), ln %d, stat %#x", #call, __func__, __LINE__, \
                static_cast<unsigned>(mrl_status_));                                     \
      return static_cast<Status>(mrl_status_);                                           \
    }                                                                                    \
  } while (false)

}  // namespace

// Only the lowest bit of the index counts: 0 gives MCA 0, 1 gives MCA 1 and 2 gives MCA 0 again,
// so no index is refused.
mrl_register_window& Mca(uint32_t index) {
  return (index & 1) == 0 ? gDev_AOP_MCA0 : gDev_AOP_MCA1;
}
mrl_register_window& MicFifoRegisters() { return gDev_MCA0_A_FIFO_REG; }
mrl_shim_fifo& MicChannel() { return mic_channel; }
mrl_shim& AudioShim() { return audio_shim; }
mrl_register_window& TrelkWindow() { return gDev_AOP_TRELK; }
mrl_register_window& TrelkWMisc() { return gDev_TRELKW_MISC; }
// Chooses by the lowest bit as Mca() does, so index 2 gives the first FIFO and not the spare.
mrl_register_window& TrelkDataFifo(uint32_t index) {
  return (index & 1) == 0 ? gDev_AOP_AUDIO_TRELK_DMA0_wrap : gDev_AOP_AUDIO_TRELK_DMA1_wrap;
}

// Nothing is undone on failure: if the fifth mapping fails, the first four windows stay mapped and
// the kernel's status is returned as a Status.
Status device_init() {
  // The log names each device as the kernel's device table does.
  mrl_register_window& gDev_PMGRCLKGEN_AON = AudioClockGenWindow();
  // MRL_EXPECT logs the text of its argument, so the names of these two locals show up in the log
  // when their calls fail.
  auto& gDev_AUD_PMGR = AudioPowerManager();
  MRL_EXPECT(MRL_dev_map_registers(&gDev_PMGRCLKGEN_AON));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_aop_trelk_gregs));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_AOP_TRELK));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELKW_MISC));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELK_MCA0));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELK_MCA1));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELK_MCA2));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELK_MCA3));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELK_MCA4));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_TRELK_MCA5));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_AOP_MCA0));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_AOP_MCA1));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_MINI_CLKCFG));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_MCA0_A_FIFO_REG));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_MCA0_B_FIFO_REG));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_AOP_AUDIO_TRELK_DMA0_wrap));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_AOP_AUDIO_TRELK_DMA1_wrap));
  MRL_EXPECT(MRL_dev_map_registers(&gDev_AOP_AUDIO_TRELK_DMA2_wrap));
  // The initialisations come after all the mappings, so neither device is touched if a window
  // could not be mapped.
  MRL_EXPECT(MRL_dev_control(&mic_dma, MRL_DEV_INIT, 0, 0));
  // Comes last, so a failure of the microphones' shim leaves the power manager uninitialised.
  MRL_EXPECT(MRL_dev_control(&gDev_AUD_PMGR, MRL_DEV_INIT, 0, 0));
  // Reached only when all 18 mappings and both initialisations have succeeded.
  return kOk;
}

}  // namespace audio::board
