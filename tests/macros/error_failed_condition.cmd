; A condition that cannot be evaluated fails its line.
insert-string before
!if *label
  insert-string inside
!endif
