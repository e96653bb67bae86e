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

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"
road_arguments "VELUNOR_EXE EXAMPLES_DIR RUNNER_EXE" velunor examples runner -- "$@"
shots_dir=$(cd "$here/../.." && pwd)/docs/screenshots/windows
find_wine
require_x_tools
fonts=/usr/share/wine/fonts
if [ ! -f "$fonts/tahoma.ttf" ]; then
  echo "SKIP: Wine's fonts are not installed (Debian: fonts-wine)" >&2
  exit 77
fi
[ -f "$velunor" ] || { echo "FAIL: no program at $velunor" >&2; exit 1; }
[ -f "$runner" ] || { echo "FAIL: no stand-in runner at $runner" >&2; exit 1; }

# --- the Wine prefix --------------------------------------------------------
run_name="Wine prefix"
use_wine_prefix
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
  launch_program "$1" env VELUNOR_E2E_RUNNER_LOG="$(windows_path "$work/runner.log")" \
    "$wine" "$velunor"
}

# The stand-in records each start as its own full path in brackets.
expect_batch_runner_started() {
  expect_runner_started_once "$work/runner.log"
}

# The step windows measure the declared text height: none was scaled.
on_step_window() {  # $1 = window id, $2 = form
  local width
  width=$(xwininfo -id "$1" | awk '/^ *Width:/ { print $2 }')
  [ "$width" = "${declared_width[$2]}" ] ||
    fail "$2 is $width pixels wide, declared ${declared_width[$2]}: its text height is not 13 pixels"
}

# --- the whole road -----------------------------------------------------------
run_name="whole road under Wine"
data=$(make_folder road przyklad.f05 FT01.F85 pusty.mod)
whole_road "$data"
echo "ok: $run_name"

echo "PASS: end-to-end test under Wine"
