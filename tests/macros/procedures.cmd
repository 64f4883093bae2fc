; Procedures with parameters, called by name, by run and by &call,
; recursively too.
store-procedure greet %who %times
  set %k 0
  !while &less %k %times
    insert-string &cat "hello " %who
    newline
    set %k &add %k 1
  !endwhile
!endm
store-procedure factorial %n
  !if &less %n 2
    !return 1
  !endif
  !return &times %n &call factorial &subtract %n 1
!endm
greet world 2
run greet there 1
set %f &call factorial 10
insert-string %f
