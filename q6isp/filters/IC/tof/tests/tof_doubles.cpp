// The doubles' recording and the rig that starts a sequencer over them.
#include "q6isp/filters/IC/tof/tests/tof_doubles.h"

#include <cstring>

#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"

namespace tof_test {

using q6isp::tof::CTofSequencer;

// Stands in for the sensor, the laser, the storage and the host so that a sequencer runs without
// hardware. Commands are recorded in lists, counters or fields for a test to read back, while
// answers come mainly from fields that a test sets beforehand. Rig joins the doubles to one
// sequencer and starts it; Frame(), Bank() and Sequences() build zeroed input records with just a
// few parts filled in.
TofSensorDouble::TofSensorDouble()
    : CTOFSensor("TofSensor", nullptr, hal::Window{}, nullptr, 0, nullptr, false) {}

uint32_t TofSensorDouble::TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                                           const sCIspTofBankConfig* config) {
  // An injected failure returns before anything is recorded and leaves *changed untouched, so a
  // failed write does not show in banks.
  if (failBankWrites != 0) return failBankWrites;
  banks.push_back({*command, *config});
  *changed = reportChange;
  return 0;
}

uint32_t TofSensorDouble::TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                                           const sCIspTofBankConfigES1* config) {
  if (failBankWrites != 0) return failBankWrites;
  BankWrite write{*command, {}};
  // The ES1 layout is copied over the start of a zeroed full record, so both overloads fill one
  // list. The config must not be larger than that record, and its fields lie at their ES1 offsets.
  std::memcpy(&write.bank, config, sizeof *config);
  banks.push_back(write);
  *changed = reportChange;
  return 0;
}

uint32_t TofSensorDouble::TofBankXyShiftSet(const sCIspTofBankCommandParams* command, bool* changed,
                                            const sCIspTofBankXyShiftParams* shift,
                                            const unsigned char*, unsigned int frameNumber,
                                            unsigned int flags, sCIspTofOffsetFrameInternal*) {
  shifts.push_back({command->bank, *shift, frameNumber, flags});
  *changed = reportChange;
  return 0;
}

uint32_t TofSensorDouble::TofGlobalConfigSet(const sCIspTofGlobalConfig* config, bool*,
                                             unsigned int mask) {
  globals.push_back({*config, mask});
  return 0;
}

uint32_t TofSensorDouble::TofGlobalConfigSet(const sCIspTofGlobalConfigES1* config, bool*,
                                             unsigned int mask) {
  GlobalWrite write{{}, mask};
  std::memcpy(&write.global, config, sizeof *config);
  globals.push_back(write);
  return 0;
}

uint32_t TofSensorDouble::TofTbcSeqSet(const sCIspTofTransmitterBankContext* sequence) {
  contexts.push_back(*sequence);
  return 0;
}

uint32_t TofSensorDouble::TofTbcConfigSet(unsigned char mode, unsigned char b) {
  tbcModes.push_back({mode, b});
  return 0;
}

uint32_t TofSensorDouble::TofCalDataGet(sTofCalData* record) {
  *record = calData;
  return 0;
}

uint32_t TofSensorDouble::TofSetExternalNVM(void* memory) {
  nvm = memory;
  return 0;
}

void TofSensorDouble::TofPllVtMpySet(unsigned short multiplier, bool whileStreaming) {
  pllSets.emplace_back(multiplier, whileStreaming);
  pll = multiplier;
}

uint32_t TofSensorDouble::TriggerManualSync() {
  ++manualSyncs;
  return 0;
}

uint64_t TofSensorDouble::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t) {
  // Recorded before the switch, so functions without an answer of their own, which return 0, show
  // up too. Function 6 steps round four values: a = 3 gives 0.
  specialCalls.push_back({function, a, b});
  switch (function) {
    case 7:
      return dnlActive;
    case 11:
      return dnlIndex;
    case 6:
      return (a + 1) % 4;
    default:
      return 0;
  }
}

LaserDouble::LaserDouble() : CStrobeDriver("Laser", nullptr, hal::Window{}, nullptr, 0) {}

uint32_t LaserDouble::Reset() {
  ++resets;
  return 0;
}

uint32_t LaserDouble::Standby(bool enter) {
  standbys.push_back(enter);
  return 0;
}

uint32_t LaserDouble::ProjectorTemperatureReadGet(sProjectorTemperature* record) {
  record->reading[0] = temperatures[0];
  record->reading[1] = temperatures[1];
  record->status = temperatureStatus;
  return 0;
}

uint32_t LaserDouble::TofSetLaserIntensity(unsigned short intensity) {
  // Intensity and bank settings share one list, which keeps their relative order; -1 marks the
  // half that a call did not give.
  settings.emplace_back(-1, intensity);
  return 0;
}

uint32_t LaserDouble::TofGetLaserIntensity(unsigned short* intensity) {
  *intensity = readBack;
  return 0;
}

uint32_t LaserDouble::TofSetLaserIntensityScale(float value) {
  scale = value;
  return 0;
}

uint32_t LaserDouble::TofSetBankLaserIntensity(unsigned char bank) {
  settings.emplace_back(bank, -1);
  return 0;
}

uint32_t LaserDouble::MiscOutputParamGet(eProjectorOutputParam, float* value) {
  *value = outputParam;
  // One field sets both the value and the answer: nonzero answers 1, zero answers 0.
  return outputParam != 0 ? 1 : 0;
}

StorageDouble::StorageDouble(uint32_t size)
    : CNVStorage("Storage", nullptr, hal::Window{}), size_(size) {}

uint32_t StorageDouble::Read(int offset, uint8_t* buffer, uint32_t length) {
  // Each byte is the low byte of its own address, so a buffer shows where it was read from: offset
  // 0x1FE gives FE, FF, 00, 01.
  for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(offset + i);
  return 1;
}

q6isp::tof::FrameMetadata HostDouble::FrameMetadataGet() {
  if (!withMetadata) return {};
  return {metadata.data(), metadata.size(), reinterpret_cast<std::byte*>(&section)};
}

std::byte* HostDouble::HostMetadataSection(uint32_t number) {
  return withHostMetadata && number == 0x1c ? projectorSection.data() : nullptr;
}

void HostDouble::MetadataSet(uint16_t frameNumber, uint8_t code, uint16_t raw) {
  withMetadata = true;
  // Zeroes whatever an earlier call wrote. The two 16-bit values then go in low byte first: frame
  // 0x0102 puts 02 in byte 4 and 01 in byte 5.
  metadata.assign(q6isp::tof::tof_frame_meta::kBytes, std::byte{0});
  metadata[4] = std::byte(frameNumber & 0xFF);
  metadata[5] = std::byte(frameNumber >> 8);
  metadata[8] = std::byte(code);
  metadata[12] = std::byte(raw & 0xFF);
  metadata[13] = std::byte(raw >> 8);
}

Rig::Rig() : Rig(q6isp::tof::kTofCoreLine) {}

Rig::Rig(const q6isp::tof::TofLineTraits& traits) : seq(*new CTofSequencer(traits)) {
  // The host has to be filled in before TofFrameSeqInit() gets it. Clearing the log afterwards
  // drops the start-up output, so a test finds only what it caused itself.
  host.sensor = &sensor;
  host.laser = &laser;
  host.storage = &storage;
  (void)seq.TofFrameSeqInit(host, loop);
  Log().clear();
}

// Matches the new in the constructor. A destructor's body runs before the members are destroyed,
// so the sequencer goes while its doubles still exist.
Rig::~Rig() { delete &seq; }

sCIspTofFrameConfig Frame(uint32_t tp, uint32_t te, uint8_t multiplier, uint8_t rep,
                          uint16_t intensity) {
  sCIspTofFrameConfig frame{};
  frame.V = 6;
  frame.bankConfig.TP = tp;
  frame.bankConfig.TE = te;
  // Index 0 is the last one because just one modulation entry is set.
  frame.globalConfig.priModulation.lastIndex = 0;
  q6isp::tof::ModulationEntrySet(frame.globalConfig.priModulation, 0, multiplier, 1);
  frame.globalConfig.r01E0 = rep;
  q6isp::tof::LaserIntensitySet(frame.globalConfig, intensity);
  return frame;
}

sCIspTofBankCommandParams Bank(uint8_t bank) {
  sCIspTofBankCommandParams params{};
  params.bank = bank;
  params.secondBank = bank;
  return params;
}

sCIspTofFrameSequences Sequences(std::initializer_list<std::array<uint16_t, 3>> records,
                                 uint8_t tbc) {
  sCIspTofFrameSequences sequences{};
  sequences.TBC = tbc;
  for (const auto& record : records) {
    // N starts at 0 and ends as the number of records, which must fit the array.
    sequences.sequences[sequences.N++] = {record[0], record[1], record[2]};
  }
  return sequences;
}

}  // namespace tof_test
