#include "settingskeeper.h"

#include "settingsfollower.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace {

// Another program's save usually ends in milliseconds; a slow disk may take seconds.
constexpr std::chrono::milliseconds RetryInterval{100};

} // namespace

// Lives on the keeper's thread and owns the store there; tells the keeper through queued calls.
class SettingsKeeperWorker : public QObject
{
public:
    SettingsKeeperWorker(const QString &path, SettingsKeeper *keeper)
        : store(path), keeper(keeper), retry(new QTimer(this))
    {
        retry->setSingleShot(true);
        QObject::connect(retry, &QTimer::timeout, this, &SettingsKeeperWorker::attempt);
    }

    SettingsStore store;
    std::chrono::milliseconds patience = 2 * SettingsStore::StaleTime;

    void save(const SettingsNode &written, SettingsKeeper::Report report, quint64 number)
    {
        received = number;
        // A save that gave up waiting is tried again with the next, for as long again.
        if (!retry->isActive())
            waited.start();
        SettingsStore::replaceElements(&pending, written);
        hasPending = true;
        if (report == SettingsKeeper::Report::ToUser)
            pendingReport = report;
        if (!retry->isActive())
            attempt();
    }

    void follow()
    {
        if (!follower) {
            follower = std::make_unique<SettingsFollower>(&store);
            QObject::connect(follower.get(), &SettingsFollower::reloaded, this, [this] {
                // What the window shows keeps what it is still saving.
                SettingsNode shown = store.root();
                if (hasPending)
                    SettingsStore::replaceElements(&shown, pending);
                QMetaObject::invokeMethod(keeper, [keeper = keeper, shown, number = received] {
                    keeper->reloadedTo(shown, number);
                }, Qt::QueuedConnection);
            });
            QObject::connect(follower.get(), &SettingsFollower::problem, this,
                             [this](const QString &message) {
                                 QMetaObject::invokeMethod(keeper, [keeper = keeper, message] {
                                     emit keeper->unusable(message);
                                 }, Qt::QueuedConnection);
                             });
        }
        follower->follow();
    }

    // The last chance of a save still waiting, then nothing runs here any more.
    void finish()
    {
        retry->stop();
        if (hasPending && store.saveElements(pending))
            tell(SettingsStore::Saved::Yes);
        else if (hasPending)
            tell(SettingsStore::Saved::No);
        follower.reset();
    }

private:
    void attempt()
    {
        const SettingsStore::Saved saved = store.trySaveElements(pending);
        if (saved == SettingsStore::Saved::LockHeld && waited.elapsed() < patience.count()) {
            retry->start(RetryInterval);
            return;
        }
        tell(saved);
    }

    void tell(SettingsStore::Saved saved)
    {
        const SettingsKeeper::Report report = pendingReport;
        // Written elements that waited for the lock in vain go with the next save.
        if (saved != SettingsStore::Saved::LockHeld) {
            pending = SettingsNode();
            hasPending = false;
        }
        pendingReport = SettingsKeeper::Report::Quietly;
        if (saved == SettingsStore::Saved::Yes) {
            const SettingsNode fileTree = store.root();
            QMetaObject::invokeMethod(keeper, [keeper = keeper, fileTree, report, number = received] {
                // Other programs' elements may have changed since root() was read.
                keeper->reloadedTo(fileTree, number);
                emit keeper->saved(report);
            }, Qt::QueuedConnection);
            return;
        }
        const QString problem = store.problem();
        QMetaObject::invokeMethod(keeper, [keeper = keeper, problem, report] {
            keeper->lastProblem = problem;
            emit keeper->notSaved(problem, report);
        }, Qt::QueuedConnection);
    }

    SettingsKeeper *keeper;
    QTimer *retry;
    std::unique_ptr<SettingsFollower> follower;
    SettingsNode pending;
    bool hasPending = false;
    SettingsKeeper::Report pendingReport = SettingsKeeper::Report::Quietly;
    QElapsedTimer waited;
    quint64 received = 0;
};

SettingsKeeper::SettingsKeeper(const QString &filePath, QObject *parent)
    : QObject(parent), path(filePath), worker(new SettingsKeeperWorker(filePath, this))
{
    qRegisterMetaType<SettingsKeeper::Report>();
    thread.setObjectName(QStringLiteral("settings"));
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
}

SettingsKeeper::~SettingsKeeper()
{
    QMetaObject::invokeMethod(worker, [worker = worker] { worker->finish(); },
                              Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

bool SettingsKeeper::read(SettingsStore::BadFile badFile)
{
    bool good = false;
    QMetaObject::invokeMethod(worker, [&] {
        good = worker->store.read(badFile);
        tree = worker->store.root();
        lastProblem = worker->store.problem();
    }, Qt::BlockingQueuedConnection);
    return good;
}

void SettingsKeeper::saveTool(TVRE::ToolInterface *tool, Report report)
{
    SettingsNode written;
    QString reason;
    if (!SettingsStore::toolElements(tool, &written, &reason)) {
        lastProblem = QStringLiteral("Settings not saved to %1: %2").arg(path, reason);
        emit notSaved(lastProblem, report);
        return;
    }
    saveElements(written, report);
}

void SettingsKeeper::saveElements(const SettingsNode &written, Report report)
{
    SettingsStore::replaceElements(&tree, written);
    unreceived.append({++sent, written});
    QMetaObject::invokeMethod(worker, [worker = worker, written, report, number = sent] {
        worker->save(written, report, number);
    }, Qt::QueuedConnection);
}

void SettingsKeeper::follow()
{
    // Waited for, so that no save after this call goes unseen.
    QMetaObject::invokeMethod(worker, [worker = worker] { worker->follow(); },
                              Qt::BlockingQueuedConnection);
}

void SettingsKeeper::setLockPatience(std::chrono::milliseconds patience)
{
    QMetaObject::invokeMethod(worker, [worker = worker, patience] { worker->patience = patience; },
                              Qt::BlockingQueuedConnection);
}

void SettingsKeeper::setSystemCalls(const SettingsFile::SystemCalls &calls)
{
    QMetaObject::invokeMethod(worker, [worker = worker, calls] { worker->store.setSystemCalls(calls); },
                              Qt::BlockingQueuedConnection);
}

void SettingsKeeper::reloadedTo(const SettingsNode &fileTree, quint64 received)
{
    while (!unreceived.isEmpty() && unreceived.constFirst().first <= received)
        unreceived.removeFirst();
    SettingsNode shown = fileTree;
    for (const auto &save : unreceived)
        SettingsStore::replaceElements(&shown, save.second);
    if (shown == tree)
        return;
    tree = std::move(shown);
    emit reloaded();
}
