# Shared by the end-to-end tests (run-e2e.sh on Linux, run-e2e-wine.sh for
# the Windows build under Wine, run-installer-wine.sh for the installer):
# the command line, Wine and its prefix, the scratch folder, the X server,
# waiting for windows and files, clicks at declared positions, the checks,
# and the steps of the road. Sourced first, right after the driver has set
# `here` (this folder); a road driver then calls road_arguments and
# require_x_tools and sets `examples` and `shots_dir`, and defines
# start_program (through launch_program), wait_open_dialog,
# wait_save_dialog and wait_export_dialog (given the id of the window the
# dialog belongs to), answer_file_dialog, answer_export_dialog, close_window
# (use_wine_dialogs defines these six for Wine) and
# expect_batch_runner_started, and may define on_step_window.

# Longest wait for one window, dialog or file, in tenths of a second.
readonly patience=150
# Longest wait for a window to show, in seconds. A program's first window
# under Wine, on a machine busy with other tests, may take far longer than
# a dialog: Wine first starts its desktop process and reads the fonts.
readonly window_patience=90
readonly screen_width=1280 screen_height=1024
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

# The one exit trap: stops what the test started, also when it failed:
# Wine's processes first (stop_wine), then the program and the X server.
cleanup() {
  local status=$?
  set +e
  stop_wine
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
  if [ -s "$work/app.status" ]; then
    echo "the program had ended with status $(cat "$work/app.status")" >&2
  elif [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    echo "the program was still running" >&2
  fi
  if [ -s "$work/app.log" ]; then
    echo "program output:" >&2
    sed 's/^/  /' "$work/app.log" >&2
  fi
  exit 1
}

# --- the command line, the tools, Wine ---------------------------------------

# A road driver's command line: `road_arguments "USAGE NAMES" VAR1 VAR2 VAR3
# -- ARGS...` makes the three files of ARGS absolute into VAR1 to VAR3 and
# takes an optional fourth argument --screenshots (or VELUNOR_SCREENSHOTS=1)
# into `screenshots`; `expected` is this folder's expected files.
road_arguments() {
  local names=$1 path
  local -a vars=("$2" "$3" "$4")
  shift 5
  if [ $# -lt 3 ] || { [ $# -ge 4 ] && [ "$4" != --screenshots ]; }; then
    echo "usage: $0 $names [--screenshots]" >&2
    exit 2
  fi
  for var in "${vars[@]}"; do
    path=$(realpath -- "$1")
    printf -v "$var" '%s' "$path"
    shift
  done
  screenshots=${VELUNOR_SCREENSHOTS:-0}
  [ $# -ge 1 ] && screenshots=1
  expected=$here/expected
}

# Skips the test (status 77) unless the X tools of a road are installed.
require_x_tools() {
  local tool
  for tool in Xvfb xdotool xwininfo import convert cmp timeout realpath; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (Debian: xvfb xdotool x11-utils imagemagick)" >&2
      exit 77
    fi
  done
}

# Finds wine64 and its server into `wine` and `wineserver` (empty when the
# server is not found), or skips the test (status 77).
find_wine() {
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
  if [ -z "$wine" ]; then
    echo "SKIP: wine64 is not installed (Debian: wine64)" >&2
    exit 77
  fi
  wineserver=$(dirname "$wine")/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
}

# A Wine prefix of the test's own in the scratch folder, without a display
# of the caller's, Mono or Gecko download prompts or debug output; Wine's
# server folder (made under TMPDIR and left when the server ends) goes with
# the scratch folder. stop_wine, run by the exit trap before the X server
# is stopped, ends every process of the prefix, its server with them.
use_wine_prefix() {
  export WINEPREFIX=$work/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export HOME=$work/home
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  mkdir -m 700 "$work/home" "$work/tmp"
  export TMPDIR=$work/tmp
}
stop_wine() {
  [ -n "${wineserver:-}" ] || return 0
  # Before use_wine_prefix the prefix in the environment is the caller's
  # (tools/test-windows runs the other tests in the build's prefix at the
  # same time): a test that ends that early stops no server.
  [ "${WINEPREFIX:-}" = "$work/prefix" ] || return 0
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  return 0
}

# A Wine path for a path of this machine (Wine's Z: drive is "/").
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Defines the dialog helpers of the road (see the top) for a Windows program
# under Wine. Wine's file dialogs carry no X title; Wine sets the owner and
# the process of every window it shows, which is what wait_dialog goes by.
use_wine_dialogs() {
  wait_open_dialog() { wait_dialog "$1"; }
  wait_save_dialog() { wait_dialog "$1"; }
  wait_export_dialog() { wait_dialog "$1"; }

  # Types the Windows form of path $2 (a name alone as it is) into the
  # file-name field of dialog $1, which has the keyboard focus when the
  # dialog opens, and presses Return.
  answer_file_dialog() {
    local name=$2
    [[ $name == /* ]] && name=$(windows_path "$name")
    xdotool windowfocus --sync "$1"
    xdotool type --delay 5 -- "$name"
    xdotool key Return
    wait_destroyed "$1" "file dialog"
  }

  # The export dialog comes with a name filled in: it is replaced.
  answer_export_dialog() {
    xdotool windowfocus --sync "$1"
    xdotool key End shift+Home
    answer_file_dialog "$@"
  }

  # Closes window $1 as its close control does (Alt+F4 in Windows).
  close_window() {
    xdotool windowfocus --sync "$1"
    xdotool key --clearmodifiers alt+F4
  }
}

# Starts a private X server and exports its DISPLAY.
start_x_server() {
  run_name="X server"
  Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -dpi 96 -nolisten tcp -noreset \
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
}

# Runs the program, command $2..., in folder $1 in the background, its
# output in $work/app.log and its exit status, once it has ended, in
# $work/app.status; app_pid is the program's process.
launch_program() {
  local folder=$1
  shift
  rm -f "$work/app.status"
  (
    set +e
    cd "$folder" || exit 1
    "$@" >"$work/app.log" 2>&1 &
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

# The batch runner's record of its starts, file $1, must be that of one
# start (expected/wine-once.txt). The runner starts while the program
# unwinds and may still be on its way when the program has ended; a second
# start would be as quick.
expect_runner_started_once() {
  wait_file "$1"
  sleep 0.5
  cmp -s "$expected/wine-once.txt" "$1" ||
    fail "batch runner starts differ from expected/wine-once.txt:
$(cat "$1")"
}

# --- helpers -------------------------------------------------------------

# Prints the id of the visible window whose title matches the regular
# expression $1, waiting for it.
wait_window() {
  local id
  id=$(timeout "$window_patience" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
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

# --- dialogs ---------------------------------------------------------------
# A dialog is told from the windows around it by what only it has: it was
# not there before the click that opens it, it belongs to the window it was
# opened from (X transient-for) and to the program's process (the
# _NET_WM_PID the toolkit or Wine sets), and it has a dialog's size: larger
# than the 1x1 helper windows, smaller than the screen (the root window has
# no name either and is "visible"). note_windows before the click,
# wait_dialog after it.

# The ids (decimal, as xdotool prints them) of the top-level windows.
top_windows() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    printf '%d\n' "$id"
  done
}

# Notes the windows there now: the next wait_dialog looks only at others.
note_windows() {
  top_windows | LC_ALL=C sort >"$work/windows.before"
}

# The top-level windows that were not there at note_windows.
new_windows() {
  top_windows | LC_ALL=C sort | LC_ALL=C comm -13 "$work/windows.before" -
}

# One line on window $1: id, map state, size, process, owner and name.
describe_window() {
  local info props
  info=$(xwininfo -id "$1" 2>/dev/null) || { echo "$1 (gone)"; return 0; }
  props=$(xprop -id "$1" _NET_WM_PID WM_TRANSIENT_FOR 2>/dev/null)
  printf '%s %s %sx%s pid %s owner %s name "%s"\n' "$1" \
    "$(awk '/Map State:/ { print $3 }' <<<"$info")" \
    "$(awk '/^ *Width:/ { print $2 }' <<<"$info")" \
    "$(awk '/^ *Height:/ { print $2 }' <<<"$info")" \
    "$(awk '/^_NET_WM_PID\(CARDINAL\)/ { p = $3 } END { print p ? p : "none" }' <<<"$props")" \
    "$(awk '/^WM_TRANSIENT_FOR\(WINDOW\)/ { o = $NF } END { print o ? o : "none" }' <<<"$props")" \
    "$(xdotool getwindowname "$1" 2>/dev/null)"
}

# True when window $1 is a shown dialog of window $2 in process $3.
is_dialog_of() {
  local info props width height owner pid
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  [ "$width" -gt 100 ] && [ "$height" -gt 50 ] || return 1
  [ "$width" -lt "$screen_width" ] || [ "$height" -lt "$screen_height" ] || return 1
  props=$(xprop -id "$1" _NET_WM_PID WM_TRANSIENT_FOR 2>/dev/null) || return 1
  pid=$(awk '/^_NET_WM_PID\(CARDINAL\)/ { print $3 }' <<<"$props")
  [ "$pid" = "$3" ] || return 1
  owner=$(awk '/^WM_TRANSIENT_FOR\(WINDOW\)/ { print $NF }' <<<"$props")
  [ -n "$owner" ] && [ "$((owner))" = "$2" ]
}

# Prints the id of the dialog that window $1 of the program opened since
# note_windows, waiting for it; fails with the new windows when none shows.
wait_dialog() {
  local owner=$1 id
  [ -s "$work/windows.before" ] || fail "wait_dialog without note_windows"
  for ((i = 0; i < patience; i++)); do
    for id in $(new_windows); do
      if is_dialog_of "$id" "$owner" "$app_pid"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  local new
  new=$(for id in $(new_windows); do describe_window "$id"; done | sed 's/^/  /')
  fail "no dialog of window $owner (program process $app_pid) opened; windows new since the click:
${new:-  none}"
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
  note_windows
  click "$form2" Form2 464 148          # Button1 "Załaduj plik FFTSES"
  dialog=$(wait_open_dialog "$form2")
  answer_file_dialog "$dialog" "$1"
}

# Clicks the save button of window $1 (form $2) at declared position $3 $4
# and saves to $5 through the save dialog.
save_through_dialog() {
  note_windows
  click "$1" "$2" "$3" "$4"
  dialog=$(wait_save_dialog "$1")
  answer_file_dialog "$dialog" "$5"
  wait_file "$5"
}

input_save_step() {  # $1 = target
  save_through_dialog "$form2" Form2 463 204 "$1"   # Button2 "Zapisz plik FFTSES"
}

# The results window asks for its file at once: the windows before this
# click are the ones its dialog is told from.
input_next_step() {
  note_windows
  click "$form2" Form2 463 260          # Button3 "Dalej"
  wait_hidden "$form2" Form2
}

# Form3 asks for the results file on its first paint; $1 = the file.
results_step() {
  form3=$(wait_window "$title_form3")
  dialog=$(wait_open_dialog "$form3")
  answer_file_dialog "$dialog" "$1"
}

# From the title window to the results file's dialog answered: the input
# file $1 loaded with points 12 and 15, the results file $2 chosen.
to_results_step() {
  title_step
  input_load_step "$1"
  input_next_step
  results_step "$2"
}

wait_charts() {
  for ((i = 0; i < patience / 5; i++)); do
    shows_red "$form3" && return 0
    sleep 0.1
  done
  fail "the results window shows no chart line"
}

# In point viewer $1 (of FT01.F85), saves the CSV of the shown point as $2
# (Alt+C: "Zapisz CSV…") and closes the viewer.
viewer_csv_step() {
  note_windows
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers alt+c
  dialog=$(wait_export_dialog "$1")
  answer_export_dialog "$dialog" "$2"
  wait_file "$2"
  close_window "$1"
  wait_destroyed "$1" "point viewer"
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
  save_through_dialog "$form4" Form4 264 204 "$1"   # Button1 "Zapisz jako"
}

module_end_step() {
  click "$form4" Form4 581 212          # Button2 "Koniec"
}

# A driver's own check of each step window as it shows, given its window
# id and form; none unless the driver defines one.
on_step_window() { :; }

# The whole road through the buttons in folder $1 (the three examples, from
# make_folder): the input file saved with points 12 and 15, the module
# written and saved again as kopia.mod, the pictures taken, the run ended
# with one start of the batch runner, and every file as expected.
whole_road() {
  local data=$1 name
  start_program "$work"
  form1=$(wait_window "$title_form1")
  on_step_window "$form1" Form1
  title_step form1
  input_load_step "$data/przyklad.f05"
  on_step_window "$form2" Form2
  input_save_step "$data/przyklad-punkty.f05"
  screenshot "$form2" form2
  input_next_step
  results_step "$data/FT01.F85"
  wait_file "$data/transit.mod"
  wait_charts
  on_step_window "$form3" Form3
  screenshot "$form3" form3
  # Chart 1's frame, in client pixels: the charts are drawn unscaled.
  xdotool mousemove --sync --window "$form3" 140 105 click --repeat 2 --delay 80 1
  viewer=$(wait_window '^Punkt nr 1 – FT01\.F85$')
  viewer_csv_step "$viewer" "$data/punkt-1.csv"
  results_next_step
  module_step form4
  on_step_window "$form4" Form4
  module_save_step "$data/kopia.mod"
  module_end_step
  expect_program_ended
  expect_batch_runner_started 1
  expect_same "$expected/przyklad-12-15.f05" "$data/przyklad-punkty.f05"
  expect_same "$examples/expected/transit.mod" "$data/transit.mod"
  expect_same "$examples/expected/transit.mod" "$data/kopia.mod"
  # Both systems' exports are checked against this one file: with the
  # template's time step, so with the time of every sample.
  expect_same "$expected/FT01-punkt-1-czas.csv" "$data/punkt-1.csv"
  for name in przyklad.f05 FT01.F85 pusty.mod; do
    expect_same "$examples/$name" "$data/$name"
  done
  expect_folder "$data" przyklad.f05 FT01.F85 pusty.mod przyklad-punkty.f05 transit.mod kopia.mod \
    punkt-1.csv
}
