// The claim of a settings file on Windows: named pipes, each admitting its own user only,
// served with overlapped calls that all signal one event, which the window's event loop
// watches.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <vector>

#include "base/wide_text.h"
#include "base/windows_error.h"
#include "startup/instance.h"
#include "startup/instance_win.h"

namespace brisko {

namespace {

using Clock = std::chrono::steady_clock;

// Instances of each pipe that wait for a start at any moment; a start that finds them all
// taken waits for a free one (WaitNamedPipe).
constexpr int kWaitingInstances = 4;
// How often a name that another window holds is asked for again (every 20 ms), before
// the window waits for the next change of its folder: one that answered for another
// file lets it go at once.
constexpr int kHeldRetries = 100;

// Asks the window listening on `name` to the front (or, for a check, only whether it is
// on the file): Nobody when none answers there, or one on another file.
enum class Listener { Nobody, AWindowOnTheFile, NoAnswer };
Listener TellTheOneRunning(const std::string& name, const std::vector<std::string>& keys,
                           HandOverRequest::Kind kind = HandOverRequest::Kind::Front) {
    const PipeExchange exchange = ExchangeOnPipe(name, {kind, "", keys}, kAnswerMs);
    if (exchange.reached && exchange.timedOut)
        return Listener::NoAnswer;
    const std::optional<HandOverAnswer> answer =
        exchange.reached ? DecodeAnswer(exchange.bytes) : std::nullopt;
    return answer && !answer->otherFile ? Listener::AWindowOnTheFile : Listener::Nobody;
}

// The right to listen on the pipe `name`, for one process at a time: a second server of a
// name is only another instance of the same pipe, and a start reaches whichever instance
// is free. (Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE, which would refuse it.) The right
// is a named event that its maker holds while it listens; the system closes it when the
// maker dies. Null when another holds it (or none can be made).
HANDLE TakeName(const std::string& name) {
    const std::wstring object = L"Local\\" + WideFromUtf8(name) + L"-listener";
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, object.c_str());
    if (event && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(event);
        return nullptr;
    }
    return event;
}

// A security descriptor that admits the user of this process alone.
struct UserOnly {
    std::vector<unsigned char> user, acl;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};

    bool Make() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return false;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        const bool known =
            size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
        CloseHandle(token);
        if (!known)
            return false;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
        acl.resize(aclSize);
        auto* list = reinterpret_cast<PACL>(acl.data());
        if (!InitializeAcl(list, aclSize, ACL_REVISION) ||
            !AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE))
            return false;
        attributes = {sizeof attributes, &descriptor, FALSE};
        return true;
    }
};

}  // namespace

struct InstanceClaim::Parts {
    struct Name {
        std::string name;
        HANDLE right = nullptr;  // TakeName's, given back once nothing waits on the pipe
        bool fileName = false;   // one of the file's names, not the window's own
    };
    struct Connection {
        enum class State { Waiting, Reading, Taken };
        std::uint64_t id = 0;
        Name* of = nullptr;  // while the name is listened on
        std::string name;
        bool fileName = false;
        HANDLE pipe = INVALID_HANDLE_VALUE;
        OVERLAPPED io{};
        bool pending = false;  // a call under way on `io`
        State state = State::Waiting;
        char buffer[1024];
        std::string bytes;
        Clock::time_point since;
    };
    enum class Listening { Yes, Held, Failed };

    std::string settingsFile;
    Message problem;
    HANDLE ready = nullptr;  // set by every overlapped call as it completes
    UserOnly security;
    std::list<Name> names;  // the file's names, as far as this window has them
    Name window;            // this window's own, whatever file it is on
    std::list<Connection> connections;
    std::uint64_t nextId = 1;
    int heldRetries = 0;
    std::vector<std::string> answeredForAnother;  // file names to give up if stale

    // One more instance of the pipe `of` waiting for a start; false (GetLastError set)
    // when none can be made.
    bool Offer(Name& of) {
        const std::wstring pipe = L"\\\\.\\pipe\\" + WideFromUtf8(of.name);
        HANDLE handle =
            CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &security.attributes);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        Connection& c = connections.emplace_back();
        c.id = nextId++;
        c.of = &of;
        c.name = of.name;
        c.fileName = of.fileName;
        c.pipe = handle;
        c.io.hEvent = ready;
        if (ConnectNamedPipe(handle, &c.io) || GetLastError() == ERROR_PIPE_CONNECTED) {
            c.pending = false;  // a start came between the two calls: served by Serve
        } else if (GetLastError() == ERROR_IO_PENDING) {
            c.pending = true;
        } else {
            const DWORD error = GetLastError();
            Close(std::prev(connections.end()));
            SetLastError(error);
            return false;
        }
        // The call reset the event that another call may have set: Serve looks at all.
        SetEvent(ready);
        return true;
    }

    Listening Listen(const std::string& name, bool fileName, Name& into) {
        HANDLE right = TakeName(name);
        if (!right)
            return Listening::Held;
        into = {name, right, fileName};
        for (int i = 0; i < kWaitingInstances; ++i) {
            if (Offer(into))
                continue;
            if (i > 0)
                break;  // the instances there serve
            problem = Message("Unable to listen on ")
                          .Text(name)
                          .Text(": ")
                          .Text(WindowsErrorText(GetLastError()));
            CloseHandle(right);
            into = {};
            return Listening::Failed;
        }
        return Listening::Yes;
    }

    Listening ListenUnderFileName(const std::string& name) {
        Name& slot = names.emplace_back();
        const Listening outcome = Listen(name, true, slot);
        if (outcome != Listening::Yes)
            names.pop_back();
        return outcome;
    }

    void Close(std::list<Connection>::iterator c) {
        if (c->pending) {
            CancelIoEx(c->pipe, &c->io);
            DWORD n = 0;
            GetOverlappedResult(c->pipe, &c->io, &n, TRUE);  // the buffer is ours again
        }
        CloseHandle(c->pipe);
        connections.erase(c);
    }

    // Stops listening on a name: its waiting instances are closed; its connections end in
    // their own time (one may be the hand-over being served).
    void Retire(Name& name) {
        for (auto c = connections.begin(); c != connections.end();) {
            const auto next = std::next(c);
            if (c->of == &name) {
                c->of = nullptr;
                if (c->state == Connection::State::Waiting)
                    Close(c);
            }
            c = next;
        }
        if (name.right)
            CloseHandle(name.right);
        name = {};
    }

    std::vector<std::string> FileNames() const {
        std::vector<std::string> listening;
        for (const Name& name : names) listening.push_back(name.name);
        return listening;
    }

    Outcome Unguarded() {
        CloseEverything();
        return Outcome::Unguarded;
    }

    void CloseEverything() {
        for (Name& name : names) Retire(name);
        names.clear();
        Retire(window);
        while (!connections.empty()) Close(connections.begin());
        if (ready)
            CloseHandle(ready);
        ready = nullptr;
    }

    // Starts the next read of a connection's request; false when the start has gone.
    bool Read(Connection& c) {
        const DWORD room =
            static_cast<DWORD>(std::min(sizeof c.buffer, kMaxRequestBytes - c.bytes.size()));
        if (ReadFile(c.pipe, c.buffer, room, nullptr, &c.io) ||
            GetLastError() == ERROR_IO_PENDING) {
            c.pending = true;
            return true;
        }
        return false;
    }

    void Reply(Connection& c, const HandOverAnswer& answer) {
        std::string bytes = EncodeAnswer(answer);
        bool timedOut = false;
        // A command line that reads nothing gets nothing.
        TransferOnPipe(c.pipe, true, bytes.data(), static_cast<DWORD>(bytes.size()), 1000,
                       timedOut);
        // Closing, not disconnecting, leaves the answer for the start to read.
    }

    // Moves a connection on whose call has completed; false when nothing had happened.
    // A request read whole is answered here or added to `requests`.
    bool Advance(std::list<Connection>::iterator c, std::vector<Request>& requests) {
        if (c->state == Connection::State::Taken ||
            (c->pending && !HasOverlappedIoCompleted(&c->io)))
            return false;
        DWORD n = 0;
        const bool done = !c->pending || GetOverlappedResult(c->pipe, &c->io, &n, FALSE);
        c->pending = false;
        if (c->state == Connection::State::Waiting) {
            // A start came: another instance waits in its place.
            if (c->of)
                Offer(*c->of);
            if (!done) {
                Close(c);
                return true;
            }
            c->state = Connection::State::Reading;
            c->since = Clock::now();
            // Starts that send nothing take no room from one that does: the one that has
            // waited longest goes, when the look is over (DropIdle).
            std::size_t reading = 0;
            auto oldest = connections.end();
            for (auto o = connections.begin(); o != connections.end(); ++o) {
                if (o->state != Connection::State::Reading)
                    continue;
                ++reading;
                if (o != c && (oldest == connections.end() || o->since < oldest->since))
                    oldest = o;
            }
            if (reading > kMaxWaitingStarts && oldest != connections.end())
                oldest->since = Clock::time_point{};
            if (!Read(*c))
                Close(c);
            return true;
        }
        if (!done || n == 0) {
            Close(c);  // the start has gone
            return true;
        }
        c->bytes.append(c->buffer, n);
        const std::size_t end = c->bytes.find('\n');
        if (end == std::string::npos) {
            if (c->bytes.size() >= kMaxRequestBytes || !Read(*c))
                Close(c);
            return true;
        }
        const std::optional<HandOverRequest> request =
            DecodeRequest(std::string_view(c->bytes).substr(0, end));
        if (const std::optional<HandOverAnswer> answer =
                AnswerWithoutWindow(request, settingsFile)) {
            if (answer->otherFile && c->fileName)
                answeredForAnother.push_back(c->name);
            Reply(*c, *answer);
            Close(c);
            return true;
        }
        // A start that has given up meanwhile (its window was stopped, say) is handed
        // nothing; one that waits hears at once that its request is taken.
        DWORD waiting = 0;
        if (!PeekNamedPipe(c->pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
            Close(c);
            return true;
        }
        if (request->kind != HandOverRequest::Kind::Front) {
            std::string taken(kTaken);
            bool timedOut = false;
            TransferOnPipe(c->pipe, true, taken.data(), static_cast<DWORD>(taken.size()), 1000,
                           timedOut);
        }
        c->state = Connection::State::Taken;
        requests.push_back({c->id, *request});
        return true;
    }

    void DropIdle() {
        const auto now = Clock::now();
        for (auto c = connections.begin(); c != connections.end();) {
            const auto next = std::next(c);
            if (c->state == Connection::State::Reading &&
                now - c->since >= std::chrono::milliseconds(kIdleMs))
                Close(c);
            c = next;
        }
    }

    // A name on which this window answered that it is on another file is given up,
    // unless its file has that name now: another window's file has it.
    void GiveUpStaleNames() {
        if (answeredForAnother.empty())
            return;
        const std::vector<std::string> now = AddressesFor(settingsFile).names;
        for (const std::string& stale : answeredForAnother) {
            if (std::find(now.begin(), now.end(), stale) != now.end())
                continue;
            for (auto name = names.begin(); name != names.end(); ++name) {
                if (name->name == stale) {
                    Retire(*name);
                    names.erase(name);
                    break;
                }
            }
        }
        answeredForAnother.clear();
    }
};

InstanceClaim::InstanceClaim() : parts_(std::make_unique<Parts>()) {}

InstanceClaim::~InstanceClaim() {
    Release();
}

const Message& InstanceClaim::problem() const {
    return parts_->problem;
}

std::intptr_t InstanceClaim::ReadyHandle() const {
    return reinterpret_cast<std::intptr_t>(parts_->ready);
}

InstanceClaim::Outcome InstanceClaim::Claim(const std::string& settingsFile) {
    Parts& p = *parts_;
    p.settingsFile = settingsFile;
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    // Two starts at the same moment take turns here, so that only one listens. One that
    // hangs while it holds the turn is waited for no longer than an answer.
    const ClaimTurn turn =
        addresses.claimLock.empty() ? ClaimTurn() : TakeClaimTurn(addresses.claimLock, kAnswerMs);
    for (const std::string& name : addresses.names) {
        const Listener listener = TellTheOneRunning(name, addresses.keys);
        if (listener == Listener::AWindowOnTheFile)
            return Outcome::AnotherRuns;
        if (listener == Listener::NoAnswer) {
            p.problem = NoAnswer(settingsFile);
            return Outcome::NoAnswer;
        }
    }
    // A window on the file that has not heard yet of its new number (another program's
    // save just replaced it) answers on its own pipe; the others say they are on another,
    // and one that does not answer may be on any.
    for (const std::string& name : addresses.windows)
        if (TellTheOneRunning(name, addresses.keys) == Listener::AWindowOnTheFile)
            return Outcome::AnotherRuns;
    p.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!p.ready || !p.security.Make()) {
        p.problem = Message("Unable to make the pipes of Brisko's window: ")
                        .Text(WindowsErrorText(GetLastError()));
        return p.Unguarded();
    }
    for (const std::string& name : addresses.windows) {
        const Parts::Listening listening = p.Listen(name, false, p.window);
        if (listening == Parts::Listening::Failed)
            return p.Unguarded();
        if (listening == Parts::Listening::Yes)
            break;
    }
    if (!p.window.right) {
        p.problem = Message("Unable to open one more Brisko window: ")
                        .Text(std::to_string(addresses.windows.size()))
                        .Text(" are open already");
        return p.Unguarded();
    }
    // A name held by a window on another file (one named after a number that its file had)
    // is let go by it once it has said so; Follow asks for it again.
    for (const std::string& name : addresses.names) {
        if (p.ListenUnderFileName(name) == Parts::Listening::Failed)
            return p.Unguarded();
    }
    return Outcome::Claimed;
}

std::vector<InstanceClaim::Request> InstanceClaim::Serve() {
    Parts& p = *parts_;
    std::vector<Request> requests;
    if (!p.ready)
        return requests;
    // The event is reset before the calls are looked at: one that completes after its
    // look sets it again. A call started here resets it too, so the look is repeated
    // until it starts none.
    bool moved = true;
    while (moved) {
        moved = false;
        ResetEvent(p.ready);
        for (auto c = p.connections.begin(); c != p.connections.end();) {
            const auto next = std::next(c);
            moved = p.Advance(c, requests) || moved;
            c = next;
        }
    }
    p.GiveUpStaleNames();
    p.DropIdle();
    return requests;
}

int InstanceClaim::NextDeadlineMs() const {
    const auto now = Clock::now();
    long long next = -1;
    for (const Parts::Connection& c : parts_->connections) {
        if (c.state != Parts::Connection::State::Reading)
            continue;
        const long long left =
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(
                                       c.since + std::chrono::milliseconds(kIdleMs) - now)
                                       .count());
        next = next < 0 ? left : std::min(next, left);
    }
    return static_cast<int>(next);
}

void InstanceClaim::Answer(std::uint64_t connection, const HandOverAnswer& answer) {
    Parts& p = *parts_;
    const auto c = std::find_if(p.connections.begin(), p.connections.end(),
                                [&](const Parts::Connection& c) { return c.id == connection; });
    if (c == p.connections.end())
        return;
    p.Reply(*c, answer);
    p.Close(c);
}

InstanceClaim::Rebind InstanceClaim::Follow() {
    Parts& p = *parts_;
    if (!p.window.right)
        return Rebind::Unchanged;
    const InstanceAddresses now = AddressesFor(p.settingsFile);
    // A file that is not there as itself for the moment keeps its names until it is back.
    const std::vector<std::string> have = p.FileNames();
    if (now.names.size() != 2 || (have.size() == now.names.size() &&
                                  std::is_permutation(have.begin(), have.end(), now.names.begin())))
        return Rebind::Unchanged;
    // Never waited for: the start that holds it may be asking this window.
    const ClaimTurn turn = now.claimLock.empty() ? ClaimTurn() : TakeClaimTurn(now.claimLock, 0);
    if (!now.claimLock.empty() && !turn)
        return Rebind::Busy;
    // Pipes of a name no longer the file's are closed; a new name is listened on unless a
    // window on the same file answers there, or another window holds it still.
    for (auto name = p.names.begin(); name != p.names.end();) {
        const auto next = std::next(name);
        if (std::find(now.names.begin(), now.names.end(), name->name) == now.names.end()) {
            p.Retire(*name);
            p.names.erase(name);
        }
        name = next;
    }
    bool held = false;
    for (const std::string& name : now.names) {
        const std::vector<std::string> listening = p.FileNames();
        if (std::find(listening.begin(), listening.end(), name) != listening.end() ||
            TellTheOneRunning(name, now.keys, HandOverRequest::Kind::Check) != Listener::Nobody)
            continue;
        held = p.ListenUnderFileName(name) == Parts::Listening::Held || held;
    }
    if (!held)
        p.heldRetries = 0;
    else if (p.heldRetries++ < kHeldRetries)
        return Rebind::Busy;
    return Rebind::Changed;
}

void InstanceClaim::Release() {
    parts_->CloseEverything();
}

}  // namespace brisko
