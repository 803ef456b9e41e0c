#include "bindingtestsupport.h"
#include "settingsfiletest.h"

#include "pluginlink/pluginconnection.h"
#include "settings/settingsfile.h"
#include "settings/settingsfollower.h"
#include "settings/settingskeeper.h"
#include "settings/settingsnode.h"
#include "settings/settingsstore.h"
#include "toolinterface.h"

#include <QDir>
#include <QLockFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray OtherProgramFile = "<settings version=\"2\"><element name=\"Other Program\" "
                                    "value=\"5\"/></settings>";

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System, QDir::Name);
}

// Replaces the file by rename, as another program saving it would.
bool saveAsAnotherProgram(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".other");
    return HostTest::writeFile(temporary, bytes)
           && ::rename(QFile::encodeName(temporary).constData(),
                       QFile::encodeName(path).constData())
                  == 0;
}

bool setAge(const QString &path, int seconds)
{
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    const QByteArray encoded = QFile::encodeName(path);
    return ::utimensat(AT_FDCWD, encoded.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The calls of a save with one of them failing, as a full or failing disk makes them.
QByteArray failingCall;
int failingError = 0;
int writesMade = 0;

ssize_t faultyWrite(int fd, const void *data, size_t size)
{
    ++writesMade;
    if (failingCall == "write") {
        errno = failingError;
        return -1;
    }
    if (failingCall == "a later write, after one cut short") {
        if (writesMade > 1) {
            errno = failingError;
            return -1;
        }
        size = qMin<size_t>(size, 10);
    }
    if (failingCall == "a write that takes nothing")
        return 0;
    return ::write(fd, data, size);
}

int faultyFsync(int fd)
{
    if (failingCall == "fsync") {
        errno = failingError;
        return -1;
    }
    return ::fsync(fd);
}

int faultyClose(int fd)
{
    const int result = ::close(fd);
    if (failingCall == "close") {
        errno = failingError;
        return -1;
    }
    return result;
}

int faultyRename(const char *from, const char *to)
{
    if (failingCall == "rename") {
        errno = failingError;
        return -1;
    }
    return ::rename(from, to);
}

// An fsync as slow as the test makes it: it waits until the test lets it go.
std::atomic<bool> fsyncWaiting{false};
QSemaphore fsyncMayEnd;

int heldFsync(int fd)
{
    fsyncWaiting = true;
    fsyncMayEnd.acquire();
    fsyncWaiting = false;
    return ::fsync(fd);
}

// The id of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

SettingsNode hostElement(qint32 value)
{
    SettingsNode written;
    written.children.append(SettingsNode{"Host", true, value, {}});
    return written;
}

} // namespace

class tst_SettingsSave : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void failingCallKeepsTheFile_data();
    void failingCallKeepsTheFile();
    void fullFileSystem_data();
    void fullFileSystem();
    void twoHostsKeepBothChanges();
    void followsAnotherProgramsSave_data();
    void followsAnotherProgramsSave();
    void writeLimit();
    void staleTemporaryFile_data();
    void staleTemporaryFile();
    void lockOwner_data();
    void lockOwner();
    void readOnlyFile_data();
    void readOnlyFile();
    void saveWaitsOffTheCaller_data();
    void saveWaitsOffTheCaller();
    void lockHeldForGood();
    void reloadWhileSaveWaits();
    void savesInARowShowTheLast();
};

void tst_SettingsSave::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_SettingsSave::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

void tst_SettingsSave::failingCallKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("reported");

    QTest::newRow("every call works") << QByteArray() << 0 << 0;
    QTest::newRow("the first write: disk full") << QByteArray("write") << ENOSPC << ENOSPC;
    QTest::newRow("a later write, after one cut short")
        << QByteArray("a later write, after one cut short") << ENOSPC << ENOSPC;
    QTest::newRow("a write that takes nothing") << QByteArray("a write that takes nothing") << 0
                                                << ENOSPC;
    QTest::newRow("fsync: the disk failed") << QByteArray("fsync") << EIO << EIO;
    QTest::newRow("close: over the quota") << QByteArray("close") << EDQUOT << EDQUOT;
    QTest::newRow("rename") << QByteArray("rename") << EXDEV << EXDEV;
}

// Whichever call fails, the file keeps its bytes, the reason is the system's and no temporary
// file stays behind.
void tst_SettingsSave::failingCallKeepsTheFile()
{
    QFETCH(QByteArray, call);
    QFETCH(int, error);
    QFETCH(int, reported);
    failingCall = call;
    failingError = error;
    writesMade = 0;
    QVERIFY(HostTest::writeFile(settingsPath, OtherProgramFile));
    const SettingsFile::SystemCalls faulty{faultyWrite, faultyFsync, faultyClose, faultyRename};

    QByteArray bytes(100000, 'x');
    SettingsFile::FileStamp stamp;
    QString reason;
    const bool replaced = SettingsFile::replace(settingsPath, bytes, &stamp, &reason, faulty);
    QCOMPARE(replaced, reported == 0);
    QCOMPARE(entriesOf(scratch->path()), QStringList{QStringLiteral("settings.xml")});
    if (replaced) {
        QCOMPARE(HostTest::readFile(settingsPath), bytes);
        QCOMPARE(stamp, SettingsFile::stampOf(settingsPath));
        return;
    }
    QCOMPARE(reason, reasonOf(reported));
    QCOMPARE(HostTest::readFile(settingsPath), OtherProgramFile);
}

void tst_SettingsSave::fullFileSystem_data()
{
    QTest::addColumn<int>("pagesLeft");
    QTest::newRow("no room at all") << 0;
    QTest::newRow("room for the lock, none for the file") << 1;
}

// On a really full file system a save says so, and the file keeps its bytes; once there is room
// again the same save lands.
void tst_SettingsSave::fullFileSystem()
{
    QFETCH(int, pagesLeft);
    const QString mountPoint = scratch->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    const QByteArray encodedMountPoint = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", encodedMountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=256k,mode=0700")
        != 0) {
        QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1); it takes root, as "
                                        "the suite has in CI")
                             .arg(reasonOf(errno))));
    }
    const auto unmount = qScopeGuard([&] { ::umount2(encodedMountPoint.constData(), MNT_DETACH); });

    const QString path = mountPoint + QStringLiteral("/settings.xml");
    QVERIFY(HostTest::writeFile(path, OtherProgramFile));
    SettingsStore store(path);
    QVERIFY2(store.read(SettingsStore::BadFile::SetAside), qPrintable(store.problem()));
    const ToolPointer tool = newTool();
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    const QByteArray before = HostTest::readFile(path);

    const QString fillerPath = mountPoint + QStringLiteral("/filler");
    const int filler = ::open(QFile::encodeName(fillerPath).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(filler >= 0);
    const QByteArray page(4096, 'f');
    off_t filled = 0;
    for (ssize_t count; (count = ::write(filler, page.constData(), size_t(page.size()))) > 0;)
        filled += count;
    QCOMPARE(errno, ENOSPC);
    QCOMPARE(::ftruncate(filler, filled - off_t(pagesLeft) * 4096), 0);
    ::close(filler);

    tool->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::Copy);
    QVERIFY2(!store.saveTool(tool.get()), "saved on a full file system");
    QCOMPARE(store.problem(),
             QStringLiteral("Settings not saved to %1: %2").arg(path, reasonOf(ENOSPC)));
    QCOMPARE(HostTest::readFile(path), before);
    QCOMPARE(entriesOf(mountPoint),
             (QStringList{QStringLiteral("filler"), QStringLiteral("settings.xml")}));

    QVERIFY(QFile::remove(fillerPath));
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    SettingsStore reread(path);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(reread.root().children.value(0).name, QByteArray("Other Program"));
    const ToolPointer loaded = newTool();
    reread.loadTool(loaded.get());
    QVERIFY(HostTest::bindingsOf(loaded.get()).contains(QStringLiteral("Middle single -: Copy")));
}

// Two hosts on one file, each changing a different binding and saving in turns, and a third
// program adding an element meanwhile: the file ends with all three.
void tst_SettingsSave::twoHostsKeepBothChanges()
{
    struct Host
    {
        SettingsStore store;
        ToolPointer tool;
        SettingsFollower follower;
        Host(const QString &path, ToolPointer newTool)
            : store(path), tool(std::move(newTool)), follower(&store)
        {
            store.read(SettingsStore::BadFile::SetAside);
            store.loadTool(tool.get());
            // As a window does.
            QObject::connect(&follower, &SettingsFollower::reloaded, &follower, [this] {
                tool->reset();
                store.loadTool(tool.get());
            });
            follower.follow();
        }
        bool save() { return store.saveTool(tool.get()); }
        QStringList bindings() const { return HostTest::bindingsOf(tool.get()); }
    };
    const QString middleCopies = QStringLiteral("Middle single -: Copy");
    const QString rightPastes = QStringLiteral("Right single Alt: Paste");
    settingsPath = scratch->filePath(QStringLiteral("new folder/settings.xml"));

    Host first(settingsPath, newTool());
    Host second(settingsPath, newTool());
    first.tool->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::Copy);
    QVERIFY2(first.save(), qPrintable(first.store.problem()));

    // Added while both run; the first host saves again before it can have noticed.
    const QByteArray saved = HostTest::readFile(settingsPath);
    const QByteArray withThird = QByteArray(saved).replace(
        "</settings>", "<element name=\"Third Program\" value=\"3\"/></settings>");
    QVERIFY(saveAsAnotherProgram(settingsPath, withThird));
    QVERIFY2(first.save(), qPrintable(first.store.problem()));

    QTRY_VERIFY2(second.bindings().contains(middleCopies), "the second host did not reload");
    second.tool->storeAction(TVRE::SingleClick, TVRE::AltBit, TVRE::RightButton,
                             TVRE::ActionCode::Paste);
    QVERIFY2(second.save(), qPrintable(second.store.problem()));
    QTRY_VERIFY2(first.bindings().contains(rightPastes), "the first host did not reload");
    QVERIFY(first.bindings().contains(middleCopies));

    SettingsStore file(settingsPath);
    QVERIFY2(file.read(SettingsStore::BadFile::Leave), qPrintable(file.problem()));
    const ToolPointer loaded = newTool();
    file.loadTool(loaded.get());
    QVERIFY(HostTest::bindingsOf(loaded.get()).contains(middleCopies));
    QVERIFY(HostTest::bindingsOf(loaded.get()).contains(rightPastes));
    QCOMPARE(file.root().children.size(), 2);
    QCOMPARE(file.root().children.at(1), (SettingsNode{"Third Program", true, 3, {}}));
    QCOMPARE(file.root(), first.store.root());
}

// However another program writes the file, a running host loads it again.
void tst_SettingsSave::followsAnotherProgramsSave_data()
{
    QTest::addColumn<bool>("inPlace"); // else replaced by rename
    QTest::newRow("replaced by rename, as a save does") << false;
    QTest::newRow("rewritten in place, as cat new > settings.xml or an editor does") << true;
}

void tst_SettingsSave::followsAnotherProgramsSave()
{
    QFETCH(bool, inPlace);
    SettingsStore store(settingsPath);
    QVERIFY(store.read(SettingsStore::BadFile::SetAside));
    const ToolPointer tool = newTool();
    store.loadTool(tool.get());
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    SettingsFollower follower(&store);
    QObject::connect(&follower, &SettingsFollower::reloaded, &follower, [&] {
        tool->reset();
        store.loadTool(tool.get());
    });
    follower.follow();
    const QString middleCopies = QStringLiteral("Middle single -: Copy");
    QVERIFY(!HostTest::bindingsOf(tool.get()).contains(middleCopies));

    // What another host with Middle bound to Copy saves.
    const QString elsewhere = scratch->filePath(QStringLiteral("elsewhere.xml"));
    SettingsStore other(elsewhere);
    QVERIFY(other.read(SettingsStore::BadFile::SetAside));
    const ToolPointer changed = newTool();
    changed->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::Copy);
    QVERIFY2(other.saveTool(changed.get()), qPrintable(other.problem()));
    const QByteArray bytes = HostTest::readFile(elsewhere);

    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(settingsPath).constData(), &before), 0);
    if (inPlace)
        QVERIFY(HostTest::writeFile(settingsPath, bytes));
    else
        QVERIFY(saveAsAnotherProgram(settingsPath, bytes));
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(settingsPath).constData(), &after), 0);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QTRY_VERIFY2(HostTest::bindingsOf(tool.get()).contains(middleCopies),
                 "the change was not loaded");
}

// A file within the limit that grows on saving, as the file's own layout is written: the save is
// refused and nothing is lost.
void tst_SettingsSave::writeLimit()
{
    const QByteArray head = "<settings version=\"2\"><element name=\"Other Program\">";
    const QByteArray element = "<element name=\"x\" value=\"1\"/>";
    const QByteArray tail = "</element></settings>";
    const qsizetype count =
        (SettingsStore::MaximumFileSize - head.size() - tail.size()) / element.size();
    const QByteArray content = head + element.repeated(count) + tail;
    QVERIFY(content.size() <= SettingsStore::MaximumFileSize);
    QVERIFY(HostTest::writeFile(settingsPath, content));

    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::SetAside), qPrintable(store.problem()));
    const ToolPointer tool = newTool();
    QVERIFY2(!store.saveTool(tool.get()), "saved a file the next start would refuse");
    QVERIFY2(store.problem().startsWith(QStringLiteral("Settings not saved to ") + settingsPath)
                 && store.problem().contains(QStringLiteral("over the 16 MB")),
             qPrintable(store.problem()));
    QVERIFY2(HostTest::readFile(settingsPath) == content, "the file changed");
    QCOMPARE(entriesOf(scratch->path()), QStringList{QStringLiteral("settings.xml")});
    QCOMPARE(store.root().children.value(0).children.size(), int(count));
}

void tst_SettingsSave::staleTemporaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");

    const int hour = 3600;
    QTest::newRow("a save's, killed before its rename")
        << QStringLiteral("settings.xml.saving-Ab3xYz") << hour << false << true;
    QTest::newRow("a save's, just begun by another host")
        << QStringLiteral("settings.xml.saving-Fresh1") << 0 << false << false;
    QTest::newRow("the pattern's prefix, a shorter name")
        << QStringLiteral("settings.xml.saving-Ab3") << hour << false << false;
    QTest::newRow("the user's copy of the file")
        << QStringLiteral("settings.xml.backup") << hour << false << false;
    QTest::newRow("another file's temporary file")
        << QStringLiteral("other.xml.saving-Ab3xYz") << hour << false << false;
    QTest::newRow("a folder of the pattern's name")
        << QStringLiteral("settings.xml.saving-Dir123") << hour << true << false;
}

void tst_SettingsSave::staleTemporaryFile()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    const QString path = scratch->filePath(name);
    QVERIFY(folder ? QDir().mkpath(path)
                   : HostTest::writeFile(path, "<?xml version=\"1.0\"?>\n<sett"));
    QVERIFY(setAge(path, ageSeconds));

    SettingsStore store(settingsPath);
    QVERIFY(store.read(SettingsStore::BadFile::SetAside));
    const ToolPointer tool = newTool();
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    QCOMPARE(QFileInfo::exists(path), !removed);
}

void tst_SettingsSave::lockOwner_data()
{
    // PID and HOST stand for an owner's process id and machine.
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("taken");

    const QByteArray lines = "PID\nmouseactions-host\nHOST\n";
    QTest::newRow("empty: a save killed between making and writing it")
        << QByteArray() << QByteArray("live") << 0 << true;
    QTest::newRow("no process id in it") << QByteArray("mouseactions-host\n")
                                         << QByteArray("live") << 0 << true;
    QTest::newRow("naming a process that has ended") << lines << QByteArray("ended") << 0 << true;
    QTest::newRow("naming a live process") << lines << QByteArray("live") << 0 << false;
    QTest::newRow("naming a live process, older than the stale time")
        << lines << QByteArray("live") << 3600 << true;
    QTest::newRow("another machine's, whose process cannot be asked")
        << QByteArray("PID\nmouseactions-host\nelsewhere.invalid\n") << QByteArray("ended") << 0
        << false;
    QTest::newRow("another machine's, older than the stale time")
        << QByteArray("PID\nmouseactions-host\nelsewhere.invalid\n") << QByteArray("ended")
        << 3600 << true;
    QTest::newRow("held through QLockFile, as an earlier host holds it")
        << QByteArray("QLockFile") << QByteArray("live") << 0 << false;
}

// One attempt, which never waits, takes a lock that no live owner holds and saves; a lock a live
// owner holds stays as it is, and so does the file.
void tst_SettingsSave::lockOwner()
{
    QFETCH(QByteArray, lock);
    QFETCH(QByteArray, owner);
    QFETCH(int, ageSeconds);
    QFETCH(bool, taken);
    QVERIFY(HostTest::writeFile(settingsPath, OtherProgramFile));
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    const pid_t pid = owner == "live" ? ::getpid() : endedProcess();
    QLockFile earlierHost(lockPath);
    if (lock == "QLockFile") {
        QVERIFY(earlierHost.tryLock(0));
        lock = HostTest::readFile(lockPath);
    } else {
        lock.replace("PID", QByteArray::number(qint64(pid)));
        lock.replace("HOST", QSysInfo::machineHostName().toUtf8());
        QVERIFY(HostTest::writeFile(lockPath, lock));
    }
    QVERIFY(setAge(lockPath, ageSeconds));

    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::SetAside), qPrintable(store.problem()));
    const SettingsStore::Saved saved = store.trySaveElements(hostElement(7));
    if (!taken) {
        QCOMPARE(saved, SettingsStore::Saved::LockHeld);
        QVERIFY2(store.problem().startsWith(
                     QStringLiteral("Settings not saved to %1: another program is saving it (%2 ")
                         .arg(settingsPath, lockPath)),
                 qPrintable(store.problem()));
        QCOMPARE(HostTest::readFile(lockPath), lock);
        QCOMPARE(HostTest::readFile(settingsPath), OtherProgramFile);
        return;
    }
    QVERIFY2(saved == SettingsStore::Saved::Yes, qPrintable(store.problem()));
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(reread.root().children.value(1), (SettingsNode{"Host", true, 7, {}}));
    QCOMPARE(entriesOf(scratch->path()), QStringList{QStringLiteral("settings.xml")});
}

void tst_SettingsSave::readOnlyFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("saved");

    QTest::newRow("0644") << 0644 << false << true;
    QTest::newRow("0444") << 0444 << false << false;
    QTest::newRow("0400") << 0400 << false << false;
    QTest::newRow("0444, through a symbolic link") << 0444 << true << false;
    QTest::newRow("0664, through a symbolic link") << 0664 << true << true;
}

// A file made read-only is not replaced by a rename, which its folder would allow, and the save
// says why; the superuser too, whom the system lets write any file, leaves it alone.
void tst_SettingsSave::readOnlyFile()
{
    QFETCH(int, mode);
    QFETCH(bool, linked);
    QFETCH(bool, saved);
    const QString file = linked ? scratch->filePath(QStringLiteral("kept.xml")) : settingsPath;
    QVERIFY(HostTest::writeFile(file, OtherProgramFile));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    if (linked)
        QVERIFY(QFile::link(file, settingsPath));
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
    const QStringList entries = entriesOf(scratch->path());

    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::SetAside), qPrintable(store.problem()));
    const ToolPointer tool = newTool();
    QCOMPARE(store.saveTool(tool.get()), saved);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(entriesOf(scratch->path()), entries);
    QVERIFY2(QFileInfo(settingsPath).isSymLink() == linked, "the link was replaced");
    if (saved) {
        QVERIFY(HostTest::readFile(file).contains("Mouse Actions"));
        return;
    }
    QCOMPARE(store.problem(),
             QStringLiteral("Settings not saved to %1: the file is read-only, and is left as it "
                            "is; make it writable to save settings")
                 .arg(settingsPath));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(HostTest::readFile(file), OtherProgramFile);
}

void tst_SettingsSave::saveWaitsOffTheCaller_data()
{
    QTest::addColumn<QString>("holdUp");
    QTest::newRow("the lock held by a live process") << QStringLiteral("lock");
    QTest::newRow("a disk whose fsync takes as long as the test says") << QStringLiteral("disk");
}

// A save returns at once, so the window's thread goes on with its events (QTRY runs them)
// while the save waits for the lock or the disk; the change lands once they let it, and no
// failure is reported meanwhile.
void tst_SettingsSave::saveWaitsOffTheCaller()
{
    QFETCH(QString, holdUp);
    QVERIFY(HostTest::writeFile(settingsPath, OtherProgramFile));
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    SettingsKeeper keeper(settingsPath);
    QVERIFY2(keeper.read(SettingsStore::BadFile::SetAside), qPrintable(keeper.problem()));
    if (holdUp == QLatin1String("lock")) {
        QVERIFY(HostTest::writeFile(lockPath, QByteArray::number(qint64(::getpid())) + "\nother\n"
                                                  + QSysInfo::machineHostName().toUtf8() + '\n'));
    } else {
        SettingsFile::SystemCalls calls = SettingsFile::SystemCalls::real();
        calls.fsync = heldFsync;
        keeper.setSystemCalls(calls);
    }
    // Lets a held fsync end should a check fail before the test lets it go.
    const auto release = qScopeGuard([] {
        if (fsyncWaiting)
            fsyncMayEnd.release();
    });
    QSignalSpy saved(&keeper, &SettingsKeeper::saved);
    QSignalSpy notSaved(&keeper, &SettingsKeeper::notSaved);

    keeper.saveElements(hostElement(4), SettingsKeeper::Report::ToUser);
    QCOMPARE(keeper.root().children.value(1), (SettingsNode{"Host", true, 4, {}}));
    QVERIFY2(keeper.holdsUnsaved(), "a save held up is taken for one in the file");
    if (holdUp == QLatin1String("lock")) {
        QCOMPARE(HostTest::readFile(settingsPath), OtherProgramFile);
        QVERIFY(QFile::remove(lockPath));
    } else {
        QTRY_VERIFY2(fsyncWaiting, "the save did not reach its fsync");
        QCOMPARE(HostTest::readFile(settingsPath), OtherProgramFile);
        fsyncMayEnd.release();
    }
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).value<SettingsKeeper::Report>(), SettingsKeeper::Report::ToUser);
    QVERIFY2(notSaved.isEmpty(), qPrintable(notSaved.value(0).value(0).toString()));
    QVERIFY2(!keeper.holdsUnsaved(), "a save that landed is still taken for one on its way");
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(reread.root(), keeper.root());
    QCOMPARE(entriesOf(scratch->path()), QStringList{QStringLiteral("settings.xml")});
}

// A lock that stays held is reported once the keeper stops waiting, and the change is kept: it
// lands with the next save, once the lock is free.
void tst_SettingsSave::lockHeldForGood()
{
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    QVERIFY(HostTest::writeFile(lockPath, QByteArray::number(qint64(::getpid())) + "\nother\n"
                                              + QSysInfo::machineHostName().toUtf8() + '\n'));
    SettingsKeeper keeper(settingsPath);
    QVERIFY2(keeper.read(SettingsStore::BadFile::SetAside), qPrintable(keeper.problem()));
    keeper.setLockPatience(std::chrono::milliseconds(0));
    QSignalSpy saved(&keeper, &SettingsKeeper::saved);
    QSignalSpy notSaved(&keeper, &SettingsKeeper::notSaved);

    keeper.saveElements(hostElement(4), SettingsKeeper::Report::Quietly);
    QTRY_COMPARE(notSaved.count(), 1);
    QVERIFY2(notSaved.at(0).at(0).toString().startsWith(
                 QStringLiteral("Settings not saved to %1: another program is saving it (%2 ")
                     .arg(settingsPath, lockPath)),
             qPrintable(notSaved.at(0).at(0).toString()));
    QCOMPARE(notSaved.at(0).at(1).value<SettingsKeeper::Report>(), SettingsKeeper::Report::Quietly);
    QVERIFY(!QFile::exists(settingsPath));
    // The keeper's end tries it once more, so the host may not end without it.
    QVERIFY2(keeper.holdsUnsaved(), "a save that was not saved is taken for one in the file");

    QVERIFY(QFile::remove(lockPath));
    SettingsNode other;
    other.children.append(SettingsNode{"Other", true, 9, {}});
    keeper.saveElements(other, SettingsKeeper::Report::ToUser);
    QTRY_COMPARE(saved.count(), 1);
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(reread.root().children,
             (QList<SettingsNode>{{"Host", true, 4, {}}, {"Other", true, 9, {}}}));
    QCOMPARE(notSaved.count(), 1);
    QVERIFY(!keeper.holdsUnsaved());
}

// Another program saves while this save waits for the lock: what the keeper shows takes the
// other program's element and keeps the change still waiting, and the file ends with both.
void tst_SettingsSave::reloadWhileSaveWaits()
{
    QVERIFY(HostTest::writeFile(settingsPath, OtherProgramFile));
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    SettingsKeeper keeper(settingsPath);
    QVERIFY2(keeper.read(SettingsStore::BadFile::SetAside), qPrintable(keeper.problem()));
    QSignalSpy reloaded(&keeper, &SettingsKeeper::reloaded);
    QSignalSpy saved(&keeper, &SettingsKeeper::saved);
    keeper.follow();
    QVERIFY(HostTest::writeFile(lockPath, QByteArray::number(qint64(::getpid())) + "\nother\n"
                                              + QSysInfo::machineHostName().toUtf8() + '\n'));
    keeper.saveElements(hostElement(4), SettingsKeeper::Report::Quietly);

    QVERIFY(saveAsAnotherProgram(settingsPath, "<settings version=\"2\"><element name=\"Other "
                                               "Program\" value=\"6\"/></settings>"));
    const QList<SettingsNode> both{{"Other Program", true, 6, {}}, {"Host", true, 4, {}}};
    QTRY_COMPARE(reloaded.count(), 1);
    QCOMPARE(keeper.root().children, both);
    QVERIFY(saved.isEmpty());

    QVERIFY(QFile::remove(lockPath));
    QTRY_COMPARE(saved.count(), 1);
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(reread.root().children, both);
    QCOMPARE(keeper.root().children, both);
    QCOMPARE(reloaded.count(), 1);
}

// Each save's outcome comes while later saves are on their way: what the keeper shows stays the
// last change, and nothing reads as another program's save.
void tst_SettingsSave::savesInARowShowTheLast()
{
    SettingsKeeper keeper(settingsPath);
    QVERIFY2(keeper.read(SettingsStore::BadFile::SetAside), qPrintable(keeper.problem()));
    QSignalSpy reloaded(&keeper, &SettingsKeeper::reloaded);
    QSignalSpy saved(&keeper, &SettingsKeeper::saved);
    keeper.follow();
    for (int value = 1; value <= 20; ++value)
        keeper.saveElements(hostElement(value), SettingsKeeper::Report::Quietly);
    QTRY_VERIFY2(HostTest::readFile(settingsPath).contains("value=\"20\""), "the last save did not land");
    QTRY_COMPARE(keeper.root().children, QList<SettingsNode>{(SettingsNode{"Host", true, 20, {}})});
    QVERIFY(!saved.isEmpty());
    QCOMPARE(reloaded.count(), 0);
}

QTEST_GUILESS_MAIN(tst_SettingsSave)
#include "tst_settingssave.moc"
