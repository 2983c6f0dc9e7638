; The Windows installer: makensis -DQV_VERSION=x.y.z -DQV_STAGE=<folder> -DQV_OUTFILE=<file>
; (scripts/windows-package prepares the folder: the three programs, help\, LICENSE.txt,
; THIRD-PARTY-LICENSES.txt and README.txt).
;
; For the current user (no administrator, %LOCALAPPDATA%\Programs\Quorvane) or for all users
; (%ProgramFiles%\Quorvane, administrator). Command line: /CurrentUser or /AllUsers picks the
; mode, /S installs silently, /D=<folder> (last, unquoted) another folder. The uninstaller takes
; the same switches; a silent uninstall keeps the user's settings.
;
; The installer leaves installed.txt beside the programs: an installed copy keeps its settings in
; %APPDATA%\Quorvane and its working picture in %LOCALAPPDATA%\Quorvane, never in its own folder,
; so the uninstaller can remove everything it installed and nothing of the user's.

; A 64-bit installer, like the programs: it writes the 64-bit registry and Program Files
; natively, and it runs where only 64-bit programs run (wine64 without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef QV_VERSION | QV_STAGE | QV_OUTFILE
  !error "Define QV_VERSION, QV_STAGE and QV_OUTFILE"
!endif

!define QV_NAME "Quorvane"
!define QV_PUBLISHER "Quorvane developers"
!define QV_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define QV_UNINSTALLER "uninstall.exe"

Name "${QV_NAME}"
OutFile "${QV_OUTFILE}"
BrandingText "${QV_NAME} ${QV_VERSION}"

VIProductVersion "${QV_VERSION}.0"
VIAddVersionKey "ProductName" "${QV_NAME}"
VIAddVersionKey "ProductVersion" "${QV_VERSION}"
VIAddVersionKey "FileVersion" "${QV_VERSION}"
VIAddVersionKey "CompanyName" "${QV_PUBLISHER}"
VIAddVersionKey "FileDescription" "${QV_NAME} ${QV_VERSION} Setup"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

; Administrators are asked to elevate (for the all-users choice); other users install for
; themselves without being asked.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${QV_NAME}"
; An earlier installation's folder and mode win over the defaults.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${QV_UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${QV_UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

; No "start now" on the finish page: an elevated installer would start the program as the
; administrator, with the administrator's settings.
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${QV_STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Everything installed, for the uninstaller to remove one by one (never the folder wholesale:
; the user may have picked a folder that holds other files).
!macro QV_FILES DO
  !insertmacro ${DO} "quorvane.exe"
  !insertmacro ${DO} "peerglass.exe"
  !insertmacro ${DO} "quorvane-cli.exe"
  !insertmacro ${DO} "LICENSE.txt"
  !insertmacro ${DO} "THIRD-PARTY-LICENSES.txt"
  !insertmacro ${DO} "README.txt"
  !insertmacro ${DO} "help\index.html"
!macroend
!macro QV_INSTALL_FILE NAME
  File "/oname=${NAME}" "${QV_STAGE}\${NAME}"
!macroend
!macro QV_REMOVE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Function .onInit
  ; A folder given with /D is set before this runs; the mode's default must not replace it.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR\help"
  SetOutPath "$INSTDIR"
  !insertmacro QV_FILES QV_INSTALL_FILE
  FileOpen $0 "$INSTDIR\installed.txt" w
  FileWrite $0 "This copy of ${QV_NAME} was installed: its settings are kept in %APPDATA%\${QV_NAME}.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\${QV_UNINSTALLER}"

  CreateShortCut "$SMPROGRAMS\Quorvane.lnk" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0
  CreateShortCut "$SMPROGRAMS\Peerglass.lnk" "$INSTDIR\peerglass.exe" "" "$INSTDIR\peerglass.exe" 0

  ; Add/Remove Programs, under HKLM for all users and HKCU for the current user (SHCTX).
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "DisplayName" "${QV_NAME}"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "DisplayVersion" "${QV_VERSION}"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "Publisher" "${QV_PUBLISHER}"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe,0"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "UninstallString" \
      '"$INSTDIR\${QV_UNINSTALLER}" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "QuietUninstallString" \
      '"$INSTDIR\${QV_UNINSTALLER}" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${QV_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${QV_UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD SHCTX "${QV_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  !insertmacro QV_FILES QV_REMOVE_FILE
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\${QV_UNINSTALLER}"
  RMDir "$INSTDIR\help"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Quorvane.lnk"
  Delete "$SMPROGRAMS\Peerglass.lnk"
  DeleteRegKey SHCTX "${QV_UNINSTALL_KEY}"

  ; The settings and the working picture are the user's own: kept unless the user says so. An
  ; all-users uninstall can reach only the settings of the user who runs it.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Also remove your ${QV_NAME} settings?$\r$\n$\r$\nThey are kept for a later installation unless you choose Yes." \
      /SD IDNO IDNO keep
  SetShellVarContext current
  RMDir /r "$APPDATA\${QV_NAME}"
  RMDir /r "$LOCALAPPDATA\${QV_NAME}"
  keep:
SectionEnd
