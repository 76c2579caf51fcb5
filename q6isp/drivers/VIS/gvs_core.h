// The gyro video stabilisation core: from the camera's attitude during a frame's exposure and the
// stabiliser's lens shift, one 3x3 perspective warp per band of output rows that turns the image
// from the real attitude of its rows to a smoothed virtual camera's, corrects the rolling shutter
// band by band, adds the lens shift and the digital zoom, and keeps every warped corner inside the
// valid input. Free functions over the caller's storage core and picture input; no allocation and
// no lock, on the caller's task.
//
// Calling order: GVSProessInitCore, GVSProessInitCore2, then the principal point and the front flag
// and GVSInitHallContext; every frame GVSSetupValidInputRect, optionally GVSUpdateHallContext,
// GVSSetupParameters, GVSGetPicIn and GVSProcessOneFrame.
#pragma once

#include <cstdint>

#include "q6isp/drivers/VIS/gvs_records.h"

/// 0; −1 when samples per frame exceed 6 or the row step is 0 or above 1200 (the core is
/// initialised all the same, but must not process).
int GVSProessInitCore(_sGVSStorageCore* core, const _sGVSOptionIn* option);
/// The margins and the warp count from the option's sizes; 0.
int GVSProessInitCore2(_sGVSStorageCore* core, const _sGVSOptionIn* option);
void GVSSetupParameters(_sGVSStorageCore* core, uint32_t inputWidth, uint32_t inputHeight,
                        uint32_t outputWidth, uint32_t outputHeight);
void GVSSetupValidInputRect(_sGVSStorageCore* core, int32_t x, int32_t y, int32_t width,
                            int32_t height);
void GVSInitHallContext(_sGVSStorageCore* core);
void GVSUpdateHallContext(_sGVSStorageCore* core, bool resetMean, bool raw);
void GVSAddRawHallDataIntoRing(_sGVSStorageCore* core, const _sGVSPicInData* picture);
void GVSUpdateCaptureTimes(_sGVSStorageCore* core, _sGVSPicInData* picture);
void GVSComputeQuaternionForTimeStamp(_sMotionDataContext* context, double time, _sQuaternion* out);
void GVSComputeLensMovementForTimeStamp(_sHallDataContext* context, double time, _sPosition* out);
void GVSComputeTransformFromCameraMotion(const _sQuaternion* rotation, const _sGVSStorageCore* core,
                                         const _sGVSPicInData* picture, const _sPosition* shift,
                                         float out[9]);
void GVSComputeTranslationFromCameraMotion(const _sQuaternion* rotation,
                                           const _sCameraCharacterizationData* characterization,
                                           const _sPicMetadata* picture, float out[2]);
void GVSComputeTransforms(const _sTransformContext* transform, const _sQuaternion* corrections,
                          GVSWarp* out, const _sGVSStorageCore* core,
                          const _sGVSPicInData* picture);
void GVSLimitRowVerticalShift(float top, float bottom, float row, float left, float right,
                              float m[9], bool* limited, float limit, float target);
int GVSFindBestPerspectiveTransform(float m[9], uint32_t width, uint32_t height, float insetX,
                                    float insetY, const _sGvsRect* valid, bool dropPerspective,
                                    float zoom, float* scale);
float GVSFindCornerBlendLimit(const float m[9], float x, float y, float left, float right,
                              float top, float bottom, float s, float ox, float oy);
int GVSProcessOneFrame(_sGVSStorageCore* core, _sGVSPicInData* picture, GVSWarp* out);
void GVSGetPicIn(const _sGVSFrameDesc* frame, _sGVSPicInData* picture);
void GVSPrintOptionIn(const _sGVSOptionIn* option);

/// Focal length in pixels at lens position `p`: (a + b·p)·scale, the segment chosen by the knee.
double GVSFocalLength(const _sCameraCharacterizationData& c, double p);
