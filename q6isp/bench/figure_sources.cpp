/*
 * Ties budget keys to the measurements that yield their figures: a row names a program, one or
 * more of its runs and the field to read, with an optional divisor, scale and baseline. A key that
 * nothing measures gets its row through None, which keeps the reason instead. In a run or field
 * "+" joins parts that add up, while "," lists candidates of which the notes take the largest, and
 * "*" stands for the rest of a name. Where a note says "over", the reason the figure exceeds its
 * budget follows. FigureSources hands the whole constant table out as a view.
 */
#include "q6isp/bench/figure_sources.h"

namespace q6isp_bench {
namespace {

/// A budget that no run measures yet, and why.
constexpr FigureSource None(std::string_view key, std::string_view why) {
  // Program, run and field stay unset, and that sets such a row apart from a measured one; the
  // note alone does not, since measured rows carry notes too. Being constexpr, the call can sit
  // inside the constant table. Both views only point at their text, so callers have to pass
  // strings that live as long as the table, as literals do.
  return {.key = key, .note = why};
}

// The benchmark programs.
constexpr std::string_view kSelf = "q6isp_bench";
// Its runs often serve twice. Instructions/config_get is the figure of cmd.config_get and also the
// baseline of trace.post: if a traced command took 5,300 instructions and a plain one 5,000,
// trace.post would be 300. A change to the plain run therefore moves both figures. The flush is
// isolated the same way, against 20 ms of idling.
constexpr std::string_view kController = "q6isp_controller_bench";
// Four of its five rows read "events", a count, so the load of the machine that runs the bench
// does not change them. The configuration block's row reads "real_time" and does depend on the
// machine.
constexpr std::string_view kModels = "camera_models_bench";
// The timer and MIPI interrupt rows measure the routine together with a callback, then take the
// callback alone as baseline, so that only the routine's own share is left. The completion row's
// pattern covers a read's completion and a write's.
constexpr std::string_view kDrivers = "camera_drivers_bench";
// One handler's cost comes from a difference: the dispatch with 16 handlers, less the dispatch
// with none, times 1/16. With 1,000 and 200 instructions that gives 800 / 16 = 50. The fixed part
// of a dispatch drops out, so this figure does not show it.
constexpr std::string_view kConfigDrv = "q6isp_config_drv_bench";
// A focus cycle is the run of ten cycles less the run of none, times 0.1, which removes the setup
// that both runs share. The shares named in the row's note, 1,450 + 1,740 + 2,220 + 850, come to
// 6,260 instructions a cycle, of which the focus driver has less than a quarter.
constexpr std::string_view kAd584x = "q6isp_ad584x_bench";
// The SPMI read and the bridge read both subtract Instructions/woken_step, a step that wakes and
// does nothing, so the cost of waking the task is in neither figure. The bridge's figure still
// contains the SPMI transactions it causes, so adding the two rows would count that work twice.
constexpr std::string_view kPmu = "q6isp_camera_pmu_bench";
// Shows both ways to join runs. Loads and stores are joined with "+" because a frame makes both,
// so 300 loads and 200 stores are 500 accesses. The three statistics handlers are listed with ","
// because the figure is the costliest of them, not their sum.
constexpr std::string_view kFestat = "q6isp_festat_bench";
// Supplies a single row, engine.mipi_isr: the key belongs to the engine's group, but the
// measurement lives in this program and not in kEngine. The callback's own run is subtracted, as
// for the MIPI routine in kDrivers.
constexpr std::string_view kFrontend = "isp_frontend_bench";
// The parts listed in the note of engine.unchanged_request each run on past their waits, so they
// overlap and must not be added up to check the whole round. The creation time is a difference of
// two boots, one with the engine and one without, which keeps the boot itself out of the figure.
constexpr std::string_view kEngine = "q6isp_isp_engine_bench";
// Runs natively and on the emulated core within one program, told apart by the run's name,
// Stream/native or Stream/arm64; the core stream instead picks the core with an option in its
// program string. Its probe and configuration times are reported in milliseconds and scaled by
// kMs.
constexpr std::string_view kImx343 = "imx343_bench";
// Feeds only run.sensors_strobes. The run has the same name as kImx343's native stream, so a run's
// name identifies a measurement only together with its program.
constexpr std::string_view kImx353 = "imx353_family_bench";
// One run can fill several rows: BusTime/imx229 yields the blanking time from "bus_us" and the
// module information time from "module_info_ms". The second goes through kMs, so that both rows
// end in microseconds.
constexpr std::string_view kSensorKit = "q6isp_sensor_kit_bench";
// Splits an unchanged bank into two runs, its traffic on the bus and its instructions in the
// driver. The instruction count takes in more than the driver: by the note about 190 for the
// driver, 3,400 for its bus transactions and 300 for the step line after it, some 3,890 together.
constexpr std::string_view kImx590 = "q6isp_imx590_bench";
// Quiet time and split phase detection each take ten rounds less none, times 0.1, so that setup
// cancels out. QuietBusTime fills three rows: the bus time and the size of each driver's object.
// Eight transfers in 1.12 ms are 140 us apiece, which is why the bus's speed decides that figure.
constexpr std::string_view kImx4x3 = "q6isp_imx4x3_bench";
// Its row lists two modules with ",", as the rows do that take the costliest of several runs. With
// 3 us for one module and 5 us for the other the figure would be 5, not 8, since a parse handles
// one layout at a time.
constexpr std::string_view kNvm = "q6isp_nvm_parsers_bench";
// The row's pattern RawFrame* also takes in variants of the run that share the prefix, so a new
// benchmark whose name starts that way joins this figure without a change to the table.
constexpr std::string_view kRawFrame = "camera_sensor_frame_bench";
// Metering is measured with its ranking inside, so ae.rank_windows has no run of its own and
// appears as None. The command row adds the caller's side and the filter's side, Post and
// Dispatch, because one command costs both. Its real-time field is spelled "realtime" here, unlike
// the "times_real_time" of other programs.
constexpr std::string_view k3a = "q6isp_3a_budgets_bench";
// Used for the size of the engine's object alone; the instruction counts of the exposure rows come
// from k3a. "engine_bytes" is a counter of the Frame run, so that benchmark has to stay even if
// nobody reads its time.
constexpr std::string_view kAeEngine = "q6isp_ae_engine_bench";
// The counterpart of kAeEngine: it gives only the object's size, from a run with another name,
// AutomaticFrame. The white balance's instructions for a frame are read from k3a.
constexpr std::string_view kAwbEngine = "q6isp_awb_engine_bench";
constexpr std::string_view kAf = "q6isp_af_budgets_bench";
constexpr std::string_view kPixel = "q6isp_pixel_budgets_bench";
// Names one exact run, MarkedFrame/Centre, where many rows use a pattern. Other variants of
// MarkedFrame would have no effect on blurm.frame unless the row were widened.
constexpr std::string_view kBlurm = "q6isp_blurm_budgets_bench";
// Serves run.focus, the speed of the whole focus loop. The rows whose keys start with "focus." are
// about the lens driver's cycle instead, and the measured one among them is read from kAd584x.
constexpr std::string_view kFocus = "q6isp_focus_bench";
// Its three runs count the control tick, the supply voltage and the frame report apart, each
// without a baseline, so whatever surrounds the work inside a run is part of its figure. The
// timers' handlers are not told apart from the tick, hence the None for lens.isr.
constexpr std::string_view kLens = "lc_budgets_bench";
// The field is already a rate, "instructions/sample", so the row needs no scale. A slash inside a
// field belongs to the counter's name; a division that the table itself asks for is written with
// "per".
constexpr std::string_view kLoop = "q6isp_st_budgets_bench";
// Covers the sensor hub's message, the moving frame and the speed of the whole lens and motion
// image. The speed is taken with the hub's model; the run beside the real hub firmware belongs to
// kCoreStream.
constexpr std::string_view kMotion = "q6isp_motion_budgets_bench";
// A reused and a regenerated shading frame have a row each, where "," would have kept only the
// costlier. Each can thus be held to its own budget, and a slower reuse is not hidden behind the
// regeneration.
constexpr std::string_view kToneShading = "tone_shading_budgets_bench";
// The heap figure comes from the run called Stack, whose counter "heap" holds it: the field
// decides what is read, not the run's name. The instruction figure takes engine, driver, filters
// and the harness's post together, so ltm.driver has no number of its own.
constexpr std::string_view kLtm = "q6isp_ltm_budgets_bench";
// Gives the cost of a frame of an empty scene and, in the table's last row, what the first start
// and frame add to the heap. What the graph allocated before that start is left out, so the heap
// figure is not the filter's total.
constexpr std::string_view kAicam = "q6isp_aicam_budgets_bench";
// The typical and the worst frame are separate rows because they answer to separate budgets; the
// worst makes every coarse cell pass, so the decoder and the attribute network work for each. Its
// real-time figure depends on the load of the machine, as the row's note records.
constexpr std::string_view kFaces = "q6isp_s2_budgets_bench";
// Isolates the decoder, which the whole frames of kFaces include; adding aicam.decoder to
// aicam.typical would count it twice. Its second run counts allocations and not instructions.
constexpr std::string_view kDetector = "q6isp_det_budgets_bench";
// Measures the saliency pass by itself. The frame behind aicam.typical has saliency in it as well,
// so this row explains a part of that one and does not add to it.
constexpr std::string_view kContainer = "q6isp_aicam_cont_bench";
// Reports instructions for one object, not for a frame. To estimate a frame, multiply by the
// objects tracked: at 2,000 an object, five objects would take 10,000.
constexpr std::string_view kTracker = "q6isp_aicam_trk_budgets_bench";
// VioOperation is split into Frame and Handler, so the interrupt's part has its own row. The
// stacks of the two tasks named here are read from this program's Stacks run, while the other
// filters' stacks come from the streaming image on the emulated core.
constexpr std::string_view kVision = "q6isp_vision_vs_budgets_bench";
// Used for one row, vision.svd9, whose field names the size of the decomposition after the slash.
// The client task's stack is not read here but from the core stream, under stack.client.
constexpr std::string_view kClient = "q6isp_client_budgets_bench";
// Counts the routing on a stand-alone instance. In the graph the defect-pixel settings add their
// own work, so the cost of a real frame lies above this figure.
constexpr std::string_view kAlgo = "q6isp_algo_budgets_bench";
// The runs are named after what they exercise and not after the keys: attitude feeds
// service.motion_lookup, decimation feeds service.slot_ready and dma_entry feeds
// service.dma_section. A hit and a miss in the noise table are kept apart, so that a costly miss
// does not hide what a hit takes.
constexpr std::string_view kServices = "q6isp_graph_services_bench";
// Setting a window, looking one up and mapping a rectangle each have a run under "Within/", so
// each is held to its own budget. One figure for all three would let a cheaper lookup mask a
// dearer set.
constexpr std::string_view kWindows = "q6isp_graph_windows_bench";
// FramePath counts every instruction of the test image, so it bounds the services' cost from
// above; the true share is smaller. The resources are likewise the image's in all. The task count
// holds for four channels, as many as the test image's register pool has room for.
constexpr std::string_view kGraphFrame = "q6isp_graph_frame_budgets_bench";
// The run keeps the prefix BM_ because the string has to match the name the benchmark is
// registered under. The figure is a time with sixteen labelled faces, so it varies with the
// machine, unlike an instruction count.
constexpr std::string_view kOverlays = "q6isp_services_b_budgets_bench";
// Times a mode change with the rig's models at work, so the figure includes what the models cost
// the host and not just the firmware's own code. No run counts a tunables reload's register
// accesses, so that key is a None.
constexpr std::string_view kTunables = "q6isp_board_budgets_bench";
// The field is virtual time over real time, so larger is faster: 2 would mean that two seconds on
// the board pass in one second on the host. Budgets on this row are lower bounds in effect, where
// those on instructions are upper ones.
constexpr std::string_view kGraphRig = "q6isp_graph_rig_budgets_bench";
// One Memory run fills both heap rows. The field names contain spaces, as in "channel 0 heap
// bytes", so they have to be matched whole and character for character with the counter.
constexpr std::string_view kGraph = "q6isp_graph_budgets_bench";
// Reports planned sizes in megabytes, which the rows scale by 1e6 to get bytes: 12.5 becomes
// 12,500,000. The factor is decimal; using 1,048,576 instead would raise each figure by nearly 5
// percent.
constexpr std::string_view kPlanning = "q6isp_graph_planning_bench";
// The command route is measured with a fixed answer, so cmd.route holds the way to the handler and
// hardly any work of one. The face detection parameters have a run of their own for the opposite
// case, a command that does something.
constexpr std::string_view kRoute = "isp_channels_bb_budgets_bench";
// Counts inside the function that applies the zoom factor, as the "Within/" in the run's name
// shows. The route that brings the command there is a separate figure, cmd.route, read from
// kRoute.
constexpr std::string_view kZoom = "isp_channels_gm_budgets_bench";
// Both rows use a pattern, since the cost depends on the request. By its note the raw reprocess
// spends 1,300 in its own code, 800 in the capture filter's double and 4,300 in kernel wakes,
// 6,400 together, so most of it is not the function's.
constexpr std::string_view kLife = "q6isp_life_budgets_bench";
constexpr std::string_view kClassicHw = "q6isp_classic_hardware_budgets_bench";
// Separates the two moments of the projector's control, the start of a frame and the timer's
// callback, because the callback has its own budget, classic.projector_timer, beside
// classic.projector_control.
constexpr std::string_view kProjector = "q6isp_classic_qj_budgets_bench";
// Gives the classic line's blanking margin. It counts the instructions of a schedule insertion
// too, but classic.update_insert asks for moves, so that key stays a None and does not borrow a
// number in another unit.
constexpr std::string_view kSchedule = "q6isp_ic_sched_budgets_bench";
// The core line's blanking margin, apart from the classic line's in kSchedule: the two lines have
// separate runs and separate budgets, so a change to one schedule has to be checked against its
// own row.
constexpr std::string_view kCoreMargin = "q6isp_ca_budgets_bench";
// A flow frame is intake plus completion, since each frame passes through both; with 900 and 600
// instructions the figure would be 1,500. The sink's frame is measured with its checksum, which
// therefore counts against the sink's budget.
constexpr std::string_view kFlow = "q6isp_flow_budgets_bench";
constexpr std::string_view kChronel = "q6isp_chronel_budgets_bench";
// Both rows are times of the rig's models, not of firmware code. They matter because the models'
// work is part of the wall time of a streamed second, which run.core_second measures.
constexpr std::string_view kCoreModels = "core_line_models_bench";
// Torch, pre-flash and main flash are alternatives, so the row lists them with "," and takes the
// costliest. The bus's staging of the register writes is included, and by the note that is what
// puts the figure over.
constexpr std::string_view kFlash = "fl_bench";
// The four parts of a projector frame are joined with "+" because a single frame goes through
// mode, command, firing and interrupt check. The Construction run supplies two sizes with
// different bases: the projector's buffers beyond its object, and the monitor's object beyond its
// base class.
constexpr std::string_view kDastro = "pj_bench";
// The figure is an average for one signal, taken over the infrared camera's firing frames beside
// the real hub. It therefore includes whatever the surrounding stream makes of a signal, not just
// an isolated call.
constexpr std::string_view kFaceDepth = "lk_face_depth_bench";
// The real image streaming the wide camera on board 174, natively and on the emulated core, and
// board 172's phase A.
constexpr std::string_view kCoreStream = "q6isp_bench_scenario";
// The option is part of the string, so native and emulated runs count as two programs and their
// results stay apart even though the tests have the same names. The stack rows of the streaming
// image use this one, because the stacks are real only on the emulated core.
constexpr std::string_view kCoreStreamArm64 = "q6isp_bench_scenario --arm64";
// Shared by the two core_second rows and by many stack rows, which differ only in the task named
// after "unused:". A task has to be alive when the second is over to be read; "Capture_start" and
// "SensorBootTask" end earlier and so are None rows. If the test is renamed, this string has to
// follow.
constexpr std::string_view kWideSecond = "CoreStream.ASecondOfTheWideStream";
// Board 172 with channels 0 to 4 streaming together. The kernel object counts and the host memory
// figures are read after this second; for objects "in use" and "_free" fields run in opposite
// directions, so a growing number is bad for the one and good for the other.
constexpr std::string_view kPhaseA = "SixPhaseA.ASecondOfPhaseA";
// Comes after a second of phase A, with channels 0, 1, 2 and 5, so it shows what the
// time-of-flight camera adds. The row stack.every_task writes this name out inside a longer
// literal, since a view cannot be joined to a literal there; a rename has to change both places.
constexpr std::string_view kPhaseB = "SixPhaseB.ASecondOfPhaseB";
// A separate program string, because the same tests under callgrind run far slower and their wall
// times must not mix with the native ones. It is used for a count of allocator calls, which the
// slowdown does not alter.
constexpr std::string_view kCoreStreamProfiled = "callgrind q6isp_bench_scenario";
// The same program under callgrind once more, apart (a profile counts every test of its run), and
// only inside the camera's I2C read through the hub: the request with its wait and the reply's
// intake on the control link.
constexpr std::string_view kWithAopfwProfiled =
    "callgrind=*CMotionCaptureAOP::SendI2CReadMsgToAOP*;*CMotionCaptureAOP::ProcessControlData* "
    "q6isp_bench_scenario";
// The hostile host of the camera image, from the sanitized build, with its own report.
constexpr std::string_view kHostileHost = "hostile_q6isp --seed 1 --messages 4096 --progress 0";
// The same with the image on the emulated core, where the stacks are real: its report gives each
// task's stack as the image leaves it. Seed 3 is one that CTest runs on that core.
constexpr std::string_view kHostileHostArm64 =
    "hostile_q6isp --arm64 --seed 3 --messages 10000 --progress 0";
// The camera beside the real aopfw: the links' scenarios, which record what they judge.
constexpr std::string_view kWithAopfw = "q6isp_aop_scenario";

// The controller's scenarios: the real image's and the harness image's, each test on a board of
// its own, booted afresh.
constexpr std::string_view kBackChannel = "q6isp_back_channel_scenario";
// Its tests are joined into one row that divides virtual time by wall time: 20 ms on the board in
// 10 ms on the host gives 2, twice real time. The last part, Platforms/StartMask.*, is a pattern,
// so further platforms join the figure by themselves, while a new Routing test has to be added by
// name.
constexpr std::string_view kRouting = "q6isp_routing_scenario";
// Read in two ways. The notification tests give a speed, virtual over wall time, while
// run.rpc_wait takes the plain wall time of one test, with no divisor, because there the length of
// the wait is the figure.
constexpr std::string_view kBackChannelHost = "q6isp_back_channel_host_scenario";
constexpr std::string_view kRealImageBoots =
    "each test boots the real image: 35 ms of virtual time in which its engine reads the register "
    "map back through some 195,000 device reads and fills about 31 MB of RAM, which the board "
    "clears when it goes; over: that boot alone runs near real time";
// Bounds what these rows can reach: with 1.5 ms of wall time spent on the board and image alone, a
// test of 3 ms of virtual time can get to 2 times real time at most, and one of 20 ms to about 13.
// Only longer tests or a cheaper boot would raise that limit.
constexpr std::string_view kHarnessBoots =
    "each test makes a board and loads, boots and unloads the harness image, about 1.5 ms of wall "
    "time beside 3-20 ms of virtual time; over for that";

// Turns a field in milliseconds into microseconds: 2.5 becomes 2,500. Used as the scale of the
// three rows whose fields end in "_ms"; a field already in "_us" must not take it.
constexpr double kMs = 1000;

// clang-format off
constexpr FigureSource kSources[] = {
    // ---- Issue 23.
    {.key = "trace.post", .program = kController, .run = "Instructions/config_get_traced", .field = "instructions", .baseline = "Instructions/config_get", .note = "a CONFIG_GET with its trace kept, less one without"},
    None("trace.masked", "no run sets a masked trace apart from the CONFIG_GET around it"),
    {.key = "trace.flush", .program = kController, .run = "Instructions/flush_of_64", .field = "instructions", .baseline = "Instructions/idle_20ms", .note = "20 ms with the flush, less 20 ms without"},
    {.key = "trace.flush_exchanges", .program = kController, .run = "Instructions/flush_of_64", .field = "exchanges", .baseline = "Instructions/idle_20ms"},
    {.key = "cmd.config_get", .program = kController, .run = "Instructions/config_get", .field = "instructions", .note = "the name lookup included"},
    None("cmd.name_lookup", "no run counts the lookup apart from its command"),
    {.key = "cmd.rejected", .program = kController, .run = "Instructions/rejected_channel_command", .field = "instructions", .note = "the name lookup included"},
    {.key = "cmd.notification", .program = kController, .run = "Within/notification", .field = "instructions", .note = "a frame-done time-out's, inside the controller's signal processor: its pipe, its log line and the send"},
    {.key = "model.config_access", .program = kModels, .run = "ConfigurationBlockAccess", .field = "real_time"},
    {.key = "model.time_code_events", .program = kModels, .run = "TimeCodeRead", .field = "events"},
    {.key = "model.i2c_events", .program = kModels, .run = "I2cTransaction", .field = "events"},
    {.key = "model.timer_events", .program = kModels, .run = "TimerExpiry", .field = "events"},
    {.key = "model.spmi_events", .program = kModels, .run = "SpmiCommand", .field = "events"},
    {.key = "run.scenario_start", .program = kBackChannel, .run = "BackChannel.ConfigurationCountsTheTimeCodeInModeTwo+BackChannel.StartOnBoard174SetsUpChannelsZeroAndTwo+BackChannel.StartOnBoard172SetsUpAllSixChannels+BackChannel.StartOnAnUnknownPlatformKeepsTheMask+BackChannel.StartWarnsOfATimeCodeThatRunsTooFast", .field = "virtual_us", .per = "wall_us", .note = kRealImageBoots},
    {.key = "run.scenario_names", .program = kBackChannel, .run = "BackChannel.NamesCommandsInTheLogAndItsDescription", .field = "virtual_us", .per = "wall_us", .note = kRealImageBoots},
    {.key = "run.scenario_routing", .program = kRouting, .run = "Routing.BeforeStartEachCommandIsAnsweredOnceByItsState+Routing.GroupBroadcastReachesTheDefaultPairOutsideSessions+Routing.SystemRowsCheckWhatTheyRead+Routing.StartAndStopRunTheChannelThroughItsStates+Routing.TheStatisticsMasterReachesTheCaptureFiltersThatTakeIt+Routing.TheNeuralEngineEndpointOpensAndClosesThroughItsClient+Routing.SuspendAndResumeCallTheDriversRegisteredFunctions+Routing.RegisterAddressesOutsideTheirWindowsFail+Routing.FlickerFrequencyReachesEveryStartedChannel+Routing.TheConfiguratorPlacesSpmiAndMasterCommands+Platforms/StartMask.*", .field = "virtual_us", .per = "wall_us", .note = kHarnessBoots},
    {.key = "run.scenario_traces", .program = kBackChannel, .run = "BackChannel.TracesReachTheHostInBatches+BackChannel.TracesNothingUntilTheHostEnablesIt", .field = "virtual_us", .per = "wall_us", .note = kRealImageBoots},
    {.key = "run.scenario_rpc_check", .program = kBackChannel, .run = "BackChannel.RpcCheckSendsItsRecordAfterItsReply", .field = "virtual_us", .per = "wall_us", .note = kRealImageBoots},
    {.key = "run.scenario_notifications", .program = kBackChannelHost, .run = "BackChannelHostScenario.NotificationsReachTheHostOnlyWhileEnabled+BackChannelHostScenario.MemoryCacheRequestsTakeWhatTheHostGrants+BackChannelHostScenario.AFileReadTakesTheHostsBytesAtItsOffset+BackChannelHostScenario.AUserRequestOfMoreThanEightEntriesSendsNothing+BackChannelHostScenario.AWorkerRunsAJobWithItsArgumentsUnchanged", .field = "virtual_us", .per = "wall_us", .note = kHarnessBoots},
    {.key = "run.scenario_suspend", .program = kBackChannel, .run = "BackChannel.SuspendFlushesTracesThenMarksItsProgress", .field = "virtual_us", .per = "wall_us", .note = kRealImageBoots},
    None("run.controller_scenarios_arm64", "no bench runs the command scenarios on the emulated core"),
    {.key = "run.rpc_wait", .program = kBackChannelHost, .run = "BackChannelHostScenario.ASendGivesUpAfterItsWaitWhileCommandsAreAnswered", .field = "wall_us", .note = "the send's wait, a SUSPEND behind it and the commands answered meanwhile"},
    None("mem.ccmd", "the host's ledger keeps whole 16 KiB pages; the footprint scenario checks the block"),
    None("mem.rpcc", "the host's ledger keeps whole 16 KiB pages; the footprint scenario checks the block"),
    None("mem.misc", "the host's ledger keeps whole 16 KiB pages; the footprint scenario checks the block"),
    None("mem.trace_buffers", "the trace buffers lie inside 'RPCC'; nothing reads them apart"),
    None("mem.rpc_check", "the host's ledger keeps whole 16 KiB pages; the footprint scenario checks the blocks"),
    {.key = "obj.controller_tasks", .program = kSelf, .run = "KernelObjects/controller", .field = "TaskPool", .note = "the controller over a recording channel controller, beside the framework alone; over: the harness image holds the controller with its stand-in drivers (configuration block, statistics, SPMI, back end) and the harness's task, and kernel objects name no owner to tell them apart"},
    {.key = "obj.controller_semaphores", .program = kSelf, .run = "KernelObjects/controller", .field = "SemaphorePool", .note = "over: the harness image's stand-in drivers' beside the controller's, as for its tasks"},
    {.key = "obj.controller_resources", .program = kSelf, .run = "KernelObjects/controller", .field = "ResourcePool", .note = "over: the harness image's stand-in drivers' beside the controller's, as for its tasks"},
    {.key = "obj.controller_timers", .program = kSelf, .run = "KernelObjects/controller", .field = "TimerPool"},
    {.key = "obj.controller_pipes", .program = kSelf, .run = "KernelObjects/controller", .field = "pipes"},
    {.key = "stack.rpc_daemon", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:RPCDaemon"},
    {.key = "stack.parallel_task", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:ISPParallelTask00", .note = "the first worker; all six run alike"},

    // ---- Issue 24.
    {.key = "i2c.isr", .program = kDrivers, .run = "Inside/smb_isr", .field = "instructions"},
    {.key = "i2c.completion", .program = kDrivers, .run = "Inside/smb_completion_*", .field = "instructions", .note = "a 4-byte read's with its RX copy, or a write's"},
    {.key = "i2c.trigger", .program = kDrivers, .run = "Inside/smb_trigger_entry", .field = "instructions", .note = "an entry of a long batch"},
    {.key = "timer.isr", .program = kDrivers, .run = "Inside/timer_isr_with_callback", .field = "instructions", .baseline = "Inside/timer_callback"},
    {.key = "mipi.isr", .program = kDrivers, .run = "Inside/mipi_isr_with_callback", .field = "instructions", .baseline = "Inside/mipi_callback"},
    {.key = "config.dispatch", .program = kConfigDrv, .run = "Instructions/dispatch_16_handlers", .field = "instructions", .scale = 1.0 / 16, .baseline = "Instructions/dispatch_no_handler", .note = "16 handlers less none, over 16"},
    {.key = "focus.cycle", .program = kAd584x, .run = "Instructions/frame_cycles_10", .field = "instructions", .scale = 0.1, .baseline = "Instructions/frame_cycles_0", .note = "AD5844: ten cycles less none, over ten; over: the image whole over the cycles, each with its three I2C transfers (the position frame and the two DAC writes); by the profile the focus driver spends 1,450, the I2C master 1,740 (its bus and queue locks, eleven a cycle, and its staging and completions), the kernel's locks, waits and wakes around them 2,220 and the interrupt entry and dispatch 850"},
    None("focus.cycle_bus", "no run times the cycle's transfers on the bus"),
    None("focus.fast_frame_bus", "no run times the fast frame on the bus"),
    None("focus.batch_bus", "no run times the focus batch on the bus"),
    None("focus.cycle_traps", "no run counts the emulated core's traps"),
    {.key = "spmi.isr", .program = kPmu, .run = "Inside/spmi_isr", .field = "instructions"},
    {.key = "spmi.transaction", .program = kPmu, .run = "Instructions/spmi_read_step", .field = "instructions", .baseline = "Instructions/woken_step", .note = "a one-byte read, less a step that does nothing"},
    {.key = "spmi.bridge_completion", .program = kPmu, .run = "Instructions/bridge_read_step", .field = "instructions", .baseline = "Instructions/woken_step", .note = "a one-byte bridge read with its SPMI traffic; over: its SPMI transactions, each counted apart as an SPMI transaction, are in it"},
    {.key = "run.camera_drivers", .program = kDrivers, .run = "SixCameras", .field = "times_real_time"},
    {.key = "run.six_focus_cameras", .program = kAd584x, .run = "SixCameras", .field = "real_time"},
    None("heap.i2c_master", "the drivers' cost scenario of camera_drivers checks it; no run reads the heap"),
    None("heap.i2c_bridge", "no run reads a bridge's heap"),
    None("heap.spmi_controller", "no run reads the controller's heap"),
    None("heap.focus_tables", "no run reads the tables' heap"),
    None("obj.free_on_172", "the camera PMU scenario counts them on board 172"),
    {.key = "stack.smb", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:MSCSysConfiguratorSmb00", .note = "the first master's; board 174 has no bridge task"},
    {.key = "stack.spmi", .program = kCoreStreamArm64, .run = kPhaseA, .field = "unused:MSCSysConfiguratorSpmi00", .note = "board 172 after a second of phase A"},
    {.key = "stack.power_supply", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:PowerSupplyDrvTask"},

    // ---- Issue 25.
    {.key = "stats.frame", .program = kFestat, .run = "Instructions/statistics_frame", .field = "instructions"},
    {.key = "stats.frame_accesses", .program = kFestat, .run = "Accesses/loads+Accesses/stores", .field = "accesses"},
    {.key = "engine.unchanged_request", .program = kEngine, .run = "Round/WholeRound", .field = "instructions", .note = "with the job's wait and log line around it; over: the round whole; apart, the client 1,029, the server 5,044 with its section copy 4,545 and PIO wait 834, the loop 1,051 + 1,851, the service 662, the handlers 333, each run on past its waits"},
    {.key = "engine.service_routine", .program = kEngine, .run = "Within/ServiceRoutine", .field = "instructions", .note = "a round's, every call in it, handlers included"},
    {.key = "engine.pio_isr", .program = kEngine, .run = "Within/PioInterrupt", .field = "instructions"},
    {.key = "engine.source_done_isr", .program = kEngine, .run = "Within/DoneInterrupt", .field = "instructions"},
    {.key = "engine.stats_isr", .program = kFestat, .run = "Within/stat_event,Within/stat_dma,Within/stat_pipe", .field = "instructions", .note = "the largest of the three handlers' frames"},
    {.key = "engine.mipi_isr", .program = kFrontend, .run = "Inside/mipi_q8_isr_with_callback", .field = "instructions", .baseline = "Inside/mipi_q8_callback"},
    None("run.engine_stream", "no bench times the engine's stream"),
    None("run.engine_stream_arm64", "no bench times the engine's stream on the emulated core"),
    {.key = "engine.create", .program = kEngine, .run = "CreationTime/BootAndEngine", .field = "real_time", .baseline = "CreationTime/BootOnly", .note = "a boot with the engine, less one without"},
    None("engine.create_arm64", "no bench times the engine's creation on the emulated core"),
    None("engine.save", "no bench times the register save"),
    {.key = "mem.conf", .program = kSelf, .run = "Memory/q6isp", .field = "CONF"},
    None("heap.dma_managers", "no run reads the DMA managers' heap"),
    None("heap.dma_manager", "no run reads a DMA manager's heap"),
    None("heap.warp_mesh", "no run reads the mesh's heap"),
    None("mem.vision_pio", "no run reads the vision PIO area"),
    None("obj.engine_semaphores_free", "the engine's kernel-object scenario counts them"),
    None("obj.engine_signals_free", "the engine's kernel-object scenario counts them"),
    {.key = "stack.engine_server", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:IspEngServerQ8"},
    {.key = "stack.engine_loop", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:CIspEngineServerQ8PipeLoop"},
    {.key = "stack.engine_hw", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:CIspHWQ8"},
    {.key = "stack.engine_agents", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowUserAgent", .note = "the flow's agent, after a second of the wide stream on board 174"},
    {.key = "stack.stats_filter", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowFEStat00", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.dpc", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowDPC00", .note = "after a second of the wide stream on board 174"},

    // ---- Issue 26.
    {.key = "sensor.update", .program = kImx343, .run = "Inside/exposure_update,Inside/analog_gain_update,Inside/digital_gain_update", .field = "instructions", .note = "IMX343A, the bus's queueing included; over: the budget is beyond the bus's queueing, which no run sets apart"},
    {.key = "sensor.three_updates", .program = kImx343, .run = "Inside/frame_three_updates", .field = "instructions"},
    None("sensor.fsync_isr", "no run counts the frame-sync timer's callback"),
    None("sensor.imx343_blank", "no run times the IMX343's writes on the bus"),
    {.key = "sensor.imx354_blank", .program = kSensorKit, .run = "BusTime/imx354", .field = "bus_us"},
    {.key = "sensor.imx229_blank", .program = kSensorKit, .run = "BusTime/imx229", .field = "bus_us"},
    {.key = "sensor.fsync_polls", .program = kImx590, .run = "TriggeredFrame", .field = "time_code_polls"},
    {.key = "sensor.imx590_bank_transactions", .program = kImx590, .run = "UnchangedBankTraffic", .field = "writes", .note = "its writes"},
    {.key = "sensor.imx590_bank", .program = kImx590, .run = "UnchangedBankInDriver", .field = "instructions", .note = "the driver's own; over: counted inside LoadBank, which callgrind follows past its return once its I2C waits switch tasks; by the profile the driver spends 190 and its four bus transactions (begin, busy, end, busy), each through the I2C master and a kernel wait, some 3,400; the harness's step line after it some 300"},
    {.key = "sensor.imx343_probe", .program = kImx343, .run = "Cold", .field = "probe_module_ms", .scale = kMs},
    {.key = "sensor.imx343_config", .program = kImx343, .run = "Cold", .field = "config_set_ms", .scale = kMs},
    {.key = "sensor.imx229_otp", .program = kSensorKit, .run = "BusTime/imx229", .field = "module_info_ms", .scale = kMs},
    None("sensor.imx414_boot", "no run times the IMX414's boot"),
    {.key = "nvm.parse", .program = kNvm, .run = "WholeLayoutModule,I65Module", .field = "real_time"},
    {.key = "run.sensor_stream", .program = kImx343, .run = "Stream/native", .field = "times_real_time"},
    {.key = "run.sensor_stream_arm64", .program = kImx343, .run = "Stream/arm64", .field = "times_real_time"},
    {.key = "model.raw_frame", .program = kRawFrame, .run = "RawFrame*", .field = "real_time"},
    None("heap.imx343", "no run reads the driver's heap"),
    None("heap.imx229", "no run reads the driver's heap"),
    None("heap.imx354", "no run reads the driver's heap"),
    None("heap.imx590", "no run reads the driver's heap"),
    None("mem.imx590_dump", "no run reads the dump's block"),
    {.key = "stack.fsync_task", .program = kCoreStreamArm64, .run = kPhaseB, .field = "unused:BackTolvaneSensor", .note = "the time-of-flight camera's task on board 172, after a second of phase B"},
    {.key = "stack.fake_sensor_core", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:fakeSensorCore"},

    // ---- Issue 27.
    {.key = "ae.metering", .program = k3a, .run = "Within/Metering*", .field = "instructions", .note = "with outlier clipping, the ranking included"},
    None("ae.rank_windows", "counted within metering with clipping; no run sets it apart"),
    {.key = "ae.update", .program = k3a, .run = "Within/StepEITs+Within/Split", .field = "instructions"},
    None("ae.face", "the face bench times a frame; no run counts its instructions"),
    {.key = "ae.flicker", .program = k3a, .run = "Within/Flicker", .field = "instructions"},
    {.key = "awb.frame", .program = k3a, .run = "Within/WhiteBalanceEngine", .field = "instructions"},
    None("ae.slow_sync", "the slow-sync bench times a frame; no run counts its instructions"),
    {.key = "3a.command", .program = k3a, .run = "Command/Post+Command/Dispatch", .field = "instructions", .note = "the caller's post and wait, and the filter's dispatch and handler; the harness's step around them apart"},
    {.key = "run.3a", .program = k3a, .run = "EveryChannelRealTime", .field = "realtime", .note = "a frame of every channel"},
    {.key = "heap.ae_engine", .program = kAeEngine, .run = "Frame", .field = "engine_bytes", .note = "the engine's object"},
    None("heap.face_block", "no run reads the face block's heap"),
    {.key = "heap.awb_engine", .program = kAwbEngine, .run = "AutomaticFrame", .field = "engine_bytes", .note = "the engine's object"},
    None("heap.3a_command_pool", "no run reads the command pool"),
    {.key = "stack.ae", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowAE00", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.aeir", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowAEIR03", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.awb", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowAWBBRGB00", .note = "after a second of the wide stream on board 174"},
    {.key = "alloc.3a_frame", .program = k3a, .run = "Allocations/New,Allocations/Heap", .field = "calls"},

    // ---- Issue 28.
    {.key = "af.frame", .program = kAf, .run = "ProcessFrame/*", .field = "instructions", .note = "the costliest of a scanning, idle and watching frame"},
    None("af.scan_end", "the engine bench times the decision; no run counts its instructions"),
    {.key = "pdaf.chunk", .program = kPixel, .run = "Update/ChunkScalar*", .field = "instructions", .note = "the scalar pass with its finalisation; the scene and controller apart; over: the pixel engine's fixed-point kernels on 36,864 phase samples, 100 native instructions a sample without the focus map and 220 with it; the 8-lane form, emulated natively, costs more"},
    {.key = "blurm.frame", .program = kBlurm, .run = "MarkedFrame/Centre", .field = "instructions"},
    {.key = "af.remote_completion", .program = kPixel, .run = "RemoteCompletion", .field = "instructions"},
    {.key = "run.focus", .program = kFocus, .run = "FocusLoopFrame", .field = "realtime"},
    None("heap.af_history", "no run reads the history's heap"),
    None("heap.af_states", "no run reads the channel states"),
    None("mem.pdaf_pool", "no run reads the 'PDAF' block"),
    None("mem.blur", "no run reads the 'BLUR' block"),
    {.key = "stack.af", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowAFDualPrime", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.pdaf", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowPDAF", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.blurm", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowBlurM00", .note = "after a second of the wide stream on board 174"},
    None("alloc.focus_frame", "no run counts the focus frame's allocator calls"),

    // ---- Issue 29.
    None("lens.isr", "no run counts the lens timers' handlers apart from the tick"),
    None("motion.ring_isr", "no run counts the ring reader's handler"),
    {.key = "lens.tick", .program = kLens, .run = "ControlTick", .field = "instructions"},
    {.key = "lens.supply_voltage", .program = kLens, .run = "SupplyVoltage", .field = "instructions"},
    {.key = "lens.loop_step", .program = kLoop, .run = "LoopStep/*", .field = "instructions/sample"},
    None("lens.stabiliser_targets", "no run counts the targets apart"),
    {.key = "motion.message", .program = kMotion, .run = "MotionMessage", .field = "instructions"},
    {.key = "lens.frame_report", .program = kLens, .run = "FrameReport", .field = "instructions"},
    {.key = "tone.frame", .program = kToneShading, .run = "ToneCurveFrame", .field = "instructions"},
    {.key = "lsc.reused", .program = kToneShading, .run = "ShadingFrame/Reused", .field = "instructions"},
    {.key = "lsc.regenerated", .program = kToneShading, .run = "ShadingFrame/Regenerated", .field = "instructions"},
    {.key = "ltm.engine", .program = kLtm, .run = "PerFrame/Started", .field = "instructions", .note = "engine, driver, filters and the harness's post"},
    None("ltm.driver", "counted with the engine; no run sets the driver apart"),
    {.key = "vis.frame", .program = kMotion, .run = "VisMovingFrame", .field = "instructions"},
    {.key = "run.lens_motion", .program = kMotion, .run = "MotionRealTime", .field = "times_real_time", .note = "a second of samples with the hub's model"},
    None("run.lens_motion_arm64", "no bench runs the lens and motion image on the emulated core"),
    None("heap.lsc", "no run reads the shading filter's heap"),
    {.key = "heap.ltm", .program = kLtm, .run = "Stack", .field = "heap"},
    None("heap.lens_logs", "no run reads the lens logs"),
    None("heap.vis", "no run reads the VIS heap"),
    None("heap.dist_drv", "no run reads a distortion driver's heap"),
    None("heap.tone_shading_six", "no run sets up six channels of tone and shading"),
    {.key = "stack.tone_curve", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowToneCurve00", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.lsc", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowLSC200", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.ltm", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowLTM00", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.lens_controller", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowQ8LensController"},
    {.key = "stack.motion_capture", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowMotionCaptureAOP"},
    None("alloc.motion_sample", "no run counts a sample's allocator calls"),

    // ---- Issue 30.
    {.key = "aicam.empty", .program = kAicam, .run = "EmptySceneFrame/*", .field = "instructions"},
    {.key = "aicam.typical", .program = kFaces, .run = "FaceFrame/DetectionSaliencyAndAttributes", .field = "instructions"},
    {.key = "aicam.worst", .program = kFaces, .run = "FaceFrame/EveryCellPasses*", .field = "instructions", .note = "over: the decoder's and attribute network's work for every coarse cell; not traced further"},
    {.key = "aicam.decoder", .program = kDetector, .run = "Frame/Decoder*", .field = "instructions"},
    {.key = "aicam.saliency", .program = kContainer, .run = "Saliency/*", .field = "instructions"},
    {.key = "aicam.tracker", .program = kTracker, .run = "PerObject/*", .field = "instructions_per_object"},
    {.key = "ncc.frame", .program = kVision, .run = "NccFrame", .field = "instructions"},
    {.key = "vio.operation", .program = kVision, .run = "VioOperation/Frame", .field = "instructions"},
    {.key = "vision.isr", .program = kVision, .run = "VioOperation/Handler", .field = "instructions", .note = "the VIO done handler with its signal; over: not traced"},
    None("client.net_proc_done", "no run counts the AI camera's callback alone; the client's completion bench counts the reply around it"),
    {.key = "vision.eigen16", .program = kVision, .run = "Eigen16", .field = "instructions"},
    {.key = "vision.svd9", .program = kClient, .run = "Decomposition", .field = "instructions/svd9"},
    {.key = "run.vision", .program = kFaces, .run = "FasterThanRealTime", .field = "times_real_time", .note = "over: real time, measured on a machine loaded about 25 on 8 cores"},
    {.key = "alloc.vision_frame", .program = kDetector, .run = "Allocations", .field = "allocations"},
    None("mem.aicam_shared", "no run reads the AI camera's shared block"),
    None("mem.program_blocks", "no run reads the program blocks"),
    None("mem.aicam_record", "no run reads a record's size"),
    None("heap.vision_channel", "no run reads the vision filters' heap"),
    {.key = "stack.aicam", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowAICam", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.vio", .program = kVision, .run = "Stacks", .field = "unused:FlowVio"},
    {.key = "stack.ncc", .program = kVision, .run = "Stacks", .field = "unused:NCC"},
    {.key = "stack.client", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:OmbrelClient"},

    // ---- Issue 31.
    {.key = "graph.algo_routing", .program = kAlgo, .run = "Routing", .field = "instructions/frame", .note = "the stand-alone instance; in the graph the defect-pixel settings add theirs"},
    {.key = "service.motion_lookup", .program = kServices, .run = "Within/attitude", .field = "instructions"},
    {.key = "service.proc_window_set", .program = kWindows, .run = "Within/proc_window_set", .field = "instructions"},
    {.key = "service.proc_window_lookup", .program = kWindows, .run = "Within/lookup", .field = "instructions"},
    {.key = "service.map_absolute_rect", .program = kWindows, .run = "Within/map_absolute_rect", .field = "instructions"},
    {.key = "service.std_table_hit", .program = kServices, .run = "Within/noise_hit", .field = "instructions", .note = "over: not traced"},
    {.key = "service.std_table_miss", .program = kServices, .run = "Within/noise_miss", .field = "instructions"},
    {.key = "service.slot_ready", .program = kServices, .run = "Within/decimation", .field = "instructions", .note = "over: not traced"},
    {.key = "service.dma_section", .program = kServices, .run = "Within/dma_entry", .field = "instructions"},
    {.key = "service.avg_z_pos", .program = kServices, .run = "Within/average_z*", .field = "instructions"},
    {.key = "graph.services_frame", .program = kGraphFrame, .run = "FramePath", .field = "instructions/frame", .note = "every instruction of the test image, an upper bound; over for that reason"},
    {.key = "service.overlays", .program = kOverlays, .run = "BM_SixteenLabelledFaces", .field = "real_time"},
    {.key = "graph.mode_change", .program = kTunables, .run = "ModeChangeTime", .field = "real_time", .note = "with the rig's models"},
    None("graph.reload_tunables", "no run counts the reload's register accesses"),
    {.key = "run.graph", .program = kGraphRig, .run = "StreamThroughTheDoubles", .field = "virtual_over_real"},
    {.key = "heap.graph_channel", .program = kGraph, .run = "Memory", .field = "channel 0 heap bytes", .note = "over: the graph's own buffers at the test image's sizes; not traced"},
    {.key = "heap.graph_wide", .program = kGraph, .run = "Memory", .field = "graph-wide heap bytes", .note = "over: the graph's own buffers at the test image's sizes; not traced"},
    None("mem.graph_shared", "no run reads the graph's shared blocks"),
    None("mem.irpde", "board 172's graph has no bench yet"),
    None("mem.depth_block", "no run reads the depth block"),
    None("mem.register_pool", "lies in 'CONF', whose figure is the engine's"),
    {.key = "mem.mbnr", .program = kPlanning, .run = "MBNRPlanning", .field = "MB_all", .scale = 1e6},
    {.key = "mem.pyramid", .program = kPlanning, .run = "PyramidPlanning", .field = "MB_all", .scale = 1e6},
    {.key = "mem.tiles", .program = kPlanning, .run = "TilePlanning", .field = "MB_all", .scale = 1e6},
    {.key = "obj.graph_tasks", .program = kGraphFrame, .run = "TasksAndResources", .field = "tasks", .note = "the test image with every channel its engine register pool leaves room for (four)"},
    {.key = "obj.graph_resources", .program = kGraphFrame, .run = "TasksAndResources", .field = "resources", .note = "over: the image's resources in all, not the graph's alone"},
    {.key = "alloc.graph_frame", .program = kGraphFrame, .run = "FrameAllocation", .field = "allocations/frame"},

    // ---- Issue 32.
    {.key = "cmd.route", .program = kRoute, .run = "Route/fixed_answer_route", .field = "instructions"},
    {.key = "cmd.zoom", .program = kZoom, .run = "Within/apply_zoom_factor", .field = "instructions"},
    {.key = "cmd.fd_param", .program = kRoute, .run = "FaceDetectionParameters", .field = "instructions"},
    {.key = "cmd.pipeline_frequency", .program = kLife, .run = "PipelineFrequencyRequest/*", .field = "instructions", .note = "with the configurator's clock and dithering; at 120 frames a second the two warnings that six channels reach (about 300 each) are in it"},
    {.key = "cmd.raw_reprocess", .program = kLife, .run = "RawReprocessConfigurationUpdate/*", .field = "instructions", .note = "over: a frame like the one before and one of a new geometry, the larger; by the profile the function, its Q4 layer and their three posts spend 1,300, the capture filter's test double answering them 800, and the kernel's wakes of the answering tasks, each waiting on a list of some 50 semaphores that a wake walks, 4,300"},
    None("alloc.command", "no run counts a channel command's allocator calls"),
    None("run.channel_scenarios", "no bench times the channel scenarios"),
    None("run.channel_scenarios_arm64", "no bench times the channel scenarios on the emulated core"),
    None("mem.command_rows", "no run reads the rows' size"),
    None("heap.controller_meta", "no run reads the pools' heap"),
    {.key = "stack.isp", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:ISP"},

    // ---- Issue 33.
    {.key = "classic.isr", .program = kClassicHw, .run = "Routine_/sif,Routine_/dmadone,Routine_/srcdone,Routine_/sideband,Routine_/axi", .field = "instructions", .note = "the costliest routine; over: the side band's; callgrind loses the routine's return when a device access inside it ends the core's turn and counts the harness's step after it; by the profile the routine, its time-code read and its signal spend 45"},
    {.key = "classic.mipi_callback", .program = kClassicHw, .run = "Routine_/mipi", .field = "instructions", .note = "over: the callback spends 28 and its time-code read 33; the non-image data that completes a frame raises two events, and the bench calls the routine on a task, where each KS_ISRsignal takes the task's path through the kernel (58 each) instead of the interrupt's deferral"},
    {.key = "classic.projector_timer", .program = kProjector, .run = "TimerCallback", .field = "instructions"},
    None("classic.wrapper_frame", "no run counts the classic wrapper's frame"),
    None("classic.wrapper_frame_time", "no run times the classic wrapper's frame"),
    {.key = "classic.projector_control", .program = kProjector, .run = "FrameStart", .field = "instructions"},
    {.key = "classic.vblank_margin", .program = kSchedule, .run = "Within/vblank_margin", .field = "instructions"},
    None("classic.deferred_command", "no run counts a deferred command"),
    None("classic.update_insert", "the schedule bench counts the insertion's instructions, not its moves"),
    None("run.classic", "no bench times the classic line's ten seconds"),
    None("run.classic_arm64", "no bench times the classic line on the emulated core"),
    None("heap.classic_filter", "no run reads a classic filter's heap"),
    None("heap.classic_queues", "no run reads the queues' heap"),
    None("heap.front_pair", "no run reads the front pair's heap"),
    {.key = "stack.front_wrapper", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:ICWrapperDualFront"},
    None("stack.capture_start", "\"Capture_start\" ends before the bench reads the stacks"),
    None("stack.sensor_boot", "\"SensorBootTask\" ends before the bench reads the stacks"),
    None("alloc.classic_frame", "no run counts a classic frame's allocator calls"),

    // ---- Issue 34.
    {.key = "core.isr", .program = kClassicHw, .run = "Routine_/core_*", .field = "instructions", .note = "the costliest routine; over: the AXI routine's, counted past its return as the classic side band's"},
    None("afe.isr", "AFE processing of its own reaches no unit interrupt on the rig"),
    None("vres.isr", "no run counts the vision resize filter's interrupt"),
    None("core.wrapper_frame", "no run counts the core wrapper's frame"),
    {.key = "core.vblank_margin", .program = kCoreMargin, .run = "VBlankMargin", .field = "instructions"},
    {.key = "flow.frame", .program = kFlow, .run = "FlowFrame/intake+FlowFrame/completion", .field = "instructions"},
    {.key = "chronel.live_frame", .program = kChronel, .run = "FilterFrame/*", .field = "instructions"},
    {.key = "sink.frame", .program = kFlow, .run = "SinkFrame", .field = "instructions", .note = "with its checksum"},
    None("vres.frame", "no run counts a vision resize frame"),
    None("core.stats_wait", "no run times the statistics wait"),
    None("core.afe_wait", "no run times the AFE wait"),
    {.key = "model.grey_card", .program = kCoreModels, .run = "GreyCardFrame", .field = "real_time"},
    {.key = "model.direct_copy", .program = kCoreModels, .run = "DirectPathCopy", .field = "real_time"},
    {.key = "run.core_second", .program = kCoreStream, .run = kWideSecond, .field = "wall_us", .note = "the wide camera, configuration 8"},
    {.key = "run.core_second_arm64", .program = kCoreStreamArm64, .run = kWideSecond, .field = "wall_us", .note = "the wide camera, configuration 8"},
    None("run.pair_second", "no bench times the synchronised pair"),
    None("heap.core_queues", "no run reads the queues' heap"),
    {.key = "heap.tof", .program = kCoreStream, .run = kPhaseB, .field = "tof_heap", .note = "board 172: what channel 5's time-of-flight stream start adds to the heap, an upper bound: its configuration select and channel start included, nothing tells the sequencer's calibration copy apart"},
    {.key = "stack.rear_wrapper", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:ICWrapperMultiSyncCams"},
    None("stack.tolvane_recover", "\"TolvaneRecoverTask\" runs only on a time-of-flight camera"),
    {.key = "stack.flow", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowVFlow", .note = "the video flow, after a second of the wide stream on board 174"},
    {.key = "stack.sink", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowSink"},
    {.key = "stack.chronel", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowChronel", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.afe", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowAFEProc00", .note = "after a second of the wide stream on board 174"},
    {.key = "stack.vres", .program = kCoreStreamArm64, .run = kWideSecond, .field = "unused:FlowVisionRes00", .note = "after a second of the wide stream on board 174"},
    None("alloc.core_frame", "no run counts a core frame's allocator calls"),

    // ---- Issue 35.
    {.key = "sensor.quiet_time", .program = kImx4x3, .run = "Instructions/imx403_quiet_10", .field = "instructions", .scale = 0.1, .baseline = "Instructions/imx403_quiet_0", .note = "IMX403: ten rounds less none, over ten; over: the I2C master's staging of its eight writes is in it"},
    {.key = "sensor.imx403_quiet_bus", .program = kImx4x3, .run = "QuietBusTime", .field = "bus_us", .note = "over: eight transfers, the bus busy all 1.12 ms: the board's bus runs near 400 kHz, not the 1 MHz the budget counts"},
    {.key = "sensor.split_pd", .program = kImx4x3, .run = "Instructions/imx503_split_10", .field = "instructions", .scale = 0.1, .baseline = "Instructions/imx503_split_0"},
    {.key = "strobe.projector_frame", .program = kDastro, .run = "Inside/mode+Inside/command+Inside/firing+Inside/interrupt_check", .field = "instructions"},
    {.key = "strobe.temperature", .program = kDastro, .run = "Inside/temperature", .field = "instructions", .note = "the projector's, its reads included"},
    {.key = "strobe.flash", .program = kFlash, .run = "Inside/torch,Inside/pre_flash,Inside/main_flash", .field = "instructions", .note = "the costliest, the bus's staging of its writes included; over for that reason"},
    {.key = "strobe.set_cct", .program = kFlash, .run = "Inside/set_cct", .field = "instructions"},
    None("sensor.register_values", "no run counts the compares"),
    None("sensor.defect_table", "no run counts the compares"),
    {.key = "run.sensors_strobes", .program = kImx353, .run = "Stream/native", .field = "times_real_time", .note = "the IMX356 streaming with its updates"},
    {.key = "heap.imx403", .program = kImx4x3, .run = "QuietBusTime", .field = "imx403_object_bytes", .note = "the driver's object"},
    {.key = "heap.imx503", .program = kImx4x3, .run = "QuietBusTime", .field = "imx503_object_bytes", .note = "the driver's object"},
    None("heap.flash_tables", "no run reads the tables' heap"),
    {.key = "heap.dastro", .program = kDastro, .run = "Construction", .field = "projector_buffers", .note = "its buffers beyond its own object, the heap's block headers included"},
    {.key = "heap.zelkor", .program = kDastro, .run = "Construction", .field = "monitor_own", .note = "its object beyond the peripheral driver's base; it allocates nothing more; over: 280 B beyond the base; not traced further"},

    // ---- Issue 36.
    {.key = "alloc.streaming", .program = kCoreStreamProfiled, .run = "CoreStream.AllocatorCallsOnceStreaming", .field = "allocator_calls", .note = "the whole image over 30 frames of the wide stream on board 174"},
    {.key = "link.i2c_read", .program = kWithAopfw, .run = "HubI2c.AHundredReadsOfTheTemperatureChipAndAWriteOfItsStorage", .field = "worst_i2c_read_us", .note = "the worst of 100 reads of the temperature chip, snooped request to reply"},
    {.key = "link.i2c_read_camera", .program = kWithAopfwProfiled, .run = "WithAopfw.ReadsThroughTheHub", .field = "instructions/reads", .note = "the request, its wait and the reply's intake on the control link; the property's route and log line apart"},
    {.key = "link.halvex_signal", .program = kFaceDepth, .run = "WindowSignal", .field = "instructions", .note = "a signal, over the infrared camera's firing frames beside the real hub"},
    {.key = "run.with_aopfw", .program = kCoreStream, .run = "WithAopfw.TenSecondsOfMotion", .field = "wall_us", .note = "board 172 with the real aopfw, samples every 5 ms"},
    {.key = "run.phase_a_second", .program = kCoreStream, .run = kPhaseA, .field = "wall_us", .note = "phase A: channels 0-4 streaming together"},
    {.key = "run.phase_a_second_arm64", .program = kCoreStreamArm64, .run = kPhaseA, .field = "wall_us", .note = "phase A: channels 0-4 streaming together"},
    {.key = "run.phase_b_second", .program = kCoreStream, .run = kPhaseB, .field = "wall_us", .note = "after a second of phase A: channels 0, 1, 2 and 5"},
    {.key = "run.hostile", .program = kHostileHost, .run = "Messages", .field = "messages_per_second", .note = "4,096 messages from seed 1, boots and main jobs included"},
    {.key = "mem.camera_ram", .program = kCoreStreamArm64, .run = kPhaseB, .field = "ram_in_use", .note = "the image and its data, and the heap's allocated blocks in RAM (stacks included) as its blocks lie, after phase A and a second of phase B"},
    {.key = "mem.extra_172", .program = kCoreStream, .run = kPhaseA, .field = "heap_watermark+shared", .note = "the heap's high-water mark (RAM and extra heap) and the shared blocks after a second of phase A"},
    {.key = "mem.extra_heap", .program = kCoreStream, .run = kPhaseA, .field = "heap_watermark", .note = "the heap's high-water mark over RAM and the extra heap, which bounds the extra heap's"},
    {.key = "mem.host_memory", .program = kCoreStream, .run = kPhaseA, .field = "shared", .note = "the shared blocks after a second of phase A"},
    {.key = "obj.tasks", .program = kCoreStream, .run = kPhaseA, .field = "TaskPool", .note = "board 172, six channels set up, after a second of phase A"},
    {.key = "obj.resources", .program = kCoreStream, .run = kPhaseA, .field = "ResourcePool"},
    {.key = "obj.semaphores_free", .program = kCoreStream, .run = kPhaseA, .field = "SemaphorePool_free"},
    {.key = "obj.signals_free", .program = kCoreStream, .run = kPhaseA, .field = "SignalPool_free"},
    {.key = "obj.timers_free", .program = kCoreStream, .run = kPhaseA, .field = "TimerPool_free"},
    {.key = "stack.every_task", .program = kCoreStreamArm64, .run = "SixPhaseB.ASecondOfPhaseB|WithAopfw.FootprintAfterTheLinks", .field = "least_unused", .note = "the least of every task after phase A and a second of phase B, and after the links' motion, stream and hub reads beside the real aopfw; no hostile messages before"},
    {.key = "stack.after_hostile", .program = kHostileHostArm64, .run = "Messages", .field = "least_unused", .note = "the least of every task after 10,000 messages from seed 3 and the main job after them, since the image's last boot"},
    {.key = "mem.tof_total", .program = kCoreStream, .run = kPhaseB, .field = "tof_heap+tof_shared+tof_static", .note = "the core line's static sequencer (the classic line links none), and the heap and shared memory channel 5's stream start adds, an upper bound as that of channel 5"},
    {.key = "heap.aicam", .program = kAicam, .run = "Heap", .field = "heap", .note = "what its first start and frame add in the vision image; what the graph made it with apart; over: not traced"},
};
// clang-format on

}  // namespace

// The span points straight at the constant array, in the order the rows are written, and nothing
// is copied. Array and texts have static storage, so callers may keep the span and its views for
// the whole run of the program. The table is a compile-time constant, so calling this from another
// file's static initialiser is fine as well.
std::span<const FigureSource> FigureSources() { return kSources; }

}  // namespace q6isp_bench
