#!/bin/sh
# Renders the acceptance notes of the PDF tests to PNG pages, to compare a change to the PDF path
# pixel for pixel:  tests/Vellumcraft/pdf/render-pages.sh BUILD_DIR OUT_DIR
# then, for two OUT_DIRs:  tests/Vellumcraft/pdf/compare-pages.sh BEFORE AFTER
set -eu
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.pdf "$out"/*.png
QUILLANE_PDF_PAGES_DIR=$out ctest --test-dir "$build" -R '^test_vellumcraft_pdf$' >/dev/null ||
    { echo "test_vellumcraft_pdf failed" >&2; exit 1; }
for pdf in "$out"/*.pdf; do
    pdftoppm -r 100 -png "$pdf" "${pdf%.pdf}"
done
ls "$out"/*.png | wc -l
