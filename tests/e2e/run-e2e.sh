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
# VELUNOR_SCREENSHOTS=1, the pictures of the four step windows in
# docs/screenshots/ are taken anew. VELUNOR_E2E_KEEP=1 keeps the scratch
# folder for a look after a failure.
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -euo pipefail

usage() {
  echo "usage: $0 VELUNOR EXAMPLES_DIR X_HELPER [--screenshots]" >&2
  exit 2
}
[ $# -ge 3 ] || usage
velunor=$(realpath -- "$1")
examples=$(realpath -- "$2")
xhelper=$(realpath -- "$3")
screenshots=${VELUNOR_SCREENSHOTS:-0}
if [ $# -ge 4 ]; then
  [ "$4" = --screenshots ] || usage
  screenshots=1
fi
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected
shots_dir=$(cd "$here/../.." && pwd)/docs/screenshots

for tool in Xvfb xdotool xwininfo import convert cmp timeout realpath; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: xvfb xdotool x11-utils imagemagick)" >&2
    exit 77
  fi
done
[ -x "$velunor" ] || { echo "FAIL: no program at $velunor" >&2; exit 1; }
[ -x "$xhelper" ] || { echo "FAIL: no helper at $xhelper" >&2; exit 1; }

# Longest wait for one window, dialog or file, in tenths of a second.
readonly patience=150
# Declared client sizes; the click positions below are declared positions,
# scaled with the window when its font made it grow or shrink.
declare -A declared_width=([Form1]=557 [Form2]=560 [Form3]=510 [Form4]=636)
readonly title_form1='^Velunor$'
readonly title_form2='^Tworzenie pliku wejściowego FFTSES$'
readonly title_form3='^Wskaż plik wyników obliczeń programu FFTSES o nazwie  FT\*\.F85$'
readonly title_form4='^Moduł gotowy do wykorzystania$'
readonly title_error='^velunor$'

work=$(mktemp -d "${TMPDIR:-/tmp}/velunor-e2e.XXXXXX")
xvfb_pid=""
app_pid=""
runner_pid=""

cleanup() {
  local status=$?
  set +e
  for pid in "$app_pid" "$runner_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  for pid in "$app_pid" "$runner_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
  done
  if [ "${VELUNOR_E2E_KEEP:-0}" = 1 ]; then
    echo "scratch folder kept: $work" >&2
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL ($run_name): $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    echo "visible windows:" >&2
    xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | sed 's/^/  /' >&2
  fi
  if [ -s "$work/app.log" ]; then
    echo "program output:" >&2
    sed 's/^/  /' "$work/app.log" >&2
  fi
  exit 1
}

# --- the X server ------------------------------------------------------
mkdir -m 700 "$work/home" "$work/runtime"
mkdir "$work/bin"
cp "$here/wine" "$work/bin/wine"
chmod +x "$work/bin/wine"

run_name="X server"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < patience; i++)); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# --- helpers -------------------------------------------------------------

# Prints the id of the visible window whose title matches the regular
# expression $1, waiting for it.
wait_window() {
  local id
  id=$(timeout $((patience / 10)) xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
    head -n 1) || true
  [ -n "$id" ] || fail "no window titled $1"
  echo "$id"
}

is_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Waits until window $1 is hidden or gone.
wait_hidden() {
  for ((i = 0; i < patience; i++)); do
    is_viewable "$1" || return 0
    sleep 0.1
  done
  fail "window $1 ($2) stayed open"
}

# Waits until file $1 exists.
wait_file() {
  for ((i = 0; i < patience; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 was not written"
}

# Clicks the declared client position ($3, $4) of step window $2 (id $1).
click() {
  local id=$1 form=$2 x=$3 y=$4 width
  width=$(xwininfo -id "$id" | awk '/^ *Width:/ { print $2 }')
  x=$(( (x * width + ${declared_width[$form]} / 2) / ${declared_width[$form]} ))
  y=$(( (y * width + ${declared_width[$form]} / 2) / ${declared_width[$form]} ))
  xdotool mousemove --sync --window "$id" "$x" "$y" click 1
}

# Waits until the dialog or box $1 is destroyed: its modal loop has then
# returned, and what the user does next reaches the window behind it only
# after the handler that ran the dialog has finished.
wait_destroyed() {
  for ((i = 0; i < patience; i++)); do
    xwininfo -id "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "$2 $1 stayed open"
}

# Types $2 into the file-name field of a file dialog (id $1) and accepts it.
answer_file_dialog() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 -- "$2"
  xdotool key Return
  wait_destroyed "$1" "file dialog"
}

# The file dialogs are Qt's own; their titles are Qt's defaults.
wait_open_dialog() { wait_window '^Open$'; }
wait_save_dialog() { wait_window '^Save As$'; }

# Closes window $1 the way a window manager's close control does.
close_window() {
  "$xhelper" close "$1" || fail "could not send the close request to $1"
}

# Saves a picture of window $1 as $2.png when pictures are asked for. The
# pointer is moved to an empty corner first, so no button is drawn hovered.
screenshot() {
  [ "$screenshots" = 1 ] || return 0
  mkdir -p "$shots_dir"
  xdotool mousemove --sync 1279 1023
  import -window "$1" "$shots_dir/$2.png"
}

# True when window $1 shows pure red pixels (the chart lines).
shows_red() {
  local mean
  import -window "$1" "$work/red.png" 2>/dev/null || return 1
  mean=$(convert "$work/red.png" -alpha off -fill black +opaque '#FF0000' \
    -fill white -opaque '#FF0000' -colorspace Gray -format '%[fx:mean]' info:)
  [ "$mean" != 0 ]
}

# Starts the program in folder $1, as a user would from a desktop with a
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
  (
    set +e
    cd "$1" || exit 1
    env -i "${environment[@]}" "$velunor" >"$work/app.log" 2>&1 &
    echo $! >"$work/app.pid"
    wait $!
    echo $? >"$work/app.status"
  ) &
  runner_pid=$!
  for ((i = 0; i < patience; i++)); do
    [ -s "$work/app.pid" ] && break
    sleep 0.1
  done
  app_pid=$(cat "$work/app.pid")
  rm -f "$work/app.pid"
}

# Waits for the program to end and checks that it ended well.
expect_program_ended() {
  for ((i = 0; i < patience; i++)); do
    [ -s "$work/app.status" ] && break
    sleep 0.1
  done
  [ -s "$work/app.status" ] || fail "the program is still running"
  wait "$runner_pid" 2>/dev/null || true
  app_pid=""
  runner_pid=""
  local status
  status=$(cat "$work/app.status")
  [ "$status" = 0 ] || fail "the program ended with status $status"
}

# Checks the batch runner's starts: $1 = 1 (once, with its path) or 0.
expect_batch_runner_started() {
  if [ "$1" = 0 ]; then
    [ ! -e "$work/wine.log" ] || fail "the batch runner was started: $(cat "$work/wine.log")"
    return 0
  fi
  wait_file "$work/wine.log"
  # The runner starts while the program unwinds and may still be on its
  # way when the program has ended; a second start would be as quick.
  sleep 0.5
  cmp -s "$expected/wine-once.txt" "$work/wine.log" ||
    fail "batch runner starts differ from expected/wine-once.txt:
$(cat "$work/wine.log")"
}

# Checks file $2 byte for byte against the expected file $1.
expect_same() {
  [ -f "$2" ] || fail "$2 was not written"
  cmp "$1" "$2" >&2 || fail "$2 differs from $1"
}

# Checks that folder $1 holds exactly the names $2... (sorted).
expect_folder() {
  local folder=$1
  shift
  local have want
  have=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  want=$(printf '%s\n' "$@" | sort)
  [ "$have" = "$want" ] || fail "$folder holds:
$have
expected:
$want"
}

# A fresh folder with copies of the example files: $1 = its name, then the
# names to copy.
make_folder() {
  local folder=$work/$1
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  local name
  for name in "$@"; do
    cp "$examples/$name" "$folder/"
  done
  echo "$folder"
}

# --- the steps of the road -------------------------------------------------
# Declared client positions of the buttons (centre) and boxes used.

title_step() {  # $1 = picture name or empty
  form1=$(wait_window "$title_form1")
  [ -n "${1:-}" ] && screenshot "$form1" "$1"
  click "$form1" Form1 386 260          # Button1 "Dalej"
  wait_hidden "$form1" Form1
}

# Types the point numbers 12 and 15 and loads $1 through the open dialog.
input_load_step() {
  form2=$(wait_window "$title_form2")
  click "$form2" Form2 464 80           # Memo2
  xdotool windowfocus --sync "$form2"
  xdotool type --delay 5 -- 12
  xdotool key Return
  xdotool type --delay 5 -- 15
  click "$form2" Form2 464 148          # Button1 "Załaduj plik FFTSES"
  dialog=$(wait_open_dialog)
  answer_file_dialog "$dialog" "$1"
}

input_save_step() {  # $1 = target
  click "$form2" Form2 463 204          # Button2 "Zapisz plik FFTSES"
  dialog=$(wait_save_dialog)
  answer_file_dialog "$dialog" "$1"
  wait_file "$1"
}

input_next_step() {
  click "$form2" Form2 463 260          # Button3 "Dalej"
  wait_hidden "$form2" Form2
}

# Form3 asks for the results file on its first paint; $1 = the file.
results_step() {
  form3=$(wait_window "$title_form3")
  dialog=$(wait_open_dialog)
  answer_file_dialog "$dialog" "$1"
}

wait_charts() {
  for ((i = 0; i < patience / 5; i++)); do
    shows_red "$form3" && return 0
    sleep 0.1
  done
  fail "the results window shows no chart line"
}

results_next_step() {
  click "$form3" Form3 443 420          # Button1 "Dalej"
  wait_hidden "$form3" Form3
}

module_step() {  # $1 = picture name or empty
  form4=$(wait_window "$title_form4")
  [ -n "${1:-}" ] && screenshot "$form4" "$1"
  return 0
}

module_save_step() {  # $1 = target
  click "$form4" Form4 264 204          # Button1 "Zapisz jako"
  dialog=$(wait_save_dialog)
  answer_file_dialog "$dialog" "$1"
  wait_file "$1"
}

module_end_step() {
  click "$form4" Form4 581 212          # Button2 "Koniec"
}

# --- run 1: the whole road with the buttons --------------------------------
run_name="whole road"
data=$(make_folder road przyklad.f05 FT01.F85 pusty.mod)
start_program "$work"
title_step form1
input_load_step "$data/przyklad.f05"
input_save_step "$data/przyklad-punkty.f05"
screenshot "$form2" form2
input_next_step
results_step "$data/FT01.F85"
wait_file "$data/transit.mod"
wait_charts
screenshot "$form3" form3
results_next_step
module_step form4
module_save_step "$data/kopia.mod"
module_end_step
expect_program_ended
expect_batch_runner_started 1
expect_same "$expected/przyklad-12-15.f05" "$data/przyklad-punkty.f05"
expect_same "$examples/expected/transit.mod" "$data/transit.mod"
expect_same "$examples/expected/transit.mod" "$data/kopia.mod"
for name in przyklad.f05 FT01.F85 pusty.mod; do
  expect_same "$examples/$name" "$data/$name"
done
expect_folder "$data" przyklad.f05 FT01.F85 pusty.mod przyklad-punkty.f05 transit.mod kopia.mod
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
      title_step
      input_load_step "$data/przyklad.f05"
      input_next_step
      results_step "$data/FT01.F85"
      wait_file "$data/transit.mod"
      close_window "$form3" ;;
    Form4)
      title_step
      input_load_step "$data/przyklad.f05"
      input_next_step
      results_step "$data/FT01.F85"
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
title_step
input_load_step "$data/przyklad.f05"
input_next_step
results_step "$results/FT01.F85"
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

echo "PASS: end-to-end test"
