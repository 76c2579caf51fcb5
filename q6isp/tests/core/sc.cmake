# The wide camera's streams on the real image under further seeds, on both ports: the first frames
# and their host metadata, the copies of pipeline mode 5, the manual exposure, the time-out, the SIF
# errors and the frame history.
fw_scenario_seeds(q6isp_core_scenario ARM64 GROUP sc
  FILTER "CoreFrames.*:WideStream.*:CaExposure.Manual*:FrameHistoryOnTheRoad.*" SEEDS 2 3)
