#!/bin/sh
# Fails when the program $1 needs the Firebird client library to start: the
# library is loaded at run time (shared/firebird/clientefb.h), so that a
# machine without it still runs the program far enough to say so.
needed=$(readelf -d "$1" | grep NEEDED) || { echo "cannot read $1"; exit 1; }
echo "$needed" | grep -q 'libQt6Core' || { echo "no libraries read from $1"; exit 1; }
if echo "$needed" | grep -Ei 'fbclient|gds32'; then
    echo "$1 links the Firebird client at load time"
    exit 1
fi
exit 0
