# Dravinor on the bundled raw recorder data (tests/data/frontend/demo.raw, three
# channels of station pfo at 40 Hz) with the stand-in demultiplexers Tendrel and
# Tendrel10.  A folder of its own holds Dravinor with the stand-ins and the viewer
# beside it, where it looks for them first; runs land in $demo.
bin="$demo/bin"
mkdir -p "$bin"
cp -f "$build/frontend/Dravinor" "$bin/Dravinor"
for program in tests/tendrel/Tendrel tests/tendrel/Tendrel10 viewer/lorvane; do
  ln -sf "$build/$program" "$bin/$(basename "$program")"
done

# A first run gets disk input of the demo data, revision 6 and $demo as its working
# directory; every start gets an output directory that does not exist yet.  The
# user's other choices stay.
settings="$demo/dravinor.ini"
ini_default "$settings" PARAM INPUTTYPE 1
ini_default "$settings" PARAM "INPUT SOURCE NAME" "$root/tests/data/frontend/demo.raw"
ini_default "$settings" PARAM FORMAT 4
ini_default "$settings" PARAM "WORKING DIRECTORY" "$demo"
working=$("$build/tests/tools/iniset" --get "$settings" PARAM "WORKING DIRECTORY")
output=$("$build/tests/tools/iniset" --get "$settings" PARAM "OUTPUT DIRECTORY")
if [ -z "$output" ] || [ -e "$working/$output" ]; then
  n=1
  while [ -e "$working/run$n" ]; do n=$((n + 1)); done
  ini "$settings" PARAM "OUTPUT DIRECTORY" "run$n"
fi

echo "The suite is built in $build."
echo "Dravinor runs in $demo on the demo raw data: press \"Begin\", then \"View data\"."
cd "$demo"
"$bin/Dravinor"
