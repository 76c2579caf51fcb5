// The lens-shading grid of the IMX414 family's modules: 15 × 11 nodes a colour plane, four
// planes, and where the nodes lie across the image (fractions of width and height).
#pragma once

namespace imx4x4 {

inline constexpr unsigned kShadingColumns = 15;
inline constexpr unsigned kShadingRows = 11;
inline constexpr unsigned kShadingGridBytes = 4 * kShadingColumns * kShadingRows;
inline constexpr float kShadingColumnPositions[kShadingColumns] = {
    0.01F,  0.04F,  0.092F, 0.173F, 0.255F, 0.337F, 0.418F, 0.5F,
    0.582F, 0.663F, 0.745F, 0.827F, 0.908F, 0.96F,  0.99F};
inline constexpr float kShadingRowPositions[kShadingRows] = {
    0.01F, 0.05F, 0.133F, 0.255F, 0.378F, 0.5F, 0.623F, 0.745F, 0.868F, 0.95F, 0.99F};

}  // namespace imx4x4
