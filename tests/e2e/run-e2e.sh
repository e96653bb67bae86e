#!/usr/bin/env bash
# End-to-end test of the real program: starts a private X server, runs the
# built wizard on it (xcb, Qt's own file dialogs) and drives it from outside
# with xdotool as a user would, then compares every file it wrote with the
# hand-written expected files beside this script.
#
#   run-e2e.sh VELUNOR EXAMPLES_DIR X_HELPER [--screenshots]
#
# VELUNOR is the built program, EXAMPLES_DIR the source examples folder
# (przyklad.f05, FT01.F85, pusty.mod, expected/transit.mod), X_HELPER the
# built velunor_e2e_x (closes windows the way a window manager's close
# control does, reads the clipboard). With --screenshots, or
# VELUNOR_SCREENSHOTS=1, the pictures of the four step windows and of the
# point viewer in docs/screenshots/ are taken anew. VELUNOR_E2E_KEEP=1 keeps the scratch
# folder for a look after a failure. VELUNOR_E2E_CONVERT names the built
# velunor-convert when it does not lie beside VELUNOR.
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"
road_arguments "VELUNOR EXAMPLES_DIR X_HELPER" velunor examples xhelper -- "$@"
shots_dir=$(cd "$here/../.." && pwd)/docs/screenshots
require_x_tools
[ -x "$velunor" ] || { echo "FAIL: no program at $velunor" >&2; exit 1; }
[ -x "$xhelper" ] || { echo "FAIL: no helper at $xhelper" >&2; exit 1; }
# The converter (VELUNOR_E2E_CONVERT, else beside the program): it writes
# the module that the point viewer must write from a point.
convert=${VELUNOR_E2E_CONVERT:-$(dirname "$velunor")/velunor-convert}
[ -x "$convert" ] || { echo "FAIL: no velunor-convert at $convert" >&2; exit 1; }

# --- the X server ------------------------------------------------------
mkdir -m 700 "$work/home" "$work/runtime"
mkdir "$work/bin"
cp "$here/wine" "$work/bin/wine"
chmod +x "$work/bin/wine"

start_x_server

# --- the Linux side -------------------------------------------------------

# Types $2 into the file-name field of a file dialog (id $1) and accepts it.
answer_file_dialog() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 -- "$2"
  xdotool key Return
  wait_destroyed "$1" "file dialog"
}

# The file dialogs are Qt's own; their titles are Qt's defaults, the
# viewer's export dialogs name what they save.
wait_open_dialog() { wait_window '^Open$'; }
wait_save_dialog() { wait_window '^Save As$'; }
wait_export_dialog() { wait_window '^Zapisz próbki jako CSV$'; }
answer_export_dialog() { answer_file_dialog "$@"; }

# Closes window $1 the way a window manager's close control does.
close_window() {
  "$xhelper" close "$1" || fail "could not send the close request to $1"
}

# Starts the program in folder $1 (with the arguments after it), as a user would from a desktop with a
# fresh profile: nothing from the caller's environment but the paths to the
# program's libraries and the sanitizers' options.
start_program() {
  rm -rf "${work:?}/home" "$work/runtime" "$work/app.status" "$work/wine.log"
  mkdir -m 700 "$work/home" "$work/runtime"
  # The batch runner installed in the default Wine prefix, where the
  # program looks for it before it starts wine.
  local runner="$work/home/.wine/drive_c/Program Files/SESSoftware 2006"
  mkdir -p "$runner"
  printf 'MZ' >"$runner/Sesbat.exe"
  local -a environment=(
    "PATH=$work/bin:/usr/local/bin:/usr/bin:/bin"
    "HOME=$work/home"
    "XDG_CONFIG_HOME=$work/home/.config"
    "XDG_CACHE_HOME=$work/home/.cache"
    "XDG_DATA_HOME=$work/home/.local/share"
    "XDG_RUNTIME_DIR=$work/runtime"
    "DISPLAY=$DISPLAY"
    "LANG=C.UTF-8"
    "LC_ALL=C.UTF-8"
    "QT_QPA_PLATFORM=xcb"
    "VELUNOR_E2E_WINE_LOG=$work/wine.log"
  )
  local name
  for name in LD_LIBRARY_PATH ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -n "${!name:-}" ] && environment+=("$name=${!name}")
  done
  launch_program "$1" env -i "${environment[@]}" "$velunor" "${@:2}"
}

# Checks the batch runner's starts: $1 = 1 (once, with its path) or 0.
expect_batch_runner_started() {
  if [ "$1" = 0 ]; then
    [ ! -e "$work/wine.log" ] || fail "the batch runner was started: $(cat "$work/wine.log")"
    return 0
  fi
  expect_runner_started_once "$work/wine.log"
}

# --- run 1: the whole road with the buttons --------------------------------
run_name="whole road"
data=$(make_folder road przyklad.f05 FT01.F85 pusty.mod)
whole_road "$data"
echo "ok: $run_name"

# --- run 2: each step window closed by its close control --------------------
# Closing Form1 or Form2 ends the run before the results step: nothing is
# written and the batch runner is not started. Closing Form3 or Form4 ends
# the results step's modal loop, so the runner is started once on the way
# out, after "transit.mod" has been written.
for window in Form1 Form2 Form3 Form4; do
  run_name="close control of $window"
  data=$(make_folder "close-$window" przyklad.f05 FT01.F85 pusty.mod)
  start_program "$work"
  case $window in
    Form1)
      form1=$(wait_window "$title_form1")
      close_window "$form1" ;;
    Form2)
      title_step
      form2=$(wait_window "$title_form2")
      close_window "$form2" ;;
    Form3)
      to_results_step "$data/przyklad.f05" "$data/FT01.F85"
      wait_file "$data/transit.mod"
      close_window "$form3" ;;
    Form4)
      to_results_step "$data/przyklad.f05" "$data/FT01.F85"
      results_next_step
      module_step
      close_window "$form4" ;;
  esac
  expect_program_ended
  case $window in
    Form1 | Form2)
      expect_batch_runner_started 0
      expect_folder "$data" przyklad.f05 FT01.F85 pusty.mod ;;
    *)
      expect_batch_runner_started 1
      expect_same "$examples/expected/transit.mod" "$data/transit.mod"
      expect_folder "$data" przyklad.f05 FT01.F85 pusty.mod transit.mod ;;
  esac
  echo "ok: $run_name"
done

# --- run 3: a results file without its template ------------------------------
run_name="missing pusty.mod"
data=$(make_folder no-template przyklad.f05)
results=$(make_folder no-template/results FT01.F85)
start_program "$work"
to_results_step "$data/przyklad.f05" "$results/FT01.F85"
box=$(wait_window "$title_error")
# The box's text is selectable: a click into it, Ctrl+A and Ctrl+C put it on
# the clipboard.
box_width=$(xwininfo -id "$box" | awk '/^ *Width:/ { print $2 }')
xdotool mousemove --sync --window "$box" $((box_width / 2)) 20 click 1
xdotool key --clearmodifiers ctrl+a ctrl+c
for ((i = 0; i < patience; i++)); do
  "$xhelper" clipboard >"$work/box.txt" 2>/dev/null && [ -s "$work/box.txt" ] && break
  sleep 0.1
done
echo >>"$work/box.txt"
sed "s|@FOLDER@|$(realpath "$results")|" "$expected/missing-template-box.txt" \
  >"$work/box-expected.txt"
cmp -s "$work/box-expected.txt" "$work/box.txt" ||
  fail "the error box shows:
$(cat "$work/box.txt")
expected (expected/missing-template-box.txt):
$(cat "$work/box-expected.txt")"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_destroyed "$box" "error box"
expect_folder "$results" FT01.F85
close_window "$form3"
expect_program_ended
expect_batch_runner_started 1
expect_folder "$results" FT01.F85
expect_folder "$data" przyklad.f05 results
echo "ok: $run_name"

# --- run 4: the point viewer over a long first point ------------------------
# Four series in the layout of the example file, the first of 1001 samples
# (past the module's 512), written with awk so that no tool beyond the
# base system is needed.
write_long_results() {
  awk 'function series(k, count, amplitude, decay, period,   n, v, field) {
         printf " ==================================================================\r\n"
         printf "  CONDUCTOR-GPR   PUNKT NR %2d\r\n", k
         printf "  SAMPLE   TIME (S)        GPR (V)\r\n"
         printf "  ------   ------------   ---------\r\n"
         for (n = 1; n <= count; n++) {
           v = amplitude * exp(-(n - 1) / decay) * cos((n - 1) / period)
           field = n == 1 ? sprintf("%9d", v) : sprintf("%9.1f", v)
           printf "%7d   %12.6E   %s\r\n", n, (n - 1) * 1e-7, field
         }
         printf "  ------   ------------   ---------\r\n  PROBEK   %6d\r\n\r\n", count
         printf "  MAKSIMUM (V)                      %9.1f\r\n", amplitude
       }
       BEGIN {
         series(1, 1001, 2200000, 260, 30); series(2, 400, 1600000, 150, 22)
         series(3, 300, -900000, 120, 18); series(4, 250, 600000, 90, 15)
       }' >"$1"
}

run_name="point viewer"
data=$(make_folder viewer przyklad.f05 pusty.mod)
write_long_results "$data/FT01.F85"
start_program "$work"
to_results_step "$data/przyklad.f05" "$data/FT01.F85"
wait_file "$data/transit.mod"
wait_charts
[ "$(grep -c '^W\[' "$data/transit.mod")" = 512 ] ||
  fail "transit.mod does not hold exactly samples 1 to 512"
# Chart 1's frame, in client pixels: the charts are drawn unscaled.
xdotool mousemove --sync --window "$form3" 140 105 click --repeat 2 --delay 80 1
viewer=$(wait_window '^Punkt nr 1 .+ FT01\.F85$')
# The list has the focus: the next point down, then its module saved as
# the step's transit.mod (the dialog asks before replacing it).
xdotool windowfocus --sync "$viewer"
xdotool key --clearmodifiers Down
wait_window '^Punkt nr 2 .+ FT01\.F85$' >/dev/null
note_windows
xdotool key --clearmodifiers alt+m
dialog=$(wait_window '^Zapisz moduł z tego punktu$')
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 -- "$data/transit.mod"
xdotool key Return
# Qt's question whether to replace the file: "Yes".
sleep 0.5
xdotool key --clearmodifiers alt+y
wait_destroyed "$dialog" "file dialog"
told=$(wait_window '^Moduł$')
xdotool windowfocus --sync "$told"
xdotool key Return
wait_destroyed "$told" "module box"
"$convert" --point 2 --template "$data/pusty.mod" --output "$work/point2.mod" "$data/FT01.F85" \
  >/dev/null || fail "velunor-convert --point 2 failed"
expect_same "$work/point2.mod" "$data/transit.mod"
close_window "$viewer"
wait_destroyed "$viewer" "point viewer"
# The results window still shows its charts; the module window shows point
# 2's module.
wait_charts
results_next_step
module_step
click "$form4" Form4 300 300
xdotool key --clearmodifiers ctrl+a ctrl+c
for ((i = 0; i < patience; i++)); do
  "$xhelper" clipboard >"$work/memo.txt" 2>/dev/null && [ -s "$work/memo.txt" ] && break
  sleep 0.1
done
tr -d '\r' <"$work/point2.mod" >"$work/point2.txt"
cmp -s "$work/point2.txt" "$work/memo.txt" ||
  fail "the module window does not show point 2's module: $(head -c 300 "$work/memo.txt")"
module_end_step
expect_program_ended
expect_batch_runner_started 1
echo "ok: $run_name"

# --- run 5: velunor FT01.F85, the viewer alone ------------------------------
run_name="velunor FILE"
data=$(make_folder alone pusty.mod)
write_long_results "$data/FT01.F85"
start_program "$data" FT01.F85
viewer=$(wait_window '^Punkt nr 1 .+ FT01\.F85$')
screenshot "$viewer" viewer
close_window "$viewer"
expect_program_ended
expect_batch_runner_started 0
echo "ok: $run_name"

# --- run 6: velunor FILE.PL4, the viewer of an ATP output alone -------------
run_name="velunor FILE.pl4"
data=$(make_folder alone-atp)
cp "$here/../results/data/atp-samples/Type2.PL4" "$data/"
start_program "$data" Type2.PL4
viewer=$(wait_window '^.+ Type2\.PL4$')
close_window "$viewer"
expect_program_ended
expect_batch_runner_started 0
echo "ok: $run_name"

echo "PASS: end-to-end test"
