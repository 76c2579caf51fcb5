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

/// Host rings use 8-bit indices.
inline constexpr uint32_t kRingEntries = 256;
constexpr uint32_t RingNext(uint32_t index) { return (index + 1) & 0xFF; }
constexpr uint32_t RingCount(uint32_t write, uint32_t read) { return (write - read) & 0xFF; }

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
  uint64_t halt_token;  ///< Bits 0-43 of a valid halt request.
};
static_assert(sizeof(GfxMapRing) == 24);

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
              offsetof(GfxRootRecord, saved_power_words) == 0x6438);

/// The state and halt words of the fault record.
struct GfxFaultRecord {
  static constexpr uint32_t kHalted = 2;

  uint32_t state;
  uint32_t halt_request;
  std::byte reserved_08[0x38];
};
static_assert(sizeof(GfxFaultRecord) == 0x40);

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

/// The power record: written by "kvr_power", with the host's power settings and the busy marks.
struct GpuPowerRecord {
  /// The record holds eight sensors, whatever the sensor block has.
  static constexpr uint32_t kSensors = 8;
  static constexpr uint32_t kHarrowWords = 16;

  std::byte reserved_0000[0x8E4];
  uint32_t controller_sensors;  ///< Sensors of the thermal controller.
  std::byte reserved_08e8[0xB48 - 0x8E8];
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
  std::byte reserved_1000[4];
  uint32_t harrow_words[kHarrowWords];  ///< Copied into the power controller at power-up.
  std::byte reserved_1044[0x1088 - 0x1044];
  Le<uint32_t> gpu_idle;
  std::byte reserved_108c[0x18];
  Le<uint64_t> busy_since;
  Le<uint64_t> idle_since;
  std::byte reserved_10b4[0x10];
  Le<uint32_t> busy_total;
  std::byte reserved_10c8[4];
  Le<uint32_t> power_management;
  std::byte reserved_10d0[0x30];
};
static_assert(offsetof(GpuPowerRecord, controller_sensors) == 0x8E4 &&
              offsetof(GpuPowerRecord, soc_hot_sensors) == 0xB48 &&
              offsetof(GpuPowerRecord, soc_hot_alarm) == 0xB50 &&
              offsetof(GpuPowerRecord, readings) == 0xB58 &&
              offsetof(GpuPowerRecord, levels) == 0xBF8 &&
              offsetof(GpuPowerRecord, enabled_sensors) == 0xC18 &&
              offsetof(GpuPowerRecord, sensors) == 0xC20 &&
              offsetof(GpuPowerRecord, latched_alarms) == 0xFE0 &&
              offsetof(GpuPowerRecord, harrow_words) == 0x1004);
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
  std::byte reserved_2f8[0x348 - 0x2F8];
  Le<uint32_t> sleep_block_value;  ///< Written into the sleep block at every power-up.
  std::byte reserved_34c[0x360 - 0x34C];
  Le<uint32_t> second_fault_kind;  ///< Non-zero: fault status bit 34 counts as well as bit 35.
  Le<uint32_t> fatal_poll_timeout;
  std::byte reserved_368[0x38C - 0x368];
  /// Non-zero: the power-up selects a trace register.
  Le<uint32_t> trace_select;
  std::byte reserved_390[0x3D4 - 0x390];
  Le<uint64_t> sampling_settings;
  Le<uint32_t> counter_groups;
  std::byte reserved_3e0[0x5B4 - 0x3E0];
  Le<uint64_t> replaceable_wide;  ///< Replaced by device-control type 17.
  Le<uint32_t> replaceable_narrow;
  std::byte reserved_5c0[0x5CC - 0x5C0];
  Le<uint32_t> wrapper_option;
  Le<uint64_t> time_offset;
  /// Non-zero: the power-up writes register group 4 (gpufw_a and gpufw_b).
  Le<uint32_t> register_group_option;
  /// Ticks between progress checks. This tree's choice of offset, as are those that follow.
  Le<uint32_t> progress_interval;
  Le<uint32_t> arbitration_option;   ///< Option word c of the power-up.
  Le<uint32_t> lane_option;          ///< Option word o: the default lanes.
  Le<uint32_t> power_up_options[6];  ///< Options A to F of the power-up.
  Le<uint64_t> power_controller_base;
  std::byte reserved_608[0x800 - 0x608];
};
static_assert(offsetof(GfxConfigRecord, bank_a_values) == 0x50 &&
              offsetof(GfxConfigRecord, bank_b_values) == 0x110 &&
              offsetof(GfxConfigRecord, sleep_block_value) == 0x348 &&
              offsetof(GfxConfigRecord, trace_select) == 0x38C &&
              offsetof(GfxConfigRecord, register_group_option) == 0x5D8 &&
              sizeof(GfxConfigRecord) == 0x800);
static_assert(offsetof(GfxConfigRecord, windows) == 0x1C0 &&
              offsetof(GfxConfigRecord, second_fault_kind) == 0x360 &&
              offsetof(GfxConfigRecord, sampling_settings) == 0x3D4 &&
              offsetof(GfxConfigRecord, counter_groups) == 0x3DC &&
              offsetof(GfxConfigRecord, replaceable_wide) == 0x5B4 &&
              offsetof(GfxConfigRecord, wrapper_option) == 0x5CC &&
              offsetof(GfxConfigRecord, time_offset) == 0x5D0);

// ---- Control record --------------------------------------------------------------------------

/// The host's second record: settings it may change at any time, and the firmware's state words.
struct GfxControlRecord {
  static constexpr uint32_t kTraceWords = 5;

  uint32_t trace_enable[kTraceWords];
  std::byte reserved_014[0x14];
  uint32_t immediate_power_down;  ///< Set by device-control type 13.
  std::byte reserved_02c[0x0C];
  uint32_t drain_timeout;  ///< Of the counter drain; 0 for the default.
  std::byte reserved_03c[0x0C];
  uint32_t custom_arbitration;  ///< Non-zero: the levels and weights below, applied once.
  uint32_t arbitration_weights;
  uint32_t arbitration_levels;
  uint16_t time_slice;
  std::byte reserved_056[0x14];
  Le<uint32_t> sample_read_offset;   ///< Host; bytes.
  Le<uint32_t> sample_write_offset;  ///< Firmware; bytes.
  std::byte reserved_072[0x100 - 0x72];
  /// The register-write list that type 8 loads. This tree's choice of offset.
  uint32_t register_write_count;
  std::byte reserved_104[0x0C];
  GfxRegWrite register_writes[kMaxRegWrites];
  std::byte reserved_10f0[0x58A4 - 0x10F0];
  uint32_t power_down_veto;
  std::byte reserved_58a8[0x59E0 - 0x58A8];
  /// Bit i: lane setting i (0 to 29) replaces its default at power-up and in the progress check.
  uint32_t lane_overrides;
  uint8_t lane_values[30];
  std::byte reserved_5a02[2];
  uint32_t lane_enable_b;
  uint32_t lane_enable_a;
  uint32_t banner_printed;
  std::byte reserved_5a10[0x7A18 - 0x5A10];
  uint32_t kick_busy;
  uint32_t reserved_7a1c;
  uint32_t firmware_ready;
  std::byte reserved_7a24[0x10];
  uint32_t initialisation_request;
  std::byte reserved_7a38[8];
  /// The per-group selection lists that type 10 loads. This tree's choice of offset.
  GfxSelectionList selection_lists[kCounterGroupSlots];
};
static_assert(offsetof(GfxControlRecord, immediate_power_down) == 0x28 &&
              offsetof(GfxControlRecord, drain_timeout) == 0x38 &&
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
              offsetof(GfxControlRecord, lane_overrides) == 0x59E0 &&
              offsetof(GfxControlRecord, lane_values) == 0x59E4 &&
              offsetof(GfxControlRecord, lane_enable_b) == 0x5A04 &&
              offsetof(GfxControlRecord, lane_enable_a) == 0x5A08);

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
