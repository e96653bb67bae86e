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

# --- the command line -------------------------------------------------------
# Given standard output and standard error (a console; here the pipes Wine
# hands on), the wizard answers there with the texts and exit codes of its
# Linux build and opens no window.
run_name="command line under Wine"
expect_answer() {  # $1 = exit code, $2 = out or err, $3 = its first line; the arguments
  local want=$1 stream=$2 line=$3 status=0 other=out
  shift 3
  [ "$stream" = out ] && other=err
  env -u DISPLAY timeout 60 "$wine" "$velunor" "$@" </dev/null >"$work/out.txt" 2>"$work/err.txt" ||
    status=$?
  [ "$status" = "$want" ] || fail "velunor.exe $* ended with $status, not $want"
  [ "$(head -n 1 "$work/$stream.txt")" = "$line" ] && [ ! -s "$work/$other.txt" ] ||
    fail "velunor.exe $* answered:
$(cat "$work/out.txt" "$work/err.txt")"
}
expect_answer 0 out 'Użycie: velunor [--help | --version | WYNIKI]' --help
# Windows' own help switch, as velunor-convert.exe takes it.
expect_answer 0 out 'Użycie: velunor [--help | --version | WYNIKI]' '/?'
expect_answer 0 out "$(sed -n 's/^project(Velunor VERSION \([0-9.]*\).*/velunor \1/p' \
  "$here/../../CMakeLists.txt")" --version
expect_answer 2 err "velunor: nieznany argument '--fast'; program przyjmuje tylko --help, \
--version i nazwę pliku wyników" --fast
# The session those runs started, without a display, ends before the
# first window.
[ -n "$wineserver" ] && "$wineserver" -w
echo "ok: $run_name"

start_x_server

# Started without standard handles or a console, as from Explorer (Wine's
# `start` hands on neither), the same answer shows in a box titled
# "Velunor"; Return closes it, and the exit code is the same.
run_name="command line without a console"
expect_answer_box() {  # $1 = exit code; the arguments
  local want=$1 box
  shift
  rm -f "$work/box.status"
  (
    set +e
    timeout 60 "$wine" start /wait /unix "$velunor" "$@" </dev/null >/dev/null 2>&1
    echo $? >"$work/box.status"
  ) &
  box=$(wait_window '^Velunor$')
  [ ! -s "$work/box.status" ] || fail "velunor.exe $* ended before its box was answered"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_file "$work/box.status"
  sleep 0.2
  [ "$(cat "$work/box.status")" = "$want" ] ||
    fail "velunor.exe $* ended with $(cat "$work/box.status"), not $want"
}
expect_answer_box 0 --version
expect_answer_box 2 --fast
echo "ok: $run_name"

# --- the Windows side -------------------------------------------------------

use_wine_dialogs

# Starts velunor.exe in folder $1 (its working folder) with wine64, with
# the arguments that follow.
start_program() {
  local folder=$1
  shift
  launch_program "$folder" env VELUNOR_E2E_RUNNER_LOG="$(windows_path "$work/runner.log")" \
    "$wine" "$velunor" "$@"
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
# Each run starts in a Wine session of its own: a program started while the
# last one's session ends now and then ends at once without a word.
[ -n "$wineserver" ] && "$wineserver" -w
whole_road "$data"
echo "ok: $run_name"

# --- a results file handed to the program -------------------------------------
# As "Open with" or a drop on the program: the viewer of that file, whose
# export is the same as the wizard's.
run_name="a results file handed to the program"
data=$(make_folder handed FT01.F85)
# A session of its own, as for the whole road.
[ -n "$wineserver" ] && "$wineserver" -w
start_program "$work" "$(windows_path "$data/FT01.F85")"
viewer=$(wait_window '^Punkt nr 1 – FT01\.F85$')
viewer_csv_step "$viewer" "$data/punkt-1.csv"
expect_program_ended
expect_same "$expected/FT01-punkt-1.csv" "$data/punkt-1.csv"
expect_folder "$data" FT01.F85 punkt-1.csv
echo "ok: $run_name"

# --- an ATP output handed to the program ------------------------------------
# The viewer of that file alone, its first variable shown.
run_name="an ATP output handed to the program"
data=$(make_folder handed-atp)
cp "$here/../results/data/atp-samples/Type2.PL4" "$data/"
[ -n "$wineserver" ] && "$wineserver" -w
start_program "$work" "$(windows_path "$data/Type2.PL4")"
viewer=$(wait_window '^.+ – Type2\.PL4$')
close_window "$viewer"
expect_program_ended
expect_folder "$data" Type2.PL4
echo "ok: $run_name"

# --- a point's module saved from the viewer ---------------------------------
# Started from another folder with the results file's full name, the
# viewer's "Zapisz moduł z tego punktu…" (Alt+M) opens its dialog in the
# results file's folder with "transit.mod" filled in: Return saves the
# module there, and the box that says so names it with Windows' "\".
run_name="a point's module beside the results file"
[ -f "${VELUNOR_E2E_CLIPBOARD:-}" ] ||
  fail "VELUNOR_E2E_CLIPBOARD does not name the clipboard helper (velunor_e2e_clipboard)"
data=$(make_folder beside FT01.F85 pusty.mod)
[ -n "$wineserver" ] && "$wineserver" -w
start_program "$work" "$(windows_path "$data/FT01.F85")"
viewer=$(wait_window '^Punkt nr 1 – FT01\.F85$')
note_windows
xdotool windowfocus --sync "$viewer"
xdotool key --clearmodifiers alt+m
dialog=$(wait_export_dialog "$viewer")
xdotool windowfocus --sync "$dialog"
xdotool key Return
wait_destroyed "$dialog" "file dialog"
told=$(wait_window '^Moduł$')
xdotool windowfocus --sync "$told"
xdotool key --clearmodifiers ctrl+c
for ((i = 0; i < patience; i++)); do
  "$wine" "$VELUNOR_E2E_CLIPBOARD" </dev/null >"$work/box.txt" 2>/dev/null &&
    grep -q 'Zapisano' "$work/box.txt" && break
  sleep 0.1
done
xdotool windowfocus --sync "$told"
xdotool key Return
wait_destroyed "$told" "module box"
close_window "$viewer"
wait_destroyed "$viewer" "point viewer"
expect_program_ended
expect_same "$examples/expected/transit.mod" "$data/transit.mod"
expect_folder "$data" FT01.F85 pusty.mod transit.mod
[ ! -e "$work/transit.mod" ] || fail "the module went into the folder the program started in"
grep -qF "do pliku $(windows_path "$data/transit.mod")" "$work/box.txt" ||
  fail "the box does not name $(windows_path "$data/transit.mod"):
$(cat "$work/box.txt")"
echo "ok: $run_name"

# --- started in its own folder ----------------------------------------------
# As from the unpacked zip or the Start-menu entry: the wizard begins in the
# user's Documents folder, where a name typed alone in the first dialog is
# found and a name typed alone in the save dialog is written, and nothing
# is written into the program's folder.
run_name="started in the program folder"
program_dir=$(dirname "$velunor")
documents=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Documents \
  ! -path '*/Public/*' | head -n 1)
[ -n "$documents" ] || fail "the Wine prefix has no Documents folder"
cp "$examples/przyklad.f05" "$documents/"
listing() { (cd "$1" && find . | LC_ALL=C sort); }
before=$(listing "$program_dir")
[ -n "$wineserver" ] && "$wineserver" -w
start_program "$program_dir"
title_step
input_load_step przyklad.f05
note_windows
click "$form2" Form2 463 204          # Button2 "Zapisz plik FFTSES"
dialog=$(wait_save_dialog "$form2")
answer_file_dialog "$dialog" punkty.f05
wait_file "$documents/punkty.f05"
expect_same "$expected/przyklad-12-15.f05" "$documents/punkty.f05"
close_window "$form2"
expect_program_ended
[ "$(listing "$program_dir")" = "$before" ] || fail "the program folder changed:
$(diff <(echo "$before") <(listing "$program_dir"))"
echo "ok: $run_name"

echo "PASS: end-to-end test under Wine"
