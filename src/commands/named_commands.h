// Buffer, mode and screen commands that ask for a name first. An aborted
// prompt returns ABORT (name-buffer: FALSE); otherwise each returns the
// status of the action it names.
#pragma once

// "Use buffer": switch to it (created when new); with an argument it is made
// invisible first. The default is the next visible buffer, or "main".
int select_buffer(int f, int n);
// "Pop buffer": show it in a pop-up, as select-buffer otherwise.
int pop_buffer(int f, int n);
// "Kill buffer": delete it (a new name is created and deleted at once).
int delete_buffer(int f, int n);
// "Change buffer name to: ", asked again while another buffer has the name.
int name_buffer(int f, int n);
// "Mode to add: " and relatives: a mode name or a colour name.
int add_mode(int f, int n);
int delete_mode(int f, int n);
int add_global_mode(int f, int n);
int delete_global_mode(int f, int n);
// "Find Screen: ", "Delete Screen: ", "Change screen name to: ".
int find_screen(int f, int n);
int delete_screen(int f, int n);
int rename_screen(int f, int n);
