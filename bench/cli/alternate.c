/* Runs commands in turn, round after round, and prints the median wall and CPU time of
 * each label in milliseconds, and its median peak memory (resident, in KiB). Usage:
 *     alternate ROUNDS LABEL PROGRAM [ARG]... [::: LABEL PROGRAM [ARG]...]...
 * Commands with the same label count together (an edit done two ways in turn, so that
 * each run has something to change). No shell between: the figures are the programs'
 * own, from the spawn to the end of the wait. Their output goes to /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

enum { kMaxCommands = 32 };

static int compare(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static double median(double *values, int n) {
    qsort(values, (size_t)n, sizeof *values, compare);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static double ms(const struct timeval *t) {
    return (double)t->tv_sec * 1e3 + (double)t->tv_usec / 1e3;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: alternate ROUNDS LABEL PROGRAM [ARG]... [::: ...]\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    const char *label[kMaxCommands];
    char **command[kMaxCommands];
    int owner[kMaxCommands];
    int count = 0;
    for (int i = 2; i < argc && count < kMaxCommands; ++count) {
        label[count] = argv[i++];
        command[count] = &argv[i];
        while (i < argc && strcmp(argv[i], ":::") != 0) ++i;
        if (i < argc) argv[i++] = NULL;
        owner[count] = count;
        for (int k = 0; k < count; ++k)
            if (strcmp(label[k], label[count]) == 0) {
                owner[count] = k;
                break;
            }
    }
    /* Figures by label: each label has room for every run of every command. */
    const size_t room = (size_t)rounds * (size_t)count;
    double *wall = calloc(room * (size_t)count, sizeof *wall);
    double *cpu = calloc(room * (size_t)count, sizeof *cpu);
    double *rss = calloc(room * (size_t)count, sizeof *rss);
    int filled[kMaxCommands] = {0};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    for (int r = 0; r < rounds; ++r) {
        for (int c = 0; c < count; ++c) {
            struct timespec start, end;
            struct rusage usage;
            pid_t pid;
            int status = 0;
            clock_gettime(CLOCK_MONOTONIC, &start);
            if (posix_spawn(&pid, command[c][0], &quiet, NULL, command[c], environ) != 0) {
                perror(command[c][0]);
                return 1;
            }
            wait4(pid, &status, 0, &usage);
            clock_gettime(CLOCK_MONOTONIC, &end);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "%s (%s) failed: status %d\n", command[c][0], label[c], status);
                return 1;
            }
            const int o = owner[c];
            const size_t at = (size_t)o * room + (size_t)filled[o]++;
            wall[at] = (double)(end.tv_sec - start.tv_sec) * 1e3 +
                       (double)(end.tv_nsec - start.tv_nsec) / 1e6;
            cpu[at] = ms(&usage.ru_utime) + ms(&usage.ru_stime);
            rss[at] = (double)usage.ru_maxrss;
        }
    }
    for (int c = 0; c < count; ++c) {
        if (owner[c] != c) continue;
        printf("%s wall %.3f cpu %.3f rss %.0f\n", label[c],
               median(wall + (size_t)c * room, filled[c]), median(cpu + (size_t)c * room, filled[c]),
               median(rss + (size_t)c * room, filled[c]));
    }
    return 0;
}
