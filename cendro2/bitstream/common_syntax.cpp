#include "cendro2/bitstream/common_syntax.h"

namespace cendro {

void WriteWindow(WriteBits& bits, const WindowOffsets& window) {
  bits.write_ue(window.left);
  bits.write_ue(window.right);
  bits.write_ue(window.top);
  bits.write_ue(window.bottom);
}

void WriteVideoSignal(WriteBits& bits, bool type_present, const VideoSignal& signal) {
  if (bits.write_flag(type_present)) {
    bits.write_u(signal.video_format, 3);
    bits.write_flag(signal.video_full_range_flag);
    if (bits.write_flag(signal.colour_description_present_flag)) {
      bits.write_u(signal.colour_primaries, 8);
      bits.write_u(signal.transfer_characteristics, 8);
      bits.write_u(signal.matrix_coefficients, 8);
    }
  }
  if (bits.write_flag(signal.chroma_loc_info_present_flag)) {
    bits.write_ue(signal.chroma_sample_loc_type_top_field);
    bits.write_ue(signal.chroma_sample_loc_type_bottom_field);
  }
}

}  // namespace cendro
