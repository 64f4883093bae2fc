; !break leaves the innermost loop only.
set %row 0
!while &less %row 3
  set %row &add %row 1
  set %col 0
  !while TRUE
    set %col &add %col 1
    !if &greater %col %row
      !break
    !endif
    insert-string "*"
  !endwhile
  newline
!endwhile
