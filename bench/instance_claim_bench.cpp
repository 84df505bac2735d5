// What a window's start pays to claim its settings file, and to let it go at the end, in
// a runtime folder on disk (/tmp) and on tmpfs (/dev/shm, as /run/user is): Brisko's
// plain socket with an flock beside the ways it chose against, an abstract socket (no
// file, no lock) and Qt's QLockFile with QLocalServer.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLockFile>
#include <cstdlib>
#include <cstring>

#include "startup/instance.h"
#include "support/temp_dir.h"

namespace {

// A runtime folder of our own under `base`, with a settings file beside it.
struct Place {
    std::string folder, ini;
    explicit Place(const std::string& base) {
        char name[] = "/brisko-bench-XXXXXX";
        folder = base + name;
        if (!::mkdtemp(folder.data()))
            std::abort();
        ::chmod(folder.c_str(), 0700);
        ini = folder + "/EUDORA.INI";
        brisko::test::WriteBytes(ini, "[Settings]\r\n");
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~Place() { std::system(("rm -rf '" + folder + "'").c_str()); }
};

const char* Base(const benchmark::State& state) {
    return state.range(0) == 0 ? "/tmp" : "/dev/shm";
}

void PlainSocketAndFlock(benchmark::State& state) {
    Place place(Base(state));
    for (auto _ : state) {
        brisko::InstanceClaim claim;
        if (claim.Claim(place.ini) != brisko::InstanceClaim::Outcome::Claimed)
            state.SkipWithError("not claimed");
        claim.Release();
    }
}

void AbstractSocket(benchmark::State& state) {
    for (auto _ : state) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const char name[] = "\0brisko-bench-0123456789abcdef";
        std::memcpy(address.sun_path, name, sizeof name - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address),
                   offsetof(sockaddr_un, sun_path) + sizeof name - 1) != 0 ||
            ::listen(fd, 16) != 0)
            state.SkipWithError("no bind");
        ::close(fd);
    }
}

void QtLockFileAndLocalServer(benchmark::State& state) {
    Place place(Base(state));
    const QString folder = QString::fromStdString(place.folder);
    for (auto _ : state) {
        QLockFile turn(folder + "/brisko-0123456789abcdef.lock");
        turn.tryLock(2000);
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(folder + "/brisko-0123456789abcdef");
        if (!server.listen(folder + "/brisko-0123456789abcdef"))
            state.SkipWithError("no listen");
    }
}

BENCHMARK(PlainSocketAndFlock)->ArgName("tmpfs")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(AbstractSocket)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtLockFileAndLocalServer)
    ->ArgName("tmpfs")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
