#!/usr/bin/env python3
"""The values statsmodels' impute_ros (all defaults) gives the censored
samples of each case, for the ROS tests.

Reads cases from standard input, one a line: whitespace-separated fields,
a detected value as a plain number and a censored one as "<" followed by
its detection limit. Writes one line per case: the imputed values of the
censored samples, ascending, each with 17 significant digits, or "-" when
impute_ros has nothing to impute or falls back to substitution. Censored samples whose limit lies
above every detected value get no value: impute_ros leaves them out of its
result.
"""
import sys

import numpy as np
from statsmodels.imputation.ros import impute_ros


def imputed(fields):
    values = np.array([float(f.lstrip("<")) for f in fields])
    censored = np.array([f.startswith("<") for f in fields])
    n_censored = int(censored.sum())
    n_detected = len(fields) - n_censored
    # impute_ros's own rules, with its defaults
    if n_censored == 0 or n_detected < 2 or n_censored / len(fields) > 0.8:
        return None
    final = impute_ros(values, censored)
    # Its result holds the censored samples it kept first (ascending by
    # limit), then the detected ones ascending.
    kept = int((censored & (values <= values[~censored].max())).sum())
    assert np.array_equal(final[kept:], np.sort(values[~censored]))
    return np.sort(final[:kept])


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    result = imputed(fields)
    print("-" if result is None else " ".join(f"{v:.17g}" for v in result))
