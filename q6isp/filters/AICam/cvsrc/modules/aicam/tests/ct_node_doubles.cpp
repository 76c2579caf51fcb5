// The stand-ins' entry points.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_node_doubles.h"

namespace ct_test {

// The same object comes back on each call, built on the first one, so an answer a test puts in
// `status` is the one the entry points below look up.
NodeDoubles& Doubles() {
  static NodeDoubles doubles;
  return doubles;
}

}  // namespace ct_test

using ct_test::Doubles;

// Completes a type the entry points handle only by pointer. They never read the member.
struct AcDetHandle {
  int unused;
};
struct AcTrkHandle {
  int unused;
};

namespace {
// Creation hands out this object's address, so nothing is allocated, destroying frees nothing, and
// two created handles compare equal.
AcDetHandle detHandle;
AcTrkHandle trkHandle;
}  // namespace

AcStatus AcDetCreate(AcDetHandle** handle, const void*, AcDetNodeStates*) {
  *handle = &detHandle;
  // The handle has been written by now, so a creation told to fail still leaves the caller a
  // non-null pointer.
  return Doubles().Called("AcDetCreate");
}
AcStatus AcDetDestroy(AcDetHandle*) { return Doubles().Called("AcDetDestroy"); }
AcStatus AcDetStart(AcDetHandle*, AcDetNodeStates*) { return Doubles().Called("AcDetStart"); }
AcStatus AcDetStop(AcDetHandle*, AcDetNodeStates*) { return Doubles().Called("AcDetStop"); }
AcStatus AcDetGetParams(AcDetHandle*, AcDetNodeStates*, AcDetParams*) {
  return Doubles().Called("AcDetGetParams");
}
AcStatus AcDetUseLowThresholds(AcDetHandle*, bool useLow) {
  // Stored before the answer is looked up, so the flag changes even when the test makes this call
  // fail.
  Doubles().lowThresholds = useLow;
  return Doubles().Called("AcDetUseLowThresholds");
}
AcStatus AcDetSetRunSaliencyObjectDetection(AcDetHandle*, bool run) {
  Doubles().runSaliency = run;
  return Doubles().Called("AcDetSetRunSaliencyObjectDetection");
}
AcStatus AcDetPostProcess(AcDetHandle*, const AcDetControl*, const AcDetNetOutputs* outputs,
                          AcDetNodeStates*, AcResult*) {
  // A shallow copy: the base and offset pointers inside still refer to the caller's memory, which
  // must be alive when a test follows them. The result is left untouched.
  Doubles().lastOutputs = *outputs;
  return Doubles().Called("AcDetPostProcess");
}

AcStatus AcTrkCreate(AcTrkHandle** handle, const void*, AcTrkNodeState*) {
  *handle = &trkHandle;
  return Doubles().Called("AcTrkCreate");
}
AcStatus AcTrkDestroy(AcTrkHandle*) { return Doubles().Called("AcTrkDestroy"); }
AcStatus AcTrkStart(AcTrkHandle*, AcTrkNodeState*) { return Doubles().Called("AcTrkStart"); }
AcStatus AcTrkStop(AcTrkHandle*, AcTrkNodeState*) { return Doubles().Called("AcTrkStop"); }
AcStatus AcTrkGetParams(AcTrkHandle*, AcTrkNodeState*, AcTrkParams* params) {
  *params = Doubles().trkParams;
  return Doubles().Called("AcTrkGetParams");
}
AcStatus AcTrkGetDetScheduleInfo(AcTrkHandle*, AcTrkNodeState*, AcTrkDetScheduleInfo* info) {
  // Detection is requested on every call. Nothing else in `info` is written, so the caller's other
  // values stay.
  info->runDetection = 1;
  return Doubles().Called("AcTrkGetDetScheduleInfo");
}
AcStatus AcTrkDetUseLowThresholds(AcTrkHandle*, bool) {
  return Doubles().Called("AcTrkDetUseLowThresholds");
}
AcStatus AcTrkGetExtState(AcTrkHandle*, AcTrkNodeState*, const AcTrkNetBufferPointers*,
                          AcTrkExtStateRegions* regions) {
  *regions = Doubles().regions;
  return Doubles().Called("AcTrkGetExtState");
}
AcStatus AcTrkPreProcess(AcTrkHandle*, const AcTrkControl*, const AcResult*, AcTrkNodeState*,
                         const AcTrkNetBufferPointers*, AcTrkNetInputCropControls*,
                         AcTrkNetBuffers*) {
  // The crop controls and buffers are not filled in, so the caller goes on with whatever they held
  // before.
  return Doubles().Called("AcTrkPreProcess");
}
AcStatus AcTrkPostProcess(AcTrkHandle*, const AcTrkControl*, const AcTrkNetBufferPointers*,
                          AcTrkNodeState*, AcResult*) {
  return Doubles().Called("AcTrkPostProcess");
}
