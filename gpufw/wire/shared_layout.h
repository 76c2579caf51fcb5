// The records that the GPU firmware shares with the host's GPU driver, byte for byte. The firmware
// and the rig's model of the driver both read them from here.
//
// Every record is little-endian and packed: fields that the layout places off their alignment are
// `base::Le` fields, which either side copies out once. Words that one side polls while the other
// writes them (ring indices, flags) lie aligned and are plain integers, read with `base::ReadOnce`.
//
// Where a record is larger than what this firmware uses, the gaps are `reserved` arrays named after
// their first offset; the work engine and the power side add their fields into those gaps. Offsets
// that the driver does not fix are this tree's own choices and are marked so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace gpufw::wire {

using base::Le;

/// Host rings use 8-bit indices: the low 8 bits of an index word.
inline constexpr uint32_t kRingEntries = 256;
constexpr uint32_t RingIndex(uint32_t word) { return word & (kRingEntries - 1); }
constexpr uint32_t RingNext(uint32_t index) { return RingIndex(index + 1); }
constexpr uint32_t RingCount(uint32_t write, uint32_t read) { return RingIndex(write - read); }
/// The entries that the writer may still fill; one always stays empty.
constexpr uint32_t RingFree(uint32_t read, uint32_t write) { return RingIndex(read - write - 1); }

/// The index words of one ring: the reader owns `read`, the writer owns `write`.
struct GfxRingIndices {
  uint32_t read;
  uint32_t reserved_04[3];
  uint32_t write;
  uint32_t reserved_14[3];
};
static_assert(sizeof(GfxRingIndices) == 32 && offsetof(GfxRingIndices, write) == 16);

// ---- Init data and mappings ------------------------------------------------------------------

inline constexpr uint64_t kInitDataSize = 0x4000;
inline constexpr uint64_t kRegionListSize = 0x4000;
inline constexpr uint64_t kMapPageSize = 0x4000;

/// The header of the 0x4000-byte init block; only these 168 bytes are read.
struct GfxInitData {
  Le<uint64_t> init_sequence;  ///< Firmware address of the power-up sequence (guarded images).
  std::byte reserved_08[8];
  Le<uint64_t> root;      ///< Firmware address of `GfxRootRecord`.
  Le<uint64_t> control;   ///< Firmware address of `GfxControlRecord`.
  Le<uint64_t> map_ring;  ///< Firmware address of `GfxMapRing`.
  std::byte reserved_28[104];
  Le<uint64_t> region_list;  ///< Physical; `GfxInitRegion` rows, 0x4000 bytes.
  Le<uint32_t> region_count;
  std::byte reserved_9c[4];
  Le<uint32_t> host_mapped;  ///< Non-zero: the host has mapped every buffer itself.
  std::byte reserved_a4[4];
};
static_assert(sizeof(GfxInitData) == 168 && offsetof(GfxInitData, region_list) == 0x90 &&
              offsetof(GfxInitData, host_mapped) == 0xA0 &&
              offsetof(GfxInitData, map_ring) == 0x20);

/// A row of the region list and of the map-request ring.
struct GfxInitRegion {
  static constexpr base::Bit kMap{0};  ///< Looked at in the map-request ring only.
  static constexpr base::Bit kCacheable{1};
  static constexpr uint64_t kPhysicalUnit = 4096;

  Le<uint64_t> virtual_address;  ///< Rounded down to 16 KiB.
  Le<uint32_t> physical_units;   ///< In 4 KiB units; the address is rounded down to 16 KiB.
  Le<uint32_t> context;          ///< Guarded images: the context of a secure cache flush.
  Le<uint16_t> pages;            ///< Of 16 KiB.
  Le<uint16_t> flags;
};
static_assert(sizeof(GfxInitRegion) == 20 && offsetof(GfxInitRegion, pages) == 16);

/// Rows that fit the 0x4000-byte region list.
inline constexpr uint32_t kMaxRegionRows = kRegionListSize / sizeof(GfxInitRegion);

struct GfxMapRing {
  uint64_t indices;  ///< Firmware address of `GfxRingIndices`: the firmware reads, the host writes.
  uint64_t rows;     ///< Firmware address of 256 `GfxInitRegion`.
  uint64_t halt_token;  ///< Bits 0-43 of a valid halt request; one more for each reported fault.
  std::byte reserved_18[8];
  uint32_t fault_reported;  ///< Set by the firmware once a fault is reported.
  std::byte reserved_24[12];
  uint32_t
      fault_acknowledged;  ///< Set by the host when it has seen the fault; the firmware clears.
  std::byte reserved_34[4];
};
static_assert(sizeof(GfxMapRing) == 56 && offsetof(GfxMapRing, fault_reported) == 32 &&
              offsetof(GfxMapRing, fault_acknowledged) == 48);

// ---- Host rings ------------------------------------------------------------------------------

/// Ring 0 to 2: work of one data master. Ring 3: device control.
inline constexpr uint32_t kWorkRings = 3, kDeviceControlRing = 3, kHostRings = 4;

/// A work entry of rings 0 to 2.
struct GfxWorkEntry {
  Le<uint32_t> kind;  ///< Must be the ring's data master.
  Le<uint64_t> work_record;
  Le<uint32_t> channel_value;
  uint8_t channel;
  std::byte reserved_11[3];
  uint8_t clean;  ///< Non-zero: clean the work record's first 168 bytes before reading it.
  std::byte reserved_15[19];
};
static_assert(sizeof(GfxWorkEntry) == 40 && offsetof(GfxWorkEntry, channel) == 16 &&
              offsetof(GfxWorkEntry, clean) == 20);

/// The bytes of a work record that the host may ask to have cleaned.
inline constexpr uint64_t kWorkRecordHead = 168;

enum class DeviceControl : uint32_t {
  kSamplingBuffer = 4,
  kSamplingMode = 5,
  kSamplingStart = 6,
  kSamplingStop = 7,
  kRegisterList = 8,
  kCounterGroups = 9,
  kSelectionLists = 10,
  kBufferGrow = 11,
  kDependencyRelease = 12,
  kImmediatePowerDown = 13,
  kPowerEvent12 = 14,
  kPowerEvent13 = 15,
  kContextRelease = 16,
  kReplaceSettings = 17,
  kIgnored18 = 18,
  kIgnored19 = 19,
  kCacheClean = 20,
  kContextFlush = 21,
};
inline constexpr uint32_t kFirstDeviceControl = 4, kLastDeviceControl = 21;

/// A device-control entry of ring 3; `arguments` are read by type through the records below.
struct GfxDeviceControlEntry {
  Le<uint32_t> type;
  std::byte arguments[36];
};
static_assert(sizeof(GfxDeviceControlEntry) == 40);

struct SamplingBufferArguments {  // Type 4.
  Le<uint32_t> type;
  Le<uint64_t> ring;
  Le<uint32_t> ring_size;
  std::byte reserved_10[4];
  Le<uint64_t> area;
  Le<uint32_t> area_size;
  std::byte reserved_20[8];
};
static_assert(sizeof(SamplingBufferArguments) == 40 &&
              offsetof(SamplingBufferArguments, area) == 20);

struct SamplingModeArguments {  // Type 5.
  Le<uint32_t> type;
  Le<uint32_t> interval_us;
  uint8_t mode;
  uint8_t tracking;
  uint8_t options;
  std::byte reserved_0b[29];
};
static_assert(sizeof(SamplingModeArguments) == 40 &&
              offsetof(SamplingModeArguments, options) == 10);

struct CounterGroupArguments {  // Type 9.
  Le<uint32_t> type;
  Le<uint32_t> keep_running;  ///< 0: stop hardware sampling first.
  std::byte reserved_08[4];
  Le<uint64_t> descriptors;  ///< Firmware address of 64-byte `GfxCounterGroupDescriptor`s.
  uint8_t count;
  uint8_t group_control;
  Le<uint16_t> group_control_wide;
  std::byte reserved_18[16];
};
static_assert(sizeof(CounterGroupArguments) == 40 && offsetof(CounterGroupArguments, count) == 20);

struct BufferGrowArguments {  // Type 11.
  Le<uint32_t> type;
  Le<uint32_t> request;
  std::byte reserved_08[4];
  Le<uint32_t> value;
  std::byte reserved_10[4];
  uint8_t queue;
  std::byte reserved_15[19];
};
static_assert(sizeof(BufferGrowArguments) == 40 && offsetof(BufferGrowArguments, queue) == 20);

struct DependencyReleaseArguments {  // Type 12.
  Le<uint32_t> type;
  Le<uint32_t> data_master;
  std::byte reserved_08[4];
  Le<uint64_t> record;  ///< Firmware address; its u32 at byte 128 counts what is outstanding.
  std::byte reserved_14[20];
};
static_assert(sizeof(DependencyReleaseArguments) == 40);
inline constexpr uint64_t kDependencyCountOffset = 128;

struct ValueArguments {  // Types 13 and 17.
  Le<uint32_t> type;
  Le<uint64_t> wide;    ///< Type 17: replaces configuration byte 0x5B4.
  Le<uint32_t> narrow;  ///< Type 17: replaces configuration byte 0x5BC.
  std::byte reserved_10[24];
};
static_assert(sizeof(ValueArguments) == 40);

struct ContextArguments {  // Types 16 and 21.
  Le<uint32_t> type;
  Le<uint64_t> reply;  ///< Firmware address of a u32.
  Le<uint32_t> reply_value;
  Le<uint32_t> value;  ///< Type 16 only.
  uint8_t context;
  std::byte reserved_15[19];
};
static_assert(sizeof(ContextArguments) == 40 && offsetof(ContextArguments, context) == 20);

/// One of the host's counter-group descriptors named by type 9 (64 bytes).
struct GfxCounterGroupDescriptor {
  std::byte reserved_00[8];
  Le<uint64_t> buffer;
  std::byte reserved_10[4];
  Le<uint32_t> size;
  std::byte reserved_18[8];
  Le<uint64_t> second;
  std::byte reserved_28[8];
  Le<uint64_t> third;
  std::byte reserved_38[8];
};
static_assert(sizeof(GfxCounterGroupDescriptor) == 64 &&
              offsetof(GfxCounterGroupDescriptor, third) == 48);

// ---- Firmware log ----------------------------------------------------------------------------

inline constexpr uint32_t kLogQueues = 6;
enum class LogQueue : uint32_t {
  kInterrupt = 0,
  kBackground = 1,
  kSampler = 2,
  kPower = 3,
  kRecovery = 4,
  kException = 5,
};

struct GfxLogEntry {
  static constexpr uint32_t kKind = 2;

  Le<uint32_t> kind;
  Le<uint32_t> part;
  Le<uint32_t> sequence;
  std::byte reserved_0c[44];
};
static_assert(sizeof(GfxLogEntry) == 56);

struct GfxLogText {
  static constexpr uint32_t kKind = 3;
  static constexpr size_t kTextSize = 200;  ///< The terminator included.

  Le<uint32_t> kind;
  Le<uint32_t> number;
  Le<uint64_t> time;
  char text[kTextSize];
};
static_assert(sizeof(GfxLogText) == 216);

// ---- Trace ring ------------------------------------------------------------------------------

struct GfxTraceRecord {
  static constexpr uint32_t kKind = 5;
  static constexpr base::Field kEvent{.shift = 0, .width = 24};
  static constexpr base::Field kThread{.shift = 24, .width = 8};

  Le<uint32_t> kind;
  Le<uint64_t> time;
  Le<uint64_t> arguments[4];
  Le<uint32_t> event_and_thread;
  Le<uint32_t> argument;
  std::byte reserved_34[4];
};
static_assert(sizeof(GfxTraceRecord) == 56 && offsetof(GfxTraceRecord, event_and_thread) == 44);

// ---- Statistics ring -------------------------------------------------------------------------

struct GfxStatsEntry {
  Le<uint32_t> type;
  std::byte values[32];  ///< Placed by type.
  std::byte reserved_24[4];
};
static_assert(sizeof(GfxStatsEntry) == 40);

/// The time accounts of one data master or of the whole GPU.
struct GfxUtilisationAccount {
  Le<uint64_t> idle;  ///< Ticks since the window start.
  Le<uint64_t> idle_since;
  Le<uint64_t> window_start;
  Le<uint32_t> idle_flag;
  Le<uint32_t> busy_percent;
};
static_assert(sizeof(GfxUtilisationAccount) == 32);

struct GfxUtilisationRecord {
  Le<uint32_t> valid;
  GfxUtilisationAccount data_masters[3];
  GfxUtilisationAccount gpu;
};
static_assert(sizeof(GfxUtilisationRecord) == 132 && offsetof(GfxUtilisationRecord, gpu) == 100);

// ---- Counter sampling ------------------------------------------------------------------------

inline constexpr uint32_t kCounterGroupSlots = 18;
inline constexpr uint32_t kMaxSelections = 256;

struct GfxCounterGroupSlot {
  uint8_t configured;
  uint8_t group_control;
  Le<uint16_t> group_control_wide;
  Le<uint32_t> buffer_size;
  Le<uint64_t> addresses[5];  ///< Buffer, then the second to fifth addresses.
  Le<uint32_t> selections[kMaxSelections];
  Le<uint32_t> selection_count;
  std::byte reserved_1076[4];
};
static_assert(sizeof(GfxCounterGroupSlot) == 1080 &&
              offsetof(GfxCounterGroupSlot, selection_count) == 1072);

/// One per-group selection list of the control record.
struct GfxSelectionList {
  Le<uint32_t> count;
  Le<uint32_t> selections[kMaxSelections];
};
static_assert(sizeof(GfxSelectionList) == 1028);

/// An entry of the host's register-write list, applied while counters are sampled.
struct GfxRegWrite {
  static constexpr base::Field kKind{.shift = 0, .width = 6};
  static constexpr base::Field kWordIndex{.shift = 6, .width = 18};
  static constexpr base::Field kAuxiliaryGroup{.shift = 24, .width = 20};
  static constexpr uint32_t kEmpty = 0, kCountedOnly = 1;

  Le<uint64_t> control;
  Le<uint32_t> set;
  Le<uint32_t> clear;
  Le<uint32_t> auxiliary_value;
  Le<uint32_t> pre_write;  ///< A register written 0x100 first; 0 for none.
  std::byte reserved_18;
  uint8_t auxiliary_writes;  ///< 1 to 4; any other count writes none.
  std::byte reserved_1a[6];
};
static_assert(sizeof(GfxRegWrite) == 32 && offsetof(GfxRegWrite, auxiliary_writes) == 25);
inline constexpr uint32_t kMaxRegWrites = 127;

/// A counter descriptor of the counter-sample records; the same bytes as the register-write list.
struct GfxCounterDescriptor {
  static constexpr base::Field kKind{.shift = 0, .width = 6};
  static constexpr base::Field kRawOffset{.shift = 44, .width = 20};
  static constexpr uint32_t kDerived = 0, kRegister = 1;

  Le<uint64_t> control;
  Le<uint64_t> access;  ///< Of a register descriptor.
  Le<uint32_t> source;  ///< Of a derived descriptor; a register descriptor uses its low byte.
  Le<uint32_t> latch;   ///< Of a raw descriptor; 0 for none.
  std::byte reserved_18;
  uint8_t width_code;
  uint8_t slot;
  std::byte reserved_1b[5];
};
static_assert(sizeof(GfxCounterDescriptor) == 32 && offsetof(GfxCounterDescriptor, slot) == 26);

/// Word 0 of a sample block and of a counter-sample record.
namespace sample_header {
inline constexpr uint64_t kFirmwareSampler = 0xFEEDFFFFFFFFC043;
inline constexpr base::Field kSource{.shift = 0, .width = 4};
inline constexpr base::Bit kPresent{6};
inline constexpr base::Field kWords{.shift = 7, .width = 7};
inline constexpr base::Field kDataMaster{.shift = 14, .width = 2};
inline constexpr base::Field kTag{.shift = 16, .width = 32};
inline constexpr base::Field kMagic{.shift = 48, .width = 16};
inline constexpr uint64_t kMagicValue = 0xFEED;
}  // namespace sample_header

/// Bytes of one counter group's record in a sample block.
inline constexpr uint32_t kGroupRecordBytes = 32;

// ---- Root record -----------------------------------------------------------------------------

struct GfxRingPointers {
  uint64_t indices;
  uint64_t entries;
};

/// One of the sixteen memory-range trackers that the GPU's data masters share.
struct GfxRangeTracker {
  uint8_t kind;
  std::byte reserved_01[3];
  Le<uint64_t> address;
  Le<uint32_t> size;
  Le<uint32_t> references;
  Le<uint32_t> owner;  ///< The high operand of the kick word of the work that took it.
};
static_assert(sizeof(GfxRangeTracker) == 24 && offsetof(GfxRangeTracker, references) == 16);

/// A completion event of the finish commands: signalled when `count` reaches `target`.
struct GfxCompletionEvent {
  Le<uint32_t> target;  ///< Set by the host.
  Le<uint32_t> count;
  std::byte reserved_08[8];
};
static_assert(sizeof(GfxCompletionEvent) == 16);

inline constexpr uint32_t kRangeTrackers = 16, kRangeKinds = 256, kCompletionEvents = 256;

/// The root of everything the host shares, named by the init data.
struct GfxRootRecord {
  GfxRingPointers host_rings[kHostRings];  ///< Vertex, pixel and compute work; device control.
  GfxRingPointers event_ring;
  GfxRingPointers log;         ///< Six index blocks; 6 x 256 `GfxLogEntry`.
  GfxRingPointers trace;       ///< 256 `GfxTraceRecord`.
  GfxRingPointers statistics;  ///< 256 `GfxStatsEntry`.
  std::byte reserved_80[0x50];
  uint64_t data_master_states[3];  ///< Vertex, pixel, compute.
  uint64_t power_record;
  uint64_t fault_record;
  std::byte firmware_queue_area[0x7A4 - 0xF8];
  std::byte reserved_7a4[4];
  Le<uint64_t> utilisation;  ///< `GfxUtilisationRecord`.
  std::byte reserved_7b0[8];
  uint64_t configuration;  ///< `GfxConfigRecord`.
  uint64_t log_texts;      ///< 6 x 256 `GfxLogText`.
  std::byte reserved_7c8[0x18];
  Le<uint32_t> log_sequence[kLogQueues];
  Le<uint32_t> log_messages[kLogQueues];  ///< Also counts what was dropped.
  std::byte reserved_810[0x14];
  /// Written to the GPU at every power-up, low 40 bits.
  Le<uint64_t> power_up_base;
  Le<uint64_t> parameter_buffers;
  std::byte reserved_834[4];
  Le<uint64_t> sample_ring;
  Le<uint32_t> sample_ring_size;
  uint8_t sampling_enabled;
  uint8_t sampling_mode;  ///< 1: the firmware's sampler; 2 to 4: counter-sample ring modes.
  uint8_t tracking_flags;
  uint8_t sampling_options;
  Le<uint32_t> sampling_interval;  ///< Ticks.
  std::byte reserved_84c[4];
  union {
    GfxRegWrite register_writes[kMaxRegWrites];
    GfxCounterDescriptor counter_descriptors[kMaxRegWrites];
  };
  Le<uint32_t> register_write_count;
  Le<uint32_t> unapplied_or_descriptors;  ///< Unapplied writes; also the descriptor count.
  Le<uint64_t> work_area;  ///< Also the previous-values array of the counter samples.
  Le<uint32_t> work_area_size;
  std::byte reserved_1844[4];
  GfxCounterGroupSlot counter_groups[kCounterGroupSlots];
  Le<uint32_t> saved_power_words[7];
  std::byte reserved_6454[0x0C];
  GfxRangeTracker trackers[kRangeTrackers];
  Le<uint32_t> trackers_in_use;
  Le<uint32_t> trackers_of[3][3];  ///< Per data master and sub-queue.
  Le<uint16_t> trackers_of_kind[kRangeKinds];
  std::byte reserved_6808[8];
  GfxCompletionEvent completion_events[kCompletionEvents];
};
static_assert(offsetof(GfxRootRecord, power_up_base) == 0x824);
static_assert(offsetof(GfxRootRecord, event_ring) == 0x40 && offsetof(GfxRootRecord, log) == 0x50 &&
              offsetof(GfxRootRecord, trace) == 0x60 &&
              offsetof(GfxRootRecord, statistics) == 0x70 &&
              offsetof(GfxRootRecord, data_master_states) == 0xD0 &&
              offsetof(GfxRootRecord, fault_record) == 0xF0 &&
              offsetof(GfxRootRecord, utilisation) == 0x7A8 &&
              offsetof(GfxRootRecord, configuration) == 0x7B8 &&
              offsetof(GfxRootRecord, log_texts) == 0x7C0 &&
              offsetof(GfxRootRecord, log_sequence) == 0x7E0 &&
              offsetof(GfxRootRecord, log_messages) == 0x7F8 &&
              offsetof(GfxRootRecord, parameter_buffers) == 0x82C &&
              offsetof(GfxRootRecord, sample_ring) == 0x838 &&
              offsetof(GfxRootRecord, sampling_options) == 0x847 &&
              offsetof(GfxRootRecord, sampling_interval) == 0x848 &&
              offsetof(GfxRootRecord, register_writes) == 0x850 &&
              offsetof(GfxRootRecord, register_write_count) == 0x1830 &&
              offsetof(GfxRootRecord, work_area) == 0x1838 &&
              offsetof(GfxRootRecord, counter_groups) == 0x1848 &&
              offsetof(GfxRootRecord, saved_power_words) == 0x6438 &&
              offsetof(GfxRootRecord, trackers) == 0x6460 &&
              offsetof(GfxRootRecord, trackers_in_use) == 0x65E0 &&
              offsetof(GfxRootRecord, trackers_of_kind) == 0x6608 &&
              offsetof(GfxRootRecord, completion_events) == 0x6810);

/// The state and halt words of the fault record.
struct GfxFaultRecord {
  static constexpr uint32_t kNone = 0, kRecoverable = 1, kHalted = 2;
  static constexpr uint32_t kNoSubqueue = 0xFFFFFFFF;

  uint32_t state;
  uint32_t halt_request;
  uint32_t halts[3];  ///< Fatal faults with a vertex, pixel or compute halt.
  uint32_t fatal;
  uint32_t hang_found;
  uint32_t hang_selected;  ///< The hung ordering class's selected value.
  uint32_t subqueue_found;
  uint32_t subqueue;
  uint32_t data_master_found;
  uint32_t data_master;  ///< 0 vertex, 1 pixel, 2 compute.
  std::byte reserved_30[0x10];
};
static_assert(sizeof(GfxFaultRecord) == 0x40 && offsetof(GfxFaultRecord, fatal) == 20 &&
              offsetof(GfxFaultRecord, subqueue) == 36 &&
              offsetof(GfxFaultRecord, data_master) == 44);

/// What the firmware keeps of one thermal sensor's programming.
struct GfxSensorSettings {
  static constexpr uint32_t kCalibrationWords = 21, kAlarms = 6;

  uint32_t calibration_count;
  uint32_t calibration[kCalibrationWords];
  uint32_t mode;        ///< 2 bits.
  uint32_t alarm_mask;  ///< Alarms 0 to 5.
  uint32_t thresholds[kAlarms];
};
static_assert(sizeof(GfxSensorSettings) == 120);

/// A sensor's last reading: whole degrees, accumulated reading, sample count, lowest and highest
/// code.
struct GfxSensorReading {
  uint32_t temperature;
  uint32_t accumulated;
  uint32_t samples;
  uint32_t lowest;
  uint32_t highest;
};
static_assert(sizeof(GfxSensorReading) == 20);

/// One performance controller: a filter, an integrator and the mapping of its output onto a
/// performance limit in hundredths of a state.
struct GfxControllerBlock {
  int32_t max_steps;
  uint32_t alternate_enable;
  uint32_t alternate_threshold;
  float alpha, alternate_alpha;
  float gain, alternate_gain;
  float integral_gain, alternate_integral_gain;
  float minimum, maximum;
  float proportional_gain, alternate_proportional_gain;
  float output_scale;
  int32_t floor, ceiling;
  uint32_t base;
  int32_t target_offset;
  float filtered;
  uint32_t target;
  uint32_t last_input;
  float error, integrator, output;
  float override_output;  ///< 0: none.
  uint32_t limit;
  uint32_t fixed_limit;  ///< 0: the computed limit.
  float in_use[4];       ///< Alpha, gain, integral and proportional gains of the last step.
};
static_assert(sizeof(GfxControllerBlock) == 124 && offsetof(GfxControllerBlock, target) == 76 &&
              offsetof(GfxControllerBlock, limit) == 100);

/// An averaging filter of the averaged-power controller.
struct GfxAveragingFilter {
  float value;
  uint32_t limit;
  uint32_t threshold;
  int32_t max_steps;
  float alpha;
  float gain;
  std::byte reserved_18[8];
};
static_assert(sizeof(GfxAveragingFilter) == 32);

/// The power record: written by "kvr_power", with the host's power settings and the busy marks.
struct GpuPowerRecord {
  /// The record holds eight sensors, whatever the sensor block has.
  static constexpr uint32_t kSensors = 8;
  static constexpr uint32_t kHarrowWords = 16;

  uint32_t started;
  uint32_t period_ms;  ///< P, at least 1.
  uint32_t sequence;   ///< Odd while the firmware updates the record.
  uint32_t mode;       ///< 0 one state, 1 dithering, 2 duty-cycled power gating.
  uint32_t state;      ///< `power_state`.
  Le<float> high_fraction;
  uint32_t off_delay;  ///< Ticks.
  Le<uint64_t> low_part_end;
  Le<uint64_t> last_switch;
  uint32_t low_state;
  uint32_t high_state;
  uint32_t selector;       ///< 0 low, 1 high.
  uint32_t current_state;  ///< 0: the GPU is off.
  uint32_t limit_results[5];
  uint32_t limit;  ///< Hundredths of a state.
  Le<float> average_frequency;
  uint64_t change_start;
  uint64_t change_end;
  uint64_t accounted;
  uint64_t state_ticks[16];
  std::byte reserved_0f0[0x190 - 0xF0];
  float power_weights[16];  ///< By state: the estimate without the hardware counters.
  std::byte reserved_1d0[0x250 - 0x1D0];
  uint32_t residency_on;
  uint32_t temperature;  ///< Die temperature, whole °C.
  uint32_t estimate;     ///< Power estimate of the last period, energy per µs.
  uint32_t residency_stamp;
  uint32_t residency[16];
  std::byte reserved_02a0[0x6E8 - 0x2A0];
  GfxControllerBlock host_run;
  std::byte reserved_0764[4];
  GfxControllerBlock power_limit;
  std::byte reserved_07e4[4];
  uint32_t utilisation_default;  ///< Percent: threshold and default target.
  GfxControllerBlock utilisation;
  std::byte reserved_0868[8];
  float minimum_divisor;
  float minimum_floor, minimum_ceiling;
  uint32_t minimum_multiplier;
  std::byte reserved_0880[4];
  uint32_t minimum_input;
  std::byte reserved_0888[4];
  uint32_t minimum_limit;
  uint32_t minimum_fixed;
  std::byte reserved_0894[0x8AC - 0x894];
  uint32_t residency_slot;
  uint32_t residency_slots[12];
  uint32_t thermal_controller_active;
  uint32_t controller_sensors;  ///< Sensors of the thermal controller.
  uint32_t thermal_release;     ///< Hundredths of a degree.
  GfxControllerBlock thermal;
  std::byte reserved_0968[0x9F8 - 0x968];
  uint32_t frequency_limit;
  std::byte reserved_09fc[4];
  uint32_t averaged_enable;
  uint32_t filter_count;
  uint32_t default_budget;
  uint32_t filtered_budget;
  uint32_t host_budget;
  uint32_t budget_filter;  ///< The averaging filter that lowered the budget, plus 1; 0 none.
  float smoother_value, smoother_alpha, smoother_gain;
  int32_t smoother_max_steps;
  GfxAveragingFilter filters[5];
  GfxControllerBlock averaged;
  std::byte reserved_0b44[4];
  uint32_t soc_hot_sensors;
  uint32_t soc_hot_threshold;  ///< Degrees Celsius.
  uint32_t soc_hot_alarm;      ///< 0 to 7.
  std::byte reserved_0b54[4];
  GfxSensorReading readings[kSensors];
  uint32_t levels[kSensors];
  uint32_t enabled_sensors;
  uint32_t sensor_state;  ///< From this performance state up, block word 0x0C is set.
  GfxSensorSettings sensors[kSensors];
  uint32_t latched_alarms[kSensors];
  uint32_t host_flag;                   ///< Set by power event 13; reloads the coefficients.
  uint32_t harrow_words[kHarrowWords];  ///< Copied into the power controller at power-up.
  Le<uint64_t> coefficients[8];
  std::byte reserved_1084[4];
  Le<uint32_t> gpu_idle;
  Le<uint64_t> previous_tick;
  Le<uint64_t> current_tick;
  Le<uint64_t> next_tick;
  Le<uint64_t> busy_since;
  Le<uint64_t> idle_since;
  Le<uint64_t> power_up_time;
  Le<uint64_t> power_down_time;
  Le<uint32_t> busy_total;
  Le<uint32_t> period_ticks;  ///< Length of the last period.
  Le<uint32_t> power_management;
  Le<uint32_t> second_coefficients;  ///< Also enables the coefficient load of event 12.
  Le<float> core_leakage;            ///< L1.
  Le<float> rail_leakage;            ///< L2.
  std::byte reserved_10dc[4];
  Le<float> energy;  ///< Accumulated, in millionths of the estimate's unit.
  Le<uint32_t> duty_requested;
  Le<uint64_t> duty_requested_at;
  Le<uint32_t> power_ups;
  Le<uint64_t> energy_total;
  std::byte reserved_10fc[4];
};
static_assert(
    offsetof(GpuPowerRecord, controller_sensors) == 0x8E4 &&
    offsetof(GpuPowerRecord, soc_hot_sensors) == 0xB48 &&
    offsetof(GpuPowerRecord, soc_hot_alarm) == 0xB50 &&
    offsetof(GpuPowerRecord, readings) == 0xB58 && offsetof(GpuPowerRecord, levels) == 0xBF8 &&
    offsetof(GpuPowerRecord, enabled_sensors) == 0xC18 &&
    offsetof(GpuPowerRecord, sensors) == 0xC20 &&
    offsetof(GpuPowerRecord, latched_alarms) == 0xFE0 &&
    offsetof(GpuPowerRecord, harrow_words) == 0x1004 &&
    offsetof(GpuPowerRecord, current_state) == 0x38 && offsetof(GpuPowerRecord, limit) == 0x50 &&
    offsetof(GpuPowerRecord, change_start) == 0x58 &&
    offsetof(GpuPowerRecord, state_ticks) == 0x70 &&
    offsetof(GpuPowerRecord, residency_on) == 0x250 &&
    offsetof(GpuPowerRecord, temperature) == 0x254 &&
    offsetof(GpuPowerRecord, residency) == 0x260 &&
    offsetof(GpuPowerRecord, thermal_controller_active) == 0x8E0 &&
    offsetof(GpuPowerRecord, budget_filter) == 0xA14 &&
    offsetof(GpuPowerRecord, host_run) == 0x6E8 && offsetof(GpuPowerRecord, power_limit) == 0x768 &&
    offsetof(GpuPowerRecord, utilisation) == 0x7EC &&
    offsetof(GpuPowerRecord, minimum_divisor) == 0x870 &&
    offsetof(GpuPowerRecord, minimum_limit) == 0x88C &&
    offsetof(GpuPowerRecord, residency_slot) == 0x8AC &&
    offsetof(GpuPowerRecord, thermal) == 0x8EC &&
    offsetof(GpuPowerRecord, frequency_limit) == 0x9F8 &&
    offsetof(GpuPowerRecord, averaged_enable) == 0xA00 &&
    offsetof(GpuPowerRecord, filters) == 0xA28 && offsetof(GpuPowerRecord, averaged) == 0xAC8 &&
    offsetof(GpuPowerRecord, estimate) == 0x258 &&
    offsetof(GpuPowerRecord, coefficients) == 0x1044 &&
    offsetof(GpuPowerRecord, second_coefficients) == 0x10D0 &&
    offsetof(GpuPowerRecord, core_leakage) == 0x10D4 &&
    offsetof(GpuPowerRecord, current_tick) == 0x1094 &&
    offsetof(GpuPowerRecord, power_up_time) == 0x10B4 &&
    offsetof(GpuPowerRecord, period_ticks) == 0x10C8 &&
    offsetof(GpuPowerRecord, duty_requested) == 0x10E4 &&
    offsetof(GpuPowerRecord, power_ups) == 0x10F0);
static_assert(sizeof(GpuPowerRecord) == 4352 && offsetof(GpuPowerRecord, busy_since) == 0x10A4 &&
              offsetof(GpuPowerRecord, idle_since) == 0x10AC &&
              offsetof(GpuPowerRecord, busy_total) == 0x10C4 &&
              offsetof(GpuPowerRecord, power_management) == 0x10CC);

// ---- Configuration record --------------------------------------------------------------------

inline constexpr uint32_t kWindowRows = 13;
/// The main GPU register block.
inline constexpr uint32_t kMainWindow = 3;

struct GfxWindowRow {
  Le<uint64_t> physical;
  Le<uint64_t> virtual_address;
  Le<uint32_t> size;
  std::byte reserved_14[4];
};
static_assert(sizeof(GfxWindowRow) == 24);

/// The host's settings for the firmware, named by the root record.
struct GfxConfigRecord {
  static constexpr uint32_t kBankValues = 18;

  std::byte reserved_000[0x50];
  /// Written into the two register banks at every power-up.
  Le<uint64_t> bank_a_values[kBankValues];
  std::byte reserved_0e0[0x110 - 0xE0];
  Le<uint64_t> bank_b_values[kBankValues];
  std::byte reserved_1a0[0x1C0 - 0x1A0];
  GfxWindowRow windows[kWindowRows];
  std::byte reserved_2f8[0x314 - 0x2F8];
  Le<uint32_t> completion_wait;  ///< 0: every completion record counts as ready.
  std::byte reserved_318[0x348 - 0x318];
  Le<uint32_t> sleep_block_value;  ///< Written into the sleep block at every power-up.
  std::byte reserved_34c[0x360 - 0x34C];
  Le<uint32_t> second_fault_kind;  ///< Non-zero: fault status bit 34 counts as well as bit 35.
  Le<uint32_t> fatal_poll_timeout;
  std::byte reserved_368[0x370 - 0x368];
  Le<uint32_t> arbitration;  ///< Bit 0: the firmware writes no arbitration register.
  std::byte reserved_374[0x38C - 0x374];
  /// Non-zero: the power-up selects a trace register.
  Le<uint32_t> trace_select;
  std::byte reserved_390[0x3D4 - 0x390];
  Le<uint64_t> sampling_settings;
  Le<uint32_t> counter_groups;
  std::byte reserved_3e0[0x598 - 0x3E0];
  /// Bit n set: data master n (vertex, pixel, compute) runs on its first sub-queue alone.
  Le<uint32_t> single_subqueue;
  Le<uint32_t> subqueue_masks[3];  ///< Vertex, pixel, compute.
  /// Bit n set: the firmware sends no stop list to data master n. This tree's choice of offset.
  Le<uint32_t> disabled_data_masters;
  std::byte reserved_5ac[0x5B4 - 0x5AC];
  Le<uint64_t> replaceable_wide;  ///< Replaced by device-control type 17.
  Le<uint32_t> replaceable_narrow;
  std::byte reserved_5c0[0x5CC - 0x5C0];
  Le<uint32_t> wrapper_option;
  Le<uint64_t> time_offset;
  /// Non-zero: the power-up writes register group 4 (gpufw_a and gpufw_b).
  Le<uint32_t> register_group_option;
  // This tree's choices of offset from here on.
  Le<uint32_t>
      leak_check;  ///< Non-zero: pages that a finished render's buffer did not return stop.
  Le<uint32_t> arbitration_option;   ///< Option word c of the power-up.
  Le<uint32_t> lane_option;          ///< Option word o: the default lanes.
  Le<uint32_t> power_up_options[6];  ///< Options A to F of the power-up.
  Le<uint64_t> power_controller_base;
  // The power side's settings, from here on.
  Le<uint32_t> power_management[2];  ///< Both non-zero: the firmware manages the GPU's power.
  Le<uint32_t> power_gating;         ///< Non-zero: the GPU may be powered off.
  Le<uint32_t> performance_states;   ///< N, 1 to 15; state 0 is off.
  Le<uint32_t> frequencies[16];      ///< MHz, by performance state.
  Le<uint32_t> core_mv[16];          ///< V1, by performance state.
  Le<uint32_t> rail_mv[16];          ///< V2, by performance state.
  Le<float> leakage_weight[16];      ///< G, by performance state.
  Le<float> rail_ratio[16];          ///< K, by performance state.
  Le<uint32_t> threshold_mv;         ///< VT: below it the second rail is modelled apart.
  Le<uint32_t> pre_inactive_handshake;
  Le<uint32_t> drop_pre_inactive;
  Le<uint32_t> hold_release_us;  ///< 0: the default delay.
  Le<uint32_t> long_hold_release;
  Le<uint32_t> sleep_status_poll;
  Le<uint32_t> status_before_sleep;
  Le<uint32_t> wrapper_bit_on_wake;
  Le<uint64_t> wake_time_offset;
  /// Non-zero: a power-down leaves the power-down time and the running state as they were.
  Le<uint32_t> timing_restore;
  /// Non-zero: the power-down's wait for the contexts also ends on a halt or a fault.
  Le<uint32_t> alternative_stop_test;
  Le<uint32_t> power_table[16];    ///< T: percent of the maximum power by state, ascending.
  Le<uint32_t> progress_interval;  ///< µs between progress checks.
  // The periodic check's settings; a period of 0 turns its task off.
  Le<uint32_t> check_enabled;           ///< Non-zero: the periodic check runs.
  Le<uint32_t> check_period;            ///< Checks between the main tasks.
  Le<uint32_t> utilisation_period;      ///< Checks between utilisation windows.
  Le<uint32_t> progress_checking;       ///< Non-zero: hung work is looked for.
  Le<uint32_t> time_slicing;            ///< Non-zero: channels take turns by GPU time.
  Le<uint32_t> context_command_period;  ///< Checks between context maintenance commands.
  Le<uint32_t> arbitration_test_mode;   ///< Bits 0 to 2 keep test modes off.
  Le<uint32_t> weight_routing_period;
  Le<uint32_t> random_state_period;  ///< Checks between random performance states.
  Le<uint32_t> usc_pipes;            ///< Pipes that a pipe dump shows.
  std::byte reserved_7f4[0x7FC - 0x7F4];
  /// Non-zero: a pixel finish whose work is done but stored nothing marks a partial render in
  /// the pixel unit and waits for its store event; the next pixel start clears the mark.
  Le<uint32_t> pixel_partial_render;
};
static_assert(offsetof(GfxConfigRecord, power_management) == 0x608 &&
              offsetof(GfxConfigRecord, frequencies) == 0x618 &&
              offsetof(GfxConfigRecord, threshold_mv) == 0x758 &&
              offsetof(GfxConfigRecord, wake_time_offset) == 0x778);
static_assert(offsetof(GfxConfigRecord, bank_a_values) == 0x50 &&
              offsetof(GfxConfigRecord, bank_b_values) == 0x110 &&
              offsetof(GfxConfigRecord, sleep_block_value) == 0x348 &&
              offsetof(GfxConfigRecord, trace_select) == 0x38C &&
              offsetof(GfxConfigRecord, register_group_option) == 0x5D8 &&
              sizeof(GfxConfigRecord) == 0x800);
static_assert(offsetof(GfxConfigRecord, windows) == 0x1C0 &&
              offsetof(GfxConfigRecord, completion_wait) == 0x314 &&
              offsetof(GfxConfigRecord, second_fault_kind) == 0x360 &&
              offsetof(GfxConfigRecord, arbitration) == 0x370 &&
              offsetof(GfxConfigRecord, single_subqueue) == 0x598 &&
              offsetof(GfxConfigRecord, subqueue_masks) == 0x59C &&
              offsetof(GfxConfigRecord, sampling_settings) == 0x3D4 &&
              offsetof(GfxConfigRecord, counter_groups) == 0x3DC &&
              offsetof(GfxConfigRecord, replaceable_wide) == 0x5B4 &&
              offsetof(GfxConfigRecord, wrapper_option) == 0x5CC &&
              offsetof(GfxConfigRecord, time_offset) == 0x5D0 &&
              offsetof(GfxConfigRecord, leak_check) == 0x5DC &&
              offsetof(GfxConfigRecord, pixel_partial_render) == 0x7FC);

// ---- Control record --------------------------------------------------------------------------

/// The host's second record: settings it may change at any time, and the firmware's state words.
struct GfxControlRecord {
  static constexpr uint32_t kTraceWords = 5;

  uint32_t trace_enable[kTraceWords];
  uint32_t ask_host;  ///< Non-zero: a vertex stall always asks the host for memory first.
  uint32_t compute_command_period;  ///< Checks between preemptions of all compute work.
  std::byte reserved_01c[0x04];
  uint32_t duty_off_us;  ///< The powered-off part of a duty cycle, µs; 0 for the limit's share.
  uint32_t pipe_dump;    ///< Non-zero: the next check logs the pipes' state, then clears it.
  uint32_t immediate_power_down;  ///< Set by device-control type 13.
  /// One byte for each of the five arbitration registers: its lowest set bit / 2 names the unit
  /// whose weights it follows, 0 none.
  uint8_t weight_routing[5];
  std::byte reserved_031[0x07];
  uint32_t drain_timeout;     ///< Of the counter drain; 0 for the default.
  uint32_t estimator_shift;   ///< Power estimator's scale, 13 to 21; 0 for 15.
  uint32_t arbitration_test;  ///< 1: random weights every `arbitration_test_value` checks; 2: once.
  uint32_t arbitration_test_value;
  uint32_t custom_arbitration;  ///< Non-zero: the levels and weights below, applied once.
  uint32_t arbitration_weights;
  uint32_t arbitration_levels;
  uint16_t time_slice;  ///< The arbitration units' default time slice.
  uint16_t time_slices[2];
  Le<uint32_t> pipe_trace;      ///< Non-zero: the progress check traces the pipe registers.
  Le<uint32_t> thread_reset;    ///< Non-zero: a fatal fault resets the firmware threads' work.
  Le<uint32_t> averaged_power;  ///< The averaged-power controller's filtered power.
  Le<uint32_t> data_master_command_period;
  Le<uint32_t> sample_read_offset;   ///< Host; bytes.
  Le<uint32_t> sample_write_offset;  ///< Firmware; bytes.
  std::byte reserved_072[0x100 - 0x72];
  /// The register-write list that type 8 loads. This tree's choice of offset.
  uint32_t register_write_count;
  std::byte reserved_104[0x0C];
  GfxRegWrite register_writes[kMaxRegWrites];
  std::byte reserved_10f0[0x58A4 - 0x10F0];
  uint32_t power_down_veto;
  uint32_t averaged_budget;
  uint32_t host_cap_a;  ///< Hundredths of a state; 0 keeps the GPU off.
  uint32_t host_cap_b;
  float averaged_target_override;  ///< 0: none.
  uint32_t averaged_fixed_limit;
  uint32_t averaged_reload;  ///< Cleared when taken.
  uint32_t filter_count;
  uint32_t final_window;
  float final_integral_gain, final_proportional_gain;
  int32_t final_floor;
  uint32_t smoother_window;
  struct {
    uint32_t limit, threshold, window;
  } filters[5];
  uint32_t utilisation_target;  ///< 0: the default.
  uint32_t utilisation_fixed;
  uint32_t minimum_input;
  uint32_t minimum_fixed;
  uint32_t thermal_reload;                   ///< Cleared when taken.
  uint32_t thermal_target, thermal_release;  ///< Hundredths of a degree.
  int32_t thermal_offset;
  float thermal_proportional_gain, thermal_integral_gain;
  float thermal_override;
  uint32_t thermal_fixed;
  uint32_t power_limit_reload;  ///< Cleared when taken.
  uint32_t power_limit_target;
  float power_limit_proportional_gain, power_limit_integral_gain;
  float power_limit_override;
  uint32_t power_limit_fixed;
  uint32_t controller_coefficients[16];  ///< Loaded by power event 12.
  Le<uint64_t> estimator_coefficients[8];
  uint32_t lowest_state;  ///< The lowest performance state since the host cleared it.
  /// Bit i: lane setting i (0 to 29) replaces its default at power-up and in the progress check.
  uint32_t lane_overrides;
  uint8_t lane_values[30];
  std::byte reserved_5a02[2];
  uint32_t lane_enable_b;
  uint32_t lane_enable_a;
  uint32_t banner_printed;
  std::byte reserved_5a10[0x7A10 - 0x5A10];
  uint32_t immediate_request;  ///< Cleared by an immediate power-down.
  std::byte reserved_7a14[4];
  uint32_t kick_busy;
  uint32_t awake;  ///< 1 after a wake, 0 before a sleep.
  uint32_t firmware_ready;
  uint32_t current_state;  ///< The GPU's performance state; 0 while it is off.
  uint32_t sleeping;       ///< Cleared before the power controller sleeps.
  Le<uint64_t> energy_total;
  uint32_t initialisation_request;
  std::byte reserved_7a38[8];
  /// The per-group selection lists that type 10 loads. This tree's choice of offset.
  GfxSelectionList selection_lists[kCounterGroupSlots];
};
static_assert(offsetof(GfxControlRecord, ask_host) == 0x14 &&
              offsetof(GfxControlRecord, immediate_power_down) == 0x28 &&
              offsetof(GfxControlRecord, drain_timeout) == 0x38 &&
              offsetof(GfxControlRecord, time_slice) == 0x54 &&
              offsetof(GfxControlRecord, pipe_trace) == 0x5A &&
              offsetof(GfxControlRecord, compute_command_period) == 0x18 &&
              offsetof(GfxControlRecord, duty_off_us) == 0x20 &&
              offsetof(GfxControlRecord, pipe_dump) == 0x24 &&
              offsetof(GfxControlRecord, weight_routing) == 0x2C &&
              offsetof(GfxControlRecord, arbitration_test) == 0x40 &&
              offsetof(GfxControlRecord, data_master_command_period) == 0x66 &&
              offsetof(GfxControlRecord, thread_reset) == 0x5E &&
              offsetof(GfxControlRecord, sample_read_offset) == 0x6A &&
              offsetof(GfxControlRecord, sample_write_offset) == 0x6E &&
              offsetof(GfxControlRecord, register_writes) == 0x110 &&
              offsetof(GfxControlRecord, power_down_veto) == 0x58A4 &&
              offsetof(GfxControlRecord, banner_printed) == 0x5A0C &&
              offsetof(GfxControlRecord, kick_busy) == 0x7A18 &&
              offsetof(GfxControlRecord, firmware_ready) == 0x7A20 &&
              offsetof(GfxControlRecord, initialisation_request) == 0x7A34 &&
              offsetof(GfxControlRecord, selection_lists) == 0x7A40);

static_assert(offsetof(GfxControlRecord, custom_arbitration) == 0x48 &&
              offsetof(GfxControlRecord, time_slice) == 0x54 &&
              offsetof(GfxControlRecord, estimator_shift) == 0x3C &&
              offsetof(GfxControlRecord, host_cap_a) == 0x58AC &&
              offsetof(GfxControlRecord, filters) == 0x58D8 &&
              offsetof(GfxControlRecord, utilisation_target) == 0x5914 &&
              offsetof(GfxControlRecord, thermal_reload) == 0x5924 &&
              offsetof(GfxControlRecord, power_limit_fixed) == 0x5958 &&
              offsetof(GfxControlRecord, averaged_power) == 0x62 &&
              offsetof(GfxControlRecord, controller_coefficients) == 0x595C &&
              offsetof(GfxControlRecord, estimator_coefficients) == 0x599C &&
              offsetof(GfxControlRecord, lowest_state) == 0x59DC &&
              offsetof(GfxControlRecord, lane_overrides) == 0x59E0 &&
              offsetof(GfxControlRecord, lane_values) == 0x59E4 &&
              offsetof(GfxControlRecord, lane_enable_b) == 0x5A04 &&
              offsetof(GfxControlRecord, lane_enable_a) == 0x5A08 &&
              offsetof(GfxControlRecord, current_state) == 0x7A24);

// ---- Guarded images --------------------------------------------------------------------------

/// An entry of the host's power-up init sequence, ended by kind 0.
struct GfxInitSequenceEntry {
  enum Kind : uint32_t { kEnd = 0, kWrite32 = 1, kWrite64 = 2, kWriteShifted = 3 };

  Le<uint64_t> value;
  Le<uint32_t> offset;  ///< In the main register block.
  Le<uint32_t> shift;   ///< Kind 3; modulo 64.
  Le<uint32_t> kind;
  std::byte reserved_14[4];
};
static_assert(sizeof(GfxInitSequenceEntry) == 24);

/// Where a guarded image finds the host's mapping of a physical address that the host names.
inline constexpr uint64_t kHostMappedBase = 0xFFFFF00000000000;

}  // namespace gpufw::wire

namespace gpufw::wire {

/// Where each data master's state record keeps the words that the utilisation accounts read.
struct DataMasterStateWords {
  uint32_t submitted;  ///< Submitted-work count.
  uint32_t counted;    ///< Work of counted channels.
  uint32_t lanes[3];   ///< Lane-occupancy words, one byte per priority level.
  uint32_t lane_words;
};
inline constexpr DataMasterStateWords kDataMasterStateWords[3] = {
    {0x1180, 0x1194, {0x1184}, 1},
    {0x1068, 0x107C, {0x106C}, 1},
    {0xFAC, 0xFC0, {0xFB0, 0xFB4, 0xFB8}, 3},
};

}  // namespace gpufw::wire
