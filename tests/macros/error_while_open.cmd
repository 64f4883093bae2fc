insert-string never
!while TRUE
  !while TRUE
  !endwhile
