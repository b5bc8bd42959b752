; The Windows installer of Morvane, built by tools/package with Debian's nsis:
;   makensis -DVERSION=1.0.0 -DSTAGE=DIR -DICON=morvane.ico -DOUTFILE=setup.exe
;            packaging/windows/morvane.nsi
; STAGE holds what `cmake --install` puts into the Windows folder: the two
; programs, README.txt and LICENSE.txt. A 32-bit installer for 32-bit
; programs: on 64-bit Windows they go to "Program Files (x86)", and the
; registry keys under HKLM\Software to its 32-bit view, where Windows looks
; for a 32-bit program's.
;
; It installs silently with /S, into another folder with /D=DIR, and adds a
; Start-menu entry, an uninstaller listed in Add/Remove Programs and "Open
; with Morvane" for .wad files, without making Morvane their default program.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define NAME "Morvane"
!define PUBLISHER "The Morvane developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvane"
; The file type's own class for .wad files, named in their "Open with" list.
!define PROG_ID "Morvane.WadFile"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${NAME}"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT licence"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\morvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Morvane"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Morvane"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\morvane.exe"
  File "${STAGE}\morvane-cli.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The window's entry for every user, started in the user's own Documents
  ; folder: the link keeps the variable and Windows expands it for whoever
  ; starts it. (Setting the output path itself would make that folder.)
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\morvane.exe" "" "$INSTDIR\morvane.exe" 0 \
    SW_SHOWNORMAL "" "Shuffle the monsters and items of Doom maps"
  SetOutPath "$INSTDIR"

  ; "Open with Morvane" for .wad files: a class of our own, listed among the
  ; type's other programs; the type's default program stays as it is.
  WriteRegStr HKLM "Software\Classes\${PROG_ID}" "" "Doom WAD file"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\morvane.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}\shell\open\command" "" \
    '"$INSTDIR\morvane.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.wad\OpenWithProgids" "${PROG_ID}" ""
  WriteRegStr HKLM "Software\Classes\Applications\morvane.exe" "FriendlyAppName" "${NAME}"
  WriteRegStr HKLM "Software\Classes\Applications\morvane.exe\SupportedTypes" ".wad" ""
  WriteRegStr HKLM "Software\Classes\Applications\morvane.exe\shell\open\command" "" \
    '"$INSTDIR\morvane.exe" "%1"'

  ; Add/Remove Programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${NAME}.lnk"

  DeleteRegValue HKLM "Software\Classes\.wad\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.wad\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.wad"
  DeleteRegKey HKLM "Software\Classes\${PROG_ID}"
  DeleteRegKey HKLM "Software\Classes\Applications\morvane.exe"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; Only what the installer put there: files a user left in the folder stay,
  ; and so does the folder then.
  Delete "$INSTDIR\morvane.exe"
  Delete "$INSTDIR\morvane-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
