; !goto to labels: a label is found by the start of its text, the first
; one in the file wins, and jumping back makes a loop.
set %i 0
*top
set %i &add %i 1
insert-string %i
!if &less %i 3
  !goto top
!endif
!goto done
*done2
insert-string " first label that begins with done"
!goto end
*done
insert-string " wrong label"
*end
