// Incremental search: the point follows the pattern as it is typed.
//
// "ISearch: " is shown with the last pattern as default. Each character
// typed extends the pattern and moves the point to its next match at once
// (after it searching forward, on its start in reverse); a character that
// cannot be found beeps, and the search stays failed until it is taken back.
// The key of search-forward, hunt-forward or incremental-search (^S, ^XS)
// looks for the next match forward, that of search-reverse, hunt-backward
// or reverse-incremental-search (^R, ^XR) for the previous one; as the first
// key it takes the last pattern up again. The key of
// delete-previous-character takes the last key back (the search starts over
// and every key typed so far is handed out again), and as the first key
// ends the search. The quote key makes the next key a character of the
// pattern. $isterm (escape) ends the search where it is; any other command
// key ends it too and then runs. The abort key puts the point back where
// it was and $search as it was. Matching is always literal, whatever the
// MAGIC mode; the final pattern stays in $search for the hunt commands.
#pragma once

// TRUE when the search ended (the message line is erased); FALSE with
// "[search failed]" when it was aborted or the pattern grew past 127
// characters ("? Search string too long"; the pattern is then as before).
int incremental_search(int f, int n);
// The same in reverse, starting one character before the point.
int reverse_incremental_search(int f, int n);
