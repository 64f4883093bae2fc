// Buffer names derived from file names.
#pragma once

#include <string>
#include <string_view>

// The last component of a file name, up to the first ";", at most 127
// characters.
std::string make_buffer_name(std::string_view file_name);
// Changes name until no buffer has it: "notes" becomes "notes0", then
// "notes1" ... "notes9", "notes90", "notes91" and so on. The result has at
// most BUFFER_NAME_MAX characters: a longer name loses the characters in
// front of its digit tail.
void make_unique_name(std::string& name);
