#!/usr/bin/env bash
# Runs a build step and prints how long it took, so every CI log shows where
# the minutes go: timed.sh NAME COMMAND...
name=$1; shift
start=$SECONDS
"$@"; status=$?
echo "=== $name: $((SECONDS - start))s"
exit $status
