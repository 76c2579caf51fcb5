# The wide camera stopped and started again, under further seeds on both ports.
fw_scenario_seeds(q6isp_core_scenario ARM64 GROUP c4 FILTER "C4Restart.*" SEEDS 2 3)
