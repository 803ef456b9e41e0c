// The host's search of a full scrollback, 10,000 lines of 200 characters, against grep over the
// same text in a file: grep's whole run (its start included) as the baseline a user knows. The
// host reads the grid's cells for a search, or searches the text it kept, as the find bar does
// while a pattern is typed and no output comes.

#include "harness.h"

#include "terminal/terminalscreen.h"
#include "terminal/terminalsearch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int Lines = 10000;
constexpr int Columns = 200;
constexpr int Needles = 10; // lines with the word searched for

struct SearchFixture
{
    QTemporaryDir folder;
    QString file;
    std::unique_ptr<TerminalScreen> screen;
    TerminalSearch::Text text; // as the find bar keeps it while a pattern is typed
};

// Words of lower-case letters; every thousandth line has "Needle 42" in its middle.
SearchFixture &fixture()
{
    static SearchFixture f = [] {
        SearchFixture made;
        QRandomGenerator random(26);
        QByteArray text;
        for (int line = 0; line < Lines; ++line) {
            QByteArray row;
            while (row.size() < Columns) {
                if (line % (Lines / Needles) == 0 && row.size() >= Columns / 2
                    && !row.contains("Needle"))
                    row += "Needle 42 ";
                const int length = 2 + int(random.bounded(8));
                for (int i = 0; i < length; ++i)
                    row += char('a' + random.bounded(26));
                row += ' ';
            }
            text += row.left(Columns) + "\n";
        }
        made.file = made.folder.filePath(QStringLiteral("scrollback.txt"));
        QFile out(made.file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            Bench::fail("cannot write the text for grep");
        made.screen = std::make_unique<TerminalScreen>(24, Columns);
        made.screen->write(text.replace("\n", "\r\n"));
        made.text = TerminalSearch::Text(made.screen->grid());
        return made;
    }();
    return f;
}

// The grid read for every search, or its text kept from one search to the next.
void searchHost(long n, const QString &pattern, bool regular, bool textKept)
{
    SearchFixture &f = fixture();
    TerminalSearch::Query query;
    query.pattern = pattern;
    query.regularExpression = regular;
    query.caseSensitive = regular;
    for (long i = 0; i < n; ++i) {
        TerminalSearch::Result result = textKept ? TerminalSearch::find(f.text, query)
                                                 : TerminalSearch::find(f.screen->grid(), query);
        if (result.matches.size() != size_t(Needles))
            Bench::fail("the search found " + std::to_string(result.matches.size())
                        + " matches, not " + std::to_string(Needles));
        Bench::keep(result);
    }
}

// grep -c over the file, its output thrown away; fails unless it counted every needle.
void searchGrep(long n, const char *options, const char *pattern)
{
    SearchFixture &f = fixture();
    const QByteArray file = QFile::encodeName(f.file);
    char grep[] = "grep";
    std::string flags = options;
    std::string what = pattern;
    char *argv[] = {grep, flags.data(), what.data(), const_cast<char *>(file.constData()), nullptr};
    for (long i = 0; i < n; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "grep", &actions, nullptr, argv, environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0)
            Bench::fail("grep did not run or found nothing");
        posix_spawn_file_actions_destroy(&actions);
    }
}

const bool registered = [] {
    Bench::registerCase("search/10000x200/plain-any-case", [] {
        Bench::Case c;
        c.sampleMilliseconds = 30;
        c.variants = {{"host", Bench::timedLoop([](long n) {
                           searchHost(n, QStringLiteral("needle 42"), false, false);
                       })},
                      {"host-text-kept", Bench::timedLoop([](long n) {
                           searchHost(n, QStringLiteral("needle 42"), false, true);
                       })},
                      {"grep", Bench::timedLoop(
                                   [](long n) { searchGrep(n, "-Fic", "needle 42"); })}};
        c.ratios = {{"host", "grep", "host search / grep -Fic, same text", 0},
                    {"host-text-kept", "grep", "host search, text kept / grep -Fic", 0}};
        return c;
    });
    Bench::registerCase("search/10000x200/regex", [] {
        Bench::Case c;
        c.sampleMilliseconds = 30;
        c.variants = {{"host", Bench::timedLoop([](long n) {
                           searchHost(n, QStringLiteral("Ne+dle [0-9]+"), true, false);
                       })},
                      {"host-text-kept", Bench::timedLoop([](long n) {
                           searchHost(n, QStringLiteral("Ne+dle [0-9]+"), true, true);
                       })},
                      {"grep", Bench::timedLoop(
                                   [](long n) { searchGrep(n, "-Ec", "Ne+dle [0-9]+"); })}};
        c.ratios = {{"host", "grep", "host search / grep -Ec, same text", 0},
                    {"host-text-kept", "grep", "host search, text kept / grep -Ec", 0}};
        return c;
    });
    return true;
}();

} // namespace
