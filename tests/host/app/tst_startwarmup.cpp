#include "app/startwarmup.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

class tst_StartWarmup : public QObject
{
    Q_OBJECT

private slots:
    void endsAtEveryStage_data();
    void endsAtEveryStage();
};

// What the host does with its warm-up before it ends: it may end before the application object
// was made (an error), before the window waited for the fonts, or while the toolkit's part runs.
enum Step { WaitForFonts = 1, ApplicationReady = 2, Finish = 4 };

void tst_StartWarmup::endsAtEveryStage_data()
{
    QTest::addColumn<int>("steps");

    QTest::newRow("finished before the application object") << int(Finish);
    QTest::newRow("destroyed before the application object") << 0;
    QTest::newRow("finished after the fonts only") << int(WaitForFonts | Finish);
    QTest::newRow("finished as the toolkit's part starts") << int(ApplicationReady | Finish);
    QTest::newRow("destroyed as the toolkit's part starts") << int(ApplicationReady);
    QTest::newRow("the host's whole start") << int(ApplicationReady | WaitForFonts | Finish);
}

void tst_StartWarmup::endsAtEveryStage()
{
    QFETCH(int, steps);
    // On a thread of its own, so that a warm-up that never ends fails here rather than hangs.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([steps, ended] {
        {
            StartWarmup warmup;
            if (steps & ApplicationReady)
                warmup.applicationReady();
            if (steps & WaitForFonts)
                warmup.waitForFonts();
            if (steps & Finish)
                warmup.finish();
        }
        *ended = true;
    }).detach();
    QTRY_VERIFY_WITH_TIMEOUT(*ended, 20000);
}

QTEST_MAIN(tst_StartWarmup)
#include "tst_startwarmup.moc"
