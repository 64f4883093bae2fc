; local variables shadow global ones for the run and for what it calls.
set %x global
store-procedure show
  insert-string &cat %x " "
!endm
store-procedure shadow
  local %x
  set %x local
  show
!endm
shadow
show
global %y
set %y &cat %y declared
