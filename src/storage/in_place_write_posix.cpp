// Writing a settings file where it stands, for the files that cannot be replaced (several
// hard links, a folder we may not create files in, an owner we cannot keep).
//
// Before the first byte is written, a complete copy of the old bytes and of the new ones is
// made, flushed and put in place under its final name by a rename (undo_copy_posix.cpp).
// The copy goes once the write has reached the disk. A copy found later means the write
// may not have ended: the file's bytes then tell which it was.
//
// Other programs that take no lock (the mail client) are not kept out: a lease would make
// an opening that does not wait (Wine's) fail. The file is written only while no one has
// it open for writing; what another program appends meanwhile is kept after ours; and a
// program that rewrites it whole meanwhile (cut, then written, the Windows way) is never
// cut short nor written on once that is seen: its file, read once it is done, is compared
// with every moment a reader could have seen between our write calls, and its change is
// carried over to the old bytes and ours made again on it. A rewrite in the microseconds
// between the last look at the file and the setting of its length is not seen.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "storage/posix_file.h"
#include "storage/undo_copy_posix.h"

namespace brisko {

namespace posix {

namespace {

using Step = FileFailure::Step;

// What WriteKeepingAppends gives when another program rewrote the file under our write (it
// is no longer the old bytes with ours going in): nothing more of ours is written on theirs.
constexpr int kRewritten = -1;

// What a reader of the file may have seen between our write calls, were no one else
// writing: `bytes`, which stands byte for byte as `like` in the stretches listed, and ends
// where `like` ends.
struct HalfWay {
    std::string bytes;
    std::string like;
    std::size_t sameUpTo = 0;  // [0, sameUpTo] as in `like`
    std::size_t sameFrom = 0;  // [sameFrom, end] as in `like`, when `endsAlike`
    bool endsAlike = false;
};

// The moments between our write calls, and the one after the last. Longer: the old bytes
// with the new end appended (before what another program appended meanwhile is moved after
// it, and after), before the rest of ours goes in; shorter: ours, with the old end still
// after it, before the length is set.
std::vector<HalfWay> HalfWays(std::string_view basis, std::string_view ours, std::size_t first,
                              std::string_view theirs) {
    // The last moment, once ours is whole: what another program appended meanwhile after it.
    std::vector<HalfWay> moments{
        {std::string(ours) + std::string(theirs), std::string(basis) + std::string(theirs), first}};
    if (ours.size() > basis.size()) {
        const std::string like = std::string(basis) + std::string(theirs);
        const std::string end(ours.substr(basis.size()));
        moments.push_back({std::string(basis) + end + std::string(theirs), like, basis.size()});
        if (!theirs.empty())
            moments.push_back({like + end, like, like.size()});
    } else {
        // What another program appended is moved down after ours before the length is set.
        const std::string like = std::string(basis) + std::string(theirs);
        for (const std::string_view moved : {std::string_view(), theirs}) {
            const std::size_t kept = ours.size() + moved.size();
            moments.push_back({std::string(ours) + std::string(moved) + like.substr(kept), like,
                               first, kept, true});
            if (theirs.empty())
                break;
        }
    }
    return moments;
}

// Puts `basis` back into the open file from byte `first` on, at its old length, flushed.
bool PutBack(int fd, std::string_view basis, std::size_t first) {
    return WriteAll(fd, basis.substr(first), static_cast<off_t>(first)) == 0 &&
           ::ftruncate(fd, static_cast<off_t>(basis.size())) == 0 && ::fsync(fd) == 0;
}

// Writes ours where the file stands, keeping what another program appends meanwhile after
// our bytes; gives 0 or the errno of the step that failed, and in `theirs` what was
// appended.
int WriteKeepingAppends(int fd, const std::string& path, std::string_view basis,
                        std::string_view ours, std::size_t first, std::string& theirs) {
    const std::size_t oldSize = basis.size(), newSize = ours.size();
    if (newSize > oldSize) {
        // Beyond the old end first, in one append: it lands after whatever another program
        // appended since the check, never on it.
        Fd appending(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (appending.get() < 0)
            return errno;
        const std::string_view tail = ours.substr(oldSize);
        const ssize_t n = ::write(appending.get(), tail.data(), tail.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) != tail.size())
            return ENOSPC;
        const off_t end = ::lseek(appending.get(), 0, SEEK_CUR);
        const off_t landed = end - static_cast<off_t>(tail.size());
        if (end < 0)
            return errno;
        if (landed > static_cast<off_t>(oldSize)) {
            // Theirs came first: ours goes before it, theirs after, within the length the
            // file has now.
            std::string between;
            if (!ReadFrom(fd, static_cast<off_t>(oldSize), between))
                return errno;
            between.resize(static_cast<std::size_t>(landed) - oldSize);
            theirs = between;
            if (const int error =
                    WriteAll(fd, std::string(tail) + between, static_cast<off_t>(oldSize)))
                return error;
        }
        // The rest of ours goes only on the old bytes: a program that cut the file to
        // rewrite it meanwhile (the Windows way) is not written over.
        if (!StartsWith(fd, basis) ||
            !HoldsAt(fd, static_cast<off_t>(oldSize), std::string(tail) + theirs))
            return kRewritten;
    }
    const std::size_t within = std::min(oldSize, newSize);
    if (first < within) {
        if (const int error =
                WriteAll(fd, ours.substr(first, within - first), static_cast<off_t>(first)))
            return error;
    }
    if (::fsync(fd) != 0)
        return errno;
    if (newSize < oldSize) {
        // Shorter: the old end goes, but not what another program appended after it, which
        // moves down to follow ours. The length is set only once nothing more has come, and
        // only while the file holds what we left in it: a program that cut it and wrote
        // it whole meanwhile (the Windows way) is never cut short, nor written on.
        off_t seen = static_cast<off_t>(oldSize);
        for (;;) {
            // Looked at before the length, and the length right before it is set: what
            // comes meanwhile makes the file longer, and is moved down in turn.
            const std::size_t kept = newSize + theirs.size();
            if (!StartsWith(fd, ours.substr(0, newSize)) ||
                !HoldsAt(fd, static_cast<off_t>(newSize), theirs) ||
                (kept < oldSize && !HoldsAt(fd, static_cast<off_t>(kept), basis.substr(kept))))
                return kRewritten;
            struct stat st {};
            if (::fstat(fd, &st) != 0)
                return errno;
            if (st.st_size < seen)
                return kRewritten;
            if (st.st_size > seen) {
                std::string more;
                if (!ReadFrom(fd, seen, more))
                    return errno;
                more.resize(static_cast<std::size_t>(st.st_size - seen));
                if (const int error =
                        WriteAll(fd, more, static_cast<off_t>(newSize + theirs.size())))
                    return error;
                theirs += more;
                seen = st.st_size;
                continue;
            }
            if (::ftruncate(fd, static_cast<off_t>(newSize + theirs.size())) != 0)
                return errno;
            break;
        }
        if (::fsync(fd) != 0)
            return errno;
    }
    return 0;
}

// Writes ours over `basis` while no one else has the file open: bytes before the first
// change left alone, the length set last; gives 0 or the errno of the step that failed.
int WriteAlone(int fd, std::string_view basis, std::string_view ours, std::size_t first) {
    if (first < ours.size()) {
        if (const int error = WriteAll(fd, ours.substr(first), static_cast<off_t>(first)))
            return error;
    }
    if (::fsync(fd) != 0)
        return errno;
    if (ours.size() < basis.size() &&
        (::ftruncate(fd, static_cast<off_t>(ours.size())) != 0 || ::fsync(fd) != 0))
        return errno;
    return 0;
}

// Whether the open file still holds `basis`, the bytes ours were made from. Without a
// lease, what a program that keeps the file open appended since we read it is allowed:
// it goes into `appended`, to be kept after ours, as what it appends during the write is.
FileFailure CheckBasis(int fd, std::string_view basis, bool alone, std::string& appended) {
    const FileFailure changed = CheckHolds(fd, basis);
    if (!changed)
        return {};
    if (alone || changed.step != Step::Changed || !StartsWith(fd, basis) ||
        !ReadFrom(fd, static_cast<off_t>(basis.size()), appended) || appended.empty())
        return changed;
    return {};
}

// No write that could not be undone: a complete, flushed copy of `old` (what the file
// holds now) and of what the write makes of it, whose path goes into `copy`.
FileFailure KeepCopyOfOld(int fd, const std::string& path, std::string_view old,
                          const std::string& newBytes, const std::string& appended,
                          std::string& copy) {
    if (const int why = KeepUndoCopy(fd, path, old, newBytes + appended, copy))
        return Failed(Step::KeepCopy, why);
    return {};
}

// Writes ours over `basis`, alone or keeping what others append. Should that fail, `old`
// goes back: put back whole, the copy has served; else it stays for the next Brisko to
// undo.
// A rewrite by another program under ours gives Overtaken: the file is theirs then, and
// nothing is put back over it. `first` and `theirs` say how ours went in.
FileFailure WriteOurs(int fd, const std::string& path, std::string_view basis, std::string_view old,
                      const std::string& newBytes, bool alone, const std::string& copy,
                      std::size_t& first, std::string& theirs) {
    // Bytes before the first change are left alone: a write cut short then tears less.
    first = static_cast<std::size_t>(
        std::mismatch(basis.begin(), basis.end(), newBytes.begin(), newBytes.end()).first -
        basis.begin());
    const int error = alone ? WriteAlone(fd, basis, newBytes, first)
                            : WriteKeepingAppends(fd, path, basis, newBytes, first, theirs);
    if (!error)
        return {};
    if (error == kRewritten) {
        ::unlink(copy.c_str());
        return Failed(Step::Overtaken, 0);
    }
    if (PutBack(fd, old, first))
        ::unlink(copy.c_str());
    return Failed(Step::Write, error);
}

// How far `a` and `b` differ: the length of what lies between their common start and
// their common end, in each.
struct Difference {
    std::size_t start = 0, end = 0;  // common lengths
    std::size_t Size(std::size_t a, std::size_t b) const { return a + b - 2 * (start + end); }
};

Difference Compare(std::string_view a, std::string_view b) {
    Difference d;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (d.start < shorter && a[d.start] == b[d.start]) ++d.start;
    while (d.end < shorter - d.start && a[a.size() - 1 - d.end] == b[b.size() - 1 - d.end]) ++d.end;
    return d;
}

// The change another program made, as the file it was made on would hold it without ours.
// It rewrote the file whole from what it read: the old bytes, ours, or a moment between our
// write calls (`halfWay`); what it read is taken to be the one that it differs least from.
// Made on a moment between, its change is carried over to the old bytes when it lies where
// that moment still held them; else the file as it is stands for theirs.
std::string TheirChange(const std::string& now, std::string_view basis, std::string_view old,
                        std::string_view ours, const std::vector<HalfWay>& halfWays) {
    // Longer: a rewrite between our first write call and the rest of ours (the new end it
    // cut away) holds ours up to the old length, and theirs after it.
    if (ours.size() > basis.size() && now.size() > basis.size() &&
        now.compare(0, basis.size(), ours.substr(0, basis.size())) == 0 &&
        now.compare(0, ours.size(), ours) != 0)
        return std::string(basis).append(now.substr(basis.size()));
    const std::size_t fromOld = Compare(old, now).Size(old.size(), now.size()),
                      fromOurs = Compare(ours, now).Size(ours.size(), now.size());
    const HalfWay* read = nullptr;
    Difference fromRead;
    for (const HalfWay& moment : halfWays) {
        const Difference d = Compare(moment.bytes, now);
        const std::size_t size = d.Size(moment.bytes.size(), now.size());
        if (size < fromOld && size < fromOurs &&
            (!read || size < fromRead.Size(read->bytes.size(), now.size()))) {
            read = &moment;
            fromRead = d;
        }
    }
    if (!read)
        return now;
    const std::size_t from = fromRead.start, to = read->bytes.size() - fromRead.end;
    const std::string_view change(now.data() + from, now.size() - fromRead.end - from);
    const std::string_view like = read->like;
    if (to <= read->sameUpTo || (read->endsAlike && from >= read->sameFrom))
        return std::string(like.substr(0, from)).append(change).append(like.substr(to));
    if (from == read->bytes.size())
        return std::string(like).append(change);  // added after the end
    return now;
}

// Whatever else came in meanwhile: ours must stand at the start (compared a block at a
// time, without a second copy of the file), and what follows it is another program's.
// Written alone, what follows ours came after it was whole: theirs, made on ours. A
// program that read the file before ours went in may have written back what it read, or
// what it read between our write calls.
FileFailure LookForOthers(int fd, std::string_view basis, std::string_view old,
                          const std::string& newBytes, std::size_t first, std::string_view theirs,
                          bool wasAlone, Overtaken* overtaken) {
    const FileFailure differs = CheckHolds(fd, newBytes);
    if (!differs || differs.step == Step::Read)
        return {};  // ours is in and flushed; nothing else came, or it cannot be looked at
    if (wasAlone && StartsWith(fd, newBytes))
        return {};
    if (overtaken) {
        if (!ReadFrom(fd, 0, overtaken->now))
            return {};
        overtaken->theirs = TheirChange(overtaken->now, basis, old, newBytes,
                                        HalfWays(basis, newBytes, first, theirs));
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace

FileFailure WriteInPlace(const std::string& path, std::string_view basis,
                         const std::string& newBytes, Overtaken* overtaken, int writerWaitMs) {
    // No lease keeps others out: a program that opens the file without waiting (Wine's)
    // would fail on it. The file is looked at through a descriptor for reading alone,
    // through which the system tells whether another program has it open for writing (ours
    // would count too): written only while it is quiet, and looked at again once ours is in.
    Fd look(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (look.get() < 0)
        return errno == ENOENT ? Failed(Step::Changed, 0) : Failed(Step::Read, errno);
    if (!WaitUntilNoOneWritesIt(look.get(), writerWaitMs))
        return Failed(Step::Changed, 0);
    std::string appended;
    if (const FileFailure changed = CheckBasis(look.get(), basis, false, appended))
        return changed;
    const std::string withAppended =
        appended.empty() ? std::string() : std::string(basis) + appended;
    const std::string_view old = appended.empty() ? basis : std::string_view(withAppended);
    std::string copy;
    if (const FileFailure failure = KeepCopyOfOld(look.get(), path, old, newBytes, appended, copy))
        return failure;
    // Made the copy, the file must still be quiet and hold what it held: one that another
    // program opened meanwhile to write is left to it.
    if (!WaitUntilNoOneWritesIt(look.get(), writerWaitMs) || CheckHolds(look.get(), old)) {
        ::unlink(copy.c_str());
        return Failed(Step::Changed, 0);
    }
    Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        ::unlink(copy.c_str());
        return Failed(Step::Write, error);
    }
    std::size_t first = 0;
    std::string theirs;
    if (const FileFailure failure =
            WriteOurs(fd.get(), path, basis, old, newBytes, false, copy, first, theirs);
        failure && failure.step != Step::Overtaken)
        return failure;
    ::unlink(copy.c_str());
    fd.Close();
    // Whoever opened it while ours went in has written on ours, or over it: seen once they
    // are done.
    WaitUntilNoOneWritesIt(look.get(), writerWaitMs);
    return LookForOthers(look.get(), basis, old, newBytes, first, theirs, false, overtaken);
}

}  // namespace posix

}  // namespace brisko
