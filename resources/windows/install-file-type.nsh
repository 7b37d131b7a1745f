; *.travik map files open with the editor, for every user of the machine (the
; installer runs with SetShellVarContext all, so SHCTX is HKEY_LOCAL_MACHINE).
WriteRegStr SHCTX "Software\Classes\.travik" "" "Zorvane.DalviVPlusTravik.Map"
WriteRegStr SHCTX "Software\Classes\.travik" "Content Type" "application/x-travik-map"
WriteRegStr SHCTX "Software\Classes\Zorvane.DalviVPlusTravik.Map" "" "Dalvi V+ map"
WriteRegStr SHCTX "Software\Classes\Zorvane.DalviVPlusTravik.Map\DefaultIcon" "" "$INSTDIR\bin\DalviVPlusTravik.exe,0"
WriteRegStr SHCTX "Software\Classes\Zorvane.DalviVPlusTravik.Map\shell\open\command" "" '"$INSTDIR\bin\DalviVPlusTravik.exe" "%1"'
WriteRegStr SHCTX "Software\Classes\Applications\DalviVPlusTravik.exe\SupportedTypes" ".travik" ""
; Explorer shows the new association without a restart.
System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
