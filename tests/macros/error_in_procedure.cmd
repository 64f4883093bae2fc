; An error inside a procedure fails the line that called it, which is
; the place the report names last.
store-procedure inner
  insert-string inner
  !goto missing
!endm
insert-string "outer "
inner
insert-string never
