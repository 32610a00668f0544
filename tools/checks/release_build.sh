#!/usr/bin/env bash
# Configures and builds the release preset in a directory of its own, for the
# install and package checks: what users install is a release build.
#   release_build.sh <source dir> <build dir>
source "$(dirname "$0")/common.sh"
src=$1
build=$2

cd "$src"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --parallel
