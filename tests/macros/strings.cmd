; String functions building a line.
set %s "Hello, World"
insert-string &upper &left %s 5
insert-string &mid %s 6 1
insert-string &reverse &right %s 5
insert-string &xlate " abc" "abc" "xyz"
insert-string &cat " " &length %s
insert-string &cat " " &sindex %s "world"
insert-string &cat " " &chr &add &ascii "a" 1
