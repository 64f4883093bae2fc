// Variables of the macro language: the environment variables ($name), each
// a window onto a piece of editor state, and the user variables (%name) in
// a global block and in blocks local to running procedures; the commands
// set, global, local, display, describe-variables and describe-functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Buffer;

// ---- environment variables ------------------------------------------------------

// How a variable's value is read and set: BOOL as "TRUE"/"FALSE", INT as a
// number, KEY as a key name, HOOK as the name of what the hook runs.
enum VariableType : int { VT_BOOL, VT_INT, VT_TEXT, VT_KEY, VT_HOOK };

struct EnvironmentVariable {
  std::string_view name;  // without the "$"
  VariableType type;
  std::string (*get)();
  // TRUE, or FALSE with the reason shown; nullptr for a read-only variable.
  int (*set)(std::string_view value);
};

// Environment-variable names are compared on at most this many characters.
inline constexpr std::size_t ENVIRONMENT_NAME_COMPARE = 16;

// The table, sorted by name in byte order: the settings of text/settings.h
// and the views of other state, each defined once.
std::span<const EnvironmentVariable> environment_variables();
// Index in the table, or -1. Names are case-sensitive.
int find_environment_variable(std::string_view name);
// The value of $name, or "ERROR" for an unknown name.
std::string read_environment_variable(std::string_view name);

// ---- user variables ---------------------------------------------------------------

// Longest user-variable name: longer names are cut to this both where a
// variable is made and where it is looked up, so a long name always finds
// the variable it made.
inline constexpr std::size_t USER_NAME_MAX = 15;
// Entries of the global block; a name beyond them cannot be made.
inline constexpr int GLOBAL_VARIABLES = 512;

struct UserVariable {
  std::string name;                  // empty: the entry is unused
  std::optional<std::string> value;  // none until first assigned
};

// A block of user variables. Blocks are chained from the innermost (the
// run of the innermost procedure) outward to the global block; a run sees
// every block of the chain, nearest first.
struct VariableBlock {
  VariableBlock* next = nullptr;  // the enclosing block
  Buffer* owner = nullptr;        // the buffer whose run made it; none for the global block
  std::vector<UserVariable> entries;
};

extern VariableBlock global_block;
extern VariableBlock* innermost_block;

// A block of count entries owned by b, pushed for the lifetime of the
// object (one buffer run). Allocation failure leaves ok() false and
// nothing pushed.
class LocalVariables {
 public:
  LocalVariables(Buffer* owner, int count);
  ~LocalVariables();
  LocalVariables(const LocalVariables&) = delete;
  LocalVariables& operator=(const LocalVariables&) = delete;
  bool ok() const { return pushed_; }

 private:
  VariableBlock block_;
  bool pushed_ = false;
};

// Empties the global block and drops every local block (start-up, tests).
void reset_user_variables();

// The value of %name, or "ERROR" when it does not exist or has no value.
std::string read_user_variable(std::string_view name);

// ---- lookup and assignment ------------------------------------------------------

enum VariableKind : int { VAR_NONE, VAR_USER, VAR_ENVIRONMENT };
enum VariableScope : int { SCOPE_LOOKUP, SCOPE_LOCAL, SCOPE_GLOBAL };

struct VariableRef {
  VariableKind kind = VAR_NONE;
  int index = -1;                 // entry of the block, or of the environment table
  VariableBlock* block = nullptr;  // for a user variable
};

// The variable a token names: "$name" an environment variable; "%name" a
// user variable searched from the innermost block outward (only the
// innermost with SCOPE_LOCAL), made in the innermost block (SCOPE_LOCAL) or
// the global block (SCOPE_GLOBAL) when missing; a token beginning "&ind"
// takes the next argument of the command line, evaluated, as the token.
// VAR_NONE when there is no such variable (or no room for a new one).
VariableRef find_variable(std::string_view token, VariableScope scope);
// Assigns value. A user variable: TRUE, except FALSE for the value "ERROR"
// (stored all the same). An environment variable: its setter's status; a
// read-only one refuses with "%Variable '$name' is read-only" and FALSE.
int set_variable(const VariableRef& ref, std::string_view value);
// The value of the variable a reference names ("ERROR" for VAR_NONE).
std::string variable_value(const VariableRef& ref);
// The name a reference shows in listings: "$name" or "%name".
std::string variable_name(const VariableRef& ref);

// The names that completion offers for variables: every "$name" of the
// table, then the "%name" of every user variable, innermost block first.
std::vector<std::string> variable_names();

// text padded with blanks to width; text of that width or more unchanged.
std::string pad_to_width(std::string text, std::size_t width);

// ---- commands ------------------------------------------------------------------------

int set_command(int f, int n);
int global_command(int f, int n);
int local_command(int f, int n);
int display_variable(int f, int n);
int describe_variables(int f, int n);
int describe_functions(int f, int n);
