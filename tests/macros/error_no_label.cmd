insert-string before
!goto nowhere
insert-string after
*nowher
