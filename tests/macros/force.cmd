; !force lets the macro go on after a failing command.
!force set $version 1
set %after-force $status
!force insert-string forced
insert-string " and on"
