; A failing command stops the macro at its line.
set %i 0
!while TRUE
  set %i &add %i 1
  !if &equal %i 3
    previous-line
  !endif
  insert-string %i
!endwhile
