; Numbered lines from a counting loop.
set %n 0
!while &less %n 5
  set %n &add %n 1
  insert-string &cat "line " %n
  newline
!endwhile
