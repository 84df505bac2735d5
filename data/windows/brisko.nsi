; The installer of brisko.exe and its console program brisko.com, made by makensis (the
; build's windows_installer target).
; It installs for all users into Program Files when it runs with an administrator's
; rights, and for the current user alone into their own programs folder when it does not:
; a Start-menu shortcut, and an uninstaller that Add/Remove Programs lists.
; Silent: setup.exe /S [/EUDORA=FOLDER] [/D=INSTALLFOLDER]. The uninstaller: /S as well.
;
; The build defines VERSION, VERSION_QUAD, EXE, COM, README, QT_TEXT, QT_LICENCE, GPL, ICON,
; OUTFILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel highest

!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisko"

Name "Brisko ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "Brisko ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "Brisko"
VIAddVersionKey "FileDescription" "Brisko ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The Brisko developers; Qt ${QT_TEXT} under the LGPLv3"

Var EudoraDir

LicenseText "Brisko contains Qt, which is free software under the GNU LGPL version 3:" "Next >"
LicenseData "${QT_LICENCE}"
Page license
Page directory
PageEx directory
    DirText "Brisko starts Eudora for you. Choose the folder that holds EUDORA.EXE and \
EUDORA.INI; the Start-menu shortcut opens Brisko on them. (Leave it as it is if you do not \
know: Brisko then looks for them in its own folder.)" "Eudora's folder"
    DirVar $EudoraDir
    Caption ": Eudora's folder"
PageExEnd
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        SetShellVarContext all
        StrCpy $INSTDIR "$PROGRAMFILES64\Brisko"
    ${Else}
        SetShellVarContext current
        StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Brisko"
    ${EndIf}
    ; A folder given with /D= stands (NSIS sets it before .onInit only when it is given).
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/D=" $2
    ${IfNot} ${Errors}
        StrCpy $INSTDIR $2
    ${EndIf}
    ClearErrors
    ${GetOptions} $1 "/EUDORA=" $EudoraDir
    ${If} ${Errors}
        StrCpy $EudoraDir "$PROGRAMFILES32\Qualcomm\Eudora"
    ${EndIf}
FunctionEnd

Section "Brisko"
    SetOutPath "$INSTDIR"
    File "/oname=brisko.exe" "${EXE}"
    File "/oname=brisko.com" "${COM}"
    File "/oname=README.txt" "${README}"
    File "/oname=LGPL-3.0.txt" "${QT_LICENCE}"
    File "/oname=GPL-3.0.txt" "${GPL}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ${If} ${FileExists} "$EudoraDir\EUDORA.EXE"
        CreateShortCut "$SMPROGRAMS\Brisko.lnk" "$INSTDIR\brisko.exe" \
            '"$EudoraDir\EUDORA.EXE"' "$INSTDIR\brisko.exe" 0 SW_SHOWNORMAL "" \
            "Switch Eudora between your sender identities"
    ${Else}
        CreateShortCut "$SMPROGRAMS\Brisko.lnk" "$INSTDIR\brisko.exe" "" \
            "$INSTDIR\brisko.exe" 0 SW_SHOWNORMAL "" "Switch Eudora between your sender identities"
    ${EndIf}

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Brisko"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Brisko developers"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brisko.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetRegView 64
    ; Installed for everyone when the machine's own list holds this folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Brisko.lnk"
    Delete "$INSTDIR\brisko.exe"
    Delete "$INSTDIR\brisko.com"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LGPL-3.0.txt"
    Delete "$INSTDIR\GPL-3.0.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
