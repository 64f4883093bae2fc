// Under the address sanitizer an allocation that cannot be met returns null
// instead of ending the program, as it does without the sanitizer, so that
// the tests of running out of memory run in both builds. (ASAN_OPTIONS in
// the environment still adds to this.)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
