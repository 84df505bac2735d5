/* Preloaded into a test's child process: counts its calls of the system functions that
 * write a file (pwrite, pwritev, write, ftruncate, fsync, rename, renameat2, unlink) and kills the
 * process with SIGKILL just before call number KILL_AT_CALL, so that a test can cut a save
 * short at each of its steps in turn. With APPEND_AT_CALL instead, another process
 * appends APPEND_TEXT to APPEND_FILE just before that call (or, with APPEND_BY_REWRITE,
 * rewrites the whole file with it at the end, or writes back what it read earlier with it),
 * as another program that takes no lock
 * would at that moment. NO_RENAMEAT2 makes renameat2 fail as a file system without it
 * would. FAIL_AT_CALL makes the calls it lists (as APPEND_AT_CALL does; "N+" is call N and
 * every one after it that writes bytes) fail with FAIL_ERRNO (EIO unless set) without doing anything, as a
 * full or failing disk would. TRACE_CALLS prints each call, its number and the file it is
 * on, so that a test can check their order. APPEND_BY_REWRITE=rename puts, at the call, a
 * new file with what the file held when this process started and APPEND_TEXT in place of
 * the file by a rename, as an editor saves. RENAME_BEFORE_FLOCK renames the file it names
 * over APPEND_FILE just before this process's first flock(). STOP_AT_CALL stops the
 * process (SIGSTOP) just before that call (or each of the calls it lists), for a test to act
 * while it stands there and then let it go on (SIGCONT). Test code only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

static long calls;

/* dlsym gives an object pointer; POSIX lets it be read as the function it names. */
#define NEXT(name) (*(__typeof__(&name)*)(void*)&(void* [1]){dlsym(RTLD_NEXT, #name)})

static long Setting(const char* name) {
    const char* at = getenv(name);
    return at ? atol(at) : 0;
}

static void Say(const char* what, const char* before) {
    char said[96];
    const int n = snprintf(said, sizeof said, "%s before %s\n", what, before);
    if (n > 0)
        (void)!NEXT(write)(2, said, (size_t)n);
}

/* With APPEND_BY_REWRITE=stale, the other program writes back, with its key, what the file
 * held when this process started, as a program that read it earlier and kept what it read
 * would. */
static char* earlier;
static off_t earlierSize;

__attribute__((constructor)) static void ReadItEarlier(void) {
    const char* rewrite = getenv("APPEND_BY_REWRITE");
    const char* file = getenv("APPEND_FILE");
    if (!rewrite || (strcmp(rewrite, "stale") != 0 && strcmp(rewrite, "rename") != 0) || !file)
        return;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    earlierSize = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
    earlier = earlierSize > 0 ? malloc((size_t)earlierSize) : NULL;
    if (earlier && pread(fd, earlier, (size_t)earlierSize, 0) != earlierSize)
        earlierSize = -1;
    if (fd >= 0)
        close(fd);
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

/* The other program, in a child process: it waits for the one before it to end, so that
 * their changes come in order, then changes the file. `ready` is told once it has changed
 * the file or is seen waiting to (for a lease, or for the one before it); with `go`, a
 * rewrite split in two, once it has read the file ("r"), and it writes when `go` says. */
static void ChangeTheFile(const char* file, const char* text, size_t length, int previous,
                          int ready, int go, const char* before) {
    const int rewrite = getenv("APPEND_BY_REWRITE") != NULL;
    const int stale = rewrite && strcmp(getenv("APPEND_BY_REWRITE"), "stale") == 0;
    if (previous >= 0) {
        struct pollfd done = {previous, POLLIN, 0};
        if (poll(&done, 1, 0) == 0) {
            (void)!NEXT(write)(ready, "w", 1);
            ready = -1;
        }
        char c;
        while (read(previous, &c, 1) > 0) {
        }
    }
    if (rewrite && strcmp(getenv("APPEND_BY_REWRITE"), "rename") == 0) {
        /* Its own new file, never opening ours: no lease holds it up. */
        char made[4096];
        snprintf(made, sizeof made, "%s.other", file);
        const int out = open(made, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || (earlierSize > 0 && NEXT(write)(out, earlier, (size_t)earlierSize) !=
                                                 earlierSize) ||
            NEXT(write)(out, text, length) != (ssize_t)length || close(out) != 0 ||
            NEXT(rename)(made, file) != 0)
            _exit(1);
        Say("appended", before);
        if (ready >= 0)
            (void)!NEXT(write)(ready, "d", 1);
        _exit(0);
    }
    const int flags = (rewrite ? O_RDWR : O_WRONLY | O_APPEND) | O_CLOEXEC;
    int fd = open(file, flags | O_NONBLOCK);
    if (fd < 0 && errno == EWOULDBLOCK) {
        /* A lease: the open waits until the save that holds it has ended. */
        if (ready >= 0)
            (void)!NEXT(write)(ready, "l", 1);
        ready = -1;
        fd = open(file, flags);
        /* A program a little slower than the save that held it up, which has looked at
         * the file once the lease went, before this writes back its earlier copy. */
        if (stale)
            usleep(3000);
    }
    if (fd < 0) {
        perror("append");
        _exit(1);
    }
    if (stale) {
        /* Its copy and its key over what is there, the length set last. */
        const off_t size = earlierSize + (off_t)length;
        char* bytes = earlierSize < 0 ? NULL : malloc((size_t)size);
        if (!bytes)
            _exit(1);
        memcpy(bytes, earlier, (size_t)earlierSize);
        memcpy(bytes + earlierSize, text, length);
        if (NEXT(pwrite)(fd, bytes, (size_t)size, 0) != size || NEXT(ftruncate)(fd, size) != 0)
            _exit(1);
    } else if (rewrite) {
        /* As the Windows profile functions do: read it all, write it back with the key. */
        const off_t size = lseek(fd, 0, SEEK_END);
        char* bytes = malloc((size_t)size + length);
        if (!bytes || pread(fd, bytes, (size_t)size, 0) != size)
            _exit(1);
        if (go >= 0) {
            if (ready >= 0)
                (void)!NEXT(write)(ready, "r", 1);
            char c;
            (void)!read(go, &c, 1);
        }
        memcpy(bytes + size, text, length);
        if (NEXT(pwrite)(fd, bytes, (size_t)size + length, 0) != size + (off_t)length ||
            NEXT(ftruncate)(fd, size + (off_t)length) != 0)
            _exit(1);
    } else if (NEXT(write)(fd, text, length) != (ssize_t)length) {
        _exit(1);
    }
    close(fd);
    /* Says where it came, for the test to tell. */
    Say("appended", before);
    if (ready >= 0)
        (void)!NEXT(write)(ready, "d", 1);
    _exit(0);
}

static pid_t others[64];
static int otherCount;
static int lastDone = -1; /* ends when the last other program has ended */
/* A rewrite split in two: the second call tells the one that read the file to write. */
static int splitGo = -1, splitReady = -1, splitWaits;

/* Adds APPEND_TEXT to APPEND_FILE, with "%d" in it made the number of the call, as another
 * program that takes no lock would at this moment: in a process of its own, so that what
 * keeps other programs out of the file keeps it out too. The call goes on once it has
 * changed the file or waits to; this process waits for it before it ends. With
 * APPEND_BY_REWRITE=split, the first call of APPEND_AT_CALL is when the other program
 * reads the file, the second when it writes it back. */
static void AppendAsAnotherProgram(const char* before) {
    if (splitGo >= 0) {
        (void)!NEXT(write)(splitGo, "g", 1);
        close(splitGo);
        splitGo = -1;
        char c;
        if (!splitWaits)
            (void)!read(splitReady, &c, 1); /* until it has written */
        close(splitReady);
        return;
    }
    const char* file = getenv("APPEND_FILE");
    const char* format = getenv("APPEND_TEXT");
    const char* rewrite = getenv("APPEND_BY_REWRITE");
    const int split = rewrite && strcmp(rewrite, "split") == 0;
    if (!file || !format || otherCount == 64)
        return;
    char text[256];
    const int length = snprintf(text, sizeof text, format, (int)calls);
    int ready[2], done[2], go[2] = {-1, -1};
    if (length <= 0 || pipe2(ready, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0 ||
        (split && pipe2(go, O_CLOEXEC) != 0))
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        /* None of this process's descriptors: the file's among them would count as ours. */
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != ready[1] && fd != done[1] && fd != lastDone && fd != go[0])
                close(fd);
        }
        ChangeTheFile(file, text, (size_t)length, lastDone, ready[1], go[0], before);
    }
    close(ready[1]);
    close(done[1]);
    if (split)
        close(go[0]);
    char c = 0;
    if (pid > 0 && read(ready[0], &c, 1) == 1 && (c == 'w' || c == 'l'))
        Say("waiting to change the file", before);
    /* Held up by the save's lease: the save goes on once the kernel has it waiting, so
     * that the save sees its lease broken. */
    if (c == 'l') {
        for (int i = 0; i < 4000 && !SomeoneWaitsFor(file); ++i) usleep(500);
        c = 'w';
    }
    if (split) {
        splitGo = go[1];
        splitReady = ready[0];
        splitWaits = c == 'w';
    } else {
        close(ready[0]);
    }
    if (lastDone >= 0)
        close(lastDone);
    lastDone = done[0];
    if (pid > 0)
        others[otherCount++] = pid;
}

__attribute__((destructor)) static void WaitForTheOthers(void) {
    if (splitGo >= 0)
        close(splitGo); /* a rewrite still to write back writes now */
    for (int i = 0; i < otherCount; ++i) waitpid(others[i], NULL, 0);
}

/* One call number, or several separated by commas; "N+" is N and every one after it that
 * writes bytes (`writes`), as on a disk that is full or failing, where names still change. */
static int Listed(const char* variable, long call, int writes) {
    const char* at = getenv(variable);
    while (at && *at) {
        char* end = NULL;
        const long listed = strtol(at, &end, 10);
        if (listed == call || (*end == '+' && call > listed && writes))
            return 1;
        at = *end == '+' ? end + 1 : end;
        at = *at == ',' ? at + 1 : NULL;
    }
    return 0;
}

/* Counts the call on `fd` or `path`; false when it is to fail (errno set) and not be made. */
static int Count(const char* call, int fd, const char* path) {
    static long killAt = -1;
    if (killAt < 0)
        killAt = Setting("KILL_AT_CALL");
    ++calls;
    if (getenv("TRACE_CALLS")) {
        char link[64], target[4096] = "";
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = path ? 0 : readlink(link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = '\0';
        char said[4200];
        const int length =
            snprintf(said, sizeof said, "call %ld %s %s\n", calls, call, path ? path : target);
        if (length > 0)
            (void)!NEXT(write)(2, said, (size_t)length < sizeof said ? (size_t)length : sizeof said);
    }
    if (calls == killAt)
        kill(getpid(), SIGKILL);
    if (Listed("STOP_AT_CALL", calls, 0)) {
        Say("stopped", call);
        kill(getpid(), SIGSTOP);
    }
    if (Listed("APPEND_AT_CALL", calls, 1))
        AppendAsAnotherProgram(call);
    /* Never the program's own output: its error message must get out. */
    if (fd != 1 && fd != 2 && Listed("FAIL_AT_CALL", calls, !path)) {
        errno = Setting("FAIL_ERRNO") ? (int)Setting("FAIL_ERRNO") : EIO;
        return 0;
    }
    return 1;
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return Count("pwrite", fd, NULL) ? NEXT(pwrite)(fd, buffer, count, offset) : -1;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    return Count("pwrite64", fd, NULL) ? NEXT(pwrite64)(fd, buffer, count, offset) : -1;
}

ssize_t pwritev(int fd, const struct iovec* vectors, int count, off_t offset) {
    return Count("pwritev", fd, NULL) ? NEXT(pwritev)(fd, vectors, count, offset) : -1;
}

ssize_t pwritev64(int fd, const struct iovec* vectors, int count, off_t offset) {
    return Count("pwritev64", fd, NULL) ? NEXT(pwritev64)(fd, vectors, count, offset) : -1;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    return Count("write", fd, NULL) ? NEXT(write)(fd, buffer, count) : -1;
}

int ftruncate(int fd, off_t length) {
    return Count("ftruncate", fd, NULL) ? NEXT(ftruncate)(fd, length) : -1;
}

int ftruncate64(int fd, off_t length) {
    return Count("ftruncate64", fd, NULL) ? NEXT(ftruncate64)(fd, length) : -1;
}

int fsync(int fd) {
    return Count("fsync", fd, NULL) ? NEXT(fsync)(fd) : -1;
}

int rename(const char* from, const char* to) {
    return Count("rename", -1, from) ? NEXT(rename)(from, to) : -1;
}

int unlink(const char* path) {
    return Count("unlink", -1, path) ? NEXT(unlink)(path) : -1;
}

int flock(int fd, int operation) {
    static int renamed;
    const char* from = getenv("RENAME_BEFORE_FLOCK");
    if (from && !renamed++ && NEXT(rename)(from, getenv("APPEND_FILE")) != 0)
        _exit(3);
    return NEXT(flock)(fd, operation);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    if (!Count("renameat2", -1, from))
        return -1;
    /* As on a file system that cannot swap or refuse to replace. */
    if (getenv("NO_RENAMEAT2")) {
        errno = EINVAL;
        return -1;
    }
    return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}
