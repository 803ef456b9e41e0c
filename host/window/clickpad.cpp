#include "clickpad.h"

#include "hostvocabulary.h"

#include <QApplication>
#include <QMouseEvent>

namespace {


} // namespace

ClickPad::ClickPad(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The pad's own menu would eat the Right click.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setMinimumSize(120, 80);
}

QSize ClickPad::sizeHint() const
{
    return QSize(240, 120);
}

// The window system says double click, but not triple: the press after a double click is one
// when it comes soon enough from the same button, as a terminal's view counts them.
void ClickPad::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const bool triple = doubleButton == event->button() && sinceDouble.isValid()
                        && sinceDouble.elapsed() <= QApplication::doubleClickInterval();
    doubleButton = Qt::NoButton;
    emit clicked(triple ? quint8(TVRE::TripleClick) : quint8(TVRE::SingleClick), TVRE::modifierBits(event->modifiers()),
                 TVRE::mouseButtonCode(event->button()));
}

void ClickPad::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    doubleButton = event->button();
    sinceDouble.start();
    emit clicked(TVRE::DoubleClick, TVRE::modifierBits(event->modifiers()),
                 TVRE::mouseButtonCode(event->button()));
}
