#!/usr/bin/env bash
# The Windows installer under Wine, unattended, in a prefix of its own: for
# the current user and for every user it must put exactly the program folder
# (plus its uninstaller) in place, with the Start-menu entry "Velunor" and
# the entry among installed programs, Velunor's licence and its short text
# for the folder, and the installed programs must run; the uninstaller must
# take all of that away again and leave the files a user put into the
# folder.
#
#   run-installer-wine.sh SETUP_EXE DIST_DIR
#
# SETUP_EXE is velunor-VERSION-setup.exe, DIST_DIR the program folder it
# was made from (BUILD_DIR/dist/velunor). Exit status: 0 passed, 1 failed,
# 77 skipped (Wine is missing).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"
[ $# -eq 2 ] || { echo "usage: $0 SETUP_EXE DIST_DIR" >&2; exit 2; }
setup=$(realpath -- "$1")
dist=$(realpath -- "$2")
source_dir=$(cd "$here/../.." && pwd)
find_wine
[ -f "$setup" ] || { echo "FAIL: no installer at $setup" >&2; exit 1; }
[ -f "$dist/velunor.exe" ] || { echo "FAIL: no program folder at $dist" >&2; exit 1; }

# Whatever happens, the exit trap (lib.sh) ends every process of the prefix
# and removes the scratch folder.
run_name=prefix
use_wine_prefix
unset DISPLAY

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

check_mode() {  # $1 = /CurrentUser or /AllUsers, $2 = folder, $3 = Start menu, $4 = hive
  local mode=$1 folder=$2 menu=$3 hive=$4
  run_name="install $mode"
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
  [ "$(reg_value "$hive" DisplayName)" = Velunor ] || fail "no entry among installed programs"
  [ -n "$(reg_value "$hive" DisplayVersion)" ] || fail "the entry has no version"
  # The licence as Notepad shows it (CR LF), the folder's text in Polish.
  cmp <(tr -d '\r' <"$folder/LICENSE.txt") "$source_dir/LICENSE" ||
    fail "LICENSE.txt is not the program's licence"
  grep -q 'GNU GPL w wersji 3 lub' "$folder/CZYTAJ.txt" && grep -q 'przyklady' "$folder/CZYTAJ.txt" ||
    fail "CZYTAJ.txt does not name the licence and the examples"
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

  run_name="uninstall $mode"
  echo "notatki" >"$folder/moje-notatki.txt"
  run_windows "$folder/odinstaluj.exe" /S "$mode"
  [ "$(listing "$folder")" = ./moje-notatki.txt ] ||
    fail "the folder holds after uninstalling:
$(listing "$folder")"
  [ ! -e "$menu/Velunor.lnk" ] || fail "the Start-menu entry stayed"
  [ -z "$(reg_value "$hive" DisplayName)" ] || fail "the entry among installed programs stayed"
  rm -rf "$folder"
  echo "ok: $run_name"
}

check_mode /CurrentUser "$drive_c/users/$user/AppData/Local/Programs/Velunor" \
  "$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" HKCU
check_mode /AllUsers "$drive_c/Program Files/Velunor" \
  "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" HKLM

echo "PASS: installer under Wine"
