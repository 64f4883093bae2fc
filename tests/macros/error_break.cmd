insert-string never
!while FALSE
!endwhile
!break
