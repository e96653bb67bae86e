# Shared by the end-to-end tests (run-e2e.sh on Linux, run-e2e-wine.sh for
# the Windows build under Wine): the scratch folder, the X server, waiting
# for windows and files, clicks at declared positions, the checks, and the
# steps of the road. Sourced after the driver has set `here`, `examples`,
# `expected`, `shots_dir` and `screenshots`; the driver defines
# start_program, wait_open_dialog, wait_save_dialog, answer_file_dialog and
# expect_batch_runner_started.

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

# Starts a private X server and exports its DISPLAY.
start_x_server() {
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
}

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

