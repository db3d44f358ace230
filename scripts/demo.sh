#!/usr/bin/env bash
# Runs the programs on the shipped example data with scripted answers.
set -euo pipefail
echo "no program yet"
