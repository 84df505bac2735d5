/*
 * Steers a separate client process through two files in the mail folder: a record file, whose
 * existence counts as the client's start, and a stop file, whose creation asks it to end. The
 * constructor hands both paths over through this process's environment, so an instance must be
 * made before the client is launched, and a later instance redirects the next launch.
 */
#include "stand_in_client.h"

#include <QTest>
#include <QTimer>

#include "support/child_process.h"
#include "support/client_record.h"

namespace brisko::test {

StandInClient::StandInClient(const MailFolder& folder, const std::string& tag)
    : record_(folder.File("record" + tag)), stop_(folder.File("stop" + tag)) {
    qputenv("STAND_IN_CLIENT_RECORD", QByteArray::fromStdString(record_));
    qputenv("STAND_IN_CLIENT_STOP_FILE", QByteArray::fromStdString(stop_));
}

StandInClient::~StandInClient() {
    if (!Started())
        return;
    Stop();
    const long pid = Pid();
    (void)QTest::qWaitFor([pid] { return !ProcessExists(pid); }, 5000);
}

bool StandInClient::Started() const {
    return Exists(record_);
}

bool StandInClient::WaitStarted() const {
    return QTest::qWaitFor([this] { return Started(); }, 10000);
}

void StandInClient::Stop() const {
    WriteBytes(stop_, "");
}

std::map<std::string, std::string> StandInClient::Record() const {
    return ReadClientRecord(record_);
}

long StandInClient::Pid() const {
    // Throws when the record has no pid: operator[] then yields an empty string, which std::stol
    // rejects.
    return std::stol(Record()["pid"]);
}

void StandInClient::StopOnceStarted(QObject* context, std::function<void()> during) const {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [this, poll, during] {
        if (!Started())
            return;
        poll->stop();
        // The timer is still emitting its own signal here, so it may only be deleted later.
        poll->deleteLater();
        if (during)
            during();
        Stop();
    });
    poll->start(5);
}

}  // namespace brisko::test
