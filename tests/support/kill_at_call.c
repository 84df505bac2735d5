/* Preloaded into a test's child process: counts its calls of the system functions that
 * write a file (pwrite, write, ftruncate, fsync, rename, renameat2, unlink) and kills the
 * process with SIGKILL just before call number KILL_AT_CALL, so that a test can cut a save
 * short at each of its steps in turn. With APPEND_AT_CALL instead, it appends
 * APPEND_TEXT to APPEND_FILE just before that call, as another program that takes no lock
 * would at that moment (should the save hold a lease on the file then, the append waits for
 * it to end, as another program's would). NO_RENAMEAT2 makes renameat2 fail as a file system
 * without it would. Test code only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

static long calls;

/* dlsym gives an object pointer; POSIX lets it be read as the function it names. */
#define NEXT(name) (*(__typeof__(&name)*)(void*)&(void* [1]){dlsym(RTLD_NEXT, #name)})

static long Setting(const char* name) {
    const char* at = getenv(name);
    return at ? atol(at) : 0;
}

static void Append(int fd, const char* text, int length, const char* before) {
    if (NEXT(write)(fd, text, (size_t)length) < 0)
        perror("append");
    close(fd);
    /* Says where it came, for the test to tell. */
    char said[64];
    const int n = snprintf(said, sizeof said, "appended before %s\n", before);
    if (n > 0)
        (void)!NEXT(write)(2, said, (size_t)n);
}

/* Whether a process waits in the kernel for a lock or lease on the file: in /proc/locks a
 * "->" line after the line of the lock with its inode, under the same number. */
static int SomeoneWaitsFor(const char* file) {
    struct stat st;
    if (stat(file, &st) != 0)
        return 0;
    char inode[32];
    snprintf(inode, sizeof inode, ":%lu ", (unsigned long)st.st_ino);
    FILE* locks = fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    char line[256];
    long held = -1;
    int found = 0;
    while (!found && fgets(line, sizeof line, locks)) {
        const long number = atol(line);
        if (strstr(line, "->"))
            found = number == held;
        else if (strstr(line, inode))
            held = number;
    }
    fclose(locks);
    return found;
}

static pid_t appenders[16];
static int appenderCount;

/* Appends APPEND_TEXT, with "%d" in it made the number of the call. */
static void AppendAsAnotherProgram(const char* before) {
    const char* file = getenv("APPEND_FILE");
    const char* format = getenv("APPEND_TEXT");
    if (!file || !format)
        return;
    char text[256];
    const int length = snprintf(text, sizeof text, format, (int)calls);
    if (length <= 0)
        return;
    const int fd = open(file, O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        Append(fd, text, length, before);
        return;
    }
    if (errno != EWOULDBLOCK || appenderCount == 16)
        return;
    /* This very process holds a lease on the file, which makes any opener wait until it
     * lets go: another program, in a child, waits for it while the save goes on, and is
     * seen waiting before it does. It is waited for at the end. */
    const pid_t child = fork();
    if (child == 0) {
        /* Nothing of ours: a lease goes with the descriptors that share its open file. */
        close_range(3, ~0u, 0);
        const int blocking = open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (blocking >= 0)
            Append(blocking, text, length, before);
        _exit(0);
    }
    if (child < 0)
        return;
    appenders[appenderCount++] = child;
    for (int i = 0; i < 4000 && !SomeoneWaitsFor(file); ++i) usleep(500);
}

__attribute__((destructor)) static void WaitForAppenders(void) {
    for (int i = 0; i < appenderCount; ++i) waitpid(appenders[i], NULL, 0);
}

/* APPEND_AT_CALL: one call number, or several separated by commas. */
static int AppendsAt(long call) {
    const char* at = getenv("APPEND_AT_CALL");
    while (at && *at) {
        char* end = NULL;
        if (strtol(at, &end, 10) == call)
            return 1;
        at = *end == ',' ? end + 1 : NULL;
    }
    return 0;
}

static void Count(const char* call) {
    static long killAt = -1;
    if (killAt < 0)
        killAt = Setting("KILL_AT_CALL");
    ++calls;
    if (calls == killAt)
        kill(getpid(), SIGKILL);
    if (AppendsAt(calls))
        AppendAsAnotherProgram(call);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    Count("pwrite");
    return NEXT(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    Count("pwrite64");
    return NEXT(pwrite64)(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    Count("write");
    return NEXT(write)(fd, buffer, count);
}

int ftruncate(int fd, off_t length) {
    Count("ftruncate");
    return NEXT(ftruncate)(fd, length);
}

int ftruncate64(int fd, off_t length) {
    Count("ftruncate64");
    return NEXT(ftruncate64)(fd, length);
}

int fsync(int fd) {
    Count("fsync");
    return NEXT(fsync)(fd);
}

int rename(const char* from, const char* to) {
    Count("rename");
    return NEXT(rename)(from, to);
}

int unlink(const char* path) {
    Count("unlink");
    return NEXT(unlink)(path);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    Count("renameat2");
    /* As on a file system that cannot swap or refuse to replace. */
    if (getenv("NO_RENAMEAT2")) {
        errno = EINVAL;
        return -1;
    }
    return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}
