#!/usr/bin/env bash
# End-to-end test of the Windows build: runs the program folder's
# velunor.exe with wine64 in a Wine prefix of its own on a private X server,
# with the Windows platform plugin and Wine's own file dialogs, and walks the
# whole road as a user would. A stand-in batch runner (built with the same
# toolchain) sits at "C:\Program Files\SESSoftware 2006\Sesbat.exe" in the
# prefix and records every start.
#
#   run-e2e-wine.sh VELUNOR_EXE EXAMPLES_DIR RUNNER_EXE [--screenshots]
#
# VELUNOR_EXE is velunor.exe in the laid-out program folder (dist/velunor),
# EXAMPLES_DIR the source examples folder, RUNNER_EXE the stand-in runner.
# With --screenshots, or VELUNOR_SCREENSHOTS=1, the pictures in
# docs/screenshots/windows/ are taken anew. VELUNOR_E2E_KEEP=1 keeps the
# scratch folder.
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -euo pipefail

usage() {
  echo "usage: $0 VELUNOR_EXE EXAMPLES_DIR RUNNER_EXE [--screenshots]" >&2
  exit 2
}
[ $# -ge 3 ] || usage
velunor=$(realpath -- "$1")
examples=$(realpath -- "$2")
runner=$(realpath -- "$3")
screenshots=${VELUNOR_SCREENSHOTS:-0}
if [ $# -ge 4 ]; then
  [ "$4" = --screenshots ] || usage
  screenshots=1
fi
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected
shots_dir=$(cd "$here/../.." && pwd)/docs/screenshots/windows

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
  echo "SKIP: wine64 is not installed (Debian: wine64)" >&2
  exit 77
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
for tool in Xvfb xdotool xwininfo import convert cmp timeout realpath; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: xvfb xdotool x11-utils imagemagick)" >&2
    exit 77
  fi
done
fonts=/usr/share/wine/fonts
if [ ! -f "$fonts/tahoma.ttf" ]; then
  echo "SKIP: Wine's fonts are not installed (Debian: fonts-wine)" >&2
  exit 77
fi
[ -f "$velunor" ] || { echo "FAIL: no program at $velunor" >&2; exit 1; }
[ -f "$runner" ] || { echo "FAIL: no stand-in runner at $runner" >&2; exit 1; }

# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"

# A Wine path for a path of this machine (Wine's Z: drive is "/").
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# --- the Wine prefix --------------------------------------------------------
run_name="Wine prefix"
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No Mono or Gecko download prompts: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$work/home
export LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -m 700 "$work/home"
# Wine keeps its server's socket in a folder it makes under TMPDIR and
# leaves behind when the server ends: here it goes with the scratch folder.
mkdir -m 700 "$work/tmp"
export TMPDIR=$work/tmp
# Run by the exit trap (lib.sh), before the X server is stopped: every
# process of the prefix ends, and its server with them.
stop_driver() {
  [ -n "$wineserver" ] || return 0
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  return 0
}
env -u DISPLAY timeout 120 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 ||
  fail "wineboot failed: $(cat "$work/wineboot.log")"
[ -n "$wineserver" ] && "$wineserver" -w
# The declared fonts: Tahoma and MS Sans Serif are Wine's own faces (not
# installed into a prefix by Debian's Wine); "MS Shell Dlg" and
# "MS Shell Dlg 2" already stand for Tahoma; Arial Black, which Wine lacks,
# takes Tahoma too. With them the windows measure the declared 13-pixel
# text height and are not scaled.
cp "$fonts/tahoma.ttf" "$fonts/tahomabd.ttf" "$fonts/ms_sans_serif.ttf" \
   "$WINEPREFIX/drive_c/windows/Fonts/"
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
  /v 'Arial Black' /d Tahoma /f >/dev/null 2>&1 || fail "could not map Arial Black"
runner_dir="$WINEPREFIX/drive_c/Program Files/SESSoftware 2006"
mkdir -p "$runner_dir"
cp "$runner" "$runner_dir/Sesbat.exe"
[ -n "$wineserver" ] && "$wineserver" -w

start_x_server

# --- the Windows side -------------------------------------------------------

# Wine's file dialogs carry no X title; Wine sets the owner and the process
# of every window it shows, which is what wait_dialog goes by.
wait_open_dialog() { wait_dialog "$1"; }
wait_save_dialog() { wait_dialog "$1"; }

# Types the Windows form of path $2 into the file-name field of dialog $1,
# which has the keyboard focus when the dialog opens, and presses Return.
answer_file_dialog() {
  xdotool windowfocus --sync "$1"
  xdotool type --delay 5 -- "$(windows_path "$2")"
  xdotool key Return
  wait_destroyed "$1" "file dialog"
}

# Starts velunor.exe in folder $1 (its working folder) with wine64.
start_program() {
  rm -f "$work/app.status"
  (
    set +e
    cd "$1" || exit 1
    VELUNOR_E2E_RUNNER_LOG=$(windows_path "$work/runner.log") \
      "$wine" "$velunor" >"$work/app.log" 2>&1 &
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

# The stand-in records each start as its own full path in brackets.
expect_batch_runner_started() {
  wait_file "$work/runner.log"
  sleep 0.5
  cmp -s "$expected/wine-once.txt" "$work/runner.log" ||
    fail "batch runner starts differ from expected/wine-once.txt:
$(cat "$work/runner.log")"
}

# The step windows measure the declared text height: none was scaled.
expect_declared_size() {  # $1 = window id, $2 = form
  local width
  width=$(xwininfo -id "$1" | awk '/^ *Width:/ { print $2 }')
  [ "$width" = "${declared_width[$2]}" ] ||
    fail "$2 is $width pixels wide, declared ${declared_width[$2]}: its text height is not 13 pixels"
}

# --- the whole road -----------------------------------------------------------
run_name="whole road under Wine"
data=$(make_folder road przyklad.f05 FT01.F85 pusty.mod)
start_program "$work"
form1=$(wait_window "$title_form1")
expect_declared_size "$form1" Form1
title_step form1
input_load_step "$data/przyklad.f05"
expect_declared_size "$form2" Form2
input_save_step "$data/przyklad-punkty.f05"
screenshot "$form2" form2
input_next_step
results_step "$data/FT01.F85"
wait_file "$data/transit.mod"
wait_charts
expect_declared_size "$form3" Form3
screenshot "$form3" form3
results_next_step
module_step form4
expect_declared_size "$form4" Form4
module_save_step "$data/kopia.mod"
module_end_step
expect_program_ended
expect_batch_runner_started
expect_same "$expected/przyklad-12-15.f05" "$data/przyklad-punkty.f05"
expect_same "$examples/expected/transit.mod" "$data/transit.mod"
expect_same "$examples/expected/transit.mod" "$data/kopia.mod"
for name in przyklad.f05 FT01.F85 pusty.mod; do
  expect_same "$examples/$name" "$data/$name"
done
expect_folder "$data" przyklad.f05 FT01.F85 pusty.mod przyklad-punkty.f05 transit.mod kopia.mod
echo "ok: $run_name"

echo "PASS: end-to-end test under Wine"
