// The image's camera controller, "ISP": the stream controller with the command names and the
// factory of the channel controller.
#pragma once

#include "q6isp/controller/CDualStreamControllerBase.h"

class CDualStreamController : public CDualStreamControllerBase {
 public:
  static constexpr size_t kStackSize = 14'336;

  /// Returns powered on.
  CDualStreamController(const char* name, CObject* parent, int priority, const Channels& channels,
                        bool controllerFlag, bool poolFlag, size_t channelCount, bool keptFlag);
  ~CDualStreamController() override;

  /// The command's name; "UNKNOWN ID" for an id that the name table does not have.
  const char* CmdStringGet(uint32_t id) const override;

 protected:
  /// For a controller that makes its own channel controller: powers on only when it calls Setup().
  struct PowerOnLater {};
  CDualStreamController(const char* name, CObject* parent, int priority, const Channels& channels,
                        bool controllerFlag, bool poolFlag, size_t channelCount, bool keptFlag,
                        PowerOnLater);

  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override;
  void ControllerDelete(CDSControllerBase* controller) override;
};
