#!/bin/sh
# Remakes the nine map pictures in assets/Maps from GMT's coastline data.
# Needs Debian's gmt and gmt-gshhg, and the tool built:
#   cmake --build build --target talvo-make-maps
#   tools/make_maps/make_maps.sh build/tools/talvo-make-maps assets/Maps
set -eu
tool=$(realpath "$1")
out=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

make_map() {  # name width height region resolution increment
    gmt grdlandmask -R"$4" -I"$6" -D"$5" -N0/1/0/1/0 -r -Gland.nc
    gmt grd2xyz land.nc -ZTLc > land.i8
    gmt coast -R"$4" -D"$5" -W -M > shore.txt
    gmt coast -R"$4" -D"$5" -N1 -M > borders.txt
    "$tool" "$1" "$2" "$3" "$4" "$6" land.i8 shore.txt borders.txt "$out/$1.jpg"
}

make_map "World Map"          2797 1412 -170/190/-90/90 i 0.05
make_map "Europe Map"         1600 1300 -39/80/28/75    i 0.01
make_map "Japan Map"          1040 1250 122/151/24/50   h 0.005
make_map "Asia Map"           1900 1150 29/170/-17/64   i 0.02
make_map "Australia Map"      1380 1300 106/161/-47/-6  i 0.01
make_map "New Zealand Map"    1040 1420 164/182/-49/-32 h 0.004
make_map "North America Map"  1332 1100 -140/-49/10/60  i 0.01
make_map "UK Map"             966  1250 -14/5/47/61     h 0.0025
make_map "N-Nederland Map"    835  595  2/9/51/55       f 0.001
