; The Lumivane setup program. Built by packaging/build-installer.sh, which stages the two
; screen-saver builds and the generated pictures and sounds and passes:
;   /DVERSION=x.y.z     product version
;   /DSTAGE=<folder>    holds x86/lumivane.scr, x64/lumivane.scr and assets.nsh
;   /DOUTFILE=<file>    the setup program to write
;   /DICON=<file.ico>   optional: the program icon for the setup and uninstall programs
;
; Switches of the setup program (besides the usual /S and /D=):
;   /SETCURRENT   with /S: also make Lumivane the current screen saver (silent installs leave
;                 the user's choice of screen saver alone unless asked).

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION
  !error "VERSION is not defined (makensis /DVERSION=x.y.z)"
!endif
!ifndef STAGE
  !error "STAGE is not defined (makensis /DSTAGE=<staging folder>)"
!endif
!ifndef VIVERSION
  !define VIVERSION "${VERSION}.0"
!endif
!ifndef OUTFILE
  !define OUTFILE "lumivane-setup-${VERSION}.exe"
!endif

!include MUI2.nsh
!include x64.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${STAGE}/assets.nsh"

; The show finds its pictures and sounds in this fixed folder, so it is not a choice of the user.
!define ASSET_DIR "C:\Ondrevik\Tamberlin\Lumivane"
!define ASSET_PARENT "C:\Ondrevik\Tamberlin"
!define ASSET_ROOT "C:\Ondrevik"
!define SAVER_FILE "lumivane.scr"
!define UNINSTALLER "uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumivane"
!define DESKTOP_KEY "Control Panel\Desktop"
!define MENU_FOLDER "Lumivane"
!define SETTINGS_LINK "Lumivane Settings.lnk"
!define PUBLISHER "The Lumivane developers"

Name "Lumivane"
Caption "Lumivane ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "${ASSET_DIR}"
BrandingText "Lumivane ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VIVERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Lumivane"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Lumivane fireworks screen saver setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_WELCOMEPAGE_TEXT "This will install the Lumivane fireworks screen saver on your computer.$\r$\n$\r$\nThe screen saver goes into the Windows system folder, where the Screen Saver settings list it, and its pictures and sounds into ${ASSET_DIR}.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_TEXT "Lumivane is installed.$\r$\n$\r$\nChoose it in the Screen Saver settings of Windows, or open its own settings from the Start menu ($\"Lumivane Settings$\")."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Where the screen saver goes: the native system folder, which for this 32-bit setup program on
; 64-bit Windows is System32 with file-system redirection turned off (not SysWOW64).
Var SaverDir

!macro ChooseSaverDir
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $SaverDir "$WINDIR\System32"
  ${Else}
    StrCpy $SaverDir "$SYSDIR"
  ${EndIf}
!macroend

!macro NativeFolders
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
  ${EndIf}
!macroend

!macro RedirectedFolders
  ${If} ${RunningX64}
    ${EnableX64FSRedirection}
  ${EndIf}
!macroend

Section "Lumivane screen saver" SecMain
  SectionIn RO
  SetOutPath "${ASSET_DIR}"
  !insertmacro LumivaneInstallAssets
  WriteUninstaller "${ASSET_DIR}\${UNINSTALLER}"

  !insertmacro NativeFolders
  SetOutPath "$SaverDir"
  ${If} ${RunningX64}
    File "${STAGE}/x64/${SAVER_FILE}"
  ${Else}
    File "${STAGE}/x86/${SAVER_FILE}"
  ${EndIf}
  !insertmacro RedirectedFolders
  SetOutPath "${ASSET_DIR}"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Lumivane"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$SaverDir\${SAVER_FILE},0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "${ASSET_DIR}"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" "$\"${ASSET_DIR}\${UNINSTALLER}$\""
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" "$\"${ASSET_DIR}\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "${ASSET_DIR}" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Start menu entry for the settings" SecMenu
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${MENU_FOLDER}"
  ; The shell resolves the link's target as a 64-bit program would, so it must be made while
  ; System32 means the real one.
  !insertmacro NativeFolders
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${SETTINGS_LINK}" "$SaverDir\${SAVER_FILE}" "/c" \
    "$SaverDir\${SAVER_FILE}" 0 SW_SHOWNORMAL "" "Lumivane screen saver settings"
  !insertmacro RedirectedFolders
SectionEnd

Section "Make Lumivane the current screen saver" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SaverDir\${SAVER_FILE}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
SectionEnd

Function .onInit
  !insertmacro ChooseSaverDir
  ; A silent install changes the user's screen saver only when asked to.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/SETCURRENT" $1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro ChooseSaverDir
FunctionEnd

Section "Uninstall"
  !insertmacro NativeFolders
  Delete /REBOOTOK "$SaverDir\${SAVER_FILE}"
  !insertmacro RedirectedFolders

  ; Only the files this setup put there: a logo or anything else the user keeps in the folder stays,
  ; and so does the folder then.
  !insertmacro LumivaneDeleteAssets
  Delete "${ASSET_DIR}\${UNINSTALLER}"
  RMDir "${ASSET_DIR}"
  RMDir "${ASSET_PARENT}"
  RMDir "${ASSET_ROOT}"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${MENU_FOLDER}\${SETTINGS_LINK}"
  RMDir "$SMPROGRAMS\${MENU_FOLDER}"

  ; Leave no screen-saver choice pointing at a file that is gone; another saver the user chose
  ; since stays. The user's Lumivane settings (HKCU\Software\Lumivane) are kept on purpose.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${GetFileName} "$0" $1
  ${If} $1 == "${SAVER_FILE}"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}

  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
