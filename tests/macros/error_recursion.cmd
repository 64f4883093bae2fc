; Endless recursion stops at the nesting limit: the file is one run,
; the procedure the 99 after it.
set %depth 0
store-procedure down
  set %depth &add %depth 1
  down
!endm
down
