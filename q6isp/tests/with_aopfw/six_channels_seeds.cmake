# Seeds 25 and 28 once set the gyro's triggered capture behind another channel's run on the hub's
# SPI module, and the sample times moved by that wait (5,001 then 4,999 us apart).
fw_scenario_seeds(q6isp_aop_scenario GROUP six FILTER "SixBesideTheHub.*" SEEDS 25 28 ARM64)
