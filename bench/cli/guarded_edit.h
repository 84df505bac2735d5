/* The same-guarantee floor of bench/cli/guarded_edit.c, for a benchmark to call. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* The four identity keys of [Settings] set to `values`, as `brisko --use` does. */
int GuardedUse(const char* path, const char* const values[4]);
/* The profile section's names hashed into an index, then the value of "Profile 1" set. */
int GuardedSave(const char* path, const char* value);

#ifdef __cplusplus
}
#endif
