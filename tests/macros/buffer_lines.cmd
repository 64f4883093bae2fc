; Reading a buffer line by line with #name.
select-buffer data
insert-string "first~nsecond~nthird"
beginning-of-file
select-buffer main
set %count 0
*next
set %l #data
!if &not &sequal %l "<END>"
  insert-string &cat %l ";"
  set %count &add %count 1
  !goto next
!endif
