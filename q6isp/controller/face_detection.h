// The base layer's face-detection commands (group 0x0D).
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/face_detection_commands.h"

struct FaceDetectionCommands {
  using Call = q6isp::controller::CommandCall;
  static int Start(CDSControllerBase& self, Call& call);
  static int Stop(CDSControllerBase& self, Call& call);
  static int ConfigGet(CDSControllerBase& self, Call& call);
  static int ConfigSet(CDSControllerBase& self, Call& call);
  static int Disable(CDSControllerBase& self, Call& call);
  static int Enable(CDSControllerBase& self, Call& call);
  static int InputSet(CDSControllerBase& self, Call& call);
  static int Orientation(CDSControllerBase& self, Call& call);
  static int Offline(CDSControllerBase& self, Call& call);
  static int OfflineStart(CDSControllerBase& self, Call& call);
  static int OfflineStop(CDSControllerBase& self, Call& call);
  static int WindowSet(CDSControllerBase& self, Call& call);
  static int WindowGet(CDSControllerBase& self, Call& call);

  static constexpr auto kRows = [] {
    using namespace q6isp::controller;
    using namespace q6isp::wire;
    using Header = sCIspControllerCmdHdrCh;
    using C = CDSControllerBase;
    return std::array{
        Row<Header, C>(CISP_CMD_CH_FACE_DETECTION_START, &Start),
        Row<Header, C>(CISP_CMD_CH_FACE_DETECTION_STOP, &Stop),
        Row<sCIspCmdChFaceDetectionConfigGet, C>(CISP_CMD_CH_FACE_DETECTION_CONFIG_GET, &ConfigGet),
        Row<sCIspCmdChFaceDetectionConfigSet, C>(CISP_CMD_CH_FACE_DETECTION_CONFIG_SET, &ConfigSet),
        Row<Header, C>(CISP_CMD_CH_FACE_DETECTION_DISABLE, &Disable),
        Row<sCIspCmdChFaceDetectionEnable, C>(CISP_CMD_CH_FACE_DETECTION_ENABLE, &Enable),
        Row<sCIspCmdChFaceDetectionInputSet, C>(CISP_CMD_CH_FACE_DETECTION_INPUT_SET, &InputSet,
                                                "[%s] CH = 0x%x   FD Input Set %s\n"),
        Row<sCIspCmdChFaceDetectionOrientation, C>(CISP_CMD_CH_FACE_DETECTION_IMAGE_ORIENTATION_SET,
                                                   &Orientation),
        Row<sCIspCmdChFaceDetectionOffline, C>(CISP_CMD_CH_FACE_DETECTION_OFFLINE, &Offline),
        Row<Header, C>(CISP_CMD_CH_FACE_DETECTION_OFFLINE_START, &OfflineStart),
        Row<Header, C>(CISP_CMD_CH_FACE_DETECTION_OFFLINE_STOP, &OfflineStop),
        FixedRow<C, kDone>(CISP_CMD_CH_FACE_DETECTION_MODE_SET),
        Row<sCIspCmdChFaceDetectionWindow, C>(CISP_CMD_CH_FACE_DETECTION_WINDOW_PARAM_SET,
                                              &WindowSet),
        Row<sCIspCmdChFaceDetectionWindow, C>(CISP_CMD_CH_FACE_DETECTION_WINDOW_PARAM_GET,
                                              &WindowGet),
    };
  }();
};
