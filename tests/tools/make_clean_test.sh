#!/bin/sh
# `make clean` keeps the portable storage of a program built by `make run`
# (BUILD_DIR/userdata) and says so; without one it removes the whole folder.
# Runs in a folder of its own: $1 is the source tree.
set -eu
src=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/vq-make-clean.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir -p build/userdata/memory-cards/bu00 build/lumo build-sanitize
echo 'volume = 40' >build/userdata/vantor-qel.toml
echo save >build/userdata/memory-cards/bu00/save
touch build/VantorQel build/lumo/x.o build/.ninja_log
make -s -f "$src/Makefile" clean >out.txt
grep -q '^Kept build/userdata' out.txt || { cat out.txt; echo "no word of the kept folder"; exit 1; }
[ "$(ls -A build)" = userdata ] || { ls -A build; echo "build/ holds more than userdata"; exit 1; }
[ "$(cat build/userdata/vantor-qel.toml)" = 'volume = 40' ] || exit 1
[ "$(cat build/userdata/memory-cards/bu00/save)" = save ] || exit 1
[ ! -e build-sanitize ] || { echo "build-sanitize left"; exit 1; }
rm -rf build/userdata
touch build/VantorQel
make -s -f "$src/Makefile" clean >out.txt
[ ! -e build ] || { echo "build/ left without a userdata folder"; exit 1; }
if grep -q Kept out.txt; then echo "a folder reported kept that was not there"; exit 1; fi
echo ok
