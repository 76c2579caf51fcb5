# Seeds 8 and 10 once drew gyro noise that moved the hub's measure of the 0.4-degree turn by
# 0.005-0.01 degree, which the stabiliser scenario had judged against the world's turn.
fw_scenario_seeds(q6isp_aop_scenario GROUP stabiliser FILTER "Stabiliser.ATurnFromTheHub*" SEEDS 8 10)
