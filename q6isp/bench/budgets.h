// Every speed and memory budget of the camera image, one row each: the issue that set it, the path
// it measures, the port it is measured on and its limit. `q6isp_bench` prints each beside its
// figure and marks any over; a budget that has no figure yet still prints, with why.
//
// Units: instructions are the image module's own, counted natively with device accesses apart;
// times are microseconds (virtual where the path says so, else the machine's); sizes are bytes;
// a factor is times real time; a fraction is a part of a whole (0.25 of a stack unused). An "about"
// limit is met below 1.25 times its value, as a heap's share is.
//
// Issues are the tracker's: camera issue K is issue 22 + K.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace q6isp_bench {

// The unit fixes both the scale in which a row's number is stored and the way Describe prints it.
// Judge never looks at it, so a figure has to arrive in the same unit as its row's limit. A
// kFraction of 0.25 prints as "25 %" and a kMicroseconds of 300,000 as "300.00 ms". A new
// enumerator needs its own case in Describe's switch, since a value without one ends at the bare
// "%g" after it.
enum class Unit : uint8_t { kInstructions, kBytes, kMicroseconds, kTimes, kFraction, kCount };
// Judge compares with <= for kAtMost and >= for kAtLeast, so a figure exactly on either limit is
// met. kAbout has an upper edge only: a limit of 50 takes figures up to 62.5, and one far below 50
// is met as well. The table shows the three as "<= ", ">= " and "~ ", and LimitText gives that
// last mark to whatever is neither of the first two.
enum class Bound : uint8_t { kAtMost, kAtLeast, kAbout };
// The port labels a row and plays no part in its verdict or in the lookup of its figure, which
// goes by key alone. A path budgeted on both ports therefore takes two rows with two keys, as
// "run.classic" at 5 times real time on kNative and "run.classic_arm64" at 1 on kArm64. PortName
// prints "arm64" for anything but kNative, so a third port has to be added there too.
enum class Port : uint8_t { kNative, kArm64 };

// An aggregate filled by position: the helpers in `limits` write bound, value and unit in this
// order, so a change of order here has to be made in each of them. Its members are plain values,
// which lets the whole table be built and checked while compiling. The same three members serve
// the verdict, which needs the first two, and the printed text, which needs all three.
struct Limit {
  // Set by the helper that a row calls, and it decides how much slack the number has.
  // "mem.trace_buffers" uses Bytes(6144), so 6,145 is already over, while "heap.zelkor" uses
  // AboutBytes(208 + 8 in effect, 216), so a figure of 270, which is 216 times 1.25, is still met.
  // Swapping one helper for the other changes the verdict without changing the number.
  Bound bound;
  // A double, because the rows mix whole counts with parts of a unit, from 0.150 us and a fraction
  // of 0.25 up to sizes in bytes. Whole numbers up to 2^53 are exact in a double, so even the 1
  // GiB limit, 1,073,741,824 bytes, is compared to the byte. RowsAreSound refuses a negative
  // value, and a zero under any bound but kAtMost.
  double value;
  // PrintBudgetTable passes this one unit to Describe for the limit and for the figure, so the two
  // columns speak of the same quantity. Each still picks a scale by its own size: against a limit
  // of 30 us, a figure of 1,200 prints as "1.20 ms" beside "<= 30.0 us". A figure filed in
  // milliseconds would be read as microseconds and judged a thousand times too small.
  Unit unit;
};

/// An about-limit is met up to this factor of its value.
inline constexpr double kAboutMargin = 1.25;

// A row holds views of string literals and plain values, so it owns nothing and a copy is cheap.
// The rows of kBudgets last for the whole program, and so do pointers to them. They are filled by
// position, so a new member belongs at the end unless every row is to change with it. The measured
// figure is kept out of the row: it is joined by key when the table is printed, which lets the
// rows stay constant.
struct Budget {
  /// Stable name under which a figure is filed.
  std::string_view key;
  // Runs from 23 to 36, which RowsAreSound enforces. It names the issue that set the budget, which
  // need not be the section where the row stands: "run.controller_scenarios_arm64" sits among the
  // rows of issue 23 but carries 36. Nothing sorts or groups by it; PrintBudgetTable keeps the
  // order of the rows and prints the number after a "#", both in the main table and in the closing
  // list.
  uint16_t issue;
  // The rows in instructions are all kNative, in keeping with the units note above, and the rows
  // for unused stack are all kArm64. Changing a row's port moves no figure with it: the key
  // remains the join, so whatever files a figure under that key has to measure on the new port as
  // well, or the table will show a number under the wrong label.
  Port port;
  // Text for the reader alone: no code searches it, and two rows may share it, as "run.classic"
  // and "run.classic_arm64" do. Numbers inside it, such as "4,096 asked", are never compared with
  // anything, so they have to be kept in step with the limit by hand. It is printed with an
  // explicit length, because a string_view need not end in a null, and after the aligned columns,
  // so a long path pushes none of them out of line.
  std::string_view path;
  // Written through a helper of `limits`, so that bound and unit come as a pair. Sums and products
  // stay spelled out to keep their parts visible: "heap.i2c_master" is 32 * 64 + 2 * 32 * 8 =
  // 2,560 bytes, and being an about-limit it is met up to 3,200. A product of whole literals is
  // worked out as int before it becomes a double, so it has to fit an int, as 3 * 520704 =
  // 1,562,112 does.
  Limit limit;
};

namespace limits {
// A ceiling with no slack: "cmd.config_get" passes 3000 + 4000, prints as "<= 7,000 instr", is met
// at 7,000 and is over at 7,001. Values in e-notation print in full, 2.5e6 as "2,500,000 instr".
// Since device accesses are counted apart, a path that needs both bounded takes two rows, as
// "stats.frame" does with 50,000 instructions and "stats.frame_accesses" with about 1,500
// accesses.
constexpr Limit Instructions(double n) { return {Bound::kAtMost, n, Unit::kInstructions}; }
// A ceiling compared to the byte, though not always printed to the byte. Describe shows sizes from
// 10,000 bytes up in kB with one decimal, so 221,184 and 221,185 both print as "221.2 kB", and a
// row can be marked OVER with the same text in both columns. Below 10,000 the full number shows,
// as "2,716 B" for "mem.ccmd".
constexpr Limit Bytes(double n) { return {Bound::kAtMost, n, Unit::kBytes}; }
// For sizes known only roughly, chiefly heap. "heap.ae_engine" at 45e3 is met up to 56,250 bytes,
// and "mem.conf" at 26e6 up to 32,500,000. The printed limit is the value before the margin, so a
// figure of 50,000 shows as "50.0 kB" against "~ 45.0 kB" and is still marked ok. A figure that
// shrinks, even to zero, stays met.
constexpr Limit AboutBytes(double n) { return {Bound::kAbout, n, Unit::kBytes}; }
// A bare number is microseconds, so 0.150 means 150 ns, and longer times are scaled with kMs or
// kS. Virtual and machine time both come through here; only the path's text tells them apart. The
// sensor rows show how a limit follows from a bus speed: 14 entries at 1 MHz in 168 us is 12 us an
// entry, and 28 entries at 400 kHz in 840 us is 30 us an entry, the same 12 clock periods.
constexpr Limit Micros(double n) { return {Bound::kAtMost, n, Unit::kMicroseconds}; }
// The time limit with the 1.25 margin: 137 us for a focus frame cycle is met up to 171.25 us, 38
// us for a fast frame up to 47.5 us, and the 80 ms OTP read up to 100 ms. Its rows are all virtual
// times, while a time that must stay under a fixed edge, such as a sensor's blank, goes through
// Micros instead.
constexpr Limit AboutMicros(double n) { return {Bound::kAbout, n, Unit::kMicroseconds}; }
// The helper for budgets of nothing at all: each "alloc." row is AtMost(0), which a single
// allocator call breaks. Judge compares the unrounded figure, but Describe rounds a count to a
// whole number, so a mean of 0.4 calls a frame is over a limit of 0 and yet prints as "0". Counts
// carry no unit in print, so the path has to say what is being counted.
constexpr Limit AtMost(double n) { return {Bound::kAtMost, n, Unit::kCount}; }
// A count with the same 1.25 margin as the other about-limits: 86 tasks give an upper edge of
// 107.5, so 107 is met and 108 is over, and 1,500 register accesses stretch to 1,875. The margin
// is a factor, so it shrinks with the value: an about-limit of 2 would end at 2.5 and leave no
// room for a third.
constexpr Limit About(double n) { return {Bound::kAbout, n, Unit::kCount}; }
// A floor, for quantities where more is better, such as free kernel objects: 256 free semaphores
// are met and 255 are not. A shortfall gets the same kOver verdict as an excess, so the table
// marks it "OVER" and counts it among the rows over. Rates use it too: "run.hostile" asks for 300
// messages a second and prints as ">= 300".
constexpr Limit AtLeast(double n) { return {Bound::kAtLeast, n, Unit::kCount}; }
// The factor is simulated time divided by the time it took, so larger is better. At 5, the classic
// line's ten seconds have to run in 2 seconds or less; at 1, as "run.classic_arm64" asks, the run
// just keeps up with real time. Describe drops the decimal from 10 up, so these limits print as
// ">= 100x" but ">= 5.0x".
constexpr Limit Faster(double times) { return {Bound::kAtLeast, times, Unit::kTimes}; }
// The fraction is what is left over, not what is used: 0.25 of a 4,096-byte stack asks for at
// least 1,024 bytes never touched, so use may peak at 3,072. The free kernel objects of issue 36
// go through it as well, at 0.10. Figures have to be fractions of one, because Describe multiplies
// by 100 to print a percentage; a figure filed as 25 would be met at once and print as "2500 %".
constexpr Limit Unused(double fraction) { return {Bound::kAtLeast, fraction, Unit::kFraction}; }
// kKiB and kMiB scale byte limits and kMs and kS scale to microseconds, so 0.3 * kS is 300,000 us.
// Input is binary here but print is decimal: Describe divides by 1e6, so 256 * kMiB, 268,435,456
// bytes, shows as "268.44 MB". The limit of "mem.camera_ram", 16 MiB less 16 KiB, comes to
// 16,760,832 bytes and shows as "16.76 MB". Being doubles, they also keep products such as 1024 *
// kMiB out of int arithmetic.
constexpr double kKiB = 1024, kMiB = 1024 * 1024, kMs = 1000, kS = 1'000'000;
}  // namespace limits

// clang-format off
inline constexpr Budget kBudgets[] = {
    // ---- Issue 23: controller, back channel, command names.
    {"trace.post", 23, Port::kNative, "TracePost2Host, a trace kept (three device reads, no allocation or wait)", limits::Instructions(600)},
    {"trace.masked", 23, Port::kNative, "TracePost2Host, a trace masked out", limits::Instructions(30)},
    {"trace.flush", 23, Port::kNative, "a 64-record trace flush", limits::Instructions(5000)},
    {"trace.flush_exchanges", 23, Port::kNative, "a 64-record trace flush, exchanges with the host", limits::AtMost(1)},
    {"cmd.config_get", 23, Port::kNative, "CONFIG_GET, doorbell to reply, with the name lookup (3,000 and 4,000)", limits::Instructions(3000 + 4000)},
    {"cmd.name_lookup", 23, Port::kNative, "a command name's lookup over 854 rows", limits::Instructions(4000)},
    {"cmd.rejected", 23, Port::kNative, "a rejected channel command with the name lookup (2,000 and 4,000)", limits::Instructions(2000 + 4000)},
    {"cmd.notification", 23, Port::kNative, "a notification, pipe to send", limits::Instructions(1500)},
    {"model.config_access", 23, Port::kNative, "the rig: a configuration-block access", limits::Micros(0.150)},
    {"model.time_code_events", 23, Port::kNative, "the rig: board events a time-code read schedules", limits::AtMost(0)},
    {"model.i2c_events", 23, Port::kNative, "the rig: board events of an I2C transaction", limits::AtMost(3)},
    {"model.timer_events", 23, Port::kNative, "the rig: board events of a timer expiry", limits::AtMost(1)},
    {"model.spmi_events", 23, Port::kNative, "the rig: board events of an SPMI command", limits::AtMost(2)},
    {"run.scenario_start", 23, Port::kNative, "scenario 1, board 174 and START, its boots included, times real time", limits::Faster(100)},
    {"run.scenario_names", 23, Port::kNative, "scenario 2, names and the command log, its boot included, times real time", limits::Faster(100)},
    {"run.scenario_routing", 23, Port::kNative, "scenario 3, routing to a recording channel controller, its boots included, times real time", limits::Faster(100)},
    {"run.scenario_traces", 23, Port::kNative, "scenario 4, trace batches, its boots included, times real time", limits::Faster(100)},
    {"run.scenario_rpc_check", 23, Port::kNative, "scenario 5, the RPC check, its boot included, times real time", limits::Faster(100)},
    {"run.scenario_notifications", 23, Port::kNative, "scenario 6, notifications and requests, its boots included, times real time", limits::Faster(100)},
    {"run.scenario_suspend", 23, Port::kNative, "scenario 7, suspend and resume, its boot included, times real time", limits::Faster(100)},
    {"run.controller_scenarios_arm64", 36, Port::kArm64, "the controller's command scenarios, times real time", limits::Faster(10)},
    {"run.rpc_wait", 23, Port::kNative, "scenario 8, a 500 s back-channel wait run through, its boot included", limits::Micros(1 * limits::kS)},
    {"mem.ccmd", 23, Port::kNative, "shared 'CCMD'", limits::Bytes(2716)},
    {"mem.rpcc", 23, Port::kNative, "shared 'RPCC'", limits::Bytes(464)},
    {"mem.misc", 23, Port::kNative, "shared 'MISC'", limits::Bytes(3088)},
    {"mem.trace_buffers", 23, Port::kNative, "the trace buffers, 2 x 3,072", limits::Bytes(6144)},
    {"mem.rpc_check", 23, Port::kNative, "the RPC check's record and buffer, freed after", limits::Bytes(196 + 1024)},
    {"obj.controller_tasks", 23, Port::kNative, "tasks the controller adds", limits::AtMost(7)},
    {"obj.controller_semaphores", 23, Port::kNative, "semaphores the controller adds", limits::AtMost(10)},
    {"obj.controller_resources", 23, Port::kNative, "resources the controller adds", limits::AtMost(8)},
    {"obj.controller_timers", 23, Port::kNative, "timers the controller adds", limits::AtMost(1)},
    {"obj.controller_pipes", 23, Port::kNative, "pipes the controller adds", limits::AtMost(8)},
    {"stack.rpc_daemon", 23, Port::kArm64, "\"RPCDaemon\", 4,096 asked, unused", limits::Unused(0.25)},
    {"stack.parallel_task", 23, Port::kArm64, "\"ISPParallelTask00\" to 05, 1,152 asked, unused", limits::Unused(0.25)},

    // ---- Issue 24: driver foundation and module power.
    {"i2c.isr", 24, Port::kNative, "SmbISR, one interrupt a transaction", limits::Instructions(150)},
    {"i2c.completion", 24, Port::kNative, "an I2C request's completion, beside its RX copy", limits::Instructions(300)},
    {"i2c.trigger", 24, Port::kNative, "Trigger, an entry", limits::Instructions(40)},
    {"timer.isr", 24, Port::kNative, "the ISP timer interrupt, beside its callback", limits::Instructions(100)},
    {"mipi.isr", 24, Port::kNative, "the MIPI interrupt, beside its callback", limits::Instructions(60)},
    {"config.dispatch", 24, Port::kNative, "CConfigDrv's dispatch, a handler", limits::Instructions(20)},
    {"focus.cycle", 24, Port::kNative, "an AD5844 or ROHM64305 frame cycle (position, stabiliser move, focus move)", limits::Instructions(5000)},
    {"focus.cycle_bus", 24, Port::kNative, "an AD5844 frame cycle on the bus (virtual)", limits::AboutMicros(137)},
    {"focus.fast_frame_bus", 24, Port::kNative, "an AD5844 fast frame on the bus (virtual)", limits::AboutMicros(38)},
    {"focus.batch_bus", 24, Port::kNative, "an AD5844 focus batch on the bus (virtual)", limits::Micros(76)},
    {"focus.cycle_traps", 24, Port::kArm64, "an AD5844 frame cycle, traps to the rig", limits::About(50)},
    {"spmi.isr", 24, Port::kNative, "SpmiISR, no log", limits::Instructions(400)},
    {"spmi.transaction", 24, Port::kNative, "an SPMI transaction, beside the model's time", limits::Instructions(3000)},
    {"spmi.bridge_completion", 24, Port::kNative, "an I2C bridge's completion, beside its SPMI reads", limits::Instructions(5000)},
    {"run.camera_drivers", 24, Port::kNative, "camera_drivers, times real time", limits::Faster(50)},
    {"run.six_focus_cameras", 24, Port::kNative, "six cameras at 30 fps for 10 virtual seconds", limits::Micros(0.2 * limits::kS)},
    {"heap.i2c_master", 24, Port::kNative, "an I2C master's heap: 32 x 64 B records and two 32-entry FIFOs of 8 B", limits::AboutBytes(32 * 64 + 2 * 32 * 8)},
    {"heap.i2c_bridge", 24, Port::kNative, "an I2C bridge's heap: 128 records, FIFOs of 64, 64, 128", limits::AboutBytes(10 * limits::kKiB)},
    {"heap.spmi_controller", 24, Port::kNative, "an SPMI controller's heap: 64 records", limits::AboutBytes(4 * limits::kKiB)},
    {"heap.focus_tables", 24, Port::kNative, "AD5842 or ROHM64303 tables", limits::AboutBytes(7 * limits::kKiB)},
    {"stack.smb", 24, Port::kArm64, "the I2C masters' and bridges' tasks, 2,048 asked, unused", limits::Unused(0.25)},
    {"stack.spmi", 24, Port::kArm64, "the SPMI controllers' tasks, 2,048 asked, unused", limits::Unused(0.25)},
    {"stack.power_supply", 24, Port::kArm64, "\"PowerSupplyDrvTask\", unused", limits::Unused(0.25)},
    {"obj.free_on_172", 24, Port::kNative, "kernel objects free on board 172 after the drivers (a test counts)", limits::AtLeast(1)},

    // ---- Issue 25: ISP engine and front end.
    {"stats.frame", 25, Port::kNative, "a statistics frame with the set-up of the front end's scenario 5", limits::Instructions(50000)},
    {"stats.frame_accesses", 25, Port::kNative, "a statistics frame, register accesses", limits::About(1500)},
    {"engine.unchanged_request", 25, Port::kNative, "an unchanged engine request, beside one PIO a range", limits::Instructions(5000)},
    {"engine.service_routine", 25, Port::kNative, "ServiceRoutine, beside its handlers", limits::Instructions(300)},
    {"engine.pio_isr", 25, Port::kNative, "the PIO interrupt handler", limits::Instructions(200)},
    {"engine.source_done_isr", 25, Port::kNative, "the source-done interrupt handler", limits::Instructions(200)},
    {"engine.stats_isr", 25, Port::kNative, "the statistics interrupt handler", limits::Instructions(200)},
    {"engine.mipi_isr", 25, Port::kNative, "the front end's MIPI interrupt handler", limits::Instructions(200)},
    {"run.engine_stream", 25, Port::kNative, "the engine's stream with its model, times real time", limits::Faster(10)},
    {"run.engine_stream_arm64", 25, Port::kArm64, "the engine's stream with its model, times real time", limits::Faster(2)},
    {"engine.create", 25, Port::kNative, "the engine's creation", limits::Micros(20 * limits::kMs)},
    {"engine.create_arm64", 25, Port::kArm64, "the engine's creation", limits::Micros(1 * limits::kS)},
    {"engine.save", 25, Port::kNative, "the engine's register save", limits::Micros(40 * limits::kMs)},
    {"mem.conf", 25, Port::kNative, "the engine's 'CONF' block", limits::AboutBytes(26e6)},
    {"heap.dma_managers", 25, Port::kNative, "the DMA managers for six channels, in host memory", limits::Bytes(35e6)},
    {"heap.dma_manager", 25, Port::kNative, "one DMA manager (19,776 pairs, 309 DMAs)", limits::AboutBytes(220e3)},
    {"heap.warp_mesh", 25, Port::kNative, "the back-end scaler and warp block's mesh", limits::AboutBytes(322e3)},
    {"mem.vision_pio", 25, Port::kNative, "the vision PIO area", limits::Bytes(491520)},
    {"obj.engine_semaphores_free", 25, Port::kNative, "semaphores free with six channels, both agents, 512 vision operations", limits::AtLeast(256)},
    {"obj.engine_signals_free", 25, Port::kNative, "signals free with six channels, both agents, 512 vision operations", limits::AtLeast(256)},
    {"stack.engine_server", 25, Port::kArm64, "\"IspEngServerQ8\", 8,192 asked, unused", limits::Unused(0.25)},
    {"stack.engine_loop", 25, Port::kArm64, "\"CIspEngineServerQ8PipeLoop\", 4,096 asked, unused", limits::Unused(0.25)},
    {"stack.engine_hw", 25, Port::kArm64, "\"CIspHWQ8\", 4,096 asked, unused", limits::Unused(0.25)},
    {"stack.engine_agents", 25, Port::kArm64, "the engine agents, 16 KiB asked, unused", limits::Unused(0.25)},
    {"stack.stats_filter", 25, Port::kArm64, "the statistics filter, 6,144 asked, unused", limits::Unused(0.25)},
    {"stack.dpc", 25, Port::kArm64, "the defect-pixel filter, 5,120 asked, unused", limits::Unused(0.25)},

    // ---- Issue 26: module calibration and sensors.
    {"sensor.update", 26, Port::kNative, "an exposure, gain or frame-length update, beyond the bus's queueing", limits::Instructions(400)},
    {"sensor.three_updates", 26, Port::kNative, "a frame's three sensor updates with the bus's staging", limits::Instructions(6000)},
    {"sensor.fsync_isr", 26, Port::kNative, "FSyncTimerISRCallBack", limits::Instructions(20)},
    {"sensor.imx343_blank", 26, Port::kNative, "IMX343's 14 entries at 1 MHz, of its 907 us blank (virtual)", limits::Micros(168)},
    {"sensor.imx354_blank", 26, Port::kNative, "IMX354's 14 entries at 1 MHz, of its 2,481 us blank (virtual)", limits::Micros(168)},
    {"sensor.imx229_blank", 26, Port::kNative, "IMX229's 28 entries at 400 kHz, of its 3,242 us blank (virtual)", limits::Micros(840)},
    {"sensor.fsync_polls", 26, Port::kNative, "FSyncTask's polls a time-of-flight frame", limits::AtMost(10000)},
    {"sensor.imx590_bank_transactions", 26, Port::kNative, "an unchanged IMX590 bank, bus transactions", limits::AtMost(4)},
    {"sensor.imx590_bank", 26, Port::kNative, "an unchanged IMX590 bank", limits::Instructions(2000)},
    {"sensor.imx343_probe", 26, Port::kNative, "IMX343A probe and ModuleInfoGet (virtual)", limits::Micros(70 * limits::kMs)},
    {"sensor.imx343_config", 26, Port::kNative, "IMX343A ConfigSet (virtual)", limits::Micros(40 * limits::kMs)},
    {"sensor.imx229_otp", 26, Port::kNative, "IMX229's OTP read (virtual)", limits::AboutMicros(80 * limits::kMs)},
    {"sensor.imx414_boot", 26, Port::kNative, "IMX414 ES2 boot (virtual)", limits::Micros(0.3 * limits::kS)},
    {"nvm.parse", 26, Port::kNative, "a module's calibration parse", limits::Micros(1 * limits::kMs)},
    {"run.sensor_stream", 26, Port::kNative, "a sensor's stream, events only, times real time", limits::Faster(50)},
    {"run.sensor_stream_arm64", 26, Port::kArm64, "a sensor's stream, events only, times real time", limits::Faster(2)},
    {"model.raw_frame", 26, Port::kNative, "the rig: a raw 4224 x 3024 frame", limits::Micros(15 * limits::kMs)},
    {"heap.imx343", 26, Port::kNative, "an IMX343 driver's heap", limits::AboutBytes(11 * limits::kKiB)},
    {"heap.imx229", 26, Port::kNative, "an IMX229 driver's heap", limits::AboutBytes(768 + 464)},
    {"heap.imx354", 26, Port::kNative, "an IMX354 driver's heap", limits::AboutBytes(2176 + 2072)},
    {"heap.imx590", 26, Port::kNative, "the IMX590 driver's caches", limits::AboutBytes(6.7e3 + 10e3)},
    {"mem.imx590_dump", 26, Port::kNative, "the IMX590's dump in shared memory while it runs", limits::Bytes(63539)},
    {"stack.fsync_task", 26, Port::kArm64, "the IMX590's \"FSyncTask\", 768 asked, unused", limits::Unused(0.25)},
    {"stack.fake_sensor_core", 26, Port::kArm64, "\"fakeSensorCore\", 1,024 asked, unused", limits::Unused(0.25)},

    // ---- Issue 27: exposure and white balance.
    {"ae.metering", 27, Port::kNative, "AE metering (tile loop, percentile sort, weighted sum), a frame", limits::Instructions(60000)},
    {"ae.rank_windows", 27, Port::kNative, "RankWindows with clipping, a frame", limits::Instructions(40000)},
    {"ae.update", 27, Port::kNative, "AE update and split, a frame", limits::Instructions(10000)},
    {"ae.face", 27, Port::kNative, "face exposure, a frame", limits::Instructions(150000)},
    {"ae.flicker", 27, Port::kNative, "flicker detection, a frame", limits::Instructions(2000)},
    {"awb.frame", 27, Port::kNative, "AWB, a frame", limits::Instructions(200000)},
    {"ae.slow_sync", 27, Port::kNative, "slow sync on a flash frame", limits::Instructions(80000)},
    {"3a.command", 27, Port::kNative, "one 3A command (post, dispatch, handler)", limits::Instructions(3000)},
    {"run.3a", 27, Port::kNative, "the 3A test image's scenarios, times real time", limits::Faster(30)},
    {"heap.ae_engine", 27, Port::kNative, "an exposure engine", limits::AboutBytes(45e3)},
    {"heap.face_block", 27, Port::kNative, "an exposure engine's face block", limits::AboutBytes(5e3)},
    {"heap.awb_engine", 27, Port::kNative, "a white-balance engine", limits::AboutBytes(35e3)},
    {"heap.3a_command_pool", 27, Port::kNative, "a 3A filter's command pool", limits::AboutBytes(3.2e3)},
    {"stack.ae", 27, Port::kArm64, "\"AE\", 18,432 asked, unused", limits::Unused(0.25)},
    {"stack.aeir", 27, Port::kArm64, "\"AEIR\", 8,192 asked, unused", limits::Unused(0.25)},
    {"stack.awb", 27, Port::kArm64, "\"AWBBRGB\", 16,384 asked, unused", limits::Unused(0.25)},
    {"alloc.3a_frame", 27, Port::kNative, "allocator calls on a 3A frame", limits::AtMost(0)},

    // ---- Issue 28: focus and phase detection.
    {"af.frame", 28, Port::kNative, "AF, a frame and channel", limits::Instructions(100000)},
    {"af.scan_end", 28, Port::kNative, "AF's scan-end decision at 256 positions", limits::Instructions(1e6)},
    {"pdaf.chunk", 28, Port::kNative, "PDAF, one 128-tile chunk with finalisation, scene and controller", limits::Instructions(2.5e6)},
    {"blurm.frame", 28, Port::kNative, "the blur metric on a marked frame, default object", limits::Instructions(10e6)},
    {"af.remote_completion", 28, Port::kNative, "a remote completion", limits::Instructions(200)},
    {"run.focus", 28, Port::kNative, "AF and PDAF on one 30 fps channel, times real time", limits::Faster(10)},
    {"heap.af_history", 28, Port::kNative, "AF history, a channel", limits::AboutBytes(2.5e6)},
    {"heap.af_states", 28, Port::kNative, "AF channel states", limits::AboutBytes(110e3)},
    {"mem.pdaf_pool", 28, Port::kNative, "shared 'PDAF', 3 x 520,704", limits::Bytes(3 * 520704)},
    {"mem.blur", 28, Port::kNative, "shared 'BLUR'", limits::Bytes(591796)},
    {"stack.af", 28, Port::kArm64, "the focus filter, 14,976 asked, unused", limits::Unused(0.25)},
    {"stack.pdaf", 28, Port::kArm64, "\"FlowPDAF\", 8,192 asked, unused", limits::Unused(0.25)},
    {"stack.blurm", 28, Port::kArm64, "the blur-metric filter, 4,096 asked, unused", limits::Unused(0.25)},
    {"alloc.focus_frame", 28, Port::kNative, "allocator calls on a focus frame", limits::AtMost(0)},

    // ---- Issue 29: tone, shading, lens control and stabilisation.
    {"lens.isr", 29, Port::kNative, "the lens and ISP timer interrupt handlers, one KS_ISRsignal", limits::Instructions(60)},
    {"motion.ring_isr", 29, Port::kNative, "the motion link's ring-reader interrupt, one KS_ISRsignal", limits::Instructions(60)},
    {"lens.tick", 29, Port::kNative, "the 1 kHz control tick, a channel", limits::Instructions(300)},
    {"lens.supply_voltage", 29, Port::kNative, "actuator supply-voltage control", limits::Instructions(600)},
    {"lens.loop_step", 29, Port::kNative, "a focus and stabiliser loop step on bus completion, a sample", limits::Instructions(6000)},
    {"lens.stabiliser_targets", 29, Port::kNative, "stabiliser targets from motion, a channel", limits::Instructions(4000)},
    {"motion.message", 29, Port::kNative, "a motion message read, decoded and handed on", limits::Instructions(5000)},
    {"lens.frame_report", 29, Port::kNative, "the lens driver's frame metadata and motion samples, a frame", limits::Instructions(60000)},
    {"tone.frame", 29, Port::kNative, "tone curve: engine, filter and HDR ratio, a frame", limits::Instructions(30000)},
    {"lsc.reused", 29, Port::kNative, "the lens-shading filter, table reused", limits::Instructions(120000)},
    {"lsc.regenerated", 29, Port::kNative, "the lens-shading filter, table regenerated", limits::Instructions(600000)},
    {"ltm.engine", 29, Port::kNative, "LTM's engine, a frame", limits::Instructions(4e6)},
    {"ltm.driver", 29, Port::kNative, "LTM's driver, a frame", limits::Instructions(300000)},
    {"vis.frame", 29, Port::kNative, "VIS, a frame while the handset turns", limits::Instructions(400000)},
    {"run.lens_motion", 29, Port::kNative, "the lens and motion scenario with its models, times real time", limits::Faster(20)},
    {"run.lens_motion_arm64", 29, Port::kArm64, "the lens and motion scenario with its models, times real time", limits::Faster(2)},
    {"heap.lsc", 29, Port::kNative, "LSC with ALS2, a channel", limits::AboutBytes(530e3)},
    {"heap.ltm", 29, Port::kNative, "LTM, a channel", limits::AboutBytes(135e3)},
    {"heap.lens_logs", 29, Port::kNative, "lens logs, a channel", limits::AboutBytes(125e3)},
    {"heap.vis", 29, Port::kNative, "VIS, a channel", limits::AboutBytes(58e3)},
    {"heap.dist_drv", 29, Port::kNative, "a CDistDrv", limits::AboutBytes(25e3)},
    {"heap.tone_shading_six", 29, Port::kNative, "tone and shading for six channels", limits::AboutBytes(9e6)},
    {"stack.tone_curve", 29, Port::kArm64, "the tone curve filter, 1,280 asked, unused", limits::Unused(0.25)},
    {"stack.lsc", 29, Port::kArm64, "the lens-shading filter, 1,792 asked, unused", limits::Unused(0.25)},
    {"stack.ltm", 29, Port::kArm64, "\"FlowLTM00\", 4,608 asked, unused", limits::Unused(0.25)},
    {"stack.lens_controller", 29, Port::kArm64, "\"FlowQ8LensController\", 4,608 asked, unused", limits::Unused(0.25)},
    {"stack.motion_capture", 29, Port::kArm64, "\"FlowMotionCaptureAOP\", 4,096 asked, unused", limits::Unused(0.25)},
    {"alloc.motion_sample", 29, Port::kNative, "allocator calls on a motion sample, tick or frame", limits::AtMost(0)},

    // ---- Issue 30: vision filters and the neural-engine client.
    {"aicam.empty", 30, Port::kNative, "the AI camera, a frame of an empty scene", limits::Instructions(0.4e6)},
    {"aicam.typical", 30, Port::kNative, "the AI camera, a typical frame", limits::Instructions(2e6)},
    {"aicam.worst", 30, Port::kNative, "the AI camera, every coarse cell passing", limits::Instructions(15e6)},
    {"aicam.decoder", 30, Port::kNative, "the AI camera's decoder, worst frame", limits::Instructions(10e6)},
    {"aicam.saliency", 30, Port::kNative, "the AI camera's saliency", limits::Instructions(0.15e6)},
    {"aicam.tracker", 30, Port::kNative, "the AI camera's tracker, an object", limits::Instructions(0.1e6)},
    {"ncc.frame", 30, Port::kNative, "NCC, a frame at 475 points", limits::Instructions(3e6)},
    {"vio.operation", 30, Port::kNative, "VIO, an operation", limits::Instructions(20000)},
    {"vision.isr", 30, Port::kNative, "the vision interrupt handlers", limits::Instructions(50)},
    {"client.net_proc_done", 30, Port::kNative, "NetProcDone", limits::Instructions(200)},
    {"vision.eigen16", 30, Port::kNative, "the eigen routine at 16", limits::Instructions(60000)},
    {"vision.svd9", 30, Port::kNative, "svd_os at 9", limits::Instructions(200000)},
    {"run.vision", 30, Port::kNative, "the vision scenarios with their models, times real time", limits::Faster(50)},
    {"alloc.vision_frame", 30, Port::kNative, "allocator calls on a vision frame, the replay buffer apart", limits::AtMost(0)},
    {"mem.aicam_shared", 30, Port::kNative, "the AI camera's shared block", limits::Bytes(6399360)},
    {"mem.program_blocks", 30, Port::kNative, "the neural-engine program blocks, 16 x 2,840", limits::Bytes(16 * 2840)},
    {"mem.aicam_record", 30, Port::kNative, "an AI camera record", limits::Bytes(12672)},
    {"heap.vision_channel", 30, Port::kNative, "the vision filters' framework heap, a channel", limits::AboutBytes(420 * limits::kKiB)},
    {"stack.aicam", 30, Port::kArm64, "the AI camera, 6,144 asked, unused", limits::Unused(0.25)},
    {"stack.vio", 30, Port::kArm64, "\"FlowVio\", 16,384 asked, unused", limits::Unused(0.25)},
    {"stack.ncc", 30, Port::kArm64, "\"NCC\", 16,384 asked, unused", limits::Unused(0.25)},
    {"stack.client", 30, Port::kArm64, "\"OmbrelClient\", 4,096 asked, unused", limits::Unused(0.25)},

    // ---- Issue 31: configuration, services and the processing graph.
    {"graph.algo_routing", 31, Port::kNative, "AlgoCtrl's routing, a frame and channel", limits::Instructions(3000)},
    {"service.motion_lookup", 31, Port::kNative, "a motion lookup (bisection over 1,003 records, slerp)", limits::Instructions(1000)},
    {"service.proc_window_set", 31, Port::kNative, "ProcWindowSet", limits::Instructions(2000)},
    {"service.proc_window_lookup", 31, Port::kNative, "a processing-window lookup", limits::Instructions(2000)},
    {"service.map_absolute_rect", 31, Port::kNative, "MapAbsoluteRect", limits::Instructions(2000)},
    {"service.std_table_hit", 31, Port::kNative, "GetStdTable, a hit", limits::About(100)},
    {"service.std_table_miss", 31, Port::kNative, "GetStdTable, a miss", limits::Instructions(10000)},
    {"service.slot_ready", 31, Port::kNative, "IsSlotReadyToRun, a stage", limits::About(100)},
    {"service.dma_section", 31, Port::kNative, "DMAConfigOneSectionGet", limits::About(250)},
    {"service.avg_z_pos", 31, Port::kNative, "GetAvgZPos", limits::Instructions(2000)},
    {"graph.services_frame", 31, Port::kNative, "the graph and services in all, a frame", limits::Instructions(30000)},
    {"service.overlays", 31, Port::kNative, "overlays: 16 labelled faces on a full-HD frame", limits::Micros(1 * limits::kMs)},
    {"graph.mode_change", 31, Port::kNative, "a tunable mode change", limits::Micros(0.3 * limits::kMs)},
    {"graph.reload_tunables", 31, Port::kNative, "ReLoadAllTunables, register accesses", limits::About(4400)},
    {"run.graph", 31, Port::kNative, "the graph's stream with its models, times real time", limits::Faster(20)},
    {"heap.graph_channel", 31, Port::kNative, "the graph, a set-up channel", limits::AboutBytes(2.83e6)},
    {"heap.graph_wide", 31, Port::kNative, "the graph-wide buffers, own", limits::AboutBytes(1.74e6)},
    {"mem.graph_shared", 31, Port::kNative, "the graph-wide buffers, shared", limits::AboutBytes(1.9e6)},
    {"mem.irpde", 31, Port::kNative, "\"IRPDE\" on board 172", limits::AboutBytes(8.8e6)},
    {"mem.depth_block", 31, Port::kNative, "the depth block", limits::AboutBytes(23.0e6)},
    {"mem.register_pool", 31, Port::kNative, "the engine's register pool", limits::AboutBytes(18.4 * limits::kMiB)},
    {"mem.mbnr", 31, Port::kNative, "MBNR at the largest input", limits::AboutBytes(76e6)},
    {"mem.pyramid", 31, Port::kNative, "the pyramid at the largest input", limits::AboutBytes(122e6)},
    {"mem.tiles", 31, Port::kNative, "the tiles at the largest input", limits::AboutBytes(61.6e6)},
    {"obj.graph_tasks", 31, Port::kNative, "tasks in the graph with six channels", limits::About(86)},
    {"obj.graph_resources", 31, Port::kNative, "resources in the graph", limits::AtMost(19)},
    {"alloc.graph_frame", 31, Port::kNative, "allocator calls on the graph's frame path", limits::AtMost(0)},

    // ---- Issue 32: the channel controller and its commands.
    {"cmd.route", 32, Port::kNative, "a channel command's route through three layers, beside its callee", limits::Instructions(2000)},
    {"cmd.zoom", 32, Port::kNative, "ApplyZoomFactor", limits::Instructions(5000)},
    {"cmd.fd_param", 32, Port::kNative, "ComputeFDParam", limits::Instructions(500)},
    {"cmd.pipeline_frequency", 32, Port::kNative, "PipelineFrequencyRequest with six channels", limits::Instructions(2000)},
    {"cmd.raw_reprocess", 32, Port::kNative, "RawReprocessConfigurationUpdate, beside its 10-tick wait", limits::Instructions(3000)},
    {"alloc.command", 32, Port::kNative, "allocator calls on a command path", limits::AtMost(0)},
    {"run.channel_scenarios", 32, Port::kNative, "the channel controller's scenarios, times real time", limits::Faster(100)},
    {"run.channel_scenarios_arm64", 32, Port::kArm64, "the channel controller's scenarios, times real time", limits::Faster(10)},
    {"mem.command_rows", 32, Port::kNative, "the command rows, read only", limits::Bytes(400 * 32)},
    {"heap.controller_meta", 32, Port::kNative, "\"ControllerMetaBP\" for six channels, 2 x 10,752 each", limits::AboutBytes(6 * 2 * 10752)},
    {"stack.isp", 32, Port::kArm64, "\"ISP\", 14,336 asked, unused", limits::Unused(0.25)},

    // ---- Issue 33: the classic capture line.
    {"classic.isr", 33, Port::kNative, "each classic interrupt (SIF, DMA and source done, side band, AXI), one KS_ISRsignal", limits::Instructions(150)},
    {"classic.mipi_callback", 33, Port::kNative, "the classic MIPI callback", limits::Instructions(150)},
    {"classic.projector_timer", 33, Port::kNative, "the projector timer's callback", limits::Instructions(150)},
    {"classic.wrapper_frame", 33, Port::kNative, "the classic wrapper's task a frame, beside its 10,752-byte copy", limits::Instructions(60000)},
    {"classic.wrapper_frame_time", 33, Port::kNative, "the classic wrapper's task a frame", limits::Micros(30)},
    {"classic.projector_control", 33, Port::kNative, "ProjectorControl with its checks", limits::Instructions(4000)},
    {"classic.vblank_margin", 33, Port::kNative, "GetVBlankMargin", limits::Instructions(1000)},
    {"classic.deferred_command", 33, Port::kNative, "a deferred capture command", limits::Instructions(3000)},
    {"classic.update_insert", 33, Port::kNative, "UpdateUnitInsert, moves a FIFO", limits::AtMost(64)},
    {"run.classic", 33, Port::kNative, "the classic line's ten seconds, times real time", limits::Faster(5)},
    {"run.classic_arm64", 33, Port::kArm64, "the classic line's ten seconds, times real time", limits::Faster(1)},
    {"heap.classic_filter", 33, Port::kNative, "a classic capture filter", limits::AboutBytes(350e3)},
    {"heap.classic_queues", 33, Port::kNative, "a classic filter's queues, 2 x 576 x 192", limits::Bytes(221184)},
    {"heap.front_pair", 33, Port::kNative, "the classic front pair", limits::AboutBytes(0.7e6)},
    {"stack.front_wrapper", 33, Port::kArm64, "\"ICWrapperDualFront\", 16,384 asked, unused", limits::Unused(0.25)},
    {"stack.capture_start", 33, Port::kArm64, "\"Capture_start\", 1,536 asked, unused", limits::Unused(0.25)},
    {"stack.sensor_boot", 33, Port::kArm64, "\"SensorBootTask\", 1,536 asked, unused", limits::Unused(0.25)},
    {"alloc.classic_frame", 33, Port::kNative, "allocator calls on a classic frame", limits::AtMost(0)},

    // ---- Issue 34: frames reach the host.
    {"core.isr", 34, Port::kNative, "each interrupt of the core Q8 hardware layer, one time-code read, one KS_ISRsignal", limits::Instructions(200)},
    {"afe.isr", 34, Port::kNative, "the AFE processing filter's interrupt", limits::Instructions(200)},
    {"vres.isr", 34, Port::kNative, "the vision resize filter's interrupt", limits::Instructions(200)},
    {"core.wrapper_frame", 34, Port::kNative, "the core wrapper's task a camera and frame, beside its 10,752- and 912-byte copies", limits::Instructions(100000)},
    {"core.vblank_margin", 34, Port::kNative, "GetVBlankMargin of the core line", limits::Instructions(1000)},
    {"flow.frame", 34, Port::kNative, "a flow frame (GetPplInfo, PrepareIspEngJob, completion)", limits::Instructions(60000)},
    {"chronel.live_frame", 34, Port::kNative, "the frame history, a live frame", limits::Instructions(10000)},
    {"sink.frame", 34, Port::kNative, "the sink, a frame beside its checksum", limits::Instructions(5000)},
    {"vres.frame", 34, Port::kNative, "the vision resize, a frame", limits::Instructions(10000)},
    {"core.stats_wait", 34, Port::kNative, "the statistics wait a frame, mean (virtual, 10 ticks at most)", limits::Micros(10 * limits::kMs)},
    {"core.afe_wait", 34, Port::kNative, "the AFE wait a frame, mean (virtual, 3 ticks at most)", limits::Micros(3 * limits::kMs)},
    {"model.grey_card", 34, Port::kNative, "the rig: the grey card's rendering of a frame", limits::Micros(5 * limits::kMs)},
    {"model.direct_copy", 34, Port::kNative, "the rig: the back end's direct-path copy", limits::Micros(2 * limits::kMs)},
    {"run.core_second", 34, Port::kNative, "a second of the core line's stream, models included", limits::Micros(1 * limits::kS)},
    {"run.core_second_arm64", 34, Port::kArm64, "a second of the core line's stream, models included", limits::Micros(20 * limits::kS)},
    {"run.pair_second", 34, Port::kNative, "a second of the synchronised pair's stream", limits::Micros(1.5 * limits::kS)},
    {"heap.core_queues", 34, Port::kNative, "a core filter's update queues", limits::Bytes(221184)},
    {"heap.tof", 34, Port::kNative, "time of flight on channel 5", limits::Bytes(133120)},
    {"stack.rear_wrapper", 34, Port::kArm64, "\"ICWrapperMultiSyncCams\", 16,384 asked, unused", limits::Unused(0.25)},
    {"stack.tolvane_recover", 34, Port::kArm64, "\"TolvaneRecoverTask\", 1,536 asked, unused", limits::Unused(0.25)},
    {"stack.flow", 34, Port::kArm64, "a flow, 9,216 asked, unused", limits::Unused(0.25)},
    {"stack.sink", 34, Port::kArm64, "\"FlowSink\", 2,048 asked, unused", limits::Unused(0.25)},
    {"stack.chronel", 34, Port::kArm64, "\"Chronel\", 6,144 asked, unused", limits::Unused(0.25)},
    {"stack.afe", 34, Port::kArm64, "the AFE processing filter, 6,144 asked, unused", limits::Unused(0.25)},
    {"stack.vres", 34, Port::kArm64, "the vision resize filter, 4,096 asked, unused", limits::Unused(0.25)},
    {"alloc.core_frame", 34, Port::kNative, "allocator calls on a core frame", limits::AtMost(0)},

    // ---- Issue 35: more sensors, flash and projector.
    {"sensor.quiet_time", 35, Port::kNative, "UpdateQuietTime when pending, beside its writes", limits::Instructions(3000)},
    {"sensor.imx403_quiet_bus", 35, Port::kNative, "IMX403's 48 quiet-time entries at 1 MHz, of mode 0's 8.79 ms blank (virtual)", limits::Micros(576)},
    {"sensor.split_pd", 35, Port::kNative, "SplitPDEnable", limits::Instructions(10000)},
    {"strobe.projector_frame", 35, Port::kNative, "projector mode, command, firing and interrupt check, a frame", limits::Instructions(20000)},
    {"strobe.temperature", 35, Port::kNative, "a projector or laser temperature, beside its reads", limits::Instructions(5000)},
    {"strobe.flash", 35, Port::kNative, "a torch, pre-flash or main flash, beyond its writes", limits::Instructions(5000)},
    {"strobe.set_cct", 35, Port::kNative, "SetCCT", limits::Instructions(3000)},
    {"sensor.register_values", 35, Port::kNative, "GetRegisterValues, compares", limits::About(140000)},
    {"sensor.defect_table", 35, Port::kNative, "LoadDefectTable, duplicate compares", limits::AtMost(180000)},
    {"run.sensors_strobes", 35, Port::kNative, "the sensor and strobe scenarios, times real time", limits::Faster(20)},
    {"heap.imx403", 35, Port::kNative, "an IMX403 driver", limits::AboutBytes(12 * limits::kKiB)},
    {"heap.imx503", 35, Port::kNative, "an IMX503 driver", limits::AboutBytes(15 * limits::kKiB)},
    {"heap.flash_tables", 35, Port::kNative, "the flash tables", limits::AboutBytes(1.3 * limits::kKiB)},
    {"heap.dastro", 35, Port::kNative, "the projector driver", limits::AboutBytes(208)},
    {"heap.zelkor", 35, Port::kNative, "the capacitance monitor", limits::AboutBytes(216)},

    // ---- Issue 36: the camera whole.
    {"alloc.streaming", 36, Port::kNative, "allocator calls on every path once streaming", limits::AtMost(0)},
    {"link.i2c_read", 36, Port::kNative, "an I2C read through the hub, request to reply (virtual)", limits::Micros(2 * limits::kMs)},
    {"link.i2c_read_camera", 36, Port::kNative, "an I2C read through the hub, on the camera", limits::Instructions(3000)},
    {"link.halvex_signal", 36, Port::kNative, "a projector window signal to the hub", limits::Instructions(2000)},
    {"run.with_aopfw", 36, Port::kNative, "10 s of motion beside the real hub", limits::Micros(2 * limits::kS)},
    {"run.phase_a_second", 36, Port::kNative, "a second of six channels' phase A, models, hub and pixels included", limits::Micros(1.5 * limits::kS)},
    {"run.phase_a_second_arm64", 36, Port::kArm64, "a second of six channels' phase A", limits::Micros(30 * limits::kS)},
    {"run.phase_b_second", 36, Port::kNative, "a second of six channels' phase B", limits::Micros(1.5 * limits::kS)},
    {"run.hostile", 36, Port::kNative, "the hostile host under the sanitizers, messages a second", limits::AtLeast(300)},
    {"mem.camera_ram", 36, Port::kArm64, "the camera's RAM (image, data, stacks, heap) after six channels", limits::Bytes(16 * limits::kMiB - 16 * limits::kKiB)},
    {"mem.extra_172", 36, Port::kNative, "board 172 with six channels: extra heap and shared memory", limits::AboutBytes(165e6)},
    {"mem.extra_heap", 36, Port::kNative, "the extra heap's high-water mark, of 256 MiB", limits::Bytes(256 * limits::kMiB)},
    {"mem.host_memory", 36, Port::kNative, "host memory in use, of 1 GiB", limits::Bytes(1024 * limits::kMiB)},
    {"obj.tasks", 36, Port::kNative, "tasks after six channels (about 120 on board 172)", limits::AtMost(192)},
    {"obj.resources", 36, Port::kNative, "resources after six channels", limits::AtMost(768)},
    {"obj.semaphores_free", 36, Port::kNative, "semaphores free after six channels", limits::Unused(0.10)},
    {"obj.signals_free", 36, Port::kNative, "signals free after six channels", limits::Unused(0.10)},
    {"obj.timers_free", 36, Port::kNative, "timers free after six channels", limits::Unused(0.10)},
    {"stack.every_task", 36, Port::kArm64, "every task, its asked stack unused after six channels and the with rows", limits::Unused(0.25)},
    {"stack.after_hostile", 36, Port::kArm64, "every task, its asked stack unused after 10,000 hostile messages", limits::Unused(0.25)},
    {"mem.tof_total", 36, Port::kNative, "time of flight in all on board 172", limits::AboutBytes(0.9e6)},
    {"heap.aicam", 36, Port::kNative, "the AI camera's heap", limits::AboutBytes(2.5 * limits::kMiB)},
};
// clang-format on

inline constexpr std::span<const Budget> Budgets() { return kBudgets; }

/// The row filed under `key`, or null.
constexpr const Budget* FindBudget(std::string_view key) {
  // A scan from the first row, since the rows are ordered by issue and not by key, which rules out
  // a binary search. The first match is the only one, because KeysAreUnique is asserted below for
  // the same array. The cost grows with the table, so a caller with many lookups does better to
  // keep the pointer it gets.
  for (const Budget& budget : kBudgets) {
    // The whole key has to match, case included: "run.classic" does not find "run.classic_arm64".
    // The address returned is that of the element in kBudgets, which holds only while the loop
    // variable is a reference; with a copy it would point at a local that is gone on return. The
    // row is constant and belongs to the table, so the caller neither changes nor frees it.
    if (budget.key == key) return &budget;
  }
  // An unknown key ends here, and so does an empty one, since RowsAreSound lets no row have an
  // empty key. Callers have to test for null before they read the row. In a constant expression
  // the compiler does that for them: reading through this null there is an error, not a crash at
  // run time.
  return nullptr;
}

namespace detail {
// Guards the join between budgets and figures. If two rows shared a key, FindBudget would reach
// only the first, and PrintBudgetTable would judge one figure against both limits, perhaps in
// different units. The answer is a plain yes or no, so after a failed build the repeated key has
// to be found by searching the table for the row just added.
constexpr bool KeysAreUnique() {
  // On the last row the inner loop starts at the array's size and does nothing, so no index past
  // the end is read. Any such read would in any case stop the build, because the static_assert
  // below evaluates this function as a constant expression.
  for (size_t i = 0; i < std::size(kBudgets); ++i) {
    // Starting at i + 1 compares each pair once and never a row with itself, which would always
    // match. Four rows take 3 + 2 + 1 = 6 comparisons, and n rows n * (n - 1) / 2. That work falls
    // on the compiler and not on the running program, but it counts towards the compiler's limit
    // on constant evaluation, and it grows with the square of the table.
    for (size_t j = i + 1; j < std::size(kBudgets); ++j) {
      // string_view equality compares length and characters, not addresses, so two separate
      // literals with the same text count as duplicates. Keys that share a beginning, such as
      // "service.std_table_hit" and "service.std_table_miss", are different keys.
      if (kBudgets[i].key == kBudgets[j].key) return false;
    }
  }
  // Reached once no pair has matched. Port and path are left out of the comparison, so two rows
  // for one path on two ports pass as long as their keys differ, usually by an "_arm64" ending.
  return true;
}
// Checks what the types let through: a row is filled by position from literals, and a number out
// of range or an empty string compiles without complaint. It stops at the first unsound row and
// does not say which one. A rule that every future row must obey belongs here, where breaking it
// stops the build.
constexpr bool RowsAreSound() {
  for (const Budget& budget : kBudgets) {
    // Both edges are inside the range: 23 and 36 pass, 22 and 37 do not. The first row of a later
    // issue therefore needs the upper edge raised along with it. An empty key would leave a budget
    // with no usable name for its figure, and an empty path would print a line that does not say
    // what was measured.
    if (budget.issue < 23 || budget.issue > 36 || budget.key.empty() || budget.path.empty())
      return false;
    // A negative limit makes no sense for sizes, times or counts: as a ceiling no figure could
    // meet it, and as a floor each figure would. Zero gets past this test and is settled by the
    // next one, for a similar reason: a floor of zero is met by any count, and an about-limit of
    // zero has no margin, since 0 times 1.25 is still 0.
    if (budget.limit.value < 0) return false;
    // Only an at-most limit can be zero (no allocation, no event).
    if (budget.limit.value == 0 && budget.limit.bound != Bound::kAtMost) return false;
  }
  // Each row has passed. The port is not examined, nor whether the unit suits the path, so
  // choosing the right helper rests with whoever writes the row: a size given to Instructions
  // instead of Bytes would get this far and print as "instr".
  return true;
}
}  // namespace detail
// Evaluated in each source file that includes this header, so a repeated key stops the build
// before a bench can run. It has to follow both the table and the function's body, because a
// constant expression can use only what is already defined at that point.
static_assert(detail::KeysAreUnique(), "a budget's key names one row");
// Kept apart from the check on keys so that the compiler's message tells which of the two rules
// was broken. Together they let the rest of the program take the rows as given: a lookup has one
// answer at most, and the printing code needs no branch for an empty path or a negative limit.
static_assert(detail::RowsAreSound(), "every row has its issue, path and a sound limit");

}  // namespace q6isp_bench
