// Drives the host's settings file with each input: read it (setting a bad file aside), let a tool
// load and save, read the saved file again and save once more. After every input: a bad file is
// reported in one line and set aside unchanged, a good one is left as it was, what was saved
// reads back to the same tree, no tag of it has more attributes than a file may have, saving the
// same tree again gives the same bytes, and a save leaves
// neither its lock nor a temporary file behind nor takes itself for another program's. Nothing
// may crash or hang (libFuzzer's -timeout).
//
// Input layout: byte 0 even: the rest is the file as it stands. Byte 0 odd: the rest builds a
// tree (below), which SettingsXml writes and reads back before it goes through the file.
//   node   tag byte: bits 0-3 pick a name (names() below; 15: a length byte and that many raw
//          bytes); bit 4: holds a value (four bytes, little-endian); bits 5-7: number of
//          children, each a node, nested up to 70 levels (a file holds 64)

#include "fuzzsupport.h"
#include "settings/settingsnode.h"
#include "settings/settingsstore.h"
#include "settings/settingsxml.h"
#include "mouseactiontool.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int TreeDepthLimit = SettingsXml::MaximumDepth + 6;
constexpr int MaximumNodes = 4000;
constexpr int RawName = 15;

const QList<QByteArray> &names()
{
    static const QList<QByteArray> list = {
        "Mouse Actions", "MouseSettings", "Max", "ID", "Act",
        "Other Tool \xe6\x97\xa5\xe6\x9c\xac",      // UTF-8
        "caf\xe9",                                  // Latin-1, no UTF-8
        "<&> \"quoted\" 'single'",                  // XML's special characters
        "  padded  ", "tab\there\nline\r", "\x01\x1f\x7f",
        "\xed\xa0\x80 surrogate, \xef\xbf\xbf U+FFFF, \xc0\x80 and \xe0\x80\xaf overlong",
        QByteArray(), "]]>", "hexname",
    };
    return list;
}

// Builds the tree with a stack of its own: an input must not make the fuzzer recurse either.
SettingsNode buildTree(InputCursor &input)
{
    struct Open
    {
        SettingsNode node;
        int childrenLeft;
    };
    QList<Open> open{{SettingsNode(), 8}};
    int nodes = 0;
    while (!open.isEmpty()) {
        Open &top = open.last();
        if (top.childrenLeft == 0 || input.atEnd() || nodes >= MaximumNodes) {
            if (open.size() == 1)
                break;
            SettingsNode done = open.takeLast().node;
            open.last().node.children.append(done);
            continue;
        }
        --top.childrenLeft;
        ++nodes;
        const uint8_t tag = input.byte();
        SettingsNode node;
        node.name = (tag & 15) == RawName ? input.bytes(input.byte()) : names().value(tag & 15);
        node.hasValue = tag & 16;
        node.value = node.hasValue ? input.integer() : 0;
        const int children = open.size() < TreeDepthLimit ? tag >> 5 : 0;
        open.append({node, children});
    }
    return open.first().node;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<SettingsNode> otherThanTool(const SettingsNode &root)
{
    QList<SettingsNode> others;
    for (const SettingsNode &element : root.children) {
        if (element.name != "Mouse Actions")
            others.append(element);
    }
    return others;
}

// What a file of the tree may take at most: a line and a closing line per element, indented a
// bounded amount, and each name byte escaped to at most six.
qint64 sizeBound(const SettingsNode &root)
{
    qint64 bound = 100;
    QList<const SettingsNode *> pending{&root};
    while (!pending.isEmpty()) {
        const SettingsNode *node = pending.takeLast();
        for (const SettingsNode &child : node->children) {
            bound += 100 + 6 * qint64(child.name.size());
            pending.append(&child);
        }
    }
    return bound;
}

// A tree that fits the file goes through SettingsXml and back unchanged, and writes the same
// bytes every time, in a size linear in the tree whatever its depth; a deeper one is refused
// when read.
void checkTree(const SettingsNode &root)
{
    const int depth = SettingsXml::depthOf(root);
    const QByteArray text = SettingsXml::toBytes(root);
    FUZZ_CHECK(text.size() <= sizeBound(root), "a tree of depth %d wrote %lld bytes, more than %lld",
               depth, qint64(text.size()), sizeBound(root));
    SettingsNode read;
    QString error;
    if (depth > SettingsXml::MaximumDepth) {
        FUZZ_CHECK(!SettingsXml::read(text, &read, &error) && error.contains(QLatin1String("deeper than")),
                   "a tree of depth %d was read", depth);
        return;
    }
    FUZZ_CHECK(SettingsXml::read(text, &read, &error), "a written tree does not read: %s", qPrintable(error));
    FUZZ_CHECK(read == root, "a tree of depth %d reads back differently:\n%s", depth, text.constData());
    FUZZ_CHECK(SettingsXml::toBytes(read) == text, "the same tree writes different bytes");
}

// The most attributes the XML reader finds on one tag of a file that was read: the count that
// runs before the reader must never let more through.
int mostAttributes(const QByteArray &content)
{
    QXmlStreamReader xml(content);
    int most = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            most = qMax(most, int(xml.attributes().size()));
    }
    return most;
}

QString scratchFolder()
{
    static QString folder;
    if (folder.isEmpty()) {
        const char *base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
        QByteArray pattern = QByteArray(base) + "/fuzz_hostsettings.XXXXXX";
        FUZZ_CHECK(::mkdtemp(pattern.data()), "no scratch folder in %s", base);
        folder = QFile::decodeName(pattern);
        std::atexit([] { QDir(folder).removeRecursively(); });
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputCursor input(data, size);
    QByteArray content;
    if (input.byte() & 1) {
        const SettingsNode root = buildTree(input);
        checkTree(root);
        content = SettingsXml::toBytes(root);
    } else {
        content = input.rest();
    }

    const QString folder = scratchFolder();
    const QString path = folder + QStringLiteral("/settings.xml");
    const QString badPath = path + QStringLiteral(".bad");
    QFile::remove(path);
    QFile::remove(badPath);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(),
                   "cannot write %s", qPrintable(path));
    }

    SettingsStore store(path);
    const bool good = store.read(SettingsStore::BadFile::SetAside);
    if (!good) {
        const QString problem = store.problem();
        FUZZ_CHECK(!problem.isEmpty() && problem.contains(path) && !problem.contains(QLatin1Char('\n')),
                   "the problem is not one line naming the file: %s", qPrintable(problem));
        FUZZ_CHECK(!QFile::exists(path) && fileBytes(badPath) == content,
                   "the bad file was not set aside as it was: %s", qPrintable(problem));
        FUZZ_CHECK(store.root().children.isEmpty(), "a bad file left settings behind");
    } else {
        FUZZ_CHECK(store.problem().isEmpty(), "a good file has a problem: %s", qPrintable(store.problem()));
        FUZZ_CHECK(fileBytes(path) == content, "reading changed a good file");
        FUZZ_CHECK(SettingsXml::depthOf(store.root()) <= SettingsXml::MaximumDepth, "a file too deep was read");
        FUZZ_CHECK(mostAttributes(content) <= SettingsXml::MaximumAttributes,
                   "a tag of %d attributes was read", mostAttributes(content));
        checkTree(store.root());
    }
    const QList<SettingsNode> othersBefore = otherThanTool(store.root());

    TVRE::MouseActionTool tool(nullptr, nullptr);
    store.loadTool(&tool);
    FUZZ_CHECK(store.saveTool(&tool), "saving failed: %s", qPrintable(store.problem()));
    const QByteArray saved = fileBytes(path);
    FUZZ_CHECK(otherThanTool(store.root()) == othersBefore, "saving changed another tool's element");
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList expected{QStringLiteral("settings.xml")};
    if (!good)
        expected.append(QStringLiteral("settings.xml.bad"));
    FUZZ_CHECK(left == expected, "a save left files behind: %s",
               qPrintable(left.join(QLatin1Char(' '))));
    FUZZ_CHECK(store.refresh() == SettingsStore::Change::None, "a save was taken for another's");

    SettingsStore reread(path);
    FUZZ_CHECK(reread.read(SettingsStore::BadFile::Leave), "the saved file does not read: %s",
               qPrintable(reread.problem()));
    FUZZ_CHECK(reread.root() == store.root(), "the saved file reads back differently:\n%s",
               saved.constData());

    TVRE::MouseActionTool again(nullptr, nullptr);
    reread.loadTool(&again);
    FUZZ_CHECK(reread.saveTool(&again), "saving again failed: %s", qPrintable(reread.problem()));
    FUZZ_CHECK(fileBytes(path) == saved, "saving twice gave different bytes");
    return 0;
}
