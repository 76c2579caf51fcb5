#!/usr/bin/env python3
"""Checks that includes point one way: base <- hal <- kernel | rtxc <- vrn <- image.

The rig and peer images may include only another component's wire/ folder. Tests, benchmarks and
fuzz targets stand outside the layers.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ON_KERNEL = {"base", "hal", "kernel"}
MAY_INCLUDE = {
    "base": set(),
    "hal": {"base"},
    "kernel": {"base", "hal"},
    "rtxc": {"base", "hal"},
    "vrn": {"base", "hal", "kernel", "rtxc"},
    "q6isp": {"base", "hal", "rtxc", "vrn"},
    "cendro2": ON_KERNEL | {"vrn"},
    "ombrelfw": ON_KERNEL | {"vrn"},
    "zizov": ON_KERNEL,
    "gpufw": ON_KERNEL,
    "k4417pmp": ON_KERNEL,
    "rig": {"base"},
}
OUTSIDE_THE_LAYERS = {"tests", "bench", "fuzz"}
# Declarations with no code behind them, which wire records are made of.
PLAIN_TYPES = {"hal/address.h"}


def is_allowed(layer, header):
    owner, *folders, _ = header.split("/")
    if owner == layer or owner in MAY_INCLUDE[layer] or header in PLAIN_TYPES:
        return True
    return "wire" in folders and layer not in ("base", "hal")


def violations():
    for layer in MAY_INCLUDE:
        for path in sorted((ROOT / layer).rglob("*")):
            name = path.relative_to(ROOT)
            if path.suffix not in (".h", ".cpp", ".inc") or OUTSIDE_THE_LAYERS & set(name.parts):
                continue
            for header in re.findall(r'^#include "(.+/.+)"', path.read_text(), re.MULTILINE):
                if not is_allowed(layer, header):
                    yield f"{name} may not include {header}"


if __name__ == "__main__":
    sys.exit("\n".join(violations()) or None)
