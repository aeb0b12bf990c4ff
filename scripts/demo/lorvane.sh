# lorvane on a table of the bundled raw recorder data: the stand-in demultiplexer
# turns tests/data/frontend/demo.raw (three channels of station pfo at 40 Hz with a
# local event) into a wfdisc table in $demo/lorvane, which the viewer then opens.
out="$demo/lorvane"
rm -rf "$out"
"$build/tests/tendrel/Tendrel" rev=6 "if=$root/tests/data/frontend/demo.raw" "outdir=$out" \
  -swab -headers sta=pfo >"$demo/lorvane.log" 2>&1
table=$(sed -n 's/^Output file name: *//p' "$demo/lorvane.log")
if [ -z "$table" ]; then
  echo "The demo table could not be made:" >&2
  cat "$demo/lorvane.log" >&2
  exit 1
fi

echo "The suite is built in $build."
echo "lorvane shows $table: choose the channels, then zoom with Shift and a click, pan with the middle button."
cd "$demo"
"$build/viewer/lorvane" "$table"
