#!/usr/bin/env bash
# The Windows installer under Wine, unattended, in a prefix of its own: for
# the current user and for every user it must put exactly the program folder
# (plus its uninstaller) in place, with the Start-menu entry "Velunor", the
# entry "Przykłady" that opens the installed examples and the entry among
# installed programs, Velunor's licence and its short text for the folder
# (which Notepad reads as UTF-8 and which names where the examples are),
# and the installed programs must run. Its last page must offer to start
# the program and to show that text (the script is read for that: the
# unattended install shows no page). It must offer the
# program under "Open with" for .F85 results files without taking the type
# from the program that has it (and for ATP's .pl4 files, whose type no
# program has here), and that entry, started through the shell
# on a file in a folder whose name has a space and a Polish letter, must
# open the point viewer on that file. The uninstaller must take all of that
# away again and leave the files a user put into the folder and the other
# program's hold on the type.
#
#   run-installer-wine.sh SETUP_EXE DIST_DIR SHELL_OPEN_EXE
#
# SETUP_EXE is velunor-VERSION-setup.exe, DIST_DIR the program folder it
# was made from (BUILD_DIR/dist/velunor), SHELL_OPEN_EXE the built
# velunor_e2e_shell_open. VELUNOR_E2E_KEEP=1 keeps the scratch folder.
# Exit status: 0 passed, 1 failed, 77 skipped (Wine, an X tool or iconv is
# missing).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"
[ $# -eq 3 ] || { echo "usage: $0 SETUP_EXE DIST_DIR SHELL_OPEN_EXE" >&2; exit 2; }
setup=$(realpath -- "$1")
dist=$(realpath -- "$2")
shell_open=$(realpath -- "$3")
source_dir=$(cd "$here/../.." && pwd)
expected=$here/expected
find_wine
require_x_tools
command -v iconv >/dev/null || { echo "SKIP: iconv is not installed (Debian: libc-bin)" >&2; exit 77; }
[ -f "$setup" ] || { echo "FAIL: no installer at $setup" >&2; exit 1; }
[ -f "$dist/velunor.exe" ] || { echo "FAIL: no program folder at $dist" >&2; exit 1; }
[ -f "$shell_open" ] || { echo "FAIL: no shell helper at $shell_open" >&2; exit 1; }

# Whatever happens, the exit trap (lib.sh) ends every process of the prefix
# and the X server and removes the scratch folder. Only the point viewer
# gets the display: the installer, the uninstaller and the command-line
# runs must do without one.
run_name=prefix
use_wine_prefix
start_x_server
viewer_display=$DISPLAY
unset DISPLAY
use_wine_dialogs

# Runs a Windows program and waits until every process it started has ended
# (the uninstaller runs on from a copy of itself).
run_windows() {
  "$wine" "$@" </dev/null >"$work/run.log" 2>&1 || fail "$* failed: $(cat "$work/run.log")"
  "$wineserver" -w
}
run_windows wineboot -i
drive_c=$WINEPREFIX/drive_c
user=$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -printf '%f\n' | head -n 1)
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Velunor'

listing() { (cd "$1" && find . -type f | LC_ALL=C sort); }
reg_value() {  # $1 = HKCU or HKLM, $2 = value name
  "$wine" reg query "$1\\$uninstall_key" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# --- the "open with" entry ----------------------------------------------------
# Before the installation .F85 belongs to another program: its default (what
# a double click starts) and, in one of the two modes, another program's
# "open with" entry must come through installing and uninstalling
# unchanged.
progid=Velunor.WynikiFFTSES
atp_progid=Velunor.PrzebiegiATP
classes='Software\Classes'
foreign_default=Inny.Program

# Prints registry key $1 (HKEY_CURRENT_USER\... or HKEY_LOCAL_MACHINE\...)
# with its subkeys as regedit exports it (UTF-16 with CR LF; printed as
# UTF-8 without CRs), nothing when the key is missing.
reg_export() {
  rm -f "$work/export.reg"
  "$wine" regedit /E "$(windows_path "$work/export.reg")" "$1" </dev/null >/dev/null 2>&1 || true
  [ -s "$work/export.reg" ] || return 0
  iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r'
}

# Text $1 as an exported string: quoted, its quotes and backslashes escaped.
reg_text() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

# Checks that registry key $1 holds exactly what standard input says, in
# the form of an export.
expect_key() {
  local want have
  want=$(printf 'Windows Registry Editor Version 5.00\n\n' && cat)
  have=$(reg_export "$1")
  [ "$have" = "$want" ] || fail "the registry key $1 holds:
${have:-(nothing: the key is missing)}
expected:
$want"
}

expect_no_key() {
  local have
  have=$(reg_export "$1")
  [ -z "$have" ] || fail "the registry key $1 stayed:
$have"
}

# The type's key in hive $1 (its full name) with the other program's
# default and the "open with" entries $2... (none: no such subkey).
type_key() {
  local hive=$1 entry
  shift
  printf '%s\n' "[$hive\\$classes\\.F85]" "@=$(reg_text "$foreign_default")"
  [ $# -gt 0 ] || return 0
  printf '\n%s\n' "[$hive\\$classes\\.F85\\OpenWithProgids]"
  for entry in "$@"; do
    printf '%s=""\n' "$(reg_text "$entry")"
  done
}

# What the installer must write into hive $1 (its full name) for
# velunor.exe in folder $2 (as Windows names it), the other programs'
# "open with" entries being $3...: a ProgID named for the type, whose "open"
# command names the installed program and the file quoted, so that a path
# with a space stays one argument; the ProgID among the type's "open with"
# entries beside the others; and the program's own entry saying that it
# opens .F85, with the same command. The type's default stays the other
# program's.
expect_open_with_entry() {
  local hive=$1 program="$2\\velunor.exe" command
  shift 2
  command=$(reg_text "\"$program\" \"%1\"")
  expect_key "$hive\\$classes\\$progid" <<EOF
[$hive\\$classes\\$progid]
@="Plik wyników FFTSES"

[$hive\\$classes\\$progid\\DefaultIcon]
@=$(reg_text "$program,0")

[$hive\\$classes\\$progid\\shell]

[$hive\\$classes\\$progid\\shell\\open]

[$hive\\$classes\\$progid\\shell\\open\\command]
@=$command
EOF
  expect_key "$hive\\$classes\\.F85" < <(type_key "$hive" "$@" "$progid")
  # ATP's output files get the same, in a type key of their own.
  expect_key "$hive\\$classes\\$atp_progid" <<EOF
[$hive\\$classes\\$atp_progid]
@="Przebiegi ATP"

[$hive\\$classes\\$atp_progid\\DefaultIcon]
@=$(reg_text "$program,0")

[$hive\\$classes\\$atp_progid\\shell]

[$hive\\$classes\\$atp_progid\\shell\\open]

[$hive\\$classes\\$atp_progid\\shell\\open\\command]
@=$command
EOF
  expect_key "$hive\\$classes\\.pl4" <<EOF
[$hive\\$classes\\.pl4]

[$hive\\$classes\\.pl4\\OpenWithProgids]
"$atp_progid"=""
EOF
  expect_key "$hive\\$classes\\Applications\\velunor.exe" <<EOF
[$hive\\$classes\\Applications\\velunor.exe]
"FriendlyAppName"="Velunor"

[$hive\\$classes\\Applications\\velunor.exe\\shell]

[$hive\\$classes\\Applications\\velunor.exe\\shell\\open]

[$hive\\$classes\\Applications\\velunor.exe\\shell\\open\\command]
@=$command

[$hive\\$classes\\Applications\\velunor.exe\\SupportedTypes]
".F85"=""
".pl4"=""
EOF
}

# A results file where a user keeps them: in a folder whose name has a
# space and Polish letters, "ł" and "ą" among them, which Windows' Western
# code page (Wine's here) lacks: a path read through that code page is
# lost.
results_dir="Wyniki próby łączenia"
mkdir -p "$drive_c/users/$user/$results_dir"
cp "$source_dir/examples/FT01.F85" "$drive_c/users/$user/$results_dir/"

# Opens that file through the shell with the "open" command of the ProgID
# in hive $1 (HKCU or HKLM), as "Open with" does for an entry of the type's
# list; the program's own entry has the same command (expect_open_with_entry
# checks both). The shell puts the file's path in for %1 and starts the
# command as the registry has it: the test quotes nothing. A file dropped
# on velunor.exe comes the same way, as Explorer starts the program with the
# dropped file's path, quoted, as its one argument. The point viewer must
# open on the file, its export must be that of the file, and the program
# must end well.
open_through_shell() {
  local viewer
  rm -rf "$work/opened"
  mkdir "$work/opened"
  # The viewer gets a session of its own with the display: the last one,
  # without it, ends first.
  "$wineserver" -w
  export DISPLAY=$viewer_display
  launch_program "$work" "$wine" "$shell_open" "$1\\$classes\\$progid" \
    "C:\\users\\$user\\$results_dir\\FT01.F85"
  viewer=$(wait_window '^Punkt nr 1 – FT01\.F85$')
  # The viewer is a process of its own, started by the shell: its dialogs
  # are told by that process.
  app_pid=$(xprop -id "$viewer" _NET_WM_PID | awk '{ print $3 }')
  viewer_csv_step "$viewer" "$work/opened/punkt-1.csv"
  expect_same "$expected/FT01-punkt-1.csv" "$work/opened/punkt-1.csv"
  expect_program_ended
  unset DISPLAY
}

# $1 = /CurrentUser or /AllUsers, $2 = folder, $3 = Start menu, $4 = hive,
# $5 = another program's "open with" entry for .F85, or none.
check_mode() {
  local mode=$1 folder=$2 menu=$3 hive=$4 full_hive=HKEY_LOCAL_MACHINE
  local -a others=()
  [ "$hive" = HKCU ] && full_hive=HKEY_CURRENT_USER
  [ -n "${5:-}" ] && others=("$5")
  run_name="install $mode"
  "$wine" reg add "$hive\\$classes\\.F85" /ve /d "$foreign_default" /f >/dev/null 2>&1 ||
    fail "could not give .F85 to another program"
  if [ -n "${5:-}" ]; then
    "$wine" reg add "$hive\\$classes\\.F85\\OpenWithProgids" /v "$5" /d "" /f >/dev/null 2>&1 ||
      fail "could not give .F85 another program's entry"
  fi
  expect_key "$full_hive\\$classes\\.F85" < <(type_key "$full_hive" "${others[@]}")
  run_windows "$setup" /S "$mode"
  [ -d "$folder" ] || fail "nothing installed into $folder"
  diff <({ listing "$dist"; echo ./odinstaluj.exe; } | LC_ALL=C sort) <(listing "$folder") >&2 ||
    fail "the installed folder differs from the program folder"
  cmp "$dist/velunor.exe" "$folder/velunor.exe" || fail "velunor.exe differs"
  [ -f "$menu/Velunor.lnk" ] || fail "no Start-menu entry in $menu"
  # The entry starts velunor.exe in its own folder, which the program leaves
  # for the user's Documents at once (the Wine road checks that part): one
  # entry serves every user, and nothing is written into the folder.
  local start_in pattern
  start_in=$(printf 'C:%s' "${folder#"$drive_c"}" | tr '/' '\\')
  # The link's strings are UTF-16, each after a count that may print.
  pattern="^.?$(sed 's/[\\.]/\\&/g' <<<"$start_in")"
  strings -el "$menu/Velunor.lnk" | grep -qE -e "$pattern\\\\velunor\\.exe\$" ||
    fail "the Start-menu entry does not start $start_in\\velunor.exe"
  strings -el "$menu/Velunor.lnk" | grep -qE -e "$pattern\$" ||
    fail "the Start-menu entry does not start in $start_in"
  # The examples lie in the installed folder, for one user in the hidden
  # AppData: their entry opens that folder.
  local examples_link="$menu/Velunor/Przykłady.lnk"
  [ -f "$examples_link" ] || fail "no Start-menu entry \"Przykłady\" in $menu/Velunor"
  # The link keeps its target in the code page and in UTF-16.
  local link_strings
  link_strings=$(strings -a "$examples_link" && strings -el "$examples_link")
  grep -qE -e "$pattern\\\\przyklady\$" <<<"$link_strings" ||
    fail "the Start-menu entry \"Przykłady\" does not open $start_in\\przyklady"
  [ "$(reg_value "$hive" DisplayName)" = Velunor ] || fail "no entry among installed programs"
  [ -n "$(reg_value "$hive" DisplayVersion)" ] || fail "the entry has no version"
  # The licence as Notepad shows it (CR LF), the folder's text in Polish.
  cmp <(tr -d '\r' <"$folder/LICENSE.txt") "$source_dir/LICENSE" ||
    fail "LICENSE.txt is not the program's licence"
  grep -q 'GNU GPL w wersji 3 lub' "$folder/CZYTAJ.txt" && grep -q 'przyklady' "$folder/CZYTAJ.txt" ||
    fail "CZYTAJ.txt does not name the licence and the examples"
  # Older Notepads read a text as UTF-8 only after a byte order mark; every
  # line ends in CR LF.
  [ "$(head -c 3 "$folder/CZYTAJ.txt" | od -An -tx1 | tr -d ' \n')" = efbbbf ] ||
    fail "CZYTAJ.txt does not begin with the UTF-8 byte order mark"
  iconv -f UTF-8 -t UTF-8 "$folder/CZYTAJ.txt" >/dev/null || fail "CZYTAJ.txt is not UTF-8"
  [ "$(grep -c $'\r$' "$folder/CZYTAJ.txt")" = "$(wc -l <"$folder/CZYTAJ.txt")" ] ||
    fail "CZYTAJ.txt has lines that do not end in CR LF"
  # The folder of examples the text gives for this mode is the one installed.
  local examples_text=$start_in\\przyklady
  local local_app_data="C:\\users\\$user\\AppData\\Local"
  [[ $examples_text == "$local_app_data"\\* ]] &&
    examples_text="%LOCALAPPDATA%${examples_text#"$local_app_data"}"
  [ -f "$folder/przyklady/pusty.mod" ] || fail "no examples in $folder/przyklady"
  tr -d '\r' <"$folder/CZYTAJ.txt" | grep -qF -e "$examples_text" ||
    fail "CZYTAJ.txt does not say that the examples are in $examples_text"
  for module in Svg Charts; do
    if [ -f "$folder/Qt6$module.dll" ]; then
      [ -n "$(ls -A "$folder/licencje/Qt-$module" 2>/dev/null)" ] ||
        fail "Qt6$module.dll is installed without its licence texts"
    fi
  done
  # The wizard answers on the standard output it was given, without a
  # window, with the exit status of its Linux build.
  "$wine" "$folder/velunor.exe" --version </dev/null >"$work/version.txt" 2>&1 ||
    fail "the installed velunor.exe --version failed: $(cat "$work/version.txt")"
  grep -q '^velunor [0-9]' "$work/version.txt" ||
    fail "the installed velunor.exe --version says: $(cat "$work/version.txt")"
  "$wine" "$folder/velunor-convert.exe" --version </dev/null >"$work/version.txt" 2>&1 ||
    fail "the installed velunor-convert.exe does not run: $(cat "$work/version.txt")"
  grep -q '^velunor-convert ' "$work/version.txt" ||
    fail "the installed velunor-convert.exe says: $(cat "$work/version.txt")"
  echo "ok: $run_name"

  run_name="open with, $mode"
  expect_open_with_entry "$full_hive" "$start_in" "${others[@]}"
  open_through_shell "$hive"
  echo "ok: $run_name"

  run_name="uninstall $mode"
  echo "notatki" >"$folder/moje-notatki.txt"
  run_windows "$folder/odinstaluj.exe" /S "$mode"
  [ "$(listing "$folder")" = ./moje-notatki.txt ] ||
    fail "the folder holds after uninstalling:
$(listing "$folder")"
  [ ! -e "$menu/Velunor.lnk" ] || fail "the Start-menu entry stayed"
  [ ! -e "$menu/Velunor" ] || fail "the Start-menu folder Velunor stayed"
  [ -z "$(reg_value "$hive" DisplayName)" ] || fail "the entry among installed programs stayed"
  expect_no_key "$full_hive\\$classes\\$progid"
  expect_no_key "$full_hive\\$classes\\$atp_progid"
  expect_no_key "$full_hive\\$classes\\.pl4"
  expect_no_key "$full_hive\\$classes\\Applications\\velunor.exe"
  expect_key "$full_hive\\$classes\\.F85" < <(type_key "$full_hive" "${others[@]}")
  rm -rf "$folder"
  echo "ok: $run_name"
}

# The last page: a box to start the program and one to show CZYTAJ.txt,
# each through a function of the script.
for option in RUN SHOWREADME; do
  grep -qE "^!define MUI_FINISHPAGE_${option}_FUNCTION [A-Za-z]+\$" "$source_dir/packaging/windows/installer.nsi" ||
    fail "the installer's last page does not offer MUI_FINISHPAGE_$option"
done

# For one user the type has another program's "open with" entry beside
# ours, which must stay; for all users only ours, whose emptied key must go.
check_mode /CurrentUser "$drive_c/users/$user/AppData/Local/Programs/Velunor" \
  "$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" HKCU \
  Inny.Przegladarka
check_mode /AllUsers "$drive_c/Program Files/Velunor" \
  "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" HKLM

echo "PASS: installer under Wine"
