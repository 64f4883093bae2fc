insert-string never
!endwhile
