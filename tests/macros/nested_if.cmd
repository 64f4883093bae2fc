; Nested !if blocks, the inner ones inside a false block skipped whole.
set %a 3
!if &greater %a 2
  !if &equal %a 3
    insert-string "three "
  !else
    insert-string "wrong "
  !endif
  !if FALSE
    !if TRUE
      insert-string "skipped "
    !else
      insert-string "skipped too "
    !endif
  !else
    insert-string "else "
  !endif
!else
  insert-string "never "
!endif
insert-string end
