; The installer of brisko.exe and its console program brisko.com, made by makensis (the
; build's windows_installer target).
; It installs for all users into Program Files when it runs with an administrator's
; rights, and for the current user alone into their own programs folder when it does not:
; a Start-menu shortcut, and an uninstaller that Add/Remove Programs lists.
; Silent: setup.exe /S [/EUDORA=FOLDER] [/D=INSTALLFOLDER]. The uninstaller: /S as well.
; Without /EUDORA= it looks for Eudora itself (FindEudora below).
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
    DirText "Brisko starts Eudora for you. Choose the folder that holds EUDORA.EXE; the \
Start-menu shortcut opens Brisko on it, with the settings beside it or in your data folder. \
(Leave it as it is if you do not know: Brisko then looks for Eudora itself.)" "Eudora's folder"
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
        Call FindEudora
    ${EndIf}
FunctionEnd

; ---- Where Eudora is: its program folder, and the shortcut's arguments for it ----
; Its installer puts it into the 32-bit program folder today, older ones into either; a
; 64-bit setup's $PROGRAMFILES32 is "C:\Program Files" under Wine 8.0, so both folders are
; looked in by their own names, then Eudora's uninstall entry (both registry views).
Var EudoraArgs

!macro TryEudoraDir FOLDER
    ${If} $EudoraDir == ""
    ${AndIf} ${FileExists} "${FOLDER}\EUDORA.EXE"
        StrCpy $EudoraDir "${FOLDER}"
    ${EndIf}
!macroend

Function FindEudora
    StrCpy $EudoraDir ""
    ReadEnvStr $2 "ProgramFiles(x86)"
    ReadEnvStr $3 "ProgramW6432"
    ${IfThen} $2 == "" ${|} StrCpy $2 "$PROGRAMFILES32" ${|}
    ${IfThen} $3 == "" ${|} StrCpy $3 "$PROGRAMFILES64" ${|}
    !insertmacro TryEudoraDir "$2\Qualcomm\Eudora"
    !insertmacro TryEudoraDir "$3\Qualcomm\Eudora"
    !insertmacro TryEudoraDir "$2\Eudora"
    !insertmacro TryEudoraDir "$3\Eudora"
    !insertmacro TryEudoraDir "$WINDIR\..\Eudora"
    ${If} $EudoraDir == ""
        SetRegView 32
        Call FindEudoraUninstallEntry
        SetRegView 64
        ${IfThen} $EudoraDir == "" ${|} Call FindEudoraUninstallEntry ${|}
    ${EndIf}
    ${IfThen} $EudoraDir == "" ${|} StrCpy $EudoraDir "$2\Qualcomm\Eudora" ${|}
FunctionEnd

; An entry of Add/Remove Programs whose name starts with "Eudora" and whose folder holds
; EUDORA.EXE.
Function FindEudoraUninstallEntry
    StrCpy $4 0
    ${Do}
        EnumRegKey $5 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall" $4
        ${IfThen} $5 == "" ${|} ${ExitDo} ${|}
        IntOp $4 $4 + 1
        ReadRegStr $6 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\$5" "DisplayName"
        StrCpy $7 $6 6
        ${If} $7 == "Eudora"
            ReadRegStr $6 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\$5" "InstallLocation"
            !insertmacro TryEudoraDir "$6"
        ${EndIf}
    ${LoopUntil} $EudoraDir != ""
FunctionEnd

; The shortcut's arguments: none when no EUDORA.EXE is there (Brisko's own search runs at
; each start); the program alone when its settings lie beside it, or when the setup is for
; everyone (Brisko finds each user's data folder itself); for this user alone with the
; settings in their data folder, all three paths.
Function EudoraShortcutArguments
    StrCpy $EudoraArgs ""
    ${IfNot} ${FileExists} "$EudoraDir\EUDORA.EXE"
        Return
    ${EndIf}
    StrCpy $EudoraArgs '"$EudoraDir\EUDORA.EXE"'
    ${If} ${FileExists} "$EudoraDir\EUDORA.INI"
    ${OrIf} $INSTDIR == "$PROGRAMFILES64\Brisko"
        Return
    ${EndIf}
    ReadEnvStr $0 "APPDATA"
    ${If} ${FileExists} "$0\Qualcomm\Eudora\EUDORA.INI"
        StrCpy $EudoraArgs '$EudoraArgs "$0\Qualcomm\Eudora\EUDORA.INI" "$0\Qualcomm\Eudora"'
    ${EndIf}
FunctionEnd
; ---- end of where Eudora is ----

Section "Brisko"
    SetOutPath "$INSTDIR"
    File "/oname=brisko.exe" "${EXE}"
    File "/oname=brisko.com" "${COM}"
    File "/oname=README.txt" "${README}"
    File "/oname=LGPL-3.0.txt" "${QT_LICENCE}"
    File "/oname=GPL-3.0.txt" "${GPL}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    Call EudoraShortcutArguments
    CreateShortCut "$SMPROGRAMS\Brisko.lnk" "$INSTDIR\brisko.exe" $EudoraArgs \
        "$INSTDIR\brisko.exe" 0 SW_SHOWNORMAL "" "Switch Eudora between your sender identities"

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
