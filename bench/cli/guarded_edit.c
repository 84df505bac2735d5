/* The floor with the same guarantees as Brisko's save: the same edit of a settings file,
 * made in plain C with every step that the save takes. The folder's lock (flock, as
 * another Brisko would wait for it); the file read whole; a temporary file in the same
 * folder given the old one's owner, mode and every extended attribute; the new bytes
 * written in a few large pieces (the unchanged runs straight from the bytes read) and
 * fsynced; a lease on the old file, which is read again and compared with what the edit
 * was made from; the two swapped in one step (RENAME_EXCHANGE); the displaced file checked
 * to be the old one and unopened since (else read and compared once more); then it is
 * removed and the folder fsynced. Before the file is read, the file's turn looks for what
 * a killed save may have left (undo copies, temporary files), as Brisko's does. Only the
 * edit differs from one use to the next:
 *     guarded_edit use FILE REALNAME POPACCOUNT RETURNADDRESS SAVEPASSWORDTEXT
 *         the four identity keys of [Settings] given new values, as `brisko --use` does;
 *     guarded_edit save FILE VALUE
 *         the profile section's names each put into a hash index (the least a load can
 *         do), then the value of "Profile 1" replaced, as a load and save of one changed
 *         profile does.
 *     guarded_edit use FILE REALNAME POPACCOUNT RETURNADDRESS SAVEPASSWORDTEXT CLIENT
 *         the same, once a look through the processes has found the mail client CLIENT
 *         not running (as `brisko --use` looks before it changes the identity; exit 3
 *         when it runs): this user's processes whose program, as started, is that file.
 * Built with GUARDED_EDIT_NO_MAIN, it gives the two as functions to a benchmark. */
#define _GNU_SOURCE
#include "guarded_edit.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

/* The new file as pieces: views into the bytes read, and the few new lines. */
typedef struct {
    struct iovec *at;
    size_t count, room;
} Pieces;

static int Add(Pieces *p, const char *bytes, size_t size) {
    if (size == 0)
        return 0;
    if (p->count > 0 && (const char *)p->at[p->count - 1].iov_base + p->at[p->count - 1].iov_len ==
                            bytes) {
        p->at[p->count - 1].iov_len += size;  /* runs on from the last piece */
        return 0;
    }
    if (p->count == p->room) {
        p->room = p->room ? 2 * p->room : 16;
        struct iovec *more = realloc(p->at, p->room * sizeof *more);
        if (!more)
            return -1;
        p->at = more;
    }
    p->at[p->count].iov_base = (void *)bytes;
    p->at[p->count++].iov_len = size;
    return 0;
}

static int WritePieces(int fd, const Pieces *p) {
    off_t offset = 0;
    for (size_t i = 0; i < p->count;) {
        const size_t n = p->count - i < IOV_MAX ? p->count - i : IOV_MAX;
        ssize_t done = pwritev(fd, p->at + i, (int)n, offset);
        if (done < 0)
            return -1;
        offset += done;
        /* A short write: go on from where it stopped. */
        while (i < p->count && (size_t)done >= p->at[i].iov_len) done -= (ssize_t)p->at[i++].iov_len;
        if (done > 0) {
            struct iovec rest = {(char *)p->at[i].iov_base + done, p->at[i].iov_len - (size_t)done};
            if (pwrite(fd, rest.iov_base, rest.iov_len, offset) != (ssize_t)rest.iov_len)
                return -1;
            offset += (off_t)rest.iov_len;
            ++i;
        }
    }
    return 0;
}

/* Whether the open file holds exactly `bytes`, read again in blocks. */
static int Holds(int fd, const char *bytes, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || (size_t)st.st_size != size)
        return 0;
    static char block[1 << 16];
    for (size_t at = 0; at < size;) {
        const ssize_t n = pread(fd, block, sizeof block, (off_t)at);
        if (n <= 0 || at + (size_t)n > size || memcmp(block, bytes + at, (size_t)n) != 0)
            return 0;
        at += (size_t)n;
    }
    return 1;
}

static int CopyAttributes(int from, int to) {
    ssize_t size = flistxattr(from, NULL, 0);
    if (size < 0)
        return errno == ENOTSUP ? 0 : -1;
    if (size == 0)
        return 0;
    char *names = malloc((size_t)size);
    char *value = NULL;
    int failed = !names || (size = flistxattr(from, names, (size_t)size)) < 0;
    for (ssize_t at = 0; !failed && at < size; at += (ssize_t)strlen(names + at) + 1) {
        const ssize_t length = fgetxattr(from, names + at, NULL, 0);
        char *grown = length >= 0 ? realloc(value, (size_t)length + 1) : NULL;
        failed = !grown;
        if (!failed) {
            value = grown;
            failed = fgetxattr(from, names + at, value, (size_t)length) != length ||
                     fsetxattr(to, names + at, value, (size_t)length, 0) != 0;
        }
    }
    free(value);
    free(names);
    return failed ? -1 : 0;
}

typedef int (*Edit)(const char *bytes, size_t size, void *context, Pieces *out);

/* Whether the folder is this user's alone to change, as a place for undo copies must be. */
static int OursAlone(const struct stat *st) {
    return S_ISDIR(st->st_mode) && st->st_uid == geteuid() && (st->st_mode & 022) == 0;
}

/* Removes the temporary files of killed saves in the open folder: the names that `is`
 * picks, when no running save holds them locked. */
static void RemoveKilledTemporaries(DIR *dir, int (*is)(const char *name, const char *file),
                                    const char *file) {
    for (const struct dirent *entry; (entry = readdir(dir));) {
        if (!is(entry->d_name, file))
            continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)unlinkat(dirfd(dir), entry->d_name, 0);
        if (fd >= 0)
            close(fd);
    }
}

static int TemporaryOfFile(const char *name, const char *file) {
    const size_t length = strlen(file);
    return name[0] == '.' && strncmp(name + 1, file, length) == 0 &&
           strncmp(name + 1 + length, ".floor-", 7) == 0;
}

static int AnyTemporary(const char *name, const char *file) {
    (void)file;
    return name[0] == '.' && strstr(name, ".floor-") != NULL;
}

/* An undo copy at `copy`, looked for without following a link; none is ever there here. */
static int CopyThere(const char *copy) {
    const int fd = open(copy, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

/* What a save that was killed may have left, looked for before the file is read, as the
 * file's turn does in Brisko: an undo copy of a write in place, in the user's state folder
 * (named for the file and its identity) or beside the file, and the temporary files of
 * killed saves beside the file and in the state folder, which go. Nothing is there in a
 * benchmark: the cost is the looking. Gives -1 when a copy is found (not played back here). */
static int LookForWhatKilledSavesLeft(const char *path, const char *folder, const char *name) {
    char state[PATH_MAX] = "", copy[2 * PATH_MAX + 64];
    const char *xdg = getenv("XDG_STATE_HOME"), *home = getenv("HOME");
    if (xdg && xdg[0] == '/')
        snprintf(state, sizeof state, "%s/brisko", xdg);
    else if (home && home[0] == '/')
        snprintf(state, sizeof state, "%s/.local/state/brisko", home);
    DIR *copies = state[0] ? opendir(state) : NULL;
    struct stat st;
    if (copies && (fstat(dirfd(copies), &st) != 0 || !OursAlone(&st))) {
        closedir(copies);
        copies = NULL;
    }
    if (copies) {
        RemoveKilledTemporaries(copies, AnyTemporary, name);
        closedir(copies);
    }
    DIR *beside = opendir(folder);
    const int besideOurs = beside && fstat(dirfd(beside), &st) == 0 && OursAlone(&st);
    if (beside) {
        RemoveKilledTemporaries(beside, TemporaryOfFile, name);
        closedir(beside);
    }
    int found = 0;
    if (copies && stat(path, &st) == 0) {
        snprintf(copy, sizeof copy, "%s/%s-%llu-%llu.floor-backup", state, name,
                 (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
        found |= CopyThere(copy);
    }
    if (besideOurs) {
        snprintf(copy, sizeof copy, "%s.floor-backup", path);
        found |= CopyThere(copy);
    }
    return found ? -1 : 0;
}

/* Every step of the save around one edit; 0 when the new bytes are in place. */
static int GuardedEdit(const char *named, Edit edit, void *context) {
    char path[PATH_MAX], folderPath[PATH_MAX];
    if (!realpath(named, path))
        return -1;
    snprintf(folderPath, sizeof folderPath, "%s", path);
    const char *folder = dirname(folderPath);
    const int turn = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (turn < 0 || flock(turn, LOCK_EX) != 0 ||
        LookForWhatKilledSavesLeft(path, folder, strrchr(path, '/') + 1) != 0)
        return -1;

    int result = -1;
    char *bytes = NULL;
    Pieces pieces = {0};
    char temporary[PATH_MAX];
    temporary[0] = 0;
    int in = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        goto done;
    const size_t size = (size_t)st.st_size;
    /* Not zero-filled: read into at once. A large file in large pages, where the system
     * has them: a fault per 2 MiB, not per 4 KiB. */
    enum { kLargePage = 2 << 20 };
    if (size >= kLargePage ? posix_memalign((void **)&bytes, kLargePage, size + 1) != 0
                           : !(bytes = malloc(size + 1)))
        goto done;
#ifdef MADV_HUGEPAGE
    if (size >= kLargePage)
        (void)madvise(bytes, size & ~(size_t)(kLargePage - 1), MADV_HUGEPAGE);
#endif
    for (size_t at = 0; at < size;) {
        const ssize_t n = read(in, bytes + at, size - at);
        if (n <= 0)
            goto done;
        at += (size_t)n;
    }
    if (edit(bytes, size, context, &pieces) != 0)
        goto done;

    const char *name = strrchr(path, '/') + 1;
    snprintf(temporary, sizeof temporary, "%s/.%s.floor-XXXXXX", folder, name);
    const int out = mkostemp(temporary, O_CLOEXEC);
    if (out < 0) {
        temporary[0] = 0;
        goto done;
    }
    const int written = fchown(out, st.st_uid, st.st_gid) == 0 &&
                        fchmod(out, st.st_mode & 07777) == 0 && CopyAttributes(in, out) == 0 &&
                        WritePieces(out, &pieces) == 0 && fsync(out) == 0;
    close(out);
    /* Closed before the lease: the system grants one only to the file's one opening. */
    close(in);
    in = -1;
    if (!written)
        goto done;

    /* The last look: the old file, leased so that an opener shows, still holds the bytes
     * the edit was made from. */
    const int old = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat was;
    if (old < 0 || fstat(old, &was) != 0) {
        if (old >= 0)
            close(old);
        goto done;
    }
    signal(SIGURG, SIG_IGN);
    (void)fcntl(old, F_SETSIG, SIGURG);
    const int leased = fcntl(old, F_SETLEASE, F_WRLCK) == 0;
    if (!Holds(old, bytes, size) ||
        renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_EXCHANGE) != 0) {
        close(old);
        goto done;
    }
    /* The displaced file is the old one, and no one opened it since the look (else its
     * bytes are looked at once more). */
    struct stat displaced;
    const int same = lstat(temporary, &displaced) == 0 && displaced.st_ino == was.st_ino &&
                     displaced.st_dev == was.st_dev;
    const int untouched = same && leased && fcntl(old, F_GETLEASE) == F_WRLCK;
    if (leased)
        (void)fcntl(old, F_SETLEASE, F_UNLCK);
    result = same && (untouched || Holds(old, bytes, size)) ? 0 : -1;
    close(old);
    if (same)
        unlink(temporary);
    temporary[0] = 0;
    const int flush = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (flush < 0 || fsync(flush) != 0)
        result = -1;
    if (flush >= 0)
        close(flush);

done:
    if (temporary[0])
        unlink(temporary);
    if (in >= 0)
        close(in);
    free(pieces.at);
    free(bytes);
    close(turn);
    return result;
}

/* The next line: its end (after its line break) and the end of its text. */
static const char *NextLine(const char *at, const char *end, const char **textEnd) {
    const char *n = memchr(at, '\n', (size_t)(end - at));
    const char *next = n ? n + 1 : end;
    const char *text = n ? n : end;
    if (text > at && text[-1] == '\r')
        --text;
    *textEnd = text;
    return next;
}

static const char *SkipBlanks(const char *at, const char *end) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    return at;
}

/* A header line "[name]": whether it names `section`. */
static int IsHeader(const char *at, const char *end, int *isSection, const char *section) {
    at = SkipBlanks(at, end);
    if (at == end || *at != '[')
        return 0;
    const char *close = memchr(at, ']', (size_t)(end - at));
    if (!close)
        return 0;
    const size_t length = strlen(section);
    *isSection = (size_t)(close - at - 1) == length && strncasecmp(at + 1, section, length) == 0;
    return 1;
}

/* --use: the four identity keys of [Settings] get the new values, in place where they
 * stand; the lines around them go out untouched, as runs of the bytes read. */
typedef struct {
    const char *const *values;
    char lines[4][1100];
} UseEdit;

static const char *const kKeys[4] = {"RealName", "POPAccount", "ReturnAddress",
                                     "SavePasswordText"};

static int EditUse(const char *bytes, size_t size, void *context, Pieces *out) {
    UseEdit *use = context;
    const char *end = bytes + size, *run = bytes;
    int inSettings = 0, done[4] = {0};
    for (const char *line = bytes, *textEnd; line < end;) {
        const char *next = NextLine(line, end, &textEnd);
        int isSettings = 0;
        if (IsHeader(line, textEnd, &isSettings, "Settings")) {
            inSettings = isSettings;
        } else if (inSettings) {
            const char *key = SkipBlanks(line, textEnd);
            const char *eq = memchr(key, '=', (size_t)(textEnd - key));
            const char *keyEnd = eq;
            while (eq && keyEnd > key && (keyEnd[-1] == ' ' || keyEnd[-1] == '\t')) --keyEnd;
            for (int k = 0; eq && k < 4; ++k) {
                if (done[k] || (size_t)(keyEnd - key) != strlen(kKeys[k]) ||
                    strncasecmp(key, kKeys[k], (size_t)(keyEnd - key)) != 0)
                    continue;
                done[k] = 1;
                /* The key as the file spells it, "=", the value, the line's own ending. */
                const int n = snprintf(use->lines[k], sizeof use->lines[k], "%.*s=%s",
                                       (int)(keyEnd - line), line, use->values[k]);
                if (n < 0 || (size_t)n >= sizeof use->lines[k] || Add(out, run, (size_t)(line - run)) ||
                    Add(out, use->lines[k], (size_t)n))
                    return -1;
                run = textEnd;
                break;
            }
        }
        line = next;
    }
    return Add(out, run, (size_t)(end - run));
}

/* save: every name of the profile section into a hash index, then one value replaced. */
typedef struct {
    const char *value;
    char line[1100];
} SaveEdit;

static uint32_t HashFolded(const char *at, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = (unsigned char)at[i];
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c + 32);
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

static int EditSave(const char *bytes, size_t size, void *context, Pieces *out) {
    SaveEdit *save = context;
    const char *end = bytes + size;
    /* The names, where they stand, and an index of them. */
    size_t room = 1024, count = 0;
    struct Name {
        const char *at, *textEnd;
        size_t size;
    } *names = malloc(room * sizeof *names);
    int inSection = 0;
    for (const char *line = bytes, *textEnd; names && line < end;) {
        const char *next = NextLine(line, end, &textEnd);
        int isSection = 0;
        if (IsHeader(line, textEnd, &isSection, "Brisko")) {
            inSection = isSection;
        } else if (inSection) {
            const char *key = SkipBlanks(line, textEnd);
            const char *eq = memchr(key, '=', (size_t)(textEnd - key));
            if (eq) {
                if (count == room) {
                    room *= 2;
                    struct Name *more = realloc(names, room * sizeof *names);
                    if (!more)
                        break;
                    names = more;
                }
                names[count++] = (struct Name){key, textEnd, (size_t)(eq - key)};
            }
        }
        line = next;
    }
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    uint32_t *index = names ? malloc(slots * sizeof *index) : NULL;
    if (!index) {
        free(names);
        return -1;
    }
    memset(index, 0xff, slots * sizeof *index);
    for (size_t i = 0; i < count; ++i) {
        size_t slot = HashFolded(names[i].at, names[i].size) & (slots - 1);
        while (index[slot] != UINT32_MAX) slot = (slot + 1) & (slots - 1);
        index[slot] = (uint32_t)i;
    }
    const char *wanted = "Profile 1";
    const size_t wantedSize = strlen(wanted);
    long found = -1;
    for (size_t slot = HashFolded(wanted, wantedSize) & (slots - 1); index[slot] != UINT32_MAX;
         slot = (slot + 1) & (slots - 1)) {
        const struct Name *n = &names[index[slot]];
        if (n->size == wantedSize && strncasecmp(n->at, wanted, wantedSize) == 0) {
            found = (long)index[slot];
            break;
        }
    }
    int result = -1;
    if (found >= 0) {
        const struct Name *n = &names[found];
        const int length = snprintf(save->line, sizeof save->line, "%s=%s", wanted, save->value);
        result = length < 0 || (size_t)length >= sizeof save->line ||
                         Add(out, bytes, (size_t)(n->at - bytes)) ||
                         Add(out, save->line, (size_t)length) ||
                         Add(out, n->textEnd, (size_t)(end - n->textEnd))
                     ? -1
                     : 0;
    }
    free(index);
    free(names);
    return result;
}

int GuardedUse(const char *path, const char *const values[4]) {
    UseEdit use = {values, {{0}}};
    return GuardedEdit(path, EditUse, &use);
}

int GuardedSave(const char *path, const char *value) {
    SaveEdit save = {value, {0}};
    return GuardedEdit(path, EditSave, &save);
}

#ifndef GUARDED_EDIT_NO_MAIN
/* The path with its folder resolved and its own name kept (a link to a program is
 * another program); 0 when the folder cannot be resolved. */
static int Canonical(const char *path, char out[PATH_MAX]) {
    const char *slash = strrchr(path, '/');
    char folder[PATH_MAX];
    if (!slash || (size_t)(slash - path) >= sizeof folder)
        return 0;
    memcpy(folder, path, (size_t)(slash - path));
    folder[slash - path] = '\0';
    if (!realpath(folder[0] ? folder : "/", out))
        return 0;
    return snprintf(out + strlen(out), PATH_MAX - strlen(out), "%s", slash) > 0;
}

static int ClientRuns(const char *client) {
    char wanted[PATH_MAX], found[PATH_MAX], line[4097], name[sizeof(((struct dirent *)0)->d_name) + 8];
    if (!Canonical(client, wanted))
        return 0;
    const char *last = strrchr(wanted, '/') + 1;
    DIR *proc = opendir("/proc");
    if (!proc)
        return 0;
    const uid_t me = getuid();
    const pid_t self = getpid();
    int runs = 0;
    for (struct dirent *e; !runs && (e = readdir(proc));) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9' || atoi(e->d_name) == self)
            continue;
        struct stat st;
        if (fstatat(dirfd(proc), e->d_name, &st, 0) != 0 || st.st_uid != me)
            continue;
        snprintf(name, sizeof name, "%s/cmdline", e->d_name);
        const int fd = openat(dirfd(proc), name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, line, sizeof line - 1);
        close(fd);
        if (n <= 0 || line[0] != '/')
            continue;
        line[n] = '\0';
        const char *its = strrchr(line, '/') + 1;
        runs = strcmp(its, last) == 0 && Canonical(line, found) && strcmp(found, wanted) == 0;
    }
    closedir(proc);
    return runs;
}

int main(int argc, char **argv) {
    if (argc == 8 && strcmp(argv[1], "use") == 0 && ClientRuns(argv[7]))
        return 3;
    if ((argc == 7 || argc == 8) && strcmp(argv[1], "use") == 0)
        return GuardedUse(argv[2], (const char *const *)argv + 3) == 0 ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "save") == 0)
        return GuardedSave(argv[2], argv[3]) == 0 ? 0 : 1;
    fprintf(stderr, "usage: guarded_edit use FILE REALNAME POPACCOUNT RETURNADDRESS "
                    "SAVEPASSWORDTEXT [CLIENT] | save FILE VALUE\n");
    return 2;
}
#endif
