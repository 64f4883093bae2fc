insert-string before
!if FALSE
  !frobnicate
!endif
insert-string after
