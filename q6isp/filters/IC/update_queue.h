// The sensor update queues of the capture filters. An exposure result is cut into update units,
// one per register group, because the sensor latches exposure, gain and frame length with
// different delays; each unit waits until the frame edge at which it is due.
//
// A queue set is N first-in-first-out queues, one per unit kind, that move in lockstep: entry k of
// every queue belongs to the same future frame edge, so the k-th entries together form one set
// (a "row"). Queue i holds only units of kind i or empty units (kind kUpdateUnitEmpty, fetched
// but given nothing to do, carried along and ignored when the row is applied). The units come from
// one pool of N × depth units made with the set, so the frame path never allocates.
//
// A queue set belongs to its capture filter's task and has no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/ProjectorMode.h"
#include "vrn/core/CFifo.h"

/// The kind of an update unit, which is also the index of the queue it lives in.
enum eUpdateUnitID : uint32_t {
  kUnitHdrRatio = 0,
  kUnitExposure = 1,
  kUnitFrameLength = 2,
  kUnitAnalogGain = 3,
  kUnitFrameSettings = 4,  ///< The frame's applied-settings metadata.
  kUnitFlash = 5,          ///< Flash and bracketing.
  kUnitFocus = 6,
  kUnitStrobe = 7,  ///< Projector or exposure-timed strobe.
  kUnitSetControl = 8,
  kUnitEmpty = 0xFFFF,
};
inline constexpr int kUpdateUnitKinds = 9;
/// The depth of a capture filter's queue sets: 64 complete sets.
inline constexpr int kUpdateQueueDepth = 64;

/// The payload of a frame-settings unit: the snapshot of an exposure result that becomes the
/// frame's applied exposure record. Gains are 8.8, exposures in sensor main-clock ticks.
struct sUpdateFrameSettings {
  uint16_t analogGain;
  uint16_t digitalGain;  ///< Of the sensor.
  uint16_t ispGain;
  uint16_t sifrAnalogGain;
  uint16_t sifrDigitalGain;
  uint16_t sifrIspGain;
  uint32_t exposureMode;
  uint32_t statistics[3];
  uint16_t inverseBinningGain;
  uint16_t hdrRatio;
  uint32_t frameLength;  ///< Lines.
  uint32_t sifrReadoutOffset;
  uint32_t exposure;
  uint32_t sifrExposure;
  uint16_t hdrSecondary;
  uint32_t targetA;
  uint32_t targetB;
  uint16_t updateFlags;  ///< The result's (ae_update_flags bits).
  uint64_t timeStamp;    ///< The result's exposure bookkeeping word.
  uint16_t requestCounter;
  uint8_t flashOn;
  uint8_t flashFire;
  uint8_t flashFieldC;
  uint8_t lastOfSequence;
  uint8_t flashFollowsAE;
  uint8_t sifrMode;
  uint32_t sifrSkipRatio;
  union {
    q6isp::ProjectorMode projector;
    struct {
      uint32_t strobeType;
      uint32_t parameterB;
      uint32_t parameterA;
      uint32_t parameterC;
    } strobe;
  };
  uint32_t strobeWordE;
  uint32_t strobeWordF;
  uint16_t frameType;
  uint8_t splitPD;
  float gainCeiling;  ///< A factor; 1.0 or less means none.
  uint32_t gainLimit;
};
static_assert(sizeof(sUpdateFrameSettings) == 176 &&
              offsetof(sUpdateFrameSettings, exposureMode) == 12 &&
              offsetof(sUpdateFrameSettings, frameLength) == 32 &&
              offsetof(sUpdateFrameSettings, targetA) == 52 &&
              offsetof(sUpdateFrameSettings, timeStamp) == 64 &&
              offsetof(sUpdateFrameSettings, requestCounter) == 72 &&
              offsetof(sUpdateFrameSettings, sifrSkipRatio) == 80 &&
              offsetof(sUpdateFrameSettings, projector) == 84 &&
              offsetof(sUpdateFrameSettings, strobeWordE) == 156 &&
              offsetof(sUpdateFrameSettings, frameType) == 164 &&
              offsetof(sUpdateFrameSettings, gainCeiling) == 168);

/// The payload of a flash (bracketing) unit.
struct sUpdateFlash {
  uint8_t typeCode;  ///< The bracket mode.
  uint8_t subMode;   ///< The stabiliser timing value.
  uint8_t fieldD;
  uint8_t active;
  uint8_t fire;
  uint32_t valueA;  ///< The first bracket parameter.
  uint32_t valueB;
  uint16_t duration;  ///< The capture exposure value.
  uint8_t followsAE;
  uint8_t preFlash;
  uint8_t stabiliserHold;  ///< 1: the set's application asks the lens control to hold.
};
static_assert(sizeof(sUpdateFlash) == 24 && offsetof(sUpdateFlash, valueA) == 8 &&
              offsetof(sUpdateFlash, duration) == 16 &&
              offsetof(sUpdateFlash, stabiliserHold) == 20);

/// The payload of a strobe unit.
struct sUpdateStrobe {
  static constexpr uint32_t kLookUpRow = 0;
  static constexpr uint32_t kExposureTimed = 1;
  uint32_t mode;  ///< kLookUpRow or kExposureTimed.
  union {
    q6isp::ProjectorMode projector;
    struct {
      uint32_t exposure;  ///< Main-clock ticks.
      uint32_t strobeType;
      uint32_t parameter;
    } timed;
  };
};
static_assert(sizeof(sUpdateStrobe) == 76 && offsetof(sUpdateStrobe, projector) == 4);

/// The set-control unit: when and whether its row is consumed.
struct sUpdateSetControl {
  uint8_t risingSync;   ///< 1: applied at the rising vertical sync; 0: at the frame start.
  uint8_t repeat;       ///< 1: the row goes back to the tail once applied.
  uint32_t strobeType;  ///< Of the following entry (repeating cycles only).
};
static_assert(sizeof(sUpdateSetControl) == 8 && offsetof(sUpdateSetControl, strobeType) == 4);

/// One update unit: a kind and the payload of that kind.
struct sUpdateUnit {
  uint32_t id;  ///< eUpdateUnitID.
  union {
    struct {
      uint16_t ratio;
    } hdr;
    struct {
      uint32_t exposure;  ///< Main-clock ticks.
      uint32_t sifrExposure;
      uint8_t splitPD;  ///< The split phase-detection readout on.
    } exposure;
    struct {
      uint32_t frameLength;        ///< Lines.
      uint32_t sifrReadoutOffset;  ///< Lines.
    } frameLength;
    struct {
      uint16_t analogGain;  ///< 8.8.
      uint16_t sifrAnalogGain;
      uint32_t sifrSkipRatio;
    } gain;
    sUpdateFrameSettings settings;
    sUpdateFlash flash;
    struct {
      uint16_t position;
    } focus;
    sUpdateStrobe strobe;
    sUpdateSetControl control;
    std::byte payload[184];
  };
};
static_assert(sizeof(sUpdateUnit) == 192 && offsetof(sUpdateUnit, settings) == 8 &&
              offsetof(sUpdateUnit, gain.sifrSkipRatio) == 12 &&
              offsetof(sUpdateUnit, strobe.projector) == 12);

/// N parallel FIFOs of update units that move in lockstep, over one pool.
class CImageCaptureMultiQ {
 public:
  explicit CImageCaptureMultiQ(int n = kUpdateUnitKinds, int depth = kUpdateQueueDepth);
  virtual ~CImageCaptureMultiQ();
  CImageCaptureMultiQ(const CImageCaptureMultiQ&) = delete;
  CImageCaptureMultiQ& operator=(const CImageCaptureMultiQ&) = delete;

  /// Writes one unit of `kind` into the set `index` places behind the head. 1 when done, 0 when
  /// `index` is negative or not below the number of waiting sets.
  virtual int UpdateUnitInsert(const void* value, const void* value2, const void* value3, int index,
                               eUpdateUnitID kind) = 0;

  /// Takes one empty unit a queue into set[0..n-1]. The set-control unit gets repeat 0 and the
  /// edge `risingSync`; only with `risingSync` does it become a set-control unit, so a set without
  /// one is applied at the next frame start. False, taking nothing, when the pool holds fewer than
  /// n units.
  [[nodiscard]] bool UpdateFetchFromPool(sUpdateUnit** set, bool risingSync);
  /// Appends set[i] to queue i.
  void UpdatePut(sUpdateUnit** set);
  /// Removes the head set: 1, or 0 as soon as a queue is empty.
  int UpdateGet(sUpdateUnit** set);
  /// The head set without removing it: 1, or 0 with set[i] = null for the first empty queue i.
  int UpdatePeek(sUpdateUnit** set) const;
  /// Gives every unit of a removed set back to the pool.
  void UpdateReturn(sUpdateUnit** set);
  /// Empties every queue into the pool.
  void UpdateFlush();
  /// The number of waiting sets.
  int UpdateQueueSize() const;

  int CountGet() const { return count; }
  size_t FreeUnitsGet() const { return pool.AvailableGet(); }

 protected:
  CFifo& Queue(int kind) { return *queues[kind]; }
  /// Puts a queue's units back at its tail once, in order; answers the unit `index` places
  /// behind the head and its companion of queue `companion` (null when `companion` < 0).
  sUpdateUnit* Rotate(int kind, int index, int companion, sUpdateUnit** companionUnit);

 private:
  CPool pool;
  CFifo** queues;
  int32_t count;
};

/// The capture filters' queue set: the insertion of a unit into a set already queued.
class CImageCaptureAEMultiQ : public CImageCaptureMultiQ {
 public:
  using CImageCaptureMultiQ::CImageCaptureMultiQ;

  /// `value`, `value2` and `value3` point at the payload's parts as the kind takes them:
  /// 0 the u16 ratio; 1 two u32 exposures, the u8 split flag, the u8 edge; 2 the u32 frame length
  /// and readout offset; 3 the two u16 gains and the u32 skip ratio after them, -, the u8 edge;
  /// 4 the u16 request counter; 5 five u8 bracket bytes, the u32 first parameter, the u8 hold
  /// flag; 7 the three u32 words or the projector row, the u32 programming kind, the u8 edge;
  /// 6 and 8 nothing.
  int UpdateUnitInsert(const void* value, const void* value2, const void* value3, int index,
                       eUpdateUnitID kind) override;

 private:
  static void FillUnit(sUpdateUnit& unit, const void* value, const void* value2, const void* value3,
                       eUpdateUnitID kind);
};
