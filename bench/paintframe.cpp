// The cost of a frame: the view painting the whole of a full page, offscreen, as often as asked.
// The pages (--page):
//   dense     printable ASCII, the 16 colours for text and background changing every few cells;
//   unicode   accented Latin, Greek, Cyrillic, combining marks, box drawing and wide CJK;
//   colour    true colour text on true colour backgrounds, a colour every cell;
//   boxes     what a full-screen program draws: boxes of lines, text in them, shaded bars.
// Prints the page, the frames painted and the seconds per frame. Under callgrind, collect
// TerminalView::paintEvent for the instructions of the frames alone. --family picks the font
// (DejaVu Sans Mono unless given); --image writes the last frame, to compare two builds' pixels.

#include "terminal/terminalscreen.h"
#include "window/terminalinput.h"
#include "window/terminalview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr int Rows = 24;
constexpr int Columns = 80;

std::string densePage(QRandomGenerator &random)
{
    std::string page;
    for (int row = 0; row < Rows; ++row) {
        page += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < Columns;) {
            page += "\x1b[" + std::to_string(30 + random.bounded(8)) + ";"
                    + std::to_string(40 + random.bounded(8)) + "m";
            for (int run = 1 + random.bounded(6); run > 0 && column < Columns; --run, ++column)
                page += char(0x21 + random.bounded(0x5e));
        }
    }
    return page + "\x1b[0m";
}

std::string unicodePage(QRandomGenerator &random)
{
    static const char *const pieces[] = {"é", "ü", "ñ", "λ", "Ж", "ж", "e\xcc\x81", "a\xcc\x88",
                                         "─", "│", "┼", "█", "中", "文", "字"};
    std::string page;
    for (int row = 0; row < Rows; ++row) {
        page += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < Columns - 1;) {
            const int which = random.bounded(int(std::size(pieces)));
            page += pieces[which];
            column += which >= 12 ? 2 : 1;
        }
    }
    return page;
}

std::string colourPage(QRandomGenerator &random)
{
    std::string page;
    for (int row = 0; row < Rows; ++row) {
        page += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < Columns; ++column) {
            page += "\x1b[38;2;" + std::to_string(random.bounded(256)) + ";"
                    + std::to_string(random.bounded(256)) + ";"
                    + std::to_string(random.bounded(256)) + ";48;2;"
                    + std::to_string(random.bounded(256)) + ";"
                    + std::to_string(random.bounded(256)) + ";"
                    + std::to_string(random.bounded(256)) + "m";
            page += char(0x21 + random.bounded(0x5e));
        }
    }
    return page + "\x1b[0m";
}

std::string boxesPage(QRandomGenerator &random)
{
    static const char shades[] = "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88";
    std::string page;
    for (int row = 0; row < Rows; ++row) {
        page += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < Columns; ++column) {
            const bool edge = column % 20 == 0;
            if (row % 6 == 0)
                page += edge ? "\xe2\x94\xbc" : "\xe2\x94\x80"; // a cross, a line
            else if (row % 6 == 5)
                page.append(shades + 3 * (column / 20 % 4), 3);
            else if (edge)
                page += "\xe2\x94\x82"; // a line down
            else
                page += char(0x61 + random.bounded(26));
        }
    }
    return page;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: mouseactions_paintframe [--page dense|unicode|colour|boxes]"
                         " [--frames N] [--family NAME] [--image PNG]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string kind = "dense";
    long frames = 200;
    QString family = QStringLiteral("DejaVu Sans Mono");
    QString imagePath;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc)
            usage();
        if (std::strcmp(argv[i], "--page") == 0)
            kind = argv[++i];
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--family") == 0)
            family = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--image") == 0)
            imagePath = QString::fromLocal8Bit(argv[++i]);
        else
            usage();
    }
    QApplication app(argc, argv);
    QRandomGenerator random(27);
    std::string page;
    if (kind == "dense")
        page = densePage(random);
    else if (kind == "unicode")
        page = unicodePage(random);
    else if (kind == "colour")
        page = colourPage(random);
    else if (kind == "boxes")
        page = boxesPage(random);
    else
        usage();
    if (frames < 1)
        usage();

    TerminalScreen screen(Rows, Columns);
    TerminalInput input(&screen);
    TerminalView view(&screen, &input);
    QFont font(family);
    font.setPointSize(10);
    view.setFont(font);
    view.resize(view.sizeHint());
    view.show();
    QApplication::processEvents();
    screen.write(page.data(), qsizetype(page.size()));
    screen.write("\x1b[?25l", 6); // no cursor blinking in and out of the frames
    QApplication::processEvents();

    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < frames; ++i) {
        QPainter painter(&image);
        view.viewport()->render(&painter);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!imagePath.isEmpty() && !image.save(imagePath))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(imagePath));
    std::printf("page=%s frames=%ld seconds_per_frame=%.6f size=%dx%d\n", kind.c_str(), frames,
                seconds / double(frames), image.width(), image.height());
    return 0;
}
