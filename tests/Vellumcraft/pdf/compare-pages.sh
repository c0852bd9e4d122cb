#!/bin/sh
# Compares two folders of pages made by render-pages.sh: every page must exist in both and differ
# in no pixel (ImageMagick's count of differing pixels). Exits 1 on any difference.
set -u
before=$1
after=$2
status=0
count=0
for a in "$before"/*.png; do
    name=$(basename "$a")
    b="$after/$name"
    count=$((count + 1))
    if [ ! -f "$b" ]; then
        echo "$name: missing after"; status=1; continue
    fi
    diff=$(compare -metric AE "$a" "$b" null: 2>&1)
    if [ "$diff" != "0" ]; then
        echo "$name: $diff pixels differ"; status=1
    fi
done
for b in "$after"/*.png; do
    [ -f "$before/$(basename "$b")" ] || { echo "$(basename "$b"): new after"; status=1; }
done
echo "$count pages compared"
exit $status
