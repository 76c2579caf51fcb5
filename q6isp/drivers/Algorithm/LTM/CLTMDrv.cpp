// The driver base: its members' starting values, the forwarding to a core driver, the filter
// strength, the face data and the property rows.
#include "q6isp/drivers/Algorithm/LTM/CLTMDrv.h"

#include <algorithm>
#include <cstring>

namespace q6isp {

namespace {

namespace id = ltm_driver_property;

/// One property: what a write does and what a read answers (null: no read).
struct PropertyRow {
  uint32_t id;
  // Set in each row, because PropertyWrite calls it without a null check; a row that ignores
  // writes, such as kFilterOwned, carries an empty function.
  void (*write)(CLTMDrv& driver, uint32_t value);
  uint32_t (*read)(const CLTMDrv& driver);
};

}  // namespace

/// The property rows, with the driver's state open to them.
struct LtmPropertyAccess {
  // Find returns the first match, so an id listed twice would reach only its earlier row.
  static constexpr PropertyRow kRows[] = {
      {id::kFreezeStrength,
       [](CLTMDrv& d, uint32_t v) {
         if (v != 0) {
           // The save has to come before the overwrite: at strength 192 a write of 1 saves 192 and
           // sets 256, and a following write of 0 brings 192 back.
           d.savedIirStrength = d.iirStrength;
           d.iirStrength = CLTMDrv::kMaxStrength;
         } else {
           d.iirStrength = d.savedIirStrength;
         }
       },
       [](const CLTMDrv& d) -> uint32_t { return d.iirStrength; }},
      // Stored as given and read back so; the filter bank takes at most 256.
      {id::kStrength, [](CLTMDrv& d, uint32_t v) { d.iirStrength = static_cast<uint16_t>(v); },
       [](const CLTMDrv& d) -> uint32_t { return d.iirStrength; }},
      {id::kFilterOwned, [](CLTMDrv&, uint32_t) {}, nullptr},
      {id::kMotionCompensation, [](CLTMDrv& d, uint32_t v) { d.motionCompensation = v != 0; },
       [](const CLTMDrv& d) -> uint32_t { return d.motionCompensation; }},
      {id::kStored516, [](CLTMDrv& d, uint32_t v) { d.stored516 = v; },
       [](const CLTMDrv& d) -> uint32_t { return d.stored516; }},
      {id::kStored517, [](CLTMDrv& d, uint32_t v) { d.stored517 = static_cast<uint16_t>(v); },
       [](const CLTMDrv& d) -> uint32_t { return d.stored517; }},
      {id::kStored518, [](CLTMDrv& d, uint32_t v) { d.stored518 = v; },
       [](const CLTMDrv& d) -> uint32_t { return d.stored518; }},
      {id::kGenRGBToneCurve, [](CLTMDrv& d, uint32_t v) { d.genRGBToneCurve = v != 0; }, nullptr},
      {id::kHlgEnable, [](CLTMDrv& d, uint32_t v) { d.hlgEnable = v != 0; },
       [](const CLTMDrv& d) -> uint32_t { return d.hlgEnable; }},
      {id::kUpdateStart, [](CLTMDrv& d, uint32_t) { d.updateStarted = true; }, nullptr},
      {id::kUpdateStop,
       [](CLTMDrv& d, uint32_t) {
         // CLTMDrvLTM52 still processes frames while stopped, but with Bypass applied. The
         // suspension, pending capture and shots are dropped here because kUpdateStart sets
         // updateStarted alone and would otherwise resume into a suspended state.
         d.updateStarted = false;
         d.updateSuspended = false;
         d.holdPending = false;
         d.nShotCount = 0;
       },
       nullptr},
      {id::kUpdateSuspend,
       [](CLTMDrv& d, uint32_t) {
         d.updateSuspended = true;
         // Asks FilterAndHold to copy the next result that reaches it; a repeated suspend
         // therefore replaces the held copy with a newer one.
         d.holdPending = true;
       },
       [](const CLTMDrv& d) -> uint32_t { return d.updateSuspended; }},
      {id::kUpdateResume,
       [](CLTMDrv& d, uint32_t) {
         d.updateSuspended = false;
         // Cancels a capture that no frame has carried out yet. A leftover shot count stays until
         // FilterAndHold clears it on an unsuspended frame.
         d.holdPending = false;
       },
       nullptr},
      {id::kNShotUpdate,
       [](CLTMDrv& d, uint32_t v) {
         // Shots count only while suspended, and just the low 16 bits are kept: 0x10003 stores 3.
         if (d.updateSuspended) d.nShotCount = v & 0xFFFF;
       },
       [](const CLTMDrv& d) -> uint32_t { return d.nShotCount; }},
  };

  static const PropertyRow* Find(uint32_t property) {
    for (const PropertyRow& row : kRows) {
      if (row.id == property) return &row;
    }
    // An unknown id is not an error; both callers turn this null into doing nothing.
    return nullptr;
  }
};

CLTMDrv::CLTMDrv(const char* name, CObject* parent) : CObject(name, parent) { ResetMembers(); }

void CLTMDrv::ResetMembers() {
  coreDriver = nullptr;
  iirStrength = kBaseStrength;
  savedIirStrength = kBaseStrength;
  motionCompensation = false;
  stored517 = 0;
  stored516 = 0;
  stored518 = 9;
  genRGBToneCurve = false;
  rgbToneCurveState = 0;
  hlgEnable = false;
  updateStarted = true;
  updateSuspended = false;
  holdPending = false;
  nShotCount = 0;
  faceData = {};
}

int32_t CLTMDrv::Reset() {
  // ResetMembers nulls coreDriver, so the attachment is kept aside and put back before the reset
  // is passed on.
  CLTMDrv* core = coreDriver;
  ResetMembers();
  coreDriver = core;
  return core != nullptr ? core->Reset() : 0;
}

int32_t CLTMDrv::InitParamsSet(uint16_t width, uint16_t height, eLTMMode mode) {
  const int32_t result = coreDriver != nullptr ? coreDriver->InitParamsSet(width, height, mode) : 0;
  // Cleared whatever the core returned; the strengths, update states and face data survive this
  // call, whereas ResetParams also drops the face data.
  motionCompensation = false;
  return result;
}

int32_t CLTMDrv::ResetParams(uint16_t width, uint16_t height) {
  const int32_t result = coreDriver != nullptr ? coreDriver->ResetParams(width, height) : 0;
  motionCompensation = false;
  faceData = {};
  return result;
}

void CLTMDrv::DeInit() {
  if (coreDriver != nullptr) coreDriver->DeInit();
}

void CLTMDrv::SetMode(eLTMMode mode) {
  if (coreDriver != nullptr) coreDriver->SetMode(mode);
}

int32_t CLTMDrv::Configure(const sLTMConfigureParams* params) {
  // The core's result is discarded, so callers get 0 even when the core reports a failure.
  if (coreDriver != nullptr) (void)coreDriver->Configure(params);
  return 0;
}

int32_t CLTMDrv::ProcessSections(const sMetaData*, const void*, const void*, uint32_t, const void*,
                                 const void*, sLTMMetaDataBuffer*) {
  return -1;
}

int32_t CLTMDrv::Process(const sCLRProcHITHStat*, const sMetaData*, sLTMMetaDataBuffer*) {
  // The base computes nothing and leaves the output buffer untouched; a derived driver has to
  // override this to produce a frame.
  return -1;
}

void CLTMDrv::SetIIRStrength(uint32_t strength) {
  // Clamped before narrowing, so 70000 becomes 256 instead of wrapping to 4464. The kStrength
  // property takes the other route: it narrows to 16 bits without a clamp.
  iirStrength = static_cast<uint16_t>(std::min<uint32_t>(strength, kMaxStrength));
}

void CLTMDrv::PropertyWrite(uint32_t property, uint32_t value) {
  if (const PropertyRow* row = LtmPropertyAccess::Find(property)) row->write(*this, value);
}

void CLTMDrv::PropertyRead(uint32_t property, uint32_t* value) const {
  const PropertyRow* row = LtmPropertyAccess::Find(property);
  // An unknown id, a row without a reader or a null pointer leaves the caller's value as it was,
  // so the caller should initialise it first.
  if (row == nullptr || row->read == nullptr || value == nullptr) return;
  *value = row->read(*this);
}

void CLTMDrv::SetFaceData(const sCIspFDProcDescr* descriptor, const sCIspFDProcFaceDescr* faces) {
  if (descriptor == nullptr) return;
  // Stored before the face checks, so a result with no faces still replaces the old count. The
  // rectangles then keep their earlier contents and mean nothing without the count.
  faceData.descriptor = *descriptor;
  if (descriptor->faceCount == 0 || faces == nullptr) return;
  // Bounds the copy however large the reported count is; entries past the copied ones keep their
  // earlier rectangles.
  const size_t count = std::min<size_t>(descriptor->faceCount, kFDMaxFaces);
  for (size_t i = 0; i < count; ++i) faceData.faces[i] = faces[i].rect;
}

int CLTMDrv::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  core driver = %p\n", static_cast<const void*>(coreDriver));
  printed += InfoPrint("  genRGBToneCurve = %d, rgbToneCurveState=%d\n",
                       static_cast<int>(genRGBToneCurve), static_cast<int>(rgbToneCurveState));
  return printed;
}

}  // namespace q6isp
