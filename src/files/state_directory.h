// The editor's private state directory: where it keeps files that belong to
// the user and to no one else (the copy of a file's old text while the file
// is overwritten in place, and later the edit journal).
//
// The directory is $XDG_STATE_HOME/tavik, or ~/.local/state/tavik when
// XDG_STATE_HOME is unset, empty or not an absolute path. It is made on first
// use, with any missing parents, mode 0700. Files in it are mode 0600.
#pragma once

#include <string>
#include <string_view>

// Where the directory is, without making or checking anything. Empty when
// neither XDG_STATE_HOME nor a home directory is known.
std::string state_directory_path();

// The directory, made when missing. It must be a directory owned by this
// user; one that others may enter is closed to them (mode 0700). On success
// the path; otherwise "" with reason set to the place and the cause, for a
// message ("/home/u/.local/state: Permission denied").
std::string open_state_directory(std::string& reason);

// Creates a new file in the directory for reading and writing (mode 0600,
// never through a symbolic link, never over an existing file). The name is
// `name` when that is free, else `name` with "-2", "-3" ... before its last
// "." (or at its end). A name longer than a directory entry can hold loses
// characters from its front. The open descriptor, with path set to the
// file's full name; or -1 with reason set as above.
int create_state_file(std::string_view name, std::string& path, std::string& reason);

// Makes the directory's entries durable (after creating or removing a file
// that must survive a crash). Failures are ignored: only durability is lost.
void sync_state_directory();
