// What builds each service of the table. These run before any device is up and before there are
// threads, so they only construct objects: `return spu::MakeStatic<MyService>();`
#pragma once

class SPUService;

namespace aopfw {

// The hub's core.
SPUService* CreateAppService();
SPUService* CreateWakeHintService();
SPUService* CreateProfileService();
SPUService* CreateLinkControlService();
SPUService* CreateMotionLinkService();
SPUService* CreateHalvexLinkService();
SPUService* CreateControlLinkService();
/// "tilvar", "isphalvex" and "ispcontrol", which the camera processor reaches.
void CreateCameraLinkEndpoints();

// Buses and sensors.
SPUService* CreateAccelService();
SPUService* CreateGyroService();
SPUService* CreateSystickService();
SPUService* CreateFolioCoverService();
SPUService* CreateBrindoService();
SPUService* CreateCevarnService();
SPUService* CreateSmcControlService();
SPUService* CreateSmcService();
SPUService* CreateI2cService();
SPUService* CreateBasebandService();
SPUService* CreateBmi262Service();
SPUService* CreateHscdtd602aService();
SPUService* CreateHscdt600aService();
SPUService* CreatePressureService();
/// "spmi-baseband" and "spmi-bluetooth", which follow the host's endpoints.
void CreateSpmiEndpoints();

// Motion.
SPUService* CreateMotionService();
SPUService* CreateDeviceMotionService();
SPUService* CreateDeviceMotion6Service();
SPUService* CreateDeviceMotion10Service();
SPUService* CreateGestureService();
SPUService* CreateOrientationService();

// Audio.
SPUService* CreateVoiceTriggerService();
SPUService* CreateAudioService();

// Ranging, proximity, light and touch.
SPUService* CreateZerithService();
SPUService* CreateZerithSupervisorService();
SPUService* CreateProximityService();
SPUService* CreateLightService();
SPUService* CreateTouchWakeService();

}  // namespace aopfw
