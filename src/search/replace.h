// replace-string and query-replace-string: the matches of $search after the
// point replaced by $replace, all of them or each one as the user answers.
//
// Both read the pattern ("Replace " / "Query replace ") and the replacement
// ("with "; an empty reply keeps the last one, or replaces by nothing), then
// replace the matches from the point on; with an argument, n limits the
// matches considered. The scan goes on after the inserted text, which is
// never searched again; an empty match just there is no new match, and a
// match that runs to the end of the buffer is the last. In MAGIC mode the pattern is a pattern and the
// replacement may hold & (the whole match), \1..\9 (a group) and \c (the
// character c). A narrowed buffer has only its narrowed text replaced.
// At the end: "%D substitutions", TRUE.
//
// Undo: replace-string is one command, taken back whole by one undo;
// query-replace-string makes each replacement an undo step of its own.
#pragma once

// "Empty string replaced, stopping." and FALSE after replacing an empty
// match. "[Key illegal in VIEW mode]" in VIEW mode; FALSE for a negative
// argument.
int replace_string(int f, int n);
// Asks "Replace 'match' with 'replacement'? " at each match: y, Y or blank
// replace and go on; n, N skip it; l, L replace it and stop; ! replaces it
// and all the rest without asking; u, U take the last replacement back
// (the text it removed is put back, byte for byte) and ask about that
// place again; . stops and goes back to where the command started; the
// abort key stops ("Aborted!", FALSE); ? shows the answers; any other key,
// function keys and arrows included, beeps and shows them.
int query_replace_string(int f, int n);
