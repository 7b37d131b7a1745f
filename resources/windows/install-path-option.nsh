; The options page's choice of putting the programs' folder (and with it
; travik.exe) on the PATH, for a silent install (/S) too: /PATH=all for every
; user, /PATH=user for the one who installs. Without it the choice is the
; page's (in a silent install: not on the PATH). The uninstaller reads the
; choice back from the uninstall key.
${GetParameters} $R0
ClearErrors
${GetOptions} $R0 "/PATH=" $R1
IfErrors travikPathDone
StrCmp $R1 "all" 0 travikPathUser
  StrCpy $DO_NOT_ADD_TO_PATH "0"
  StrCpy $ADD_TO_PATH_ALL_USERS "1"
  StrCpy $ADD_TO_PATH_CURRENT_USER "0"
  Goto travikPathStore
travikPathUser:
StrCmp $R1 "user" 0 travikPathDone
  StrCpy $DO_NOT_ADD_TO_PATH "0"
  StrCpy $ADD_TO_PATH_ALL_USERS "0"
  StrCpy $ADD_TO_PATH_CURRENT_USER "1"
travikPathStore:
  WriteRegStr SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\DalviVPlusTravik" "DoNotAddToPath" "$DO_NOT_ADD_TO_PATH"
  WriteRegStr SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\DalviVPlusTravik" "AddToPathAllUsers" "$ADD_TO_PATH_ALL_USERS"
  WriteRegStr SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\DalviVPlusTravik" "AddToPathCurrentUser" "$ADD_TO_PATH_CURRENT_USER"
travikPathDone:
