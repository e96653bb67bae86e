; The Windows installer: Polish pages, for the current user or for every
; user of the computer, a Start-menu entry "Velunor", the example files'
; entry "Przykłady" (Start menu, folder "Velunor") and an uninstaller; its
; last page offers to start the program and to show CZYTAJ.txt.
; tools/package-windows writes the file lists and passes:
;   VERSION   the program's version (x.y.z)
;   SIZE_KB   the installed size, for the list of installed programs
;   FILES_DIR the folder with install-files.nsh and uninstall-files.nsh
;   ICON      the program's icon
;   LICENSE_FILE  the program's licence, shown on a page of its own
;   OUTFILE   the installer to write
; With /AllUsers or /CurrentUser (and /S for no pages) it installs without
; asking.

; A 64-bit installer for a 64-bit program: it runs where the program runs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APP_NAME "Velunor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velunor"
!define RESULTS_PROGID "Velunor.WynikiFFTSES"
!define ATP_PROGID "Velunor.PrzebiegiATP"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The GPL asks for no acceptance: the page informs and goes on with "Dalej".
!define MUI_LICENSEPAGE_TEXT_TOP "Velunor jest wolnym oprogramowaniem."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Licencja GNU GPL w wersji 3 lub późniejszej nie musi być akceptowana, aby używać programu: określa warunki jego rozpowszechniania i zmieniania. Jej tekst zostanie zainstalowany jako LICENSE.txt."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The installer may run with an administrator's rights (for every user);
; the program and the text are started by the desktop's own Explorer, so
; they run with the user's rights, as from the Start menu. The program is
; started through its Start-menu entry, which starts it in its folder and
; so in the user's Documents.
!define MUI_FINISHPAGE_RUN ""
!define MUI_FINISHPAGE_RUN_TEXT "Uruchom program ${APP_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Pokaż plik CZYTAJ.txt"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION ShowReadme
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Polish"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileDescription" "Instalator programu ${APP_NAME}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_POLISH} "CompanyName" "Korvitan"
VIAddVersionKey /LANG=${LANG_POLISH} "LegalCopyright" "Korvitan"

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function StartProgram
  Exec '"$WINDIR\explorer.exe" "$SMPROGRAMS\${APP_NAME}.lnk"'
FunctionEnd

Function ShowReadme
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\CZYTAJ.txt"'
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "${APP_NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES_DIR}\install-files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\odinstaluj.exe"

  ; $SMPROGRAMS is the current user's or everyone's, as chosen. The entry
  ; starts in the program's folder, which the program leaves for the user's
  ; own Documents folder at once: one entry serves every user.
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\velunor.exe" "" \
                 "$INSTDIR\velunor.exe" 0 SW_SHOWNORMAL "" "Kreator FFTSES i EMTP-ATP"
  ; The example files lie in the program's folder, for one user inside the
  ; hidden AppData: the entry opens that folder.
  CreateDirectory "$SMPROGRAMS\${APP_NAME}"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}\Przykłady.lnk" "$INSTDIR\przyklady" "" \
                 "" 0 SW_SHOWNORMAL "" "Pliki przykładowe programu ${APP_NAME}"

  ; "Open with" for FFTSES results (*.F85): offered, never made the
  ; default program of the type. The program opens the file in the point
  ; viewer, as it does a file dropped on it.
  WriteRegStr SHCTX "Software\Classes\${RESULTS_PROGID}" "" "Plik wyników FFTSES"
  WriteRegStr SHCTX "Software\Classes\${RESULTS_PROGID}\DefaultIcon" "" "$INSTDIR\velunor.exe,0"
  WriteRegStr SHCTX "Software\Classes\${RESULTS_PROGID}\shell\open\command" "" \
              '"$INSTDIR\velunor.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.F85\OpenWithProgids" "${RESULTS_PROGID}" ""
  ; The same for ATP's output files (*.pl4, any case: the registry's names
  ; are compared without case), which the program opens in the viewer too.
  WriteRegStr SHCTX "Software\Classes\${ATP_PROGID}" "" "Przebiegi ATP"
  WriteRegStr SHCTX "Software\Classes\${ATP_PROGID}\DefaultIcon" "" "$INSTDIR\velunor.exe,0"
  WriteRegStr SHCTX "Software\Classes\${ATP_PROGID}\shell\open\command" "" \
              '"$INSTDIR\velunor.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.pl4\OpenWithProgids" "${ATP_PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\Applications\velunor.exe" "FriendlyAppName" "${APP_NAME}"
  WriteRegStr SHCTX "Software\Classes\Applications\velunor.exe\SupportedTypes" ".F85" ""
  WriteRegStr SHCTX "Software\Classes\Applications\velunor.exe\SupportedTypes" ".pl4" ""
  WriteRegStr SHCTX "Software\Classes\Applications\velunor.exe\shell\open\command" "" \
              '"$INSTDIR\velunor.exe" "%1"'

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velunor.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Korvitan"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
              '"$INSTDIR\odinstaluj.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
              '"$INSTDIR\odinstaluj.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes exactly the installed files, then the folders if they are empty:
; files the user put into the folder stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$SMPROGRAMS\${APP_NAME}\Przykłady.lnk"
  RMDir "$SMPROGRAMS\${APP_NAME}"
  !include "${FILES_DIR}\uninstall-files.nsh"
  Delete "$INSTDIR\odinstaluj.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegValue SHCTX "Software\Classes\.F85\OpenWithProgids" "${RESULTS_PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.F85\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.F85"
  DeleteRegKey SHCTX "Software\Classes\${RESULTS_PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.pl4\OpenWithProgids" "${ATP_PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.pl4\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.pl4"
  DeleteRegKey SHCTX "Software\Classes\${ATP_PROGID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\velunor.exe"
SectionEnd
