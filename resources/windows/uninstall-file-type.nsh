; Takes away what install-file-type.nsh registered; .travik only while it still
; names this program's file type (another program may have taken it over).
DeleteRegKey SHCTX "Software\Classes\Zorvane.DalviVPlusTravik.Map"
DeleteRegKey SHCTX "Software\Classes\Applications\DalviVPlusTravik.exe"
ReadRegStr $0 SHCTX "Software\Classes\.travik" ""
StrCmp $0 "Zorvane.DalviVPlusTravik.Map" 0 +2
  DeleteRegKey SHCTX "Software\Classes\.travik"
System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
