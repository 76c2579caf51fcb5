// The base layer's channel-command table: this layer's own rows and the rows of every family,
// joined and sorted at compile time. A family adds its header and one line in the join.
#pragma once

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_cmd_capture.h"
#include "q6isp/controller/channel_cmd_extension.h"
#include "q6isp/controller/channel_cmd_lens.h"
#include "q6isp/controller/channel_cmd_output.h"
#include "q6isp/controller/channel_cmd_platform.h"
#include "q6isp/controller/channel_cmd_scene.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/face_detection.h"
#include "q6isp/controller/rows_awb.h"
#include "q6isp/controller/rows_config.h"
#include "q6isp/controller/rows_exposure.h"
#include "q6isp/controller/rows_flash.h"
#include "q6isp/controller/rows_focus.h"
#include "q6isp/controller/rows_sensor.h"

/// The base layer's own rows: fixed answers.
struct BaseChannelCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;

  static constexpr std::array<Row, 1> kRows{
      q6isp::controller::FixedRow<CDSControllerBase, q6isp::controller::kDone>(
          q6isp::wire::CISP_CMD_CH_CAPTURE_MODE_SET),
  };

  /// The layer's check that the channel offers the command (white balance, focus).
  static bool Offered(CDSControllerBase& self, q6isp::controller::CommandCall& call);
  /// An id with no row at any layer.
  static int Unknown(const CDSControllerBase& self, uint32_t id);
};

namespace q6isp::controller {

inline constexpr auto kBaseCommandRows =
    JoinSortedRows(BaseChannelCommands::kRows, config::kRows, exposure::kRows, awb::kRows,
                   focus::kRows, sensor::kRows, flash::kRows, SyncCommands::kRows,
                   LensCommands::kRows, OutputCommands::kRows, PlatformCommands::kRows,
                   SceneCommands::kRows, ExtensionCommands::kRows, FaceDetectionCommands::kRows);
static_assert(RowsSortedUnique(kBaseCommandRows), "the base layer's ids: sorted, one row each");

}  // namespace q6isp::controller
